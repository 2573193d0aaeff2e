// The face crop in the real window at its default size: account details, the face row, "Select
// Photo", a picture file picked in the GTK file chooser, and Done pressed with real X input.
// The crop's buttons lie inside the window, Done closes the crop, and a portrait picture gives a
// square face.
#include "DesktopHarness.h"

#include "app/UIAccountTableViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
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

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class DesktopFaceCrop : public DesktopTest {};

TEST_F(DesktopFaceCrop, DoneClosesTheCropAndItsButtonsLieInTheWindow)
{
    e2eSignUp(e2eUniqueEmail("face"), "desktop-pass-1");
    auto folder = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "desktop";
    std::filesystem::create_directories(folder);
    auto picture = (folder / "face-to-crop.png").string();
    // A portrait photo: at the crop's fitting zoom its width does not fill the round hole.
    auto png = e2ePicture(600, 800, true);
    std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitFor([&] { return PelkServer::shareServer()->currentUser() != nullptr; })) << "not signed in";
    auto settings = settingsTable();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitFor([&] { return settings->tableView()->cellForRowAtIndexPath({2, 0}) != nullptr; }))
        << "the settings table shows no Details row";
    clickRow(*settings->tableView(), {2, 0});
    std::shared_ptr<PelkAccountDetailTableViewController> details;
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

    std::shared_ptr<UISelectImageDemoView> crop;
    ASSERT_TRUE(waitFor([&] {
        auto selector = details->imageselector();
        crop = selector ? selector->demo_view() : nullptr;
        if (!crop || !crop->superview())
            return false;
        auto hole = crop->mask_view()->mask_rect();
        return crop->scroll_view()->contentOffset() == cg::Point(-hole.minX(), -hole.minY()) && !window().needsDisplay();
    })) << "the crop never showed";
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

}
