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

double scaleFromPath(const std::string& path)
{
    static const std::regex suffix(R"(@([23])x(\.[^./]*)?$)");
    std::smatch m;
    if (std::regex_search(path, m, suffix))
        return m[1].str() == "3" ? 3 : 2;
    return 1;
}

}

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

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return nullptr;
    return imageWithData(bytes, scaleFromPath(path));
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
    double w = m_bitmap->width() / m_scale, h = m_bitmap->height() / m_scale;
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
    if (m_resampled && m_resampled->width() == width && m_resampled->height() == height)
        return m_resampled;
    bool swap = orientationSwapsSides(m_orientation);
    // Cairo's filter costs by the source pixels it reads for each target pixel: a photograph
    // shown a tenth of its size is first averaged down by a whole factor in one pass.
    const int factor = std::min(
        BitmapTransform::reductionFactor(m_bitmap->width(), swap ? height : width),
        BitmapTransform::reductionFactor(m_bitmap->height(), swap ? width : height));
    std::shared_ptr<Bitmap> source = BitmapTransform::reduced(m_bitmap, factor);
    if (!source)
        source = m_bitmap;
    double pw = source->width(), ph = source->height();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    AffineTransform t = orientationTransform(m_orientation, pw, ph)
                            .concat(AffineTransform::makeScale(width / (swap ? ph : pw), height / (swap ? pw : ph)));
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, source->surface(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    m_resampled = Bitmap::adoptSurface(s, m_bitmap->hasAlpha());
    return m_resampled;
}

void Image::drawInRect(Context& ctx, const Rect& rect, BlendMode mode, double alpha) const
{
    if (rect.isEmpty())
        return;
    Rect r = rect.standardized();
    cairo_t* cr = ctx.cairo();
    std::shared_ptr<Bitmap> bitmap = m_bitmap;
    ImageOrientation orientation = m_orientation;
    // Resampling a picture every frame is what makes drawing slow: when the context is not
    // turned, draw a copy made once at the device size instead.
    cairo_matrix_t device;
    cairo_get_matrix(cr, &device);
    // A window surface may carry its own pixel density outside the matrix.
    double densityX = 1, densityY = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &densityX, &densityY);
    if (std::fabs(device.xy) < 1e-9 && std::fabs(device.yx) < 1e-9) {
        double dw = std::round(r.size.width * std::fabs(device.xx) * densityX);
        double dh = std::round(r.size.height * std::fabs(device.yy) * densityY);
        bool swap = orientationSwapsSides(m_orientation);
        double uw = swap ? m_bitmap->height() : m_bitmap->width(), uh = swap ? m_bitmap->width() : m_bitmap->height();
        if (dw >= 1 && dh >= 1 && dw * dh <= 16e6 && (dw != uw || dh != uh)) {
            if (auto copy = resampled(int(dw), int(dh))) {
                bitmap = copy;
                orientation = ImageOrientation::up;
            }
        }
    }
    double pw = bitmap->width(), ph = bitmap->height();
    bool swap = orientationSwapsSides(orientation);
    double uw = swap ? ph : pw, uh = swap ? pw : ph;
    // Stored pixels -> upright pixels -> the rectangle (top-left origin).
    AffineTransform t = orientationTransform(orientation, pw, ph)
                            .concat(AffineTransform::makeScale(r.size.width / uw, r.size.height / uh))
                            .concat(AffineTransform::makeTranslation(r.origin.x, r.origin.y));
    if (ctx.flipped()) {
        // In a y-up context the rectangle's top is its maxY.
        t = t.concat(AffineTransform(1, 0, 0, -1, 0, 2 * r.origin.y + r.size.height));
    }
    ctx.saveGState();
    ctx.setBlendMode(mode);
    ctx.concatCTM(t);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, pw, ph);
    cairo_clip(cr);
    cairo_set_source_surface(cr, bitmap->surface(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    ctx.drawSourceWithState(alpha);
    ctx.restoreGState();
}

std::shared_ptr<Bitmap> Image::uprightBitmap() const
{
    return BitmapTransform::oriented(m_bitmap, m_orientation);
}

std::optional<std::vector<std::uint8_t>> ImagePNGRepresentation(const std::shared_ptr<Image>& image)
{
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
