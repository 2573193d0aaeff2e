// The crop view and its overlay: the hole's geometry and drawing, upright copies and quarter
// turns, the layout for a picture and what Done cuts out of it.
#include "server/imagecrop/UISelectImageDemoView.h"
#include "server/imagecrop/UISelectImagePathMaskView.h"
#include "server/imagecrop/UISelectImageView.h"
#include "server/client/PelkServerUserObject.h"

#include "CropTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using croptest::picture;
using croptest::ScreenSize;
using croptest::Where;

namespace {

void expectRect(const cg::Rect& got, const cg::Rect& want, double tolerance = 0.01)
{
    EXPECT_NEAR(got.minX(), want.minX(), tolerance);
    EXPECT_NEAR(got.minY(), want.minY(), tolerance);
    EXPECT_NEAR(got.width(), want.width(), tolerance);
    EXPECT_NEAR(got.height(), want.height(), tolerance);
}

class Receiver : public UISelectImageDemoViewDelegate {
public:
    void selectedImage(const std::shared_ptr<cg::Image>& image) override { images.push_back(image); }
    std::vector<std::shared_ptr<cg::Image>> images;
};

// The selector's owner, as the account details screen: it gets the PNG bytes.
class FaceOwner : public UISelectImageViewDelegate {
public:
    void selectedImage(UISelectImageView&, const std::optional<ns::Bytes>& bytes) override { data = bytes; }
    std::optional<ns::Bytes> data;
};

}

TEST(CropHole, FollowsTheMainScreenAndTheRatio)
{
    struct Case {
        cg::Size screen;
        double ratio;
        cg::Rect hole;
    } const cases[] = {
        {{390, 844}, 1.0, {30, 90, 330, 330}},
        {{390, 844}, 2.0, {30, 90, 330, 165}},
        // 964 x 964 is too tall for 260 points: thirteen shrinks by a tenth, centred.
        {{1024, 400}, 1.0, {389.48, 90, 245.04, 245.04}},
        {{390, 844}, 0.5, {30, 90, 330, 660}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width << "x" << c.screen.height << " ratio " << c.ratio);
        ScreenSize screen(c.screen);
        expectRect(UISelectImagePathMaskView::maskRectFor(c.ratio), c.hole);
        auto mask = UISelectImagePathMaskView::make({0, 0, 100, 100});
        mask->setTarget_aspect_ratio(c.ratio);
        expectRect(mask->mask_rect(), c.hole);
        EXPECT_FALSE(mask->isUserInteractionEnabled());
    }
}

TEST(CropHole, DimsAroundAHoleThatShowsWhatLiesBelow)
{
    ScreenSize screen({390, 844});
    struct Case {
        bool rounded;
        double ratio;
        const char* snapshot;
    } const cases[] = {{false, 1.0, "crop-hole-square"}, {true, 1.0, "crop-hole-circle"}, {true, 2.0, "crop-hole-capsule"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.snapshot);
        uitest::HeadlessWindow shown({390, 844});
        auto below = ui::View::make({0, 0, 390, 844});
        below->setBackgroundColor(cg::Color::redColor());
        shown.window->addSubview(below);
        auto mask = UISelectImagePathMaskView::make({0, 0, 390, 844});
        mask->setRounded_mask(c.rounded);
        mask->setTarget_aspect_ratio(c.ratio);
        shown.window->addSubview(mask);
        shown.backend->flush();
        shown.backend->saveSnapshot(uitest::snapshotPath(c.snapshot));

        const cg::Rect hole = mask->mask_rect();
        const cg::Color dimmed(0.2, 0, 0, 1);
        EXPECT_TRUE(uitest::near(shown.backend->colorAt(hole.center()), cg::Color::redColor(), 0.03));
        EXPECT_TRUE(uitest::near(shown.backend->colorAt({10, 10}), dimmed, 0.03));
        EXPECT_TRUE(uitest::near(shown.backend->colorAt({hole.midX(), hole.maxY() + 5}), dimmed, 0.03));
        // Just inside the hole's top-left corner: clear for a rectangle, dimmed for round ends.
        const cg::Color corner = shown.backend->colorAt({hole.minX() + 3, hole.minY() + 3});
        EXPECT_TRUE(uitest::near(corner, c.rounded ? dimmed : cg::Color::redColor(), 0.03));
    }
}

