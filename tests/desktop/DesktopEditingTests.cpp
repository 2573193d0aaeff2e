// What every field and scroll view gives, in the real window with real X input: undo and redo
// by keys and from the Edit menu, a double-click selecting a word and a triple-click the
// paragraph, the right-click menu (nothing from a password), Tab and Shift-Tab between fields,
// Escape closing an alert and a share sheet, and the page keys scrolling the list and the
// article screen.
#include "DesktopHarness.h"

#include "app/UIAccountTableViewController.h"
#include "article/edit/UIArticleEditViewController.h"
#include "article/list/UIArticleListTableViewCell.h"
#include "article/list/UIArticleListTableViewController.h"
#include "article/view/UIArticleViewController.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendGtk.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkLoginViewController.h"
#include "server/account/PelkPasswordTextField.h"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>

namespace {

// The first widget under `root`, depth first, for which `accept` holds.
GtkWidget* findWidget(GtkWidget* root, const std::function<bool(GtkWidget*)>& accept)
{
    // Pre-order: the root is tested before its children, and each child's whole subtree before its
    // next sibling; nullptr when nothing under `root` matches.
    if (accept(root))
        return root;
    for (auto child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        if (auto found = findWidget(child, accept))
            return found;
    return nullptr;
}

std::function<bool(GtkWidget*)> labelled(const char* text)
{
    // Only an exact match of the whole label text counts; g_strcmp0 also copes with a label whose
    // text is null. The lambda keeps the pointer, not a copy, so `text` must outlive the predicate
    // (callers pass literals).
    return [text](GtkWidget* w) { return GTK_IS_LABEL(w) && g_strcmp0(gtk_label_get_text(GTK_LABEL(w)), text) == 0; };
}

// Fixture adding helpers that drive the GTK menu bar with real clicks and open an editor screen.
class DesktopEditing : public DesktopTest {
protected:
    // A real click in the middle of a GTK widget (a menu's title or entry), on its own X window.
    void clickWidget(GtkWidget* widget)
    {
        auto native = gtk_widget_get_native(widget);
        // The centre is taken in the widget's own coordinates, then carried into its native's
        // coordinates.
        graphene_point_t centre = GRAPHENE_POINT_INIT(float(gtk_widget_get_width(widget)) / 2, float(gtk_widget_get_height(widget)) / 2);
        graphene_point_t inNative;
        ASSERT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(native), &centre, &inNative));
        double dx = 0, dy = 0;
        // The surface transform is the offset of the native's content inside its X surface (such
        // as room for shadows); adding it gives coordinates on the X window. For example a centre
        // at (120, 15) in the native and a transform of (12, 12) gives a click at (132, 27).
        gtk_native_get_surface_transform(native, &dx, &dy);
        auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(native));
        std::string command = "xdotool mousemove --window " + std::to_string(xid) + " " + std::to_string(std::lround(dx + inNative.x))
            + " " + std::to_string(std::lround(dy + inNative.y)) + " click 1";
        // A non-zero status from std::system means xdotool failed or could not run, and the test
        // stops here.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Opens a menu of the menu bar and clicks one of its entries.
    void chooseMenuEntry(const char* menu, const char* entry)
    {
        // The menu bar may sit anywhere under the GTK window, so the whole tree is searched.
        auto bar = findWidget(backend().gtkWindow(), [](GtkWidget* w) { return GTK_IS_POPOVER_MENU_BAR(w); });
        ASSERT_TRUE(bar) << "no menu bar";
        GtkWidget* title = nullptr;
        // The titles are grandchildren of the bar: each bar item is searched for a child labelled
        // `menu`, and the first match wins.
        for (auto item = gtk_widget_get_first_child(bar); item && !title; item = gtk_widget_get_next_sibling(item))
            for (auto child = gtk_widget_get_first_child(item); child && !title; child = gtk_widget_get_next_sibling(child))
                if (labelled(menu)(child))
                    title = child;
        ASSERT_TRUE(title) << "no menu " << menu;
        clickWidget(title);
        GtkWidget* popover = nullptr;
        // The popover that opens is a sibling of the title under the same item; if there are
        // several, the last one is kept.
        for (auto child = gtk_widget_get_first_child(gtk_widget_get_parent(title)); child; child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_POPOVER(child))
                popover = child;
        ASSERT_TRUE(popover);
        // Mapped alone is not enough: the entries can only be clicked once the popover has been
        // given a height.
        ASSERT_TRUE(waitFor([&] { return gtk_widget_get_mapped(popover) && gtk_widget_get_height(popover) > 0; })) << "the menu did not open";
        // Syncing with the X server before looking up the entry and clicking it means the click is
        // sent only after the popover's X window has been created.
        gdk_display_sync(gtk_widget_get_display(popover));
        auto label = findWidget(popover, labelled(entry));
        ASSERT_TRUE(label) << "no entry " << entry;
        clickWidget(label);
        // A click that reached the entry closes the menu; a menu that stays open means the click
        // missed.
        ASSERT_TRUE(waitFor([&] { return !gtk_widget_get_mapped(popover); })) << "the menu stayed open";
    }

