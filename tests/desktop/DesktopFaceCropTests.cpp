// The face crop in the real window at its default size: account details, the face row, "Select
// Photo", a picture file picked in the GTK file chooser, and Done pressed with real X input.
// The crop's buttons lie inside the window, Done closes the crop, and a portrait picture gives a
// square face.
#include "DesktopHarness.h"

#include "app/UIAccountTableViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendGtk.h"
#include "server/account/PelkAccountDetailTableViewController.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"
#include "server/imagecrop/UISelectImageDemoView.h"
#include "server/imagecrop/UISelectImagePathMaskView.h"
#include "server/imagecrop/UISelectImageView.h"

#include <gtk/gtk.h>

#include "tests/support/MainThreadHolds.h"
#include "tests/support/TimeScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class DesktopFaceCrop : public DesktopTest {
protected:
    // Signed in, account details, the face row, "Select Photo", `picture` typed into the file
    // chooser: the crop view laid out for it.
    void openCrop(const std::string& picture)
    {
        e2eSignUp(e2eUniqueEmail("face"), "desktop-pass-1");
        ASSERT_NO_FATAL_FAILURE(launchSignedIn());
        auto settings = settingsTable();
        ASSERT_TRUE(settings);
        ASSERT_TRUE(waitFor([&] { return settings->tableView()->cellForRowAtIndexPath({2, 0}) != nullptr; }))
            << "the settings table shows no Details row";
        clickRow(*settings->tableView(), {2, 0});
        ASSERT_TRUE(waitFor([&] {
            details = std::dynamic_pointer_cast<PelkAccountDetailTableViewController>(visibleController());
            return details && details->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(6, 0))
                && !window().needsDisplay();
        })) << "no account details";
        clickRow(*details->tableView(), {0, 6});
        std::shared_ptr<ui::Button> select;
        ASSERT_TRUE(waitFor([&] {
            select = find<ui::Button>([](ui::Button& b) { return b.titleForState(ui::ControlState::Normal) == "Select Photo"; });
            return select && !window().needsDisplay();
        })) << "no face sheet";
        click(pointOf(*select));

        // The photo library on the desktop is GTK's file chooser, in this process.
        ASSERT_NO_FATAL_FAILURE(pickFile("Choose a Picture", picture));
        // The chooser remembers the pick in the desktop's recent files (its Recent), which GTK
        // keeps only for a program that has named itself.
        char* uri = g_filename_to_uri(picture.c_str(), nullptr, nullptr);
        const std::string pickedUri = uri ? uri : "";
        g_free(uri);
        const auto recent = std::filesystem::path(g_get_user_data_dir()) / "recently-used.xbel";
        EXPECT_TRUE(waitFor([&] {
            std::ifstream in(recent);
            const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return held.find("href=\"" + pickedUri + "\"") != std::string::npos;
        })) << recent << " never listed " << pickedUri;

        ASSERT_TRUE(waitFor([&] {
            auto selector = details->imageselector();
            crop = selector ? selector->demo_view() : nullptr;
            if (!crop || !crop->superview())
                return false;
            // The slide ends at the hole's corner, to a hair: the zoom is not always a round number.
            auto hole = crop->mask_view()->mask_rect();
            const cg::Point offset = crop->scroll_view()->contentOffset();
            return std::abs(offset.x + hole.minX()) < 1e-6 && std::abs(offset.y + hole.minY()) < 1e-6
                && !window().needsDisplay();
        }, 60)) << "the crop never showed: " << (!crop ? "no crop view" : !crop->superview() ? "not shown" : "")
                << (crop ? " offset " + std::to_string(crop->scroll_view()->contentOffset().x) + ","
                        + std::to_string(crop->scroll_view()->contentOffset().y) + " hole "
                        + std::to_string(crop->mask_view()->mask_rect().minX()) + ","
                        + std::to_string(crop->mask_view()->mask_rect().minY()) + " zoom "
                        + std::to_string(crop->scroll_view()->zoomScale())
                        : std::string())
                << (window().needsDisplay() ? " needs display" : "");
    }

    static std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        auto folder = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "desktop";
        std::filesystem::create_directories(folder);
        auto path = (folder / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    std::shared_ptr<PelkAccountDetailTableViewController> details;
    std::shared_ptr<UISelectImageDemoView> crop;
};

