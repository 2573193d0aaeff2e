#include "article/UIArticleRowPicture.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCache.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Screen.h"

#include <malloc.h>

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

// The picture at exactly the pixels it fills in a view of `pixels` (aspect fit): drawing then
// uses it as it is, where a picture of another size gets a second copy resampled at the first
// draw, kept beside it and unseen by the cache's budget. Without `grow` a smaller picture stays
// as it is stored (a face of a few pixels costs little, drawn at any size).
std::shared_ptr<cg::Image> decodeAtDrawnSize(const ns::Bytes& bytes, cg::Size pixels, bool grow)
{
    auto image = cg::Image::imageWithDataFitting(bytes, pixels);
    if (!image)
        return nullptr;
    const cg::Size shown = image->size();
    const double fit = std::min(pixels.width / shown.width, pixels.height / shown.height);
    const int width = std::max(1, int(std::lround(shown.width * fit)));
    const int height = std::max(1, int(std::lround(shown.height * fit)));
    const bool same = width == int(std::lround(shown.width)) && height == int(std::lround(shown.height));
    const bool larger = width >= int(std::lround(shown.width)) || height >= int(std::lround(shown.height));
    if (same || (larger && !grow))
        return image;
    auto exact = cg::Image::imageAtPixels(image, width, height);
    return exact ? exact : image;
}

// glibc raises its mmap threshold to the size of every mapped block freed, so after the first
// picture every later one lands in the arena of the worker that decoded it and stays there,
// in holes, once the cache lets it go: a 50-photo article grew 40 MB a scroll pass. A fixed
// threshold maps each picture on its own and gives it back when it is freed.
void keepPicturesOutOfArenas()
{
    static const bool once = [] { return mallopt(M_MMAP_THRESHOLD, 512 * 1024) == 1; }();
    (void)once;
}

}

std::string UIArticleRowPicture::keyFor(const std::string& source, const ns::Bytes& bytes, cg::Size points)
{
    const cg::Size pixels = pixelsFor(points);
    return cg::ImageCache::keyFor(source + "#" + std::to_string(fingerprint(bytes)), int(pixels.width), int(pixels.height));
}

void UIArticleRowPicture::cancel() { m_owner.cancel(); }

std::string UIArticleRowPicture::decode(const std::string& source, ns::Bytes bytes, cg::Size points, Handler shown,
                                        Small small, Fit fit)
{
    keepPicturesOutOfArenas();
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
            auto image = decodeAtDrawnSize(bytes, pixels, fit == Fit::Exact);
            if (image)
                cg::ImageCache::shared().insert(key, image);
            shown(std::move(image));
            return key;
        }
    }
    m_owner.run([bytes = std::move(bytes), pixels, fit] { return decodeAtDrawnSize(bytes, pixels, fit == Fit::Exact); },
        [key, shown = std::move(shown)](std::shared_ptr<cg::Image> image) {
            if (image)
                cg::ImageCache::shared().insert(key, image);
            shown(std::move(image));
        });
    return key;
}