TEST(CropPictures, UprightCopiesKeepUprightOnesAndTurnTheOthers)
{
    auto up = picture(12, 8);
    EXPECT_EQ(UISelectImageDemoView::fixOrientation(up), up);
    for (int o = 1; o < 8; ++o) {
        SCOPED_TRACE(o);
        auto image = picture(12, 8, cg::ImageOrientation(o));
        auto fixed = UISelectImageDemoView::fixOrientation(image);
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->imageOrientation(), cg::ImageOrientation::up);
        auto want = image->uprightBitmap();
        ASSERT_EQ(fixed->CGImage()->width(), want->width());
        ASSERT_EQ(fixed->CGImage()->height(), want->height());
        if (cg::orientationSwapsSides(image->imageOrientation())) {
            EXPECT_EQ(fixed->size(), cg::Size(8, 12));
        }
        for (int y = 0; y < want->height(); ++y)
            for (int x = 0; x < want->width(); ++x)
                ASSERT_EQ(croptest::origin(*fixed->CGImage(), x, y), croptest::origin(*want, x, y)) << x << "," << y;
    }
}

TEST(CropPictures, AQuarterTurnLeftKeepsEveryPixel)
{
    auto turned = UISelectImageDemoView::rotate_left(picture(40, 30));
    ASSERT_TRUE(turned);
    const auto bHeld = turned->CGImage();
    const auto& b = *bHeld;
    ASSERT_EQ(b.width(), 30);
    ASSERT_EQ(b.height(), 40);
    // Turning left, the top row becomes the left column read upwards.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(croptest::origin(b, x, y), (Where{39 - y, x})) << x << "," << y;

    auto large = UISelectImageDemoView::rotate_left(picture(4000, 3000));
    ASSERT_TRUE(large);
    EXPECT_EQ(large->size(), cg::Size(3000, 4000));
    EXPECT_EQ(croptest::origin(*large->CGImage(), 2999, 0), (Where{3999, 2999 % 256}));
    EXPECT_EQ(croptest::origin(*large->CGImage(), 0, 3999), (Where{0, 0}));
}

TEST(CropView, FitsThePictureIntoTheHoleAndPlacesTheButtonsByTheScreen)
{
    ScreenSize screen({390, 844});
    struct Case {
        const char* name;
        cg::Size view;
        cg::Size picture;
        double zoom;
        double rotateY;
    } const cases[] = {
        {"wide picture", {390, 844}, {660, 330}, 0.5, 632},
        {"tall picture", {390, 844}, {300, 600}, 0.55, 632},
        {"tiny picture", {390, 844}, {10, 20}, 10, 632},
        // The rotate button moves up into a short view; Done and Cancel stay by the screen.
        {"short view", {390, 600}, {660, 330}, 0.5, 550},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = UISelectImageDemoView::make(cg::Rect({0, 0}, c.view));
        view->setRounded_mask(true);
        view->setTarget_aspect_ratio(1.0);
        view->setSource_image(picture(int(c.picture.width), int(c.picture.height)));
        ASSERT_TRUE(croptest::waitForSlide(*view));
        auto scroll = view->scroll_view();
        EXPECT_EQ(scroll->frame(), cg::Rect({0, 0}, c.view));
        EXPECT_EQ(scroll->minimumZoomScale(), 0.1);
        EXPECT_EQ(scroll->maximumZoomScale(), 10);
        EXPECT_NEAR(scroll->zoomScale(), c.zoom, 1e-9);
        EXPECT_EQ(scroll->contentOffset(), cg::Point(-30, -90));
        EXPECT_EQ(scroll->contentInset(), cg::EdgeInsets(c.picture.height / 2, c.picture.width / 2,
                                              c.picture.height / 2, c.picture.width / 2));
        EXPECT_EQ(view->image_view()->image(), view->source_image());
        EXPECT_EQ(view->rotate_button()->center(), cg::Point(195, c.rotateY));
        EXPECT_EQ(view->done_button()->center(), cg::Point(292.5, 794));
        EXPECT_EQ(view->cancel_button()->center(), cg::Point(97.5, 794));
        EXPECT_EQ(view->tips_label()->frame(), cg::Rect(0, 40, c.view.width, 30));
        EXPECT_EQ(view->tips_label()->text(), "Move and Scale");
    }
}

