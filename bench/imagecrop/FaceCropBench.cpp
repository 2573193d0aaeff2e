// The face crop of camera-sized JPEGs, headless, as the account screen runs it: the crop view
// laid out for the decoded picture (its shown copy made on the worker), zoom steps drawn as the
// window draws them, then Done, the cut (on its worker), the PNG the selector hands over and
// the 128 x 128 face made of it, and a quarter turn. Beside it the floor: decoding the same JPEG
// alone with our decoder. Time, peak memory above what was resident before each step, and the
// longest hold of the main thread (its CPU time, as the window tests count it).
// Run: build/bin/imagecrop_bench (figures on standard output).
#include "tests/support/PhonePhoto.h"
#include "tests/support/ProcessStatus.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/BlendMode.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "server/client/PelkServerUserObject.h"
#include "server/imagecrop/UISelectImageDemoView.h"
#include "server/imagecrop/UISelectImagePathMaskView.h"
#include "server/imagecrop/UISelectImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/MainThreadHolds.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

long statusKB(const char* key) { return testsupport::statusKilobytes(key); }

void resetPeak() { testsupport::resetPeakResident(); }

struct Span {
    Clock::time_point start = Clock::now();
    long residentKB = statusKB("VmRSS:");
    double elapsed() const { return seconds(start); }
    double peakMB() const { return (statusKB("VmHWM:") - residentKB) / 1024.0; }
};

// A photograph-like picture, about the bytes a camera writes for its size.
std::vector<std::uint8_t> photoJPEG(int w, int h) { return testsupport::phonePhoto(11, w, h); }

class Owner : public UISelectImageViewDelegate {
public:
    void selectedImage(UISelectImageView&, const std::optional<ns::Bytes>& png) override { data = png; done = true; }
    std::optional<ns::Bytes> data;
    bool done = false;
};

// The longest of a few zoom steps about the fitting zoom, each drawn once as the scroll view
// draws its picture: at a new size the picture is resampled on the main thread.
double zoomFrames(const cg::Image& picture, cg::Size points, double fit)
{
    double longest = 0;
    for (double step : {1.1, 1.25, 1.5, 2.0}) {
        const double z = fit * step;
        auto context = cg::Context::makeBitmap(int(points.width * z) + 1, int(points.height * z) + 1);
        const auto start = Clock::now();
        context->scaleCTM(z, z);
        picture.drawInRect(*context, cg::Rect(0, 0, points.width, points.height), cg::BlendMode::normal, 1);
        longest = std::max(longest, seconds(start));
    }
    return longest;
}

void run(int w, int h)
{
    const auto jpeg = photoJPEG(w, h);
    const double decodedMB = double(w) * h * 4 / (1 << 20);

    // The floor, the best of three.
    double decode = 1e9, decodePeak = 0;
    std::shared_ptr<cg::Image> picture;
    for (int i = 0; i < 3; ++i) {
        picture.reset();
        malloc_trim(0);
        resetPeak();
        Span span;
        picture = cg::Image::imageWithData(jpeg);
        decode = std::min(decode, span.elapsed());
        decodePeak = std::max(decodePeak, span.peakMB());
    }

    double done = 1e9, donePeak = 0, turn = 1e9, handed = 1e9, open = 1e9, zoomShown = 1e9, zoomFull = 1e9;
    double openHold = 0, doneHold = 0, turnHold = 0;
    int shownSide = 0;
    std::size_t faceBytes = 0;
    for (int i = 0; i < 3; ++i) {
        auto owner = std::make_shared<Owner>();
        auto selector = UISelectImageView::make({0, 0, 1024, 720});
        selector->setDelegate(owner);
        selector->setRounded_mask(true);
        selector->setTarget_aspect_ratio(1.0);
        Span opening;
        std::optional<testsupport::MainThreadHolds> holds(std::in_place);
        selector->openImageSelectorView(picture);
        auto crop = selector->demo_view();
        const cg::Rect hole = crop->mask_view()->mask_rect();
        ns::RunLoop::main().runUntil([&] { return !crop->isBusy(); }, 60);
        open = std::min(open, opening.elapsed());
        // The slide to the hole (at the smallest zoom a 6000-pixel picture's slide ends elsewhere).
        ns::RunLoop::main().runUntil(
            [&] { return crop->scroll_view()->contentOffset() == cg::Point(-hole.minX(), -hole.minY()); }, 2);
        openHold = std::max(openHold, holds->stop());
        holds.reset();
        const auto& shown = crop->image_view()->image();
        shownSide = shown ? int(std::max(shown->CGImage()->width(), shown->CGImage()->height())) : 0;
        const double fit = crop->scroll_view()->zoomScale();
        if (shown)
            zoomShown = std::min(zoomShown, zoomFrames(*shown, picture->size(), fit));
        // What the view drew before: the whole picture, resampled at every zoom step.
        zoomFull = std::min(zoomFull, zoomFrames(*cg::Image::imageWithCGImage(picture->CGImage()), picture->size(), fit));

        malloc_trim(0);
        resetPeak();
        Span span;
        holds.emplace();
        crop->done_button_action();
        ns::RunLoop::main().runUntil([&] { return owner->done; }, 120);
        doneHold = std::max(doneHold, holds->stop());
        holds.reset();
        handed = std::min(handed, span.elapsed());
        // What the account's face setter does with the PNG before it uploads it.
        auto face = owner->data ? PelkServerUserObject::facePNG(*owner->data) : std::nullopt;
        done = std::min(done, span.elapsed());
        donePeak = std::max(donePeak, span.peakMB());
        faceBytes = face ? face->size() : 0;

        // A quarter turn of the same picture, until the turned one is laid out.
        selector->openImageSelectorView(picture);
        ns::RunLoop::main().runUntil([&] { return !crop->isBusy(); }, 60);
        Span turning;
        holds.emplace();
        crop->rotate_button_action();
        ns::RunLoop::main().runUntil([&] { return !crop->isBusy(); }, 120);
        turnHold = std::max(turnHold, holds->stop());
        turn = std::min(turn, turning.elapsed());
    }
    std::printf("%5dx%-5d  JPEG %4.1f MB  decode %7.1f ms  peak %6.1f MB | Done to face %7.1f ms (%.2fx decode)  peak %6.1f MB"
                " (%.2fx the decoded %.0f MB), PNG handed over at %.1f ms | turn %7.1f ms\n",
                w, h, jpeg.size() / 1048576.0, decode * 1e3, decodePeak, done * 1e3, done / decode, donePeak, donePeak / decodedMB, decodedMB,
                handed * 1e3, turn * 1e3);
    std::printf("             shown %4d px long (of %d) | open %6.1f ms | zoom step drawn %6.1f ms (the whole picture %6.1f ms)"
                " | longest main-thread hold: open %5.1f ms, Done %5.1f ms, turn %5.1f ms\n",
                shownSide, std::max(w, h), open * 1e3, zoomShown * 1e3, zoomFull * 1e3, openHold * 1e3, doneHold * 1e3,
                turnHold * 1e3);
    if (faceBytes == 0)
        std::printf("no face was made\n");
}

}

int main()
{
    std::printf("face crop in a 1024 x 720 window, best of three\n");
    run(4032, 3024);
    run(6000, 4000);
    return 0;
}
