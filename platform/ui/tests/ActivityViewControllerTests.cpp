// The share sheet: the activities an address or a file gets, and what each does.
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

using namespace uitest;

// Taps each activity's button in a fresh share sheet over a navigation root. It then checks that
// the sheet is gone, what was opened or copied, and what the completion handler reported. URL
// opening is replaced by a recorder for the test.
TEST(ActivityViewControllerTests, ActivitiesCopyOpenAndShowTheFile)
{
    HeadlessWindow shown{{600, 400}};
    auto journal = std::make_shared<Journal>();
    auto root = recording("A", journal);
    shown.window->setRootViewController(ui::NavigationController::make(root));
    std::vector<std::string> opened;
    ui::Application::sharedApplication()->setURLOpenerForTesting([&](const std::string& url) { opened.push_back(url); });

    struct Case {
        std::string item;
        std::string activity;
        std::optional<std::string> copied;
        std::vector<std::string> opened;
    };
    // Showing a file in the file browser opens its parent directory, so x.pdf under
    // /home/u/Documents/ opens that folder's URL. "cancel" names the sheet's cancel button.
    for (auto& c : {Case{"https://example.org/a?b=1", ui::ActivityTypeCopyToPasteboard, "https://example.org/a?b=1", {}},
             Case{"https://example.org/a", ui::ActivityTypeOpenWithSystem, std::nullopt, {"https://example.org/a"}},
             Case{"file:///home/u/Documents/x.pdf", ui::ActivityTypeShowInFileBrowser, std::nullopt, {"file:///home/u/Documents/"}},
             Case{"file:///home/u/Documents/x.pdf", "cancel", std::nullopt, {}}}) {
        SCOPED_TRACE(c.activity);
        opened.clear();
        // Clears the pasteboard so that a copied string can only come from the tap.
        ui::Pasteboard::generalPasteboard().setString("");
        auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string>{c.item});
        // Starting values the handler must overwrite: a cancel has to set the type to none and
        // done to false.
        std::optional<std::string> reported = "unset";
        bool completed = true;
        sheet->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool done) {
            reported = type;
            completed = done;
        });
        ASSERT_TRUE(root->presentViewController(sheet, false));
        auto button = sheet->buttonForActivity(c.activity);
        ASSERT_TRUE(button);
        // The button's centre is converted to window coordinates (the nullptr target), which is
        // what the headless tap takes.
        shown.backend->tap(button->convertPointTo(button->bounds().center(), nullptr));
        settle(0.2);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(opened, c.opened);
        if (c.copied) {
            EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), c.copied);
        }
        bool cancelled = c.activity == "cancel";
        EXPECT_EQ(completed, !cancelled);
        EXPECT_EQ(reported, cancelled ? std::nullopt : std::optional(c.activity));
    }
    // A web address gets two activities and no file-browser one.
    EXPECT_EQ(ui::ActivityViewController({"https://x"}).activityTypes().size(), 2u) << "no file browser for a web address";
    // Clears the recording opener so that it, with its reference to the local vector, does not
    // outlive the test.
    ui::Application::sharedApplication()->setURLOpenerForTesting(nullptr);
}
