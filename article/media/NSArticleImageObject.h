#pragma once
// One image of an article being edited: a server item (it holds the image's dictionary from
// the article) or a local item (it holds the picked picture, to be uploaded on save). Which
// one is decided by the dictionary alone, and an item never changes from one to the other.
// Main thread; plain fields, nothing fails.

#include "platform/foundation/Json.h"

#include <memory>
#include <optional>
#include <string>

namespace cg {
class Image;
}

class NSArticleImageObject {
public:
    NSArticleImageObject() = default;

    // The caption was edited since the item was made; set only by the caption of a tile.
    bool textChanged() const { return m_textChanged; }
    void setTextChanged(bool changed) { m_textChanged = changed; }
    const std::shared_ptr<cg::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<cg::Image> image) { m_image = std::move(image); }
    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string> text) { m_text = std::move(text); }
    // None for a local item.
    const std::optional<ns::Json>& imageDictionary() const { return m_imageDictionary; }
    void setImageDictionary(std::optional<ns::Json> dictionary) { m_imageDictionary = std::move(dictionary); }
    // Location texts; nothing sets or reads them for images.
    const std::optional<std::string>& altitude() const { return m_altitude; }
    void setAltitude(std::optional<std::string> altitude) { m_altitude = std::move(altitude); }
    const std::optional<std::string>& longitude() const { return m_longitude; }
    void setLongitude(std::optional<std::string> longitude) { m_longitude = std::move(longitude); }
    const std::optional<std::string>& latitude() const { return m_latitude; }
    void setLatitude(std::optional<std::string> latitude) { m_latitude = std::move(latitude); }

private:
    bool m_textChanged = false;
    std::shared_ptr<cg::Image> m_image;
    std::optional<std::string> m_text;
    std::optional<ns::Json> m_imageDictionary;
    std::optional<std::string> m_altitude;
    std::optional<std::string> m_longitude;
    std::optional<std::string> m_latitude;
};
