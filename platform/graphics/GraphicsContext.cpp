/*
 * Keeps a per-thread stack of current contexts, each marked as an image context or a pushed one.
 * Each end or pop call removes the top entry only when it is of its own kind, so a mismatched call
 * does nothing. The drawing helpers act on the top entry.
 */
#include "platform/graphics/GraphicsContext.h"

#include <vector>

namespace cg {

namespace {

struct Entry {
    std::shared_ptr<Context> context;
    bool imageContext;
};

std::vector<Entry>& stack()
{
    thread_local std::vector<Entry> entries;
    return entries;
}

}

void beginImageContextWithOptions(Size size, bool opaque, double scale)
{
    stack().push_back({Context::makeImage(size, opaque, scale), true});
}

void beginImageContext(Size size) { beginImageContextWithOptions(size, false, 1); }

std::shared_ptr<Image> imageFromCurrentImageContext()
{
    auto& s = stack();
    // Only an image context on top yields an image, made at that context's scale.
    if (s.empty() || !s.back().imageContext)
        return nullptr;
    const auto& ctx = s.back().context;
    auto bitmap = ctx->makeImage();
    if (!bitmap)
        return nullptr;
    return Image::imageWithCGImage(bitmap, ctx->scale());
}

void endImageContext()
{
    auto& s = stack();
    if (!s.empty() && s.back().imageContext)
        s.pop_back();
}

void pushContext(std::shared_ptr<Context> context) { stack().push_back({std::move(context), false}); }

void popContext()
{
    auto& s = stack();
    if (!s.empty() && !s.back().imageContext)
        s.pop_back();
}

std::shared_ptr<Context> currentContext()
{
    auto& s = stack();
    return s.empty() ? nullptr : s.back().context;
}

void rectFill(const Rect& rect) { rectFillUsingBlendMode(rect, BlendMode::copy); }

void rectFillUsingBlendMode(const Rect& rect, BlendMode mode)
{
    // The blend mode is set inside a saved state, so it does not outlast this fill.
    if (auto ctx = currentContext()) {
        ctx->saveGState();
        ctx->setBlendMode(mode);
        ctx->fillRect(rect);
        ctx->restoreGState();
    }
}

void setColor(const Color& color)
{
    if (auto ctx = currentContext()) {
        ctx->setFillColor(color);
        ctx->setStrokeColor(color);
    }
}

}