TEST(CropView, DoneCutsOutTheHoleAndLeavesWhatThePictureDoesNotCoverClear)
{
    ScreenSize screen({390, 844});
    // A pixel of the result: where it came from, or clear (none).
    struct Probe {
        int x, y;
        std::optional<Where> from;
    };
    struct Case {
        const char* name;
        double zoom;             // after the layout's 0.5, when other
        cg::Point offset;        // the scroll view's, after the layout
        bool anything;
        int side;                // of the square result
        std::vector<Probe> probes;
    } const cases[] = {
        // 660 x 660 at zoom 0.5: the picture fills the hole exactly.
        {"as laid out", 0.5, {-30, -90}, true, 660, {{0, 0, Where{0, 0}}, {659, 659, Where{659, 659 % 256}}}},
        // Moved 40 points left and 15 up on the screen: 80 and 30 picture pixels; the hole's
        // right and bottom edges then lie past the picture's.
        {"moved", 0.5, {10, -75}, true, 660, {{0, 0, Where{80, 30}}, {579, 629, Where{659, 659 % 256}}, {580, 0, {}}, {0, 630, {}}}},
        // Moved right by half the hole: the left half of the hole shows background.
        {"partly outside", 0.5, {-195, -90}, true, 660, {{0, 0, {}}, {329, 400, {}}, {330, 0, Where{0, 0}}}},
        // Zoomed out to a tenth, the hole spans 3300 picture pixels: no larger than the picture.
        {"zoomed far out", 0.1, {-30, -90}, true, 660, {{60, 60, Where{300, 300 % 256}}, {200, 200, {}}}},
        {"wholly outside", 0.5, {400, -90}, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto receiver = std::make_shared<Receiver>();
        auto view = UISelectImageDemoView::make({0, 0, 390, 844});
        view->setDelegate(receiver);
        view->setTarget_aspect_ratio(1.0);
        view->setSource_image(picture(660, 660));
        ASSERT_TRUE(croptest::waitForSlide(*view));
        view->scroll_view()->setZoomScale(c.zoom);
        view->scroll_view()->setContentOffset(c.offset);
        view->done_button()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
        ASSERT_EQ(receiver->images.size(), 1u);
        const auto& image = receiver->images[0];
        ASSERT_EQ(bool(image), c.anything);
        if (!image)
            continue;
        EXPECT_EQ(image->size(), cg::Size(c.side, c.side));
        for (const auto& probe : c.probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << probe.x << "," << probe.y);
            const cg::Color color = image->CGImage()->pixelAt(probe.x, probe.y);
            if (!probe.from) {
                EXPECT_EQ(color.alpha, 0);
                continue;
            }
            EXPECT_EQ(color.alpha, 1);
            // Copied pixels are exact; a shrunk picture's only near.
            const Where got = croptest::origin(*image->CGImage(), probe.x, probe.y);
            const int slack = c.zoom < 0.5 ? 3 : 0;
            EXPECT_NEAR(got.x, probe.from->x, slack);
            EXPECT_NEAR(got.y, probe.from->y, slack);
        }
    }
}

