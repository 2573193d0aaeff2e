/*
 * Converts movies to MP4 and reads a video's first frame and length. convertMovSourceURL picks a
 * preset and then shares one Conversion between a repeating timer, which reports progress, and the
 * export's completion, which reports the end. The Conversion lives as long as either closure holds
 * it. mp4Information opens the asset, reads its length and takes the frame at time zero; when the
 * first video track's transform is a half or quarter turn, it redraws that frame upright through
 * rotateImage.
 */
#include "article/media/NSMov2Mp4.h"

#include "article/media/NSArticleFileURL.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AssetImageGenerator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

// What a running conversion shares between its timer (the starting thread) and the export's
// completion (the worker). The two meet through two flags, without a lock: a tick raises
// `ticking` and then looks at `finished`; the completion raises `finished` and then waits
// for `ticking` to drop, so no progress report can follow or overlap the final one.
struct Conversion {
    std::shared_ptr<av::AssetExportSession> exporter;
    NSMov2Mp4Handler handler;
    // Raised for the span of one progress report, so complete can wait it out.
    std::atomic<bool> ticking {false};
    std::atomic<bool> finished {false};

    // Raising ticking before reading finished means a tick either sees finished and stops, or is
    // already marked as reporting when complete checks.
    void tick(ns::Timer& timer)
    {
        ticking.store(true);
        if (finished.load()) {
            ticking.store(false);
            timer.invalidate(); // on its own thread, as timers ask
            return;
        }
        handler(false, exporter->progress(), std::nullopt);
        ticking.store(false);
    }

    void complete()
    {
        using Status = av::AssetExportSession::Status;
        Status status = exporter->status();
        // A completion seen while the export still waits or runs reports nothing.
        if (status == Status::waiting || status == Status::exporting)
            return;
        finished.store(true);
        while (ticking.load())
            std::this_thread::yield();
        // Moved out so the final report runs from a local copy and the conversion no longer holds
        // the caller's captures.
        NSMov2Mp4Handler last = std::move(handler);
        handler = nullptr;
        if (status == Status::completed)
            last(true, 1.0f, std::nullopt);
        else
            last(true, exporter->progress(), exporter->error());
    }
};

} // namespace

void NSMov2Mp4::convertMovSourceURL(const std::string& sourceURL, const std::string& resultFile, NSMov2Mp4Handler handler)
{
    auto asset = av::Asset::assetWithURL(sourceURL);
    // A movie that cannot be opened has no presets and takes the same path as one that no preset
    // fits.
    auto presets = asset ? av::AssetExportSession::exportPresetsCompatibleWithAsset(asset) : std::vector<std::string>{};
    auto has = [&](const char* name) { return std::find(presets.begin(), presets.end(), name) != presets.end(); };
    std::string preset;
    if (has(av::AssetExportPresetMediumQuality))
        preset = av::AssetExportPresetMediumQuality;
    else if (has(av::AssetExportPresetLowQuality))
        preset = av::AssetExportPresetLowQuality;
    else {
        ns::log("No sutiable video quality.");
        if (handler)
            handler(true, 0, std::nullopt);
        return;
    }

    auto conversion = std::make_shared<Conversion>();
    conversion->exporter = std::make_shared<av::AssetExportSession>(asset, preset);
    conversion->exporter->setOutputURL(resultFile);
    conversion->exporter->setOutputFileType(av::FileTypeMPEG4);
    conversion->exporter->setShouldOptimizeForNetworkUse(true);
    // A missing handler becomes one that ignores every report, so tick and complete can call it
    // without checking.
    conversion->handler = handler ? std::move(handler) : [](bool, float, const std::optional<av::Error>&) {};

    // The timer starts before the export; its closure's copy of conversion keeps the Conversion
    // alive until the timer invalidates itself.
    ns::Timer::scheduled(0.1, true, [conversion](ns::Timer& timer) { conversion->tick(timer); });
    conversion->exporter->exportAsynchronouslyWithCompletionHandler([conversion] { conversion->complete(); });
}