    // The editor pushed with `text` in its text area, once the area shows it.
    std::shared_ptr<ui::TextView> openEditor(const std::string& text)
    {
        std::shared_ptr<ui::NavigationController> navigation;
        // The editor is pushed onto the navigation controller of whatever screen is visible, so a
        // screen inside a navigation controller must be showing first.
        EXPECT_TRUE(waitFor([&] {
            auto shown = visibleController();
            navigation = shown ? shown->navigationController() : nullptr;
            return bool(navigation);
        }));
        // No navigation controller: nullptr, and the failed expectation above is reported.
        if (!navigation)
            return nullptr;
        auto editor = UIArticleEditViewController::make({}, "Words", text, false);
        // Pushed without animation, so the text area reaches its final place at once.
        navigation->pushViewController(editor, false);
        std::shared_ptr<ui::TextView> area;
        EXPECT_TRUE(waitFor([&] {
            area = editor->textTextField();
            // The area must be in the window and fully drawn before callers compute click points
            // inside it.
            return area && area->window() && area->text() == text && !window().needsDisplay();
        })) << "the editor's text area never showed the text";
        return area;
    }

    // The window point of the caret before `index` of a text view.
    static cg::Point pointInText(ui::TextView& area, size_t index)
    {
        // The caret rectangle comes from the view's text layout at the view's width and is
        // relative to the text's origin, so the origin is added.
        auto caret = area.textLayout()->caretRectForIndex(index, area.bounds().width());
        cg::Point origin = area.textOrigin();
        // Two points right of the caret and at its vertical middle, the click lands on the
        // character at `index` rather than on the gap before it.
        return pointOf(area, {origin.x + caret.origin.x + 2, origin.y + caret.midY()});
    }
};

}

TEST_F(DesktopEditing, UndoAndRedoByKeysAndFromTheEditMenu)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto login = openLogin();
    ASSERT_TRUE(login);
    auto email = login->emailTextField();
    ASSERT_TRUE(typeInto(*email, "alice@example.com"));
    key("ctrl+z");
    // Undo emptying the field means the whole typed text was recorded as one undo step.
    ASSERT_TRUE(waitFor([&] { return email->text().empty(); })) << "the typing is one step: " << email->text();
    key("ctrl+shift+z");
    ASSERT_TRUE(waitFor([&] { return email->text() == "alice@example.com"; })) << "redone: " << email->text();

    // The four BackSpaces remove ".com".
    key("BackSpace BackSpace BackSpace BackSpace");
    ASSERT_TRUE(waitFor([&] { return email->text() == "alice@example"; }));
    ASSERT_NO_FATAL_FAILURE(chooseMenuEntry("Edit", "Undo"));
    ASSERT_TRUE(waitFor([&] { return email->text() == "alice@example.com"; })) << "Edit > Undo: " << email->text();
    ASSERT_NO_FATAL_FAILURE(chooseMenuEntry("Edit", "Redo"));
    ASSERT_TRUE(waitFor([&] { return email->text() == "alice@example"; })) << "Edit > Redo: " << email->text();
    // Using the menu bar must not take the editing focus away from the field.
    EXPECT_TRUE(email->isEditing()) << "the menu left the field editing";
    screenshot("editing-after-redo");
}