TEST(CropView, APictureThatDoesNotFillTheRoundHoleGivesASquareFaceWithItsCircleRound)
{
    // A 600 x 800 photo with a dark circle of diameter 500 in its middle, written to a PNG file
    // and read back as the picker reads it. At the fitting zoom its 800 pixels span the hole and
    // its 600 do not.
    ScreenSize screen({390, 844});
    auto context = cg::Context::makeBitmap(600, 800, true);
    context->setFillColor(cg::Color::whiteColor());
    context->fillRect({0, 0, 600, 800});
    context->setFillColor(cg::Color::blackColor());
    context->fillEllipseInRect({50, 150, 500, 500});
    auto dir = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "crop-face";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "portrait-600x800.png").string();
    auto png = cg::ImagePNGRepresentation(cg::Image::imageWithCGImage(context->makeImage()));
    ASSERT_TRUE(png);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    auto photo = cg::Image::imageWithContentsOfFile(path);
    ASSERT_TRUE(photo);
    ASSERT_EQ(photo->size(), cg::Size(600, 800));

    auto owner = std::make_shared<FaceOwner>();
    auto selector = UISelectImageView::make({0, 0, 390, 844});
    selector->setDelegate(owner);
    selector->setRounded_mask(true);
    selector->setTarget_aspect_ratio(1.0);
    selector->openImageSelectorView(photo);
    ASSERT_TRUE(croptest::waitForSlide(*selector->demo_view()));
    selector->demo_view()->done_button()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return owner->data.has_value(); }, 30));

    auto delivered = cg::Image::imageWithData(*owner->data);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->size(), cg::Size(800, 800)) << "the hole's square, in the picture's pixels";
    EXPECT_EQ(delivered->CGImage()->pixelAt(700, 400).alpha, 0) << "beyond the picture's right edge";

    // The account stores the face as 128 x 128, stretched to fill: the circle must stay round.
    auto face = PelkServerUserObject::facePNG(*owner->data);
    ASSERT_TRUE(face);
    auto stored = cg::Image::imageWithData(*face);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), cg::Size(128, 128));
    const auto bitmapHeld = stored->CGImage();
    const auto& bitmap = *bitmapHeld;
    int left = 128, right = -1, top = 128, bottom = -1;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const cg::Color p = bitmap.pixelAt(x, y);
            if (p.alpha > 0.5 && p.red < 0.5) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(right, left) << "no circle in the face";
    // 500 of 800 pixels: 80 of 128.
    EXPECT_NEAR(right - left + 1, 80, 2);
    EXPECT_NEAR(bottom - top + 1, 80, 2) << "the circle became an ellipse";
}

TEST(CropView, RotateLaysTheTurnedPictureOutAfreshAndCancelHandsOverNothing)
{
    ScreenSize screen({390, 844});
    auto receiver = std::make_shared<Receiver>();
    auto view = UISelectImageDemoView::make({0, 0, 390, 844});
    view->setDelegate(receiver);
    view->setTarget_aspect_ratio(1.0);
    view->setSource_image(picture(660, 330));
    ASSERT_TRUE(croptest::waitForSlide(*view));
    view->scroll_view()->setZoomScale(2);
    view->scroll_view()->setContentOffset({100, 100});
    auto before = view->image_view();

    view->rotate_button()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    ASSERT_TRUE(croptest::waitForSlide(*view));
    EXPECT_EQ(view->source_image()->size(), cg::Size(330, 660));
    EXPECT_NE(view->image_view(), before);
    EXPECT_FALSE(before->superview());
    EXPECT_NEAR(view->scroll_view()->zoomScale(), 0.5, 1e-9);
    EXPECT_EQ(view->scroll_view()->contentOffset(), cg::Point(-30, -90));
    EXPECT_TRUE(receiver->images.empty());

    view->cancel_button()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    ASSERT_EQ(receiver->images.size(), 1u);
    EXPECT_FALSE(receiver->images[0]);
}