bool NSMov2Mp4::mp4Information(const std::string& fileURL, std::shared_ptr<cg::Image>& image, float& duration)
{
    auto asset = av::Asset::assetWithURL(NSArticleFileURL::pathForURL(fileURL));
    if (!asset) {
        ns::log("mp4Information AVAsset init failed.");
        return false;
    }
    av::Time length = asset->duration();
    // Whole seconds by integer division: a value of 290 at timescale 100 gives 2.
    duration = length.timescale != 0 ? float(length.value / int64_t(length.timescale)) : 0.0f;

    auto generator = av::AssetImageGenerator::assetImageGeneratorWithAsset(asset);
    if (!generator) {
        ns::log("mp4Information AVAssetImageGenerator init failed.");
        return false;
    }
    auto frame = generator->copyCGImageAtTime(av::Time::make(0, 5), nullptr, nullptr);
    if (!frame) {
        ns::log("mp4Information copyCGImage failed.");
        return false;
    }
    auto picture = cg::Image::imageWithCGImage(frame);
    frame.reset();
    if (!picture) {
        ns::log("mp4Information imageWithCgImage failed.");
        return false;
    }

    // With no video track all four stay 0, no case below matches, and the frame is kept as drawn.
    double a = 0, b = 0, c = 0, d = 0;
    auto tracks = asset->tracksWithMediaType(av::MediaType::video);
    if (!tracks.empty()) {
        const auto& t = tracks.front().preferredTransform;
        a = t.a, b = t.b, c = t.c, d = t.d;
    }
    // Only exact transforms match: (0, 1, -1, 0) gives 3, (0, -1, 1, 0) gives 2, and the half turn
    // (-1, 0, 0, -1) gives 1.
    long orientation = 0;
    if (a == 0 && b == 1 && c == -1 && d == 0)
        orientation = 3;
    else if (a == 0 && b == -1 && c == 1 && d == 0)
        orientation = 2;
    else if (a == -1 && b == 0 && c == 0 && d == -1)
        orientation = 1;

    if (orientation == 0) {
        image = picture;
        return true;
    }
    auto rotated = rotateImage(picture, orientation);
    if (!rotated) {
        ns::log("mp4Information rotate image failed.");
        return false;
    }
    image = rotated;
    return true;
}

std::shared_ptr<cg::Image> NSMov2Mp4::rotateImage(const std::shared_ptr<cg::Image>& image, long orientation)
{
    if (!image)
        return nullptr;
    double w = image->size().width;
    double h = image->size().height;
    cg::Size canvas {w, h};
    double angle = 0, tx = 0, ty = 0, sx = 1, sy = 1;
    switch (orientation) {
    case 1:
        angle = M_PI, tx = -w, ty = -h;
        break;
    case 2:
        // A quarter turn swaps the canvas sides, and the scales map the drawn rect back to the
        // picture's size: for 1920 by 1080 the canvas is 1080 by 1920, scaled to 1920 by 1080
        // before rotating.
        canvas = {h, w}, angle = M_PI / 2, ty = -h, sx = w / h, sy = h / w;
        break;
    case 3:
        canvas = {h, w}, angle = 3 * M_PI / 2, tx = -w, sx = w / h, sy = h / w;
        break;
    default:
        break;
    }
    auto context = cg::Context::makeImage(canvas, false, 1);
    if (!context)
        return nullptr;
    // An image context has its origin at the top left; flip it so the bitmap draws upright.
    context->translateCTM(0, canvas.height);
    context->scaleCTM(1, -1);
    // Each step acts on the drawing before the ones above it: first the scale, then the shift by
    // (tx, ty), then the rotation, then the flip.
    context->rotateCTM(angle);
    context->translateCTM(tx, ty);
    context->scaleCTM(sx, sy);
    context->drawImage({0, 0, canvas.width, canvas.height}, image->CGImage());
    auto bitmap = context->makeImage();
    return bitmap ? cg::Image::imageWithCGImage(bitmap) : nullptr;
}
