/*
 * Holds a picture either as decoded pixels or as a file path, with the size and orientation read
 * from the file's header; the file is decoded only when pixels are needed. Sizes are in points:
 * stored pixels divided by scale, with sides swapped for turned orientations. Drawing goes through
 * drawInRect(Context&), which prefers an upright copy resampled once at the device size and kept
 * in m_resampled. Otherwise it decodes the file near the drawn size. Resampling and the encoders
 * bake the orientation into the pixels.
 */
#include "platform/graphics/Image.h"

#include "platform/graphics/BitmapTransform.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageCodec.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace cg {

namespace {

// Cairo refuses image surfaces with a side beyond this.
constexpr double maxSurfaceSide = 32767;

// Missing paths, directories and read errors give none; the error_code overload keeps the
// filesystem check from throwing.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

double scaleFromPath(const std::string& path)
{
    static const std::regex suffix(R"(@([23])x(\.[^./]*)?$)");
    std::smatch m;
    if (std::regex_search(path, m, suffix))
        return m[1].str() == "3" ? 3 : 2;
    return 1;
}

}

// A scale that is zero, negative or NaN becomes 1.
Image::Image(std::shared_ptr<Bitmap> bitmap, double scale, ImageOrientation orientation)
    : m_bitmap(std::move(bitmap)), m_scale(scale > 0 ? scale : 1), m_orientation(orientation)
{
}

std::shared_ptr<Image> Image::imageWithData(std::span<const std::uint8_t> data, double scale)
{
    DecodedImage decoded = ImageCodec::decode(data);
    if (!decoded.bitmap)
        return nullptr;
    return std::make_shared<Image>(std::move(decoded.bitmap), scale, decoded.orientation);
}

std::shared_ptr<Image> Image::imageWithDataFitting(std::span<const std::uint8_t> data, Size maxPixels, double scale)
{
    DecodedImage decoded = ImageCodec::decodeFitting(data, int(std::ceil(maxPixels.width)), int(std::ceil(maxPixels.height)));
    if (!decoded.bitmap)
        return nullptr;
    return std::make_shared<Image>(std::move(decoded.bitmap), scale, decoded.orientation);
}

// No pixels are held here: m_bitmap stays empty, and the stored size stands in for it until a draw
// or CGImage() decodes the file.
Image::Image(std::string sourcePath, unsigned storedWidth, unsigned storedHeight, double scale, ImageOrientation orientation)
    : m_sourcePath(std::move(sourcePath)), m_storedWidth(storedWidth), m_storedHeight(storedHeight),
      m_scale(scale > 0 ? scale : 1), m_orientation(orientation)
{
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& path)
{
    auto bytes = readFile(path);
    if (!bytes)
        return nullptr;
    return imageWithData(*bytes, scaleFromPath(path));
}

std::shared_ptr<Image> Image::imageWithContentsOfFileOnDemand(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    auto header = ImageCodec::headerOfFile(path);
    if (!header)
        return nullptr;
    // Only the header is read here, so a file that later fails to decode yields no pixels and
    // draws nothing.
    return std::make_shared<Image>(path, header->width, header->height, scaleFromPath(path), header->orientation);
}

std::shared_ptr<Bitmap> Image::CGImage() const
{
    // Each call on a file-backed image decodes the whole file again and keeps nothing.
    if (m_bitmap || m_sourcePath.empty())
        return m_bitmap;
    auto bytes = readFile(m_sourcePath);
    return bytes ? ImageCodec::decode(*bytes).bitmap : nullptr;
}

std::size_t Image::heldBytes() const
{
    // Counts only held pixels. A file-backed image counts zero, and the resampled copy is never
    // counted.
    return m_bitmap ? std::size_t(m_bitmap->bytesPerRow()) * std::size_t(m_bitmap->height()) : 0;
}

std::shared_ptr<Image> Image::imageFitting(const std::shared_ptr<Image>& image, Size maxPixels)
{
    if (!image)
        return nullptr;
    const int maxWidth = int(std::ceil(maxPixels.width)), maxHeight = int(std::ceil(maxPixels.height));
    // A file-backed image is decoded straight at the limits, taking its orientation from the file.
    if (!image->m_bitmap) {
        auto bytes = readFile(image->m_sourcePath);
        if (!bytes)
            return nullptr;
        DecodedImage decoded = ImageCodec::decodeFitting(*bytes, maxWidth, maxHeight);
        if (!decoded.bitmap)
            return nullptr;
        return std::make_shared<Image>(std::move(decoded.bitmap), image->m_scale, decoded.orientation);
    }
    // For a turned image, the stored width is measured against the height limit; the smaller
    // factor of the two sides wins.
    const bool swap = orientationSwapsSides(image->m_orientation);
    const auto& stored = image->m_bitmap;
    const int factor = std::min(BitmapTransform::reductionFactor(stored->width(), swap ? maxHeight : maxWidth),
                                BitmapTransform::reductionFactor(stored->height(), swap ? maxWidth : maxHeight));
    // When no reduction is needed, or the reduction fails, the same image object is returned.
    if (factor <= 1)
        return image;
    auto reduced = BitmapTransform::reduced(stored, factor);
    return reduced ? std::make_shared<Image>(std::move(reduced), image->m_scale, image->m_orientation) : image;
}