TEST(CropView, BuildsItsPartsAndFollowsItsFrame)
{
    auto view = UISelectImageDemoView::make({0, 0, 300, 400});
    view->setFrame({10, 20, 500, 600});
    EXPECT_EQ(view->scroll_view()->frame(), cg::Rect(0, 0, 500, 600));
    EXPECT_EQ(view->mask_view()->frame(), cg::Rect(0, 0, 500, 600));
    EXPECT_EQ(view->done_button()->frame().size, cg::Size(80, 50));
    EXPECT_EQ(view->rotate_button()->frame().size, cg::Size(32, 32));
    // The rotate picture comes from the application's "UISelectImageView" bundle.
    ASSERT_TRUE(view->my_bundle());
    auto rotate = view->rotate_button()->backgroundImageForState(ui::ControlState::Normal);
    ASSERT_TRUE(rotate);
    EXPECT_EQ(rotate->size(), cg::Size(32, 32));
    EXPECT_EQ(view->done_button()->titleForState(ui::ControlState::Normal), "Done");
    EXPECT_EQ(view->cancel_button()->titleForState(ui::ControlState::Normal), "Cancel");
}

TEST(CropView, ControlAndTheWheelZoomThePictureAndDoneFollowsTheZoom)
{
    ScreenSize screen({390, 844});
    uitest::HeadlessWindow shown({390, 844});
    auto receiver = std::make_shared<Receiver>();
    auto view = UISelectImageDemoView::make({0, 0, 390, 844});
    view->setDelegate(receiver);
    view->setTarget_aspect_ratio(1.0);
    view->setSource_image(picture(660, 660));
    shown.window->addSubview(view);
    ASSERT_TRUE(croptest::waitForSlide(*view));
    ASSERT_EQ(view->scroll_view()->zoomScale(), 0.5);

    // Wheel steps up with Control zoom in, each by about a tenth; the overlay lets them through.
    for (int step = 0; step < 5; ++step)
        shown.backend->scroll(view->mask_view()->mask_rect().center(), 0, -10, ui::KeyModifierFlags::Control);
    const double zoom = view->scroll_view()->zoomScale();
    EXPECT_NEAR(zoom, 0.5 * std::pow(1.1, 5), 1e-6);
    EXPECT_EQ(view->image_view()->frame().size, cg::Size(660 * zoom, 660 * zoom));

    shown.backend->tap(view->done_button()->center());
    ASSERT_EQ(receiver->images.size(), 1u);
    ASSERT_TRUE(receiver->images[0]);
    // The hole now spans fewer picture pixels than the 660 at the fitting zoom (the zoom keeps
    // the point under the pointer and may leave background in the hole's upper part).
    EXPECT_NEAR(receiver->images[0]->size().width, 330 / zoom, 1.01);
    EXPECT_LE(receiver->images[0]->size().height, 330 / zoom + 1);
}

