// The right-click menu of text fields and text views: it focuses what it was opened on, offers
// Cut, Copy, Paste and Select All enabled as the Edit menu's entries are (nothing leaves a
// secure field), does the entry clicked, and closes on a click beside it or Escape, dropping
// the keys typed while it is open.
#include "UiTestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <gtest/gtest.h>

using namespace ui;
using cg::Rect;

namespace {

struct Menus {
    uitest::HeadlessWindow w{{400, 300}};
    std::shared_ptr<TextField> field = TextField::make(Rect(10, 10, 300, 40));
    std::shared_ptr<TextField> secure = TextField::make(Rect(10, 60, 300, 40));
    std::shared_ptr<TextView> area = TextView::make(Rect(10, 110, 300, 100));
    std::shared_ptr<View> plain = View::make(Rect(10, 220, 300, 60));
    Menus()
    {
        secure->setSecureTextEntry(true);
        for (auto& v : std::vector<std::shared_ptr<View>>{field, secure, area, plain})
            w.window->addSubview(v);
    }
    std::shared_ptr<EditMenu> menu() const { return EditMenu::openIn(*w.window); }
    // Which entries the open menu has enabled, in its order.
    std::vector<bool> enabled() const
    {
        std::vector<bool> states;
        for (auto action : {EditAction::Cut, EditAction::Copy, EditAction::Paste, EditAction::SelectAll})
            states.push_back(menu()->buttonForAction(action)->isEnabled());
        return states;
    }
    void click(EditAction action)
    {
        auto button = menu()->buttonForAction(action);
        w.backend->tap(button->convertPointTo(button->bounds().center(), nullptr));
    }
};

}

TEST(EditMenu, EntriesAreEnabledAsTheEditMenusAreAndNothingLeavesASecureField)
{
    struct Case {
        const char* name;
        std::function<void(Menus&)> prepare;
        cg::Point at;
        std::vector<bool> enabled; // cut, copy, paste, select all
    };
    for (auto& c : std::vector<Case>{
             {"a field not editing yet: focused, nothing selected", [](Menus& m) { m.field->setText("hello"); }, {100, 30},
                 {false, false, true, true}},
             {"a selection can be cut and copied",
                 [](Menus& m) {
                     m.field->setText("hello");
                     m.field->becomeFirstResponder();
                     m.field->setSelectedRange({0, 5});
                 },
                 {100, 30}, {true, true, true, true}},
             {"a secure field gives nothing out",
                 [](Menus& m) {
                     m.secure->setText("secret");
                     m.secure->becomeFirstResponder();
                     m.secure->setSelectedRange({0, 6});
                 },
                 {100, 80}, {false, false, true, true}},
             {"an empty view: nothing to take or select", [](Menus&) {}, {100, 150}, {false, false, true, false}},
         }) {
        SCOPED_TRACE(c.name);
        Menus m;
        Pasteboard::generalPasteboard().setString("board");
        c.prepare(m);
        m.w.backend->secondaryClick(c.at);
        ASSERT_TRUE(m.menu());
        auto focus = std::dynamic_pointer_cast<View>(m.w.window->firstResponder());
        ASSERT_TRUE(focus);
        EXPECT_TRUE(focus->frame().contains(c.at)) << "the text clicked is focused";
        EXPECT_EQ(m.enabled(), c.enabled);
    }
}

TEST(EditMenu, AnEntryActsAndAClickBesideOrEscapeOnlyCloses)
{
    Menus m;
    Pasteboard::generalPasteboard().setString("board");
    m.field->setText("hello world");
    ASSERT_TRUE(m.field->becomeFirstResponder());
    m.field->setSelectedRange({6, 5});

    m.w.backend->secondaryClick({100, 30});
    m.click(EditAction::Copy);
    EXPECT_FALSE(m.menu()) << "closed by its entry";
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "world");
    EXPECT_EQ(m.field->selectedRange(), (cg::TextRange{6, 5})) << "the right-click kept the selection";

    m.w.backend->secondaryClick({100, 30});
    m.click(EditAction::Paste);
    EXPECT_EQ(m.field->text(), "hello world");
    m.w.backend->secondaryClick({100, 30});
    m.click(EditAction::SelectAll);
    EXPECT_EQ(m.field->selectedRange(), (cg::TextRange{0, 11}));
    m.w.backend->secondaryClick({100, 30});
    m.click(EditAction::Cut);
    EXPECT_EQ(m.field->text(), "");
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "hello world");

    // Open, the menu takes the keys: typing and other keys are dropped, also once it closes;
    // Escape closes it.
    m.w.backend->secondaryClick({100, 30});
    ASSERT_TRUE(m.menu());
    m.w.backend->typeText("x");
    m.w.backend->pressKey(KeyCode::Home);
    EXPECT_EQ(m.field->text(), "");
    m.w.backend->pressKey("\x1b");
    EXPECT_FALSE(m.menu());
    EXPECT_TRUE(m.field->isEditing()) << "the field keeps the focus";
    m.w.backend->typeText("y");
    EXPECT_EQ(m.field->text(), "y");

    // A click beside the menu closes it and does nothing else.
    m.w.backend->secondaryClick({100, 30});
    m.w.backend->tap({390, 290});
    EXPECT_FALSE(m.menu());
    EXPECT_EQ(m.field->text(), "y");
    m.w.backend->saveSnapshot(uitest::snapshotPath("edit-menu-closed"));

    // Nothing to edit under the pointer: no menu.
    m.w.backend->secondaryClick({100, 250});
    EXPECT_FALSE(m.menu());
}

TEST(EditMenu, TheMenuStaysInsideTheWindow)
{
    Menus m;
    m.area->setText("bottom right");
    m.w.backend->secondaryClick({300, 200});
    ASSERT_TRUE(m.menu());
    auto panel = m.menu()->subviews().front();
    EXPECT_TRUE(m.w.window->bounds().contains(panel->frame())) << "at " << panel->frame().origin.x << "," << panel->frame().origin.y;
    m.w.backend->saveSnapshot(uitest::snapshotPath("edit-menu"));
}