TEST_F(DesktopEditing, ADoubleClickSelectsAWordAndATripleClickTheParagraph)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::string text = "first words here\nsecond paragraph line";
    auto area = openEditor(text);
    ASSERT_TRUE(area);
    // Index 2 is inside "first"; this single click starts editing before the multi-clicks.
    click(pointInText(*area, 2));
    ASSERT_TRUE(waitFor([&] { return area->isEditing(); })) << "the click did not start editing";
    // Far enough from that click to be a double-click of its own.
    clicks(pointInText(*area, 8), 2);
    // Range {6, 5} is "words": location 6, length 5.
    ASSERT_TRUE(waitFor([&] { return area->selectedRange() == cg::TextRange{6, 5}; }))
        << "selected " << area->selectedRange().location << "+" << area->selectedRange().length;
    screenshot("editing-word-selected");
    // Index 20 lies in "second paragraph line", which starts at 17 because "first words here\n" is
    // 17 characters long.
    clicks(pointInText(*area, 20), 3);
    // The paragraph's range is 21 characters long, so it ends at the end of the text and leaves
    // the first newline out.
    ASSERT_TRUE(waitFor([&] { return area->selectedRange() == cg::TextRange{17, 21}; }))
        << "selected " << area->selectedRange().location << "+" << area->selectedRange().length;
    key("ctrl+x");
    // What is left is the first paragraph together with its newline.
    ASSERT_TRUE(waitFor([&] { return area->text() == "first words here\n"; })) << "the paragraph cut: " << area->text();
}

TEST_F(DesktopEditing, TheRightClickMenuCopiesAndPastesButTakesNothingFromAPassword)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto login = openLogin();
    ASSERT_TRUE(login);
    auto email = login->emailTextField();
    auto password = login->passwordTextField();
    focus(*email);
    type("copied-pass");
    key("ctrl+a");
    // "copied-pass" is 11 characters long, so a selection of length 11 means Ctrl+A selected all
    // of it.
    ASSERT_TRUE(waitFor([&] { return email->selectedRange().length == 11; }));

    rightClick(pointOf(*email));
    std::shared_ptr<ui::EditMenu> menu;
    ASSERT_TRUE(waitFor([&] { return (menu = ui::EditMenu::openIn(window())) && !window().needsDisplay(); })) << "no menu";
    EXPECT_TRUE(menu->buttonForAction(ui::EditAction::Copy)->isEnabled());
    screenshot("editing-right-click-menu");
    click(pointOf(*menu->buttonForAction(ui::EditAction::Copy)));
    // The click on Copy must also close the menu.
    ASSERT_TRUE(waitFor([&] { return !ui::EditMenu::openIn(window()); }));

    // Into the password field through its own menu: the copy went through the X clipboard.
    rightClick(pointOf(*password));
    // The right-click both opens the menu and starts editing the password field, so Paste goes
    // into it.
    ASSERT_TRUE(waitFor([&] { return (menu = ui::EditMenu::openIn(window())) && password->isEditing(); }));
    click(pointOf(*menu->buttonForAction(ui::EditAction::Paste)));
    ASSERT_TRUE(waitFor([&] { return password->text() == "copied-pass"; })) << "the password field holds " << password->text();

    key("ctrl+a");
    ASSERT_TRUE(waitFor([&] { return password->selectedRange().length == 11; }));
    rightClick(pointOf(*password));
    ASSERT_TRUE(waitFor([&] { return (menu = ui::EditMenu::openIn(window())) && !window().needsDisplay(); }));
    // With the whole password selected, Cut and Copy stay disabled while Select All is still
    // offered.
    EXPECT_FALSE(menu->buttonForAction(ui::EditAction::Cut)->isEnabled()) << "nothing leaves a password";
    EXPECT_FALSE(menu->buttonForAction(ui::EditAction::Copy)->isEnabled());
    EXPECT_TRUE(menu->buttonForAction(ui::EditAction::SelectAll)->isEnabled());
    screenshot("editing-right-click-password");
    // Typed while the menu is open, the letters go nowhere, also once Escape closed it.
    type("zz");
    key("Escape");
    ASSERT_TRUE(waitFor([&] { return !ui::EditMenu::openIn(window()); })) << "Escape left the menu open";
    // Neither the "zz" typed while the menu was open nor Escape changed the password.
    EXPECT_EQ(password->text(), "copied-pass");
}

