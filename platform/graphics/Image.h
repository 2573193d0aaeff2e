#pragma once
// A picture as the views show it: a shared bitmap, a scale (pixels per point) and an orientation.
// Immutable; held by std::shared_ptr; made and encoded on any thread, drawn on the main thread
// (drawing keeps a copy resampled for the last device size drawn at). Pictures that cannot be
// read or decoded come back as nullptr, which views show as nothing.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageOrientation.h"
#include "platform/graphics/Size.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cg {

class Context;
enum class BlendMode;

class Image {
public:
    // PNG or JPEG bytes; the JPEG's EXIF orientation becomes the picture's orientation.
    static std::shared_ptr<Image> imageWithData(std::span<const std::uint8_t> data, double scale = 1);
    // For a picture shown at about `maxPixels` (upright, in pixels): decoded shrunk by a whole
    // factor when it is stored at twice that or more, never smaller (ImageCodec::decodeFitting).
    static std::shared_ptr<Image> imageWithDataFitting(std::span<const std::uint8_t> data, Size maxPixels,
                                                       double scale = 1);
    // A file's picture; a name ending in "@2x" or "@3x" (before the extension) gives that scale.
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);
    static std::shared_ptr<Image> imageWithCGImage(std::shared_ptr<Bitmap> bitmap, double scale = 1,
                                                   ImageOrientation orientation = ImageOrientation::up);

    Image(std::shared_ptr<Bitmap> bitmap, double scale, ImageOrientation orientation);

    // Points, upright: the stored sides swap for the left and right orientations.
    Size size() const;
    double scale() const { return m_scale; }
    ImageOrientation imageOrientation() const { return m_orientation; }
    const std::shared_ptr<Bitmap>& CGImage() const { return m_bitmap; }

    // Draws upright into `rect` of the current context (top-left origin), stretched to fill it.
    void drawInRect(const Rect& rect) const;
    void drawInRect(const Rect& rect, BlendMode mode, double alpha) const;
    void drawInRect(Context& context, const Rect& rect, BlendMode mode, double alpha) const;
    void drawAtPoint(Point point) const;

    // The upright pixels as a new bitmap (the stored one when already up).
    std::shared_ptr<Bitmap> uprightBitmap() const;

private:
    std::shared_ptr<Bitmap> resampled(int width, int height) const;

    std::shared_ptr<Bitmap> m_bitmap;
    mutable std::shared_ptr<Bitmap> m_resampled;
    double m_scale;
    ImageOrientation m_orientation;
};

// PNG bytes of the upright picture; none for a missing picture.
std::optional<std::vector<std::uint8_t>> ImagePNGRepresentation(const std::shared_ptr<Image>& image);
// JPEG bytes of the upright picture at a quality from 0 (smallest) to 1 (best), with no
// orientation tag.
std::optional<std::vector<std::uint8_t>> ImageJPEGRepresentation(const std::shared_ptr<Image>& image, double quality);

}
