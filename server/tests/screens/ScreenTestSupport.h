#pragma once
// What the account screens' tests share: a headless window whose root presents the screen in
// a navigation controller, the main loop run until something happens, the alert on top, a
// tap on a phrase of a text view, and snapshots in build/test-output/screens/.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace screentest {

inline std::string snapshotPath(const std::string& name)
{
    auto dir = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "screens";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
}

inline bool waitFor(const std::function<bool()>& done, double seconds = 20)
{
    return testsupport::waitUntil(done, seconds);
}

inline void settle(double seconds = 0.05)
{
    ns::RunLoop::main().runUntil([] { return false; }, seconds);
}

// A window whose root controller presents screens, each at the root of a navigation stack.
struct Stage {
    uitest::HeadlessWindow shown{{400, 700}};
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::NavigationController> nav;

    Stage() { shown.window->setRootViewController(root); }

    // Without `settling` the caller looks before any answer can arrive.
    void present(const std::shared_ptr<ui::ViewController>& screen, bool settling = true)
    {
        nav = ui::NavigationController::make(screen);
        ASSERT_TRUE(root->presentViewController(nav, false));
        if (settling)
            settle();
    }
    // The alert presented over the stack, if any.
    std::shared_ptr<ui::AlertController> alert() const
    {
        return nav ? std::dynamic_pointer_cast<ui::AlertController>(nav->presentedViewController()) : nullptr;
    }
    void choose(const std::string& title)
    {
        auto shownAlert = alert();
        ASSERT_TRUE(shownAlert);
        for (const auto& action : shownAlert->actions())
            if (action->title() == title) {
                shownAlert->chooseAction(action);
                settle();
                return;
            }
        FAIL() << "no action " << title;
    }
    // A tap in the middle of a view, as the user makes it.
    void tap(const ui::View& view)
    {
        const cg::Rect bounds = view.bounds();
        shown.backend->tap(view.convertPointTo({bounds.midX(), bounds.midY()}, nullptr));
    }
    // A tap on the second character of the first occurrence of `phrase`.
    void tapPhrase(ui::TextView& textView, const std::string& phrase)
    {
        const cg::TextRange range = textView.attributedText().rangeOfString(phrase);
        ASSERT_NE(range.location, cg::TextRange::notFound) << phrase;
        textView.setSelectedRange({range.location + 1, 0});
        const cg::Rect caret = textView.caretRect();
        textView.setSelectedRange({0, 0});
        shown.backend->tap(textView.convertPointTo({caret.minX() + 2, caret.midY()}, nullptr));
    }
    void snapshot(const std::string& name) { shown.backend->saveSnapshot(snapshotPath(name)); }
};

} // namespace screentest
