// The keys a window answers once no view or controller took them, as the application routes
// them: Tab and Shift-Tab through the fields of the front screen, Escape closing an alert, a
// popover and a share sheet as their cancel does, and the page keys, Home, End and the arrows
// scrolling the scroll view under the focus or the pointer.
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

using namespace uitest;
using cg::Rect;

namespace {

// A window shown by the application, so keys nobody takes come back to it.
struct Stage {
    HeadlessWindow shown{{600, 400}};
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<RecordingController> root = recording("A", journal);
    std::shared_ptr<ui::NavigationController> nav = ui::NavigationController::make(root);
    Stage()
    {
        shown.window->setOwningController(std::weak_ptr<ui::Responder>(ui::Application::sharedApplication()));
        shown.window->setRootViewController(nav);
    }
    ~Stage() { shown.window->setOwningController({}); }
    std::shared_ptr<ui::TextField> field(const Rect& frame, ui::View& in)
    {
        auto f = ui::TextField::make(frame);
        in.addSubview(f);
        return f;
    }
    bool waitFor(const std::function<bool()>& done)
    {
        return ns::RunLoop::main().runUntil(done, 5);
    }
};

}

TEST(StandardKeys, TabGoesThroughTheFrontScreensFieldsInReadingOrder)
{
    Stage s;
    auto& screen = *s.root->view();
    // Added out of order: the order is where they stand, not when they came.
    auto third = s.field({20, 200, 200, 30}, screen);
    auto first = s.field({20, 60, 200, 30}, screen);
    auto right = s.field({300, 60, 200, 30}, screen);
    auto hidden = s.field({20, 120, 200, 30}, screen);
    hidden->setHidden(true);
    auto area = ui::TextView::make({20, 250, 300, 60});
    screen.addSubview(area);
    auto focused = [&] { return s.shown.window->firstResponder().get(); };

    s.shown.backend->pressKey("\t");
    EXPECT_EQ(focused(), first.get()) << "nothing focused: the first field";
    for (ui::Responder* next : std::vector<ui::Responder*>{right.get(), third.get(), area.get(), first.get()}) {
        s.shown.backend->pressKey("\t");
        EXPECT_EQ(focused(), next);
    }
    s.shown.backend->pressKey("\t", ui::KeyModifierFlags::Shift);
    EXPECT_EQ(focused(), area.get()) << "back round from the first";
    first->resignFirstResponder();
    area->resignFirstResponder();
    s.shown.backend->pressKey("\t", ui::KeyModifierFlags::Shift);
    EXPECT_EQ(focused(), area.get()) << "nothing focused, going back: the last field";

    // A presented screen keeps Tab to its own fields.
    auto sheet = recording("Sheet", s.journal);
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    sheet->setPreferredContentSize({300, 200});
    ASSERT_TRUE(s.root->presentViewController(sheet, false));
    auto only = s.field({10, 10, 200, 30}, *sheet->view());
    s.shown.backend->pressKey("\t");
    EXPECT_EQ(focused(), only.get());
    s.shown.backend->pressKey("\t");
    EXPECT_EQ(focused(), only.get()) << "the fields behind the sheet are not its";
}

TEST(StandardKeys, TabScrollsTheFieldItFocusesIntoView)
{
    Stage s;
    auto scroll = ui::ScrollView::make(s.root->view()->bounds());
    scroll->setContentSize({600, 2000});
    s.root->view()->addSubview(scroll);
    auto top = s.field({20, 20, 200, 30}, *scroll);
    auto low = s.field({20, 1500, 200, 30}, *scroll);
    ASSERT_TRUE(top->becomeFirstResponder());
    s.shown.backend->pressKey("\t");
    ASSERT_TRUE(low->isFirstResponder());
    cg::Rect shown = low->convertRectTo(low->bounds(), nullptr);
    EXPECT_TRUE(s.shown.window->bounds().contains(shown)) << "the field lies at " << shown.origin.y;
}

TEST(StandardKeys, PageKeysHomeEndAndArrowsScrollAsTheWheelDoes)
{
    struct Case {
        const char* name;
        ui::KeyCode key;
        double from, to; // the content offset before and after
    };
    // A 400-point high scroll view over 3000 points of content: a page is 360 (a line less).
    for (auto& c : std::vector<Case>{
             {"page down", ui::KeyCode::PageDown, 0, 360},
             {"page up", ui::KeyCode::PageUp, 1000, 640},
             {"end: the bottom", ui::KeyCode::End, 100, 2600},
             {"home: the top", ui::KeyCode::Home, 1000, 0},
             {"down: a line", ui::KeyCode::DownArrow, 0, 40},
             {"up: a line", ui::KeyCode::UpArrow, 100, 60},
             {"page down at the bottom stays", ui::KeyCode::PageDown, 2600, 2600},
         }) {
        SCOPED_TRACE(c.name);
        Stage s;
        s.nav->setNavigationBarHidden(true, false);
        auto scroll = ui::ScrollView::make(s.root->view()->bounds());
        scroll->setContentSize({600, 3000});
        s.root->view()->addSubview(scroll);
        scroll->setContentOffset({0, c.from});
        s.shown.backend->hover({300, 200});
        s.shown.backend->pressKey(c.key);
        EXPECT_EQ(scroll->contentOffset().y, c.to);
    }
}

