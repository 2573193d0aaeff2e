#pragma once
// One MP3 recording of an article being edited: a server item (it holds the recording's
// dictionary) or a local item read whole from a picked file, with its length in whole
// seconds. The dictionary alone decides which. Main thread; reading blocks while the file is
// probed for its length. Nothing fails the item: an unreadable file gives no content, a length
// the media layer cannot tell gives 0.

#include "article/media/NSArticleMediaObject.h"
#include "platform/foundation/Forward.h"
#include "platform/foundation/Json.h"

#include <cstdint>
#include <optional>
#include <string>

class NSArticleMP3Object : public NSArticleMediaObject {
public:
    // An empty item; a server item then gets its dictionary.
    NSArticleMP3Object() = default;
    // A local item read from a picked file ("file://" address or path).
    explicit NSArticleMP3Object(const std::string& fileURL);

    // The same size text as NSArticleFileObject's.
    static std::string stringForSize(std::uint64_t size);
    // "0" for no length, else "%02d:%02d" of whole minutes (not capped) and seconds.
    std::string durationString() const;

    // Whole seconds.
    float duration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }
    // None for a local item.
    const std::optional<ns::Json>& mp3Dictionary() const { return m_mp3Dictionary; }
    void setMp3Dictionary(std::optional<ns::Json> dictionary) { m_mp3Dictionary = std::move(dictionary); }
    const std::optional<std::string>& fileName() const { return m_fileName; }
    void setFileName(std::optional<std::string> name) { m_fileName = std::move(name); }
    const std::optional<ns::Bytes>& mp3Content() const { return m_mp3Content; }
    void setMp3Content(std::optional<ns::Bytes> content) { m_mp3Content = std::move(content); }

private:
    float m_duration = 0;
    std::optional<ns::Json> m_mp3Dictionary;
    std::optional<std::string> m_fileName;
    std::optional<ns::Bytes> m_mp3Content;
};
