// Text measurement with the layout cache cold and warm, picture decoding, and one list row drawn.
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/TextLayout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace cg;

namespace {

// One text shared by the wrapped measurements, the row texts and the body drawn by BM_DrawRow, so
// the figures are comparable.
const char* kRowText = "Share your own articles, media and more! Every row of the list shows its author, "
                       "a title and a short text that wraps at the row's width, like this one.";

// Only the font is set; every other attribute keeps its default.
TextAttributes rowAttributes()
{
    TextAttributes a;
    a.font = Font::fontWithName("PingFangSC-Light", 18);
    return a;
}

// A hundred distinct row texts, as a screen of rows would have.
std::vector<std::string> rowTexts()
{
    std::vector<std::string> texts;
    // Each text starts with its own index, so the hundred strings passed to the measurement are
    // all different.
    for (int i = 0; i < 100; ++i)
        texts.push_back(std::to_string(i) + ". " + kRowText);
    return texts;
}

// The cache is cleared at the start of every iteration, inside the timed region, so the cost of
// clearing is part of this figure.
void BM_MeasureWrappedCold(benchmark::State& state)
{
    auto texts = rowTexts();
    auto attrs = rowAttributes();
    for (auto _ : state) {
        TextLayout::clearCache();
        // The height is unbounded, so only the width of 343 limits the rect.
        for (const auto& t : texts)
            benchmark::DoNotOptimize(boundingRectWithSize(t, Size(343, INFINITY), usesLineFragmentOrigin | usesFontLeading, attrs));
    }
    // There are a hundred texts per iteration, so the items rate reads as measurements per second.
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_MeasureWrappedCold)->Unit(benchmark::kMicrosecond);

void BM_MeasureWrappedCached(benchmark::State& state)
{
    auto texts = rowTexts();
    auto attrs = rowAttributes();
    // One untimed pass after clearing fills the cache, so every timed measurement repeats one
    // already made.
    TextLayout::clearCache();
    for (const auto& t : texts)
        boundingRectWithSize(t, Size(343, INFINITY), usesLineFragmentOrigin | usesFontLeading, attrs);
    for (auto _ : state)
        for (const auto& t : texts)
            benchmark::DoNotOptimize(boundingRectWithSize(t, Size(343, INFINITY), usesLineFragmentOrigin | usesFontLeading, attrs));
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_MeasureWrappedCached)->Unit(benchmark::kMicrosecond);

// Same as the wrapped cold case, but with short single-line names measured through
// sizeWithAttributes with a different font.
void BM_MeasureOneLineCold(benchmark::State& state)
{
    TextAttributes attrs;
    attrs.font = Font::fontWithName("PingFangSC-Medium", 16);
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("Author name " + std::to_string(i));
    for (auto _ : state) {
        TextLayout::clearCache();
        for (const auto& n : names)
            benchmark::DoNotOptimize(sizeWithAttributes(n, attrs));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_MeasureOneLineCold)->Unit(benchmark::kMicrosecond);

void BM_MeasureOneLineCached(benchmark::State& state)
{
    TextAttributes attrs;
    attrs.font = Font::fontWithName("PingFangSC-Medium", 16);
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("Author name " + std::to_string(i));
    // This warm-up pass runs before timing without clearing first; the timed loop then only
    // repeats measurements.
    for (const auto& n : names)
        sizeWithAttributes(n, attrs);
    for (auto _ : state)
        for (const auto& n : names)
            benchmark::DoNotOptimize(sizeWithAttributes(n, attrs));
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_MeasureOneLineCached)->Unit(benchmark::kMicrosecond);

// Builds the same picture on every call because the generator has the fixed seed 3. Red rises with
// x and green with y; with w = 320, x = 160 gives red 160 * 255 / 320 = 127. Blue is a sine of x
// plus noise of 0 to 19, and alpha is always opaque.
std::shared_ptr<Image> photo(int w, int h)
{
    std::mt19937 rng(3);
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t(y * 255 / h);
            // The range is about 28 to 247, so the sum fits in a byte.
            p[2] = std::uint8_t(128 + 100 * std::sin(x * 0.05) + rng() % 20);
            p[3] = 255;
        }
    return Image::imageWithCGImage(Bitmap::fromRGBA(w, h, rgba.data(), false));
}

void BM_DecodeJPEG(benchmark::State& state)
{
    // Encoding happens once, outside timing, at quality 0.7. The height is three quarters of the
    // width, so Arg 4000 gives 4000 x 3000. Dereferencing assumes the encoder returned data.
    auto jpeg = *ImageJPEGRepresentation(photo(int(state.range(0)), int(state.range(0)) * 3 / 4), 0.7);
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::imageWithData(jpeg));
    // Bytes processed counts the compressed input, so the rate is in file bytes, and file_kB
    // reports the file's size.
    state.SetBytesProcessed(state.iterations() * jpeg.size());
    state.counters["file_kB"] = jpeg.size() / 1024.0;
}
BENCHMARK(BM_DecodeJPEG)->Arg(320)->Arg(1280)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_DecodePNG(benchmark::State& state)
{
    auto png = *ImagePNGRepresentation(photo(int(state.range(0)), int(state.range(0)) * 3 / 4));
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::imageWithData(png));
    state.SetBytesProcessed(state.iterations() * png.size());
    state.counters["file_kB"] = png.size() / 1024.0;
}
BENCHMARK(BM_DecodePNG)->Arg(320)->Arg(1280)->Unit(benchmark::kMillisecond);