TEST_F(DesktopEditing, TabAndShiftTabMoveBetweenTheLoginFields)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto login = openLogin();
    ASSERT_TRUE(login);
    auto email = login->emailTextField();
    auto password = login->passwordTextField();
    // Starting with no first responder is what the Tab below relies on to pick the first field.
    ASSERT_EQ(window().firstResponder(), nullptr) << "the screen opens with no field focused";
    key("Tab");
    ASSERT_TRUE(waitFor([&] { return email->isEditing(); })) << "Tab with no focus: the first field";
    type("tab@example.com");
    key("Tab");
    ASSERT_TRUE(waitFor([&] { return password->isEditing(); })) << "Tab: the next field";
    // Quotes and spaces reach the field as typed.
    type("it's \"tabbed\" $HOME");
    ASSERT_TRUE(waitFor([&] { return password->text() == "it's \"tabbed\" $HOME"; })) << password->text();
    key("shift+Tab");
    ASSERT_TRUE(waitFor([&] { return email->isEditing(); })) << "Shift-Tab: the one before";
    EXPECT_EQ(email->text(), "tab@example.com");
    // The login button is expected to become enabled from the email and password the fields still
    // hold after the Tab moves.
    EXPECT_TRUE(waitFor([&] { return login->loginButton()->isEnabled(); })) << "the texts Tab kept are judged";
    screenshot("editing-tab-back");
}

TEST_F(DesktopEditing, EscapeClosesTheCleanCacheAlertAndAShareSheet)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto settings = settingsTable();
    ASSERT_TRUE(settings);
    // Row 1 of section 0 of the settings table is expected to bring up the Clean Cache? alert.
    clickRow(*settings->tableView(), {1, 0});
    std::shared_ptr<ui::AlertController> alert;
    ASSERT_TRUE(waitFor([&] {
        alert = std::dynamic_pointer_cast<ui::AlertController>(visibleController());
        return alert && !window().needsDisplay();
    })) << "no Clean Cache? alert";
    key("Escape");
    // Escape must dismiss the alert and leave the settings screen visible.
    ASSERT_TRUE(waitFor([&] { return visibleController() == settings; })) << "Escape left the alert";

    auto list = openList(0);
    ASSERT_TRUE(list);
    auto table = list->tableView();
    // The first row must already be loaded, because openList has returned by this point.
    auto cell = std::dynamic_pointer_cast<UIArticleListTableViewCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell && cell->shareButton());
    click(pointOf(*cell->shareButton()));
    std::shared_ptr<ui::ActivityViewController> sheet;
    ASSERT_TRUE(waitFor([&] {
        sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(visibleController());
        return sheet && !window().needsDisplay();
    })) << "no share sheet";
    screenshot("editing-share-sheet");
    key("Escape");
    ASSERT_TRUE(waitFor([&] { return visibleController() == list; })) << "Escape left the share sheet";
}

TEST_F(DesktopEditing, PageKeysHomeEndAndArrowsScrollTheListAndTheArticle)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto list = openList(0);
    ASSERT_TRUE(list);
    auto table = list->tableView();
    const double top = table->contentOffset().y;
    // With the pointer over the list, the page keys go to the list.
    hover(pointOf(*table));
    // "Next" is the X keysym for Page Down, and "Prior" below is Page Up.
    key("Next");
    // A page must move the list by at least half the table's height.
    ASSERT_TRUE(waitFor([&] { return table->contentOffset().y >= top + table->bounds().height() / 2; }))
        << "Page Down moved the list to " << table->contentOffset().y;
    const double paged = table->contentOffset().y;
    key("Down");
    ASSERT_TRUE(waitFor([&] { return table->contentOffset().y > paged; })) << "Down";
    key("End");
    // One point of leeway below the maximum offset allows for rounding.
    ASSERT_TRUE(waitFor([&] { return table->contentOffset().y >= table->maximumContentOffset().y - 1; }))
        << "End: " << table->contentOffset().y << " of " << table->maximumContentOffset().y;
    screenshot("editing-list-end");
    key("Home");
    ASSERT_TRUE(waitFor([&] { return table->contentOffset().y <= top; })) << "Home: " << table->contentOffset().y;
    key("Prior");
    // Page Up at the top must leave the offset exactly at `top`.
    EXPECT_TRUE(waitFor([&] { return table->contentOffset().y == top; })) << "Page Up at the top stays";

    // The article screen, with the pointer off it (over the bar): the screen's own list scrolls.
    auto article = openTallArticle(*list);
    ASSERT_TRUE(article);
    auto screen = article->myTableView();
    // At y 10 and the window's middle x, the pointer rests over the bar, not over the article's
    // table.
    hover({window().bounds().midX(), 10});
    const double before = screen->contentOffset().y;
    key("Next");
    // More than 100 points of movement separates a page from a small scroll.
    ASSERT_TRUE(waitFor([&] { return screen->contentOffset().y > before + 100; }))
        << "Page Down on the article moved it to " << screen->contentOffset().y;
    screenshot("editing-article-paged");
}