std::shared_ptr<Image> Image::imageWithCGImage(std::shared_ptr<Bitmap> bitmap, double scale,
                                               ImageOrientation orientation)
{
    if (!bitmap)
        return nullptr;
    return std::make_shared<Image>(std::move(bitmap), scale, orientation);
}

Size Image::size() const
{
    const double storedWidth = m_bitmap ? m_bitmap->width() : m_storedWidth;
    const double storedHeight = m_bitmap ? m_bitmap->height() : m_storedHeight;
    double w = storedWidth / m_scale, h = storedHeight / m_scale;
    // Example: 4000×3000 stored pixels at scale 2 with a quarter-turn orientation give 1500×2000
    // points.
    return orientationSwapsSides(m_orientation) ? Size(h, w) : Size(w, h);
}

void Image::drawInRect(const Rect& rect) const { drawInRect(rect, BlendMode::normal, 1); }

void Image::drawInRect(const Rect& rect, BlendMode mode, double alpha) const
{
    if (auto ctx = currentContext())
        drawInRect(*ctx, rect, mode, alpha);
}

void Image::drawAtPoint(Point p) const { drawInRect(Rect(p, size())); }

std::shared_ptr<Bitmap> Image::resampled(int width, int height) const
{
    // A single copy is cached, for the last size made; asking for another size replaces it, and a
    // failure leaves it as it was.
    if (m_resampled && m_resampled->width() == width && m_resampled->height() == height)
        return m_resampled;
    std::shared_ptr<Bitmap> stored = m_bitmap;
    if (!stored) {
        // A picture that knows its file is read at about the drawn size, then made exact.
        auto bytes = readFile(m_sourcePath);
        if (!bytes)
            return nullptr;
        stored = ImageCodec::decodeFitting(*bytes, width, height).bitmap;
        if (!stored)
            return nullptr;
    }
    auto copy = resampledFrom(stored, width, height);
    if (copy)
        m_resampled = copy;
    return copy;
}

std::shared_ptr<Image> Image::imageAtPixels(const std::shared_ptr<Image>& image, int width, int height)
{
    if (!image)
        return nullptr;
    const auto stored = image->CGImage();
    if (!stored)
        return nullptr;
    // A file-backed image is first decoded in full, then resampled upright at exactly these
    // pixels.
    auto bitmap = image->resampledFrom(stored, width, height);
    return bitmap ? imageWithCGImage(std::move(bitmap)) : nullptr;
}

std::shared_ptr<Bitmap> Image::resampledFrom(const std::shared_ptr<Bitmap>& stored, int width, int height) const
{
    // Each side must be from 1 to 32767 pixels.
    if (width < 1 || height < 1 || width > maxSurfaceSide || height > maxSurfaceSide)
        return nullptr;
    bool swap = orientationSwapsSides(m_orientation);
    // Cairo's filter costs by the source pixels it reads for each target pixel: a photograph
    // shown a tenth of its size is first averaged down by a whole factor in one pass.
    const int factor = std::min(
        BitmapTransform::reductionFactor(stored->width(), swap ? height : width),
        BitmapTransform::reductionFactor(stored->height(), swap ? width : height));
    std::shared_ptr<Bitmap> source = BitmapTransform::reduced(stored, factor);
    // When the reduction gives nothing, the stored bitmap is read directly.
    if (!source)
        source = stored;
    double pw = source->width(), ph = source->height();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // A refused surface makes a context in error, whose source getter hands out a pattern
    // of its own that nobody frees.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    // Maps source pixels to upright pixels, then scales the upright sides onto the target.
    // Example: a 1000×500 source made 250×125 scales by 0.25 on each axis; for a turned source,
    // the target width is paired with ph.
    AffineTransform t = orientationTransform(m_orientation, pw, ph)
                            .concat(AffineTransform::makeScale(width / (swap ? ph : pw), height / (swap ? pw : ph)));
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, source->surface(), 0, 0);
    // Padding repeats the edge pixels, so the filter does not blend transparent black into the
    // borders; the source operator then writes the filtered pixels as they are.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The new bitmap takes over the surface and keeps the stored image's alpha flag.
    return Bitmap::adoptSurface(s, stored->hasAlpha());
}