TEST_F(DesktopFaceCrop, DoneClosesTheCropAndItsButtonsLieInTheWindow)
{
    // A portrait photo: at the crop's fitting zoom its width does not fill the round hole.
    ASSERT_NO_FATAL_FAILURE(openCrop(writeFile("face-to-crop.png", e2ePicture(600, 800, true))));
    screenshot("face-crop");
    const cg::Rect inside = window().bounds();
    // The default 1024 x 720 window; the view tree is its content below the menu bar.
    GtkWidget* gtkWindow = backend().gtkWindow();
    EXPECT_EQ(gtk_widget_get_width(gtkWindow), 1024);
    EXPECT_EQ(gtk_widget_get_height(gtkWindow), 720);
    double areaX = 0, areaY = 0;
    gtk_widget_translate_coordinates(backend().drawingArea(), gtkWindow, 0, 0, &areaX, &areaY);
    EXPECT_GT(areaY, 0) << "no menu bar above the content";
    EXPECT_EQ(inside.size, cg::Size(1024, 720 - areaY)) << "the default window's content";
    for (auto& button : {crop->done_button(), crop->cancel_button(), crop->rotate_button()}) {
        cg::Rect frame = button->convertRectTo(button->bounds(), nullptr);
        EXPECT_TRUE(inside.contains(frame)) << "a button at " << frame.minX() << "," << frame.minY() << " outside "
                                            << inside.width() << "x" << inside.height();
    }
    click(pointOf(*crop->done_button()));
    EXPECT_TRUE(waitFor([&] { return !details->imageselector()->superview(); })) << "Done did not close the crop";
    ASSERT_TRUE(waitFor([&] { return details->user() && details->user()->face(); })) << "no face taken";
    screenshot("face-crop-done");
    // The face is the hole's square: the picture on its left three quarters, clear beyond its
    // right edge, where a cut of the covered part alone was stretched over the whole face.
    auto face = cg::Image::imageWithData(*details->user()->face());
    ASSERT_TRUE(face);
    ASSERT_EQ(face->size(), cg::Size(128, 128));
    EXPECT_EQ(face->CGImage()->pixelAt(64, 64).alpha, 1);
    EXPECT_EQ(face->CGImage()->pixelAt(120, 64).alpha, 0) << "the part of the hole beside the picture";
}

TEST_F(DesktopFaceCrop, ACameraSizedPictureKeepsTheWindowAnsweringFromZoomAndTurnToTheFace)
{
    // 6000 x 4000, as a camera makes them: Done froze the window for 20 s or more, and each zoom
    // step and turn for seconds, drawn from the whole picture.
    const auto jpeg = e2ePicture(6000, 4000, false);
    ASSERT_FALSE(jpeg.empty());
    ASSERT_NO_FATAL_FAILURE(openCrop(writeFile("camera-face.jpg", jpeg)));
    ASSERT_TRUE(waitFor([&] { return !crop->isBusy() && !window().needsDisplay(); }, 60)) << "the picture never showed";

    bool sawSpinner = false;
    auto looks = ns::Timer::scheduled(0.02, true, [&](ns::Timer&) {
        sawSpinner = sawSpinner || (crop->spinner() && crop->spinner()->isAnimating());
    });
    testsupport::MainThreadHolds holds(0.02);
    // Zoom steps about the hole's middle, each drawn before the next.
    const cg::Rect hole = crop->mask_view()->mask_rect();
    for (double factor : {1.2, 1.2, 0.8}) {
        const double before = crop->scroll_view()->zoomScale();
        crop->scroll_view()->zoomByWheel(crop->scroll_view()->convertPointFrom({hole.midX(), hole.midY()}, crop.get()), factor);
        ASSERT_TRUE(waitFor([&] { return crop->scroll_view()->zoomScale() != before && !window().needsDisplay(); }))
            << "a zoom step was not drawn";
    }
    click(pointOf(*crop->rotate_button()));
    ASSERT_TRUE(waitFor([&] { return crop->source_image() && crop->source_image()->size() == cg::Size(4000, 6000); }, 60))
        << "the turn never came";
    // Laid out afresh, the turned picture slides to the hole's corner; Done cuts where it ends.
    ASSERT_TRUE(waitFor([&] {
        const cg::Point offset = crop->scroll_view()->contentOffset();
        return !crop->isBusy() && std::abs(offset.x + hole.minX()) < 1e-6 && std::abs(offset.y + hole.minY()) < 1e-6
            && !window().needsDisplay();
    }, 60)) << "the turned picture never settled";
    click(pointOf(*crop->done_button()));
    // Looked at after every turn of the main loop too: a quick cut's spinner can start and stop
    // between two of the timer's looks.
    ASSERT_TRUE(waitFor([&] {
        sawSpinner = sawSpinner || (crop->spinner() && crop->spinner()->isAnimating());
        return !details->imageselector()->superview();
    }, 60)) << "Done did not close the crop";
    ASSERT_TRUE(waitFor([&] { return details->user() && details->user()->face(); })) << "no face taken";
    looks->invalidate();
    const double longest = holds.stop();
    screenshot("face-crop-camera-done");
    EXPECT_LT(longest, 0.1 * testsupport::timeScale()) << "the window worked " << longest << " s without answering";
    // A slowed build samples the main loop too seldom to catch the spinner's short turn.
    if (testsupport::timeScale() == 1) {
        EXPECT_TRUE(sawSpinner) << "nothing showed that the cut was under way";
    }
    auto face = cg::Image::imageWithData(*details->user()->face());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->size(), cg::Size(128, 128));
}

}