TEST(StandardKeys, TheScrollViewUnderTheFocusThenThePointerTakesTheKeys)
{
    Stage s;
    s.nav->setNavigationBarHidden(true, false);
    // Two lists side by side; a short one inside the right, whose content fits.
    auto left = ui::ScrollView::make({0, 0, 300, 400});
    auto right = ui::ScrollView::make({300, 0, 300, 400});
    for (auto& v : {left, right}) {
        v->setContentSize({300, 3000});
        s.root->view()->addSubview(v);
    }
    auto inner = ui::ScrollView::make({0, 0, 300, 100});
    inner->setContentSize({300, 100});
    right->addSubview(inner);
    auto field = s.field({10, 10, 200, 30}, *left);

    s.shown.backend->hover({450, 50}); // over the inner one: it cannot move, the right list does
    s.shown.backend->pressKey(ui::KeyCode::PageDown);
    EXPECT_EQ(right->contentOffset().y, 360);
    EXPECT_EQ(left->contentOffset().y, 0);

    ASSERT_TRUE(field->becomeFirstResponder());
    s.shown.backend->pressKey(ui::KeyCode::PageDown);
    EXPECT_EQ(left->contentOffset().y, 360) << "the list around the focused field";
    s.shown.backend->pressKey(ui::KeyCode::End);
    EXPECT_EQ(left->contentOffset().y, 360) << "End in a field moves its caret, not the list";
    EXPECT_EQ(field->selectedRange().location, 0u);

    field->resignFirstResponder();
    s.shown.backend->hover({5000, 5000}); // the pointer left the window: the screen's first list
    s.shown.backend->pressKey(ui::KeyCode::Home);
    EXPECT_EQ(left->contentOffset().y, 0);
}

TEST(StandardKeys, EscapeClosesAnAlertAPopoverAndAShareSheetAsTheirCancel)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::ViewController>(std::vector<std::string>& told)> make;
        std::vector<std::string> told; // what the screen reported on its way out
    };
    for (auto& c : std::vector<Case>{
             {"an alert runs its cancel action",
                 [](std::vector<std::string>& told) {
                     auto alert = ui::AlertController::alertControllerWithTitle("Log Out?", std::nullopt, ui::AlertControllerStyle::Alert);
                     alert->addAction(ui::AlertAction::actionWithTitle("Log Out", ui::AlertActionStyle::Destructive,
                         [&](ui::AlertAction&) { told.push_back("log out"); }));
                     alert->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel,
                         [&](ui::AlertAction&) { told.push_back("cancel"); }));
                     return alert;
                 },
                 {"cancel"}},
             {"a popover closes as a click beside it does",
                 [](std::vector<std::string>&) {
                     auto popover = std::make_shared<ui::ViewController>();
                     popover->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
                     popover->setPreferredContentSize({200, 100});
                     return popover;
                 },
                 {}},
             {"a share sheet in a popover cancels",
                 [](std::vector<std::string>& told) {
                     auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string>{"https://example.org/a"});
                     sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
                     sheet->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool completed) {
                         told.push_back(std::string(type ? *type : "none") + (completed ? " done" : " not done"));
                     });
                     return sheet;
                 },
                 {"none not done"}},
         }) {
        SCOPED_TRACE(c.name);
        Stage s;
        std::vector<std::string> told;
        auto shown = c.make(told);
        ASSERT_TRUE(s.root->presentViewController(shown, false));
        s.shown.backend->pressKey("\x1b");
        EXPECT_TRUE(s.waitFor([&] { return !s.root->presentedViewController() && told.size() == c.told.size(); }));
        EXPECT_EQ(told, c.told);
    }
}

TEST(StandardKeys, EscapeLeavesAScreenThatIsNoPopoverUpWithWhatWasTypedInIt)
{
    // The comment composer shows full screen, the login screen over full screen, both in a
    // navigation controller; a sheet and the default way stay too.
    for (auto style : {ui::ModalPresentationStyle::FullScreen, ui::ModalPresentationStyle::OverFullScreen,
             ui::ModalPresentationStyle::FormSheet, ui::ModalPresentationStyle::Automatic}) {
        SCOPED_TRACE(int(style));
        Stage s;
        auto screen = recording("Composer", s.journal);
        auto navigation = ui::NavigationController::make(screen);
        navigation->setModalPresentationStyle(style);
        ASSERT_TRUE(s.root->presentViewController(navigation, false));
        auto field = s.field({10, 10, 200, 30}, *screen->view());
        ASSERT_TRUE(field->becomeFirstResponder());
        s.shown.backend->typeText("typed");
        s.shown.backend->pressKey("\x1b");
        field->resignFirstResponder();
        s.shown.backend->pressKey("\x1b");
        // A dismissal starts at once, animated or not.
        EXPECT_EQ(s.root->presentedViewController(), navigation) << "Escape closed it";
        EXPECT_FALSE(navigation->isBeingDismissed()) << "Escape is closing it";
        EXPECT_EQ(field->text(), "typed");
    }
}