namespace {

// Ends the test program when the guarded code has not finished in time, so a loop that never
// settles fails the test instead of hanging the run.
class Watchdog {
public:
    Watchdog(double seconds, std::string what)
        : m_thread([this, seconds, what = std::move(what)] {
              std::unique_lock lock(m_mutex);
              if (!m_finished.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_done; })) {
                  std::fprintf(stderr, "%s did not finish within %.0f s\n", what.c_str(), seconds);
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_thread;
};

}

TEST(CropHole, SettlesForNoRatioAndForAScreenTooLow)
{
    struct Case {
        const char* name;
        cg::Size screen;
        double ratio;
    } const cases[] = {
        {"ratio 0, the selector's default", {390, 844}, 0},
        {"negative ratio", {390, 844}, -2},
        {"screen lower than 140 points", {390, 100}, 1.0},
        {"both", {1024, 120}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenSize screen(c.screen);
        cg::Rect hole;
        {
            Watchdog watchdog(20, std::string("the hole for ") + c.name);
            hole = UISelectImagePathMaskView::maskRectFor(c.ratio);
        }
        EXPECT_EQ(hole.minY(), 90);
        EXPECT_NEAR(hole.width(), hole.height(), 1e-9) << "no ratio counts as a square";
        if (c.screen.height >= 140) {
            expectRect(hole, {30, 90, c.screen.width - 60, c.screen.width - 60});
        } else {
            EXPECT_LT(hole.width(), 1) << "shrunk as far as it goes";
            EXPECT_NEAR(hole.midX(), c.screen.width / 2, 0.5) << "and centred";
        }
    }

    // The selector as made, with its default ratio, shows the crop for a picture.
    ScreenSize screen({390, 844});
    Watchdog watchdog(20, "the selector with its default ratio");
    auto selector = UISelectImageView::make({0, 0, 390, 844});
    EXPECT_EQ(selector->target_aspect_ratio(), 0);
    selector->openImageSelectorView(picture(100, 100));
    ASSERT_TRUE(selector->demo_view());
    expectRect(selector->demo_view()->mask_view()->mask_rect(), {30, 90, 330, 330});
}

TEST(CropView, DoneCutsInThePixelsOfAPictureOfScaleTwoOrThree)
{
    ScreenSize screen({390, 844});
    auto dir = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "crop-scale";
    std::filesystem::create_directories(dir);
    for (int scale : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "@" << scale << "x");
        // 660 x 660 pixels: 330 or 220 points across, fitted into the 330-point hole.
        auto path = (dir / ("face@" + std::to_string(scale) + "x.png")).string();
        auto png = cg::ImagePNGRepresentation(picture(660, 660));
        ASSERT_TRUE(png);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        auto image = cg::Image::imageWithContentsOfFile(path);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->scale(), scale);

        auto receiver = std::make_shared<Receiver>();
        auto view = UISelectImageDemoView::make({0, 0, 390, 844});
        view->setDelegate(receiver);
        view->setTarget_aspect_ratio(1.0);
        view->setSource_image(image);
        ASSERT_TRUE(croptest::waitForSlide(*view));
        view->done_button()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
        ASSERT_EQ(receiver->images.size(), 1u);
        ASSERT_TRUE(receiver->images[0]);
        const auto bitmapHeld = receiver->images[0]->CGImage();
        const auto& bitmap = *bitmapHeld;
        EXPECT_EQ(bitmap.width(), 660) << "the whole picture that the hole shows";
        EXPECT_EQ(bitmap.height(), 660);
        EXPECT_EQ(croptest::origin(bitmap, 0, 0), (Where{0, 0}));
        EXPECT_EQ(croptest::origin(bitmap, int(bitmap.width()) - 1, int(bitmap.height()) - 1), (Where{659, 659 % 256}));
    }
}

