#pragma once
// One image of an article being edited: a server item (it holds the image's dictionary from
// the article) or a local item (it holds the picked picture, to be uploaded on save). Which
// one is decided by the dictionary alone. A server item stays one; a local item becomes a
// server item when its upload answers with the site's record (the editor's save sets it), so
// a later save of the same editor does not upload it again.
// Main thread; plain fields, nothing fails.

#include "article/media/NSArticleMediaLocation.h"
#include "article/media/NSArticleMediaObject.h"
#include "platform/foundation/Json.h"

#include <memory>
#include <optional>
#include <string>

namespace cg {
class Image;
}

class NSArticleImageObject : public NSArticleMediaObject, public NSArticleMediaLocation {
public:
    NSArticleImageObject() = default;

    const std::shared_ptr<cg::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<cg::Image> image) { m_image = std::move(image); }
    // None for a local item.
    const std::optional<ns::Json>& imageDictionary() const { return m_imageDictionary; }
    void setImageDictionary(std::optional<ns::Json> dictionary) { m_imageDictionary = std::move(dictionary); }

private:
    std::shared_ptr<cg::Image> m_image;
    std::optional<ns::Json> m_imageDictionary;
};