void BM_EncodeJPEG(benchmark::State& state)
{
    // Only encoding is timed, always of the same 1280 x 960 picture.
    auto image = photo(1280, 960);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageJPEGRepresentation(image, 0.7));
}
BENCHMARK(BM_EncodeJPEG)->Unit(benchmark::kMillisecond);

// A thumbnail drawn smaller than its pixels, into a rounded clip, as list rows and tiles do.
void BM_DrawScaledThumbnail(benchmark::State& state)
{
    // The square picture of range(0) pixels is drawn into a 56-point rect of a scale-2 context.
    // With Arg 112 the pixels match one to one, and the larger args are drawn smaller.
    auto thumb = photo(int(state.range(0)), int(state.range(0)));
    auto ctx = Context::makeImage(Size(100, 100), true, 2);
    for (auto _ : state) {
        // Saving and restoring around the clip keeps each iteration's clip from intersecting the
        // previous one's.
        ctx->saveGState();
        ctx->addPath(BezierPath::bezierPathWithRoundedRect(Rect(10, 10, 56, 56), 5));
        ctx->clip();
        thumb->drawInRect(*ctx, Rect(10, 10, 56, 56), BlendMode::normal, 1);
        ctx->restoreGState();
    }
}
BENCHMARK(BM_DrawScaledThumbnail)->Arg(112)->Arg(160)->Arg(640)->Unit(benchmark::kMicrosecond);

// One list row: background, rounded thumbnail, name, time and wrapped text at scale 2.
void BM_DrawRow(benchmark::State& state)
{
    auto thumb = photo(160, 160);
    // Only body is initialised from rowAttributes; name and time start default-constructed and get
    // their fonts and colour below.
    TextAttributes name, time, body = rowAttributes();
    name.font = Font::fontWithName("PingFangSC-Medium", 16);
    time.font = Font::fontWithName("PingFangSC-Regular", 14);
    time.foregroundColor = Color(0.34, 0.38, 0.45, 1);
    auto ctx = Context::makeImage(Size(375, 160), true, 2);
    for (auto _ : state) {
        // The whole row is filled first, so each iteration draws onto the same white background.
        ctx->setFillColor(Color::whiteColor());
        ctx->fillRect(Rect(0, 0, 375, 160));
        ctx->saveGState();
        // A radius of 28 is half the 56-point side, so the clip is a circle, unlike the radius-5
        // corners in BM_DrawScaledThumbnail.
        ctx->addPath(BezierPath::bezierPathWithRoundedRect(Rect(10, 10, 56, 56), 28));
        ctx->clip();
        thumb->drawInRect(*ctx, Rect(10, 10, 56, 56), BlendMode::normal, 1);
        ctx->restoreGState();
        drawInRect(*ctx, "Author name", Rect(76, 10, 200, 22), name);
        drawInRect(*ctx, "5 minutes ago", Rect(180, 12, 150, 18), time);
        drawInRect(*ctx, kRowText, Rect(76, 40, 289, 110), body);
    }
}
BENCHMARK(BM_DrawRow)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
