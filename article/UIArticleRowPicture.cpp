#include "article/UIArticleRowPicture.h"

#include "platform/graphics/ImageCache.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A view not laid out yet says nothing of its size: decode for a large one.
constexpr double unknownSide = 2048;

cg::Size pixelsFor(cg::Size points)
{
    const double scale = std::max(1.0, ui::Screen::mainScreen().scale());
    return points.width > 0 && points.height > 0 ? cg::Size(std::ceil(points.width * scale), std::ceil(points.height * scale))
                                                 : cg::Size(unknownSide, unknownSide);
}

// The same address can bring a new version of a picture: the key names the bytes too, by their
// length and samples of their start, middle and end (hashing megabytes would cost the main
// thread what the worker saves it).
std::uint64_t fingerprint(const ns::Bytes& bytes)
{
    constexpr std::size_t sample = 4096;
    std::uint64_t hash = 1469598103934665603ull ^ bytes.size();
    auto mix = [&](std::size_t from) {
        const std::size_t end = std::min(bytes.size(), from + sample);
        for (std::size_t i = from; i < end; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    mix(0);
    if (bytes.size() > sample) {
        mix(bytes.size() / 2);
        mix(bytes.size() - sample);
    }
    return hash;
}

}

std::string UIArticleRowPicture::keyFor(const std::string& source, const ns::Bytes& bytes, cg::Size points)
{
    const cg::Size pixels = pixelsFor(points);
    return cg::ImageCache::keyFor(source + "#" + std::to_string(fingerprint(bytes)), int(pixels.width), int(pixels.height));
}

void UIArticleRowPicture::cancel() { m_owner.cancel(); }

std::string UIArticleRowPicture::decode(const std::string& source, ns::Bytes bytes, cg::Size points, Handler shown,
                                        Small small)
{
    m_owner.cancel();
    std::string key = keyFor(source, bytes, points);
    if (auto image = cg::ImageCache::shared().find(key)) {
        shown(std::move(image));
        return key;
    }
    const cg::Size pixels = pixelsFor(points);
    if (small == Small::AtOnce) {
        const auto [w, h] = cg::ImageCodec::storedSize(bytes);
        if (double(w) * double(h) <= mainThreadPixels) {
            auto image = cg::Image::imageWithDataFitting(bytes, pixels);
            if (image)
                cg::ImageCache::shared().insert(key, image);
            shown(std::move(image));
            return key;
        }
    }
    m_owner.run([bytes = std::move(bytes), pixels] { return cg::Image::imageWithDataFitting(bytes, pixels); },
        [key, shown = std::move(shown)](std::shared_ptr<cg::Image> image) {
            if (image)
                cg::ImageCache::shared().insert(key, image);
            shown(std::move(image));
        });
    return key;
}
