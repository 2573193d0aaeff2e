#pragma once
// A picture as the views show it: a shared bitmap, a scale (pixels per point) and an orientation.
// Immutable; held by std::shared_ptr; made and encoded on any thread, drawn on the main thread
// (drawing keeps a copy resampled for the last device size drawn at). Pictures that cannot be
// read or decoded come back as nullptr, which views show as nothing.
//
// A picture that knows its file (`imageWithContentsOfFileOnDemand`) holds no pixels: its size
// and orientation come from the file's header, and its pixels are read from the file again
// each time a step asks for them whole (`CGImage`, `uprightBitmap`, the PNG and JPEG
// representations) or at a size (`imageFitting`). Those calls cost a decode: make them off the
// main thread. Drawing one decodes it at the drawn size on first draw; views that show many
// decode with `imageFitting` on a worker and draw that copy instead. A file that changed or
// went since gives no pixels (nullptr, no representation).

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageOrientation.h"
#include "platform/graphics/Size.h"

#include <cstddef>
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
    // A picture of the file at `path` that reads only its header now; nullptr when the file is
    // no PNG or JPEG. Any thread.
    static std::shared_ptr<Image> imageWithContentsOfFileOnDemand(const std::string& path);
    static std::shared_ptr<Image> imageWithCGImage(std::shared_ptr<Bitmap> bitmap, double scale = 1,
                                                   ImageOrientation orientation = ImageOrientation::up);

    Image(std::shared_ptr<Bitmap> bitmap, double scale, ImageOrientation orientation);
    // A picture of a file whose header names that stored size and orientation.
    Image(std::string sourcePath, unsigned storedWidth, unsigned storedHeight, double scale, ImageOrientation orientation);

    // Points, upright: the stored sides swap for the left and right orientations.
    Size size() const;
    double scale() const { return m_scale; }
    ImageOrientation imageOrientation() const { return m_orientation; }
    // The stored pixels; a picture that knows its file decodes them from it (nullptr when it
    // cannot).
    std::shared_ptr<Bitmap> CGImage() const;
    // The file this picture is read from; empty for a picture held in memory.
    const std::string& sourcePath() const { return m_sourcePath; }
    // The bytes of pixels this picture holds (none for a picture that knows its file).
    std::size_t heldBytes() const;

    // A picture to show at about `maxPixels` (upright pixels): decoded shrunk by a whole factor
    // from the file, or shrunk from the pixels held; never smaller than asked, the same scale
    // and orientation. nullptr when the pixels cannot be had. Any thread.
    static std::shared_ptr<Image> imageFitting(const std::shared_ptr<Image>& image, Size maxPixels);

    // The picture upright at exactly `width` x `height` pixels (scale 1), averaged down by a whole
    // factor first where it shrinks a lot; nullptr when its pixels cannot be had or Cairo
    // refuses the size. Any thread: a view that draws it at that size draws it as it is.
    static std::shared_ptr<Image> imageAtPixels(const std::shared_ptr<Image>& image, int width, int height);
    // Draws upright into `rect` of the current context (top-left origin), stretched to fill it.
    void drawInRect(const Rect& rect) const;
    void drawInRect(const Rect& rect, BlendMode mode, double alpha) const;
    void drawInRect(Context& context, const Rect& rect, BlendMode mode, double alpha) const;
    void drawAtPoint(Point point) const;

    // The upright pixels as a new bitmap (the stored one when already up).
    std::shared_ptr<Bitmap> uprightBitmap() const;

private:
    std::shared_ptr<Bitmap> resampled(int width, int height) const;
    std::shared_ptr<Bitmap> resampledFrom(const std::shared_ptr<Bitmap>& stored, int width, int height) const;

    std::shared_ptr<Bitmap> m_bitmap;
    std::string m_sourcePath;
    unsigned m_storedWidth = 0;
    unsigned m_storedHeight = 0;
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