TEST(CropView, ACameraSizedPictureIsCutAndTurnedOnAWorkerWhileASpinnerTurns)
{
    ScreenSize screen({390, 844});
    auto receiver = std::make_shared<Receiver>();
    auto view = UISelectImageDemoView::make({0, 0, 390, 844});
    view->setDelegate(receiver);
    view->setTarget_aspect_ratio(1.0);
    // 3000 x 2000 fitted into the 330-point hole: zoom 0.11, the hole spans 3000 x 3000
    // picture pixels, the picture in its upper two thirds.
    const auto camera = croptest::gradient(3000, 2000);
    view->setSource_image(camera);
    // Laid out at once by its size; what is drawn is made on the worker.
    EXPECT_NEAR(view->scroll_view()->zoomScale(), 0.11, 1e-9);
    EXPECT_TRUE(view->isBusy());
    EXPECT_TRUE(view->spinner()->isAnimating()) << "nothing shows that the picture is being made ready";
    EXPECT_FALSE(view->image_view()->image()) << "shrunk on the main thread";
    ASSERT_TRUE(croptest::waitForSlide(*view));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !view->isBusy(); }, 30));
    EXPECT_FALSE(view->spinner()->isAnimating());
    // Drawn from a copy no longer than the screen's longer side (844), of the same size in
    // points; the cut keeps every pixel.
    const auto& shown = view->image_view()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), cg::Size(3000, 2000));
    EXPECT_EQ(shown->CGImage()->width(), 750u);
    EXPECT_EQ(shown->CGImage()->height(), 500u);
    EXPECT_EQ(view->source_image(), camera);

    view->done_button()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    EXPECT_TRUE(view->isBusy());
    EXPECT_TRUE(view->spinner()->isAnimating()) << "nothing shows that the cut is under way";
    EXPECT_FALSE(view->done_button()->isEnabled());
    EXPECT_TRUE(receiver->images.empty()) << "cut on the main thread";
    // Pressed again while it works: nothing more starts.
    view->done_button()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    view->rotate_button_action();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !receiver->images.empty(); }, 30));
    ns::RunLoop::main().runFor(0.05);
    ASSERT_EQ(receiver->images.size(), 1u);
    EXPECT_FALSE(view->isBusy());
    EXPECT_FALSE(view->spinner()->isAnimating());
    EXPECT_TRUE(view->done_button()->isEnabled());
    EXPECT_EQ(view->source_image()->size(), cg::Size(3000, 2000)) << "a turn pressed while busy was not ignored";

    // No larger than a face needs, the hole's square, the picture where the hole showed it.
    const auto& cut = receiver->images[0];
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), cg::Size(1024, 1024));
    const auto pixelsHeld = cut->CGImage();
    const auto& pixels = *pixelsHeld;
    struct Probe {
        double x, y;  // in the 3000 x 3000 hole's picture pixels
    };
    for (Probe probe : {Probe{100, 100}, Probe{1500, 1000}, Probe{2900, 1900}}) {
        SCOPED_TRACE(testing::Message() << probe.x << "," << probe.y);
        const cg::Color c = pixels.pixelAt(int(probe.x * 1024 / 3000), int(probe.y * 1024 / 3000));
        EXPECT_NEAR(c.red, probe.x / 2999, 0.02);
        EXPECT_NEAR(c.green, probe.y / 1999, 0.02);
        EXPECT_EQ(c.alpha, 1);
    }
    EXPECT_EQ(pixels.pixelAt(512, 1000).alpha, 0) << "below the picture the hole stays clear";

    // A turn of the same picture waits on the worker too, then lays the turned picture out.
    view->rotate_button()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    EXPECT_TRUE(view->spinner()->isAnimating());
    EXPECT_EQ(view->source_image()->size(), cg::Size(3000, 2000));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !view->isBusy(); }, 30));
    EXPECT_EQ(view->source_image()->size(), cg::Size(2000, 3000));
    // Turned counter-clockwise: the old top-right corner (red, no green) is now the top-left.
    const cg::Color corner = view->source_image()->CGImage()->pixelAt(0, 0);
    EXPECT_NEAR(corner.red, 1, 0.01);
    EXPECT_NEAR(corner.green, 0, 0.01);
    EXPECT_FALSE(view->spinner()->isAnimating());
}

// The worker takes over above one megapixel: a picture just past it already takes longer than a
// frame to shrink, cut or turn on a slow machine, one just at it not.
TEST(CropView, WorkAboveOneMegapixelGoesToTheWorker)
{
    ScreenSize screen({390, 844});
    struct Case {
        int width, height;
        bool onWorker;
    };
    for (const Case c : {Case{1024, 1024, false}, Case{1025, 1024, true}, Case{2048, 1024, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto receiver = std::make_shared<Receiver>();
        auto view = UISelectImageDemoView::make({0, 0, 390, 844});
        view->setDelegate(receiver);
        view->setTarget_aspect_ratio(1.0);
        view->setSource_image(croptest::gradient(c.width, c.height));
        EXPECT_EQ(view->isBusy(), c.onWorker) << "laying out";
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !view->isBusy(); }, 30));
        ASSERT_TRUE(croptest::waitForSlide(*view));

        view->rotate_button_action();
        EXPECT_EQ(view->isBusy(), c.onWorker) << "turning";
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !view->isBusy(); }, 30));
        EXPECT_EQ(view->source_image()->size(), cg::Size(c.height, c.width));
        ASSERT_TRUE(croptest::waitForSlide(*view));

        view->done_button_action();
        EXPECT_EQ(view->isBusy(), c.onWorker) << "cutting";
        EXPECT_EQ(receiver->images.size(), c.onWorker ? 0u : 1u);
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !receiver->images.empty(); }, 30));
        EXPECT_TRUE(receiver->images[0]);
    }
}

