#pragma once
// One video of an article being edited: a server item (it holds the video's dictionary) or a
// local item (an MP4 file in the Documents folder, converted or copied there by the video
// strip, with its first frame, length and the movie's recording metadata). The dictionary
// alone decides which. Main thread; plain fields, nothing fails.

#include "article/media/NSArticleMediaLocation.h"
#include "article/media/NSArticleMediaObject.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Size.h"

#include <memory>
#include <optional>
#include <string>

namespace cg {
class Image;
}

class NSArticleVideoObject : public NSArticleMediaObject, public NSArticleMediaLocation {
public:
    NSArticleVideoObject() = default;

    // Whole seconds.
    float duration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }
    // Full path of the local MP4 file.
    const std::optional<std::string>& videoFile() const { return m_videoFile; }
    void setVideoFile(std::optional<std::string> path) { m_videoFile = std::move(path); }
    // The first frame, upright.
    const std::shared_ptr<cg::Image>& thumbnail() const { return m_thumbnail; }
    void setThumbnail(std::shared_ptr<cg::Image> thumbnail) { m_thumbnail = std::move(thumbnail); }
    // None for a local item.
    const std::optional<ns::Json>& videoDictionary() const { return m_videoDictionary; }
    void setVideoDictionary(std::optional<ns::Json> dictionary) { m_videoDictionary = std::move(dictionary); }
    // Recording model and software from the movie's metadata.
    const std::optional<std::string>& device() const { return m_device; }
    void setDevice(std::optional<std::string> device) { m_device = std::move(device); }
    const std::optional<std::string>& software() const { return m_software; }
    void setSoftware(std::optional<std::string> software) { m_software = std::move(software); }
    // The creation date exactly as the movie's metadata holds it (a text here: the media
    // layer gives every metadata value as text, and the date is only recorded, never read).
    const std::optional<std::string>& date() const { return m_date; }
    void setDate(std::optional<std::string> date) { m_date = std::move(date); }
    // The thumbnail's size.
    cg::Size videoSize() const { return m_videoSize; }
    void setVideoSize(cg::Size size) { m_videoSize = size; }

private:
    float m_duration = 0;
    std::optional<std::string> m_videoFile;
    std::shared_ptr<cg::Image> m_thumbnail;
    std::optional<ns::Json> m_videoDictionary;
    std::optional<std::string> m_device;
    std::optional<std::string> m_software;
    std::optional<std::string> m_date;
    cg::Size m_videoSize;
};