void Image::drawInRect(Context& ctx, const Rect& rect, BlendMode mode, double alpha) const
{
    if (rect.isEmpty())
        return;
    // standardized() makes both sides positive, so the size arithmetic below also holds for
    // rectangles given with negative sizes.
    Rect r = rect.standardized();
    cairo_t* cr = ctx.cairo();
    std::shared_ptr<Bitmap> bitmap = m_bitmap;
    ImageOrientation orientation = m_orientation;
    const double storedWidth = m_bitmap ? m_bitmap->width() : m_storedWidth;
    const double storedHeight = m_bitmap ? m_bitmap->height() : m_storedHeight;
    // Resampling a picture every frame is what makes drawing slow: when the context is not
    // turned, draw a copy made once at the device size instead.
    cairo_matrix_t device;
    cairo_get_matrix(cr, &device);
    // A window surface may carry its own pixel density outside the matrix.
    double densityX = 1, densityY = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &densityX, &densityY);
    // Only an axis-aligned matrix, with no rotation or skew, has a device size that a copy can
    // match pixel for pixel.
    if (std::fabs(device.xy) < 1e-9 && std::fabs(device.yx) < 1e-9) {
        // Example: a 100×50 point rectangle under a scale of 2, on a surface of density 1, needs a
        // 200×100 copy.
        double dw = std::round(r.size.width * std::fabs(device.xx) * densityX);
        double dh = std::round(r.size.height * std::fabs(device.yy) * densityY);
        bool swap = orientationSwapsSides(m_orientation);
        double uw = swap ? storedHeight : storedWidth, uh = swap ? storedWidth : storedHeight;
        // A copy is made only within Cairo's side limit and 16 million pixels. It is skipped when
        // a held bitmap already has exactly the device size, because drawing that bitmap directly
        // is already exact. A file-backed image always tries a copy.
        if (dw >= 1 && dh >= 1 && dw <= maxSurfaceSide && dh <= maxSurfaceSide && dw * dh <= 16e6
            && (dw != uw || dh != uh || !bitmap)) {
            if (auto copy = resampled(int(dw), int(dh))) {
                bitmap = copy;
                // The copy is already upright, so it is drawn with no orientation transform.
                orientation = ImageOrientation::up;
            }
        }
    }
    if (!bitmap && !m_sourcePath.empty()) {
        // Turned, or too large for a copy: the file's pixels at about the size drawn.
        const double across = std::max(std::hypot(device.xx, device.yx), std::hypot(device.xy, device.yy))
                              * std::max(densityX, densityY);
        const double side = std::max(r.size.width, r.size.height) * across;
        if (auto bytes = readFile(m_sourcePath)) {
            const int fit = int(std::ceil(std::min(side, maxSurfaceSide)));
            bitmap = ImageCodec::decodeFitting(*bytes, fit, fit).bitmap;
        }
    }
    // A file that cannot be read or decoded draws nothing.
    if (!bitmap)
        return;
    double pw = bitmap->width(), ph = bitmap->height();
    bool swap = orientationSwapsSides(orientation);
    double uw = swap ? ph : pw, uh = swap ? pw : ph;
    // Stored pixels -> upright pixels -> the rectangle (top-left origin).
    AffineTransform t = orientationTransform(orientation, pw, ph)
                            .concat(AffineTransform::makeScale(r.size.width / uw, r.size.height / uh))
                            .concat(AffineTransform::makeTranslation(r.origin.x, r.origin.y));
    // Mirroring about the rectangle's middle line swaps origin.y and origin.y + height, so the
    // picture stays inside the same rectangle.
    if (ctx.flipped()) {
        // In a y-up context the rectangle's top is its maxY.
        t = t.concat(AffineTransform(1, 0, 0, -1, 0, 2 * r.origin.y + r.size.height));
    }
    ctx.saveGState();
    ctx.setBlendMode(mode);
    ctx.concatCTM(t);
    cairo_new_path(cr);
    // The clip, in the bitmap's own pixel space, keeps the padded source from painting beyond the
    // picture itself.
    cairo_rectangle(cr, 0, 0, pw, ph);
    cairo_clip(cr);
    cairo_set_source_surface(cr, bitmap->surface(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // The context applies the blend mode, and multiplies alpha into the state's alpha.
    ctx.drawSourceWithState(alpha);
    ctx.restoreGState();
}

std::shared_ptr<Bitmap> Image::uprightBitmap() const
{
    auto stored = CGImage();
    // The stored pixels are turned upright; a file-backed image is decoded in full first.
    return stored ? BitmapTransform::oriented(stored, m_orientation) : nullptr;
}

std::optional<std::vector<std::uint8_t>> ImagePNGRepresentation(const std::shared_ptr<Image>& image)
{
    // No image, or an image with no pixels, gives none.
    if (!image)
        return std::nullopt;
    auto bitmap = image->uprightBitmap();
    if (!bitmap)
        return std::nullopt;
    return ImageCodec::encodePNG(*bitmap);
}

std::optional<std::vector<std::uint8_t>> ImageJPEGRepresentation(const std::shared_ptr<Image>& image, double quality)
{
    if (!image)
        return std::nullopt;
    // Upright pixels and no orientation tag, as for PNG: a reader that ignores the tag (the
    // site's record of the picture's size, its thumbnails) sees the picture as it was taken.
    auto bitmap = image->uprightBitmap();
    if (!bitmap)
        return std::nullopt;
    return ImageCodec::encodeJPEG(*bitmap, quality);
}

}