// A crop that goes while its worker runs hears nothing more, and a new picture set meanwhile
// is not replaced by the old one's late answer.
TEST(CropView, LateAnswersOfTheWorkerAreDropped)
{
    ScreenSize screen({390, 844});
    // The crop's work runs one job at a time, in order: once a later crop's picture is ready,
    // the answers of every job before it have reached the main queue.
    auto probe = UISelectImageDemoView::make({0, 0, 390, 844});
    probe->setTarget_aspect_ratio(1.0);
    auto afterEarlierWork = [&] {
        probe->setSource_image(croptest::gradient(1200, 1000));
        return ns::RunLoop::main().runUntil([&] { return !probe->isBusy(); }, 30);
    };

    auto view = UISelectImageDemoView::make({0, 0, 390, 844});
    view->setTarget_aspect_ratio(1.0);
    view->setSource_image(croptest::gradient(3000, 2000));
    ASSERT_TRUE(view->isBusy());
    const auto small = croptest::gradient(300, 200);
    view->setSource_image(small);
    EXPECT_FALSE(view->isBusy());
    ASSERT_TRUE(afterEarlierWork());
    EXPECT_EQ(view->source_image(), small);
    EXPECT_EQ(view->image_view()->image(), small) << "the first picture's copy came late and was shown";

    auto receiver = std::make_shared<Receiver>();
    view->setDelegate(receiver);
    view->setSource_image(croptest::gradient(3000, 2000));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !view->isBusy(); }, 30));
    ASSERT_TRUE(croptest::waitForSlide(*view));
    view->done_button_action();
    ASSERT_TRUE(view->isBusy());
    std::weak_ptr<UISelectImageDemoView> gone = view;
    view.reset();
    EXPECT_TRUE(gone.expired()) << "the worker keeps the crop alive";
    ASSERT_TRUE(afterEarlierWork());
    EXPECT_TRUE(receiver->images.empty()) << "a crop that was gone reported";
}

// A picked picture that knows its file holds no pixels: the crop draws a copy decoded shrunk
// from the file and cuts from the file read again, both on the worker.
TEST(CropView, APictureThatKnowsItsFileIsDrawnShrunkAndCutFromItsFile)
{
    ScreenSize screen({390, 844});
    const auto folder = std::filesystem::temp_directory_path() / ("crop-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "camera.png").string();
    {
        auto png = cg::ImagePNGRepresentation(croptest::gradient(3000, 2000));
        ASSERT_TRUE(png);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    }
    auto onFile = cg::Image::imageWithContentsOfFileOnDemand(path);
    ASSERT_TRUE(onFile);
    ASSERT_EQ(onFile->heldBytes(), 0u);

    auto receiver = std::make_shared<Receiver>();
    auto view = UISelectImageDemoView::make({0, 0, 390, 844});
    view->setDelegate(receiver);
    view->setTarget_aspect_ratio(1.0);
    view->setSource_image(onFile);
    EXPECT_TRUE(view->isBusy()) << "decoded on the main thread";
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !view->isBusy(); }, 30));
    ASSERT_TRUE(croptest::waitForSlide(*view));
    EXPECT_EQ(view->source_image(), onFile) << "the whole picture was decoded to be held";
    const auto& shown = view->image_view()->image();
    ASSERT_TRUE(shown);
    // The picture's size in points, to a pixel of the copy.
    EXPECT_EQ(shown->size().width, 3000);
    EXPECT_NEAR(shown->size().height, 2000, 1 / shown->scale());
    EXPECT_LE(shown->CGImage()->width(), 2u * 844);

    view->done_button_action();
    EXPECT_TRUE(view->isBusy());
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !receiver->images.empty(); }, 30));
    const auto& cut = receiver->images[0];
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), cg::Size(1024, 1024));
    const cg::Color middle = cut->CGImage()->pixelAt(512, 341);
    EXPECT_NEAR(middle.red, 0.5, 0.02);
    EXPECT_NEAR(middle.green, 0.5, 0.02);
    std::filesystem::remove_all(folder);
}
