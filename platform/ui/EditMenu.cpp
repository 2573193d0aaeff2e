/*
 * Opens a context menu for a right-click on a text input. The input under the click is found and
 * focused, then a window-sized overlay carrying a panel of four buttons is added over everything.
 * Each button is enabled by asking the first responder of the moment for a target; when pressed,
 * it closes the menu and then asks the first responder again for the target that performs the
 * action. A release on the overlay itself closes the menu, and `openIn` finds an open menu among
 * the window's direct subviews, so `openForClick` never stacks a second one.
 */
#include "platform/ui/EditMenu.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

// Sizes in points; four rows give a panel 2 * 4 + 28 * 4 = 120 high.
constexpr double menuWidth = 180;
constexpr double rowHeight = 28;
constexpr double padding = 4;

// The text input a click at `location` reaches: the view under it or one around it.
std::shared_ptr<View> textInputAt(Window& window, cg::Point location)
{
    // A touches event with timestamp zero, made only so that hit testing sees an event of the kind
    // a click would bring.
    Event probe(Event::Type::Touches, 0);
    // Climbing the superviews finds the input even when the click lands on one of its subviews.
    for (auto view = window.hitTest(location, &probe); view; view = view->superview())
        if (view->isTextInput())
            return view;
    return nullptr;
}

}

EditMenu::EditMenu(const cg::Rect& frame) : View(frame) {}

bool EditMenu::openForClick(Window& window, cg::Point location)
{
    // With a menu already open, nothing is opened and the click is not claimed.
    if (openIn(window))
        return false;
    auto input = textInputAt(window, location);
    // An input that already has the focus is kept as it is; any other must accept the focus or no
    // menu opens.
    if (!input || (!input->isFirstResponder() && !input->becomeFirstResponder()))
        return false;
    // The overlay covers the whole window and stretches with it, so clicks anywhere land on the
    // menu.
    auto menu = detail::makeShared<EditMenu>(window.bounds());
    menu->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    // `build` takes `shared_from_this()` on the menu, so the menu must already be owned by a
    // shared pointer, as `makeShared` gives.
    menu->build(window, location);
    window.addSubview(menu);
    return true;
}

std::shared_ptr<EditMenu> EditMenu::openIn(const Window& window)
{
    for (auto& subview : window.subviews())
        if (auto menu = std::dynamic_pointer_cast<EditMenu>(subview))
            return menu;
    return nullptr;
}

void EditMenu::build(Window& window, cg::Point location)
{
    const std::pair<EditAction, const char*> entries[] = {
        {EditAction::Cut, "Cut"}, {EditAction::Copy, "Copy"}, {EditAction::Paste, "Paste"}, {EditAction::SelectAll, "Select All"}};
    const double height = 2 * padding + rowHeight * double(std::size(entries));
    // Below and right of the pointer, or wherever it still fits inside the window.
    cg::Rect area = window.bounds();
    // For a window 800 wide, a click at x 700 gives 880 > 800, so the panel starts at max(0, 520)
    // = 520; in a window narrower than the menu it starts at the window's left edge.
    double x = location.x + menuWidth <= area.maxX() ? location.x : std::max(area.origin.x, location.x - menuWidth);
    double y = location.y + height <= area.maxY() ? location.y : std::max(area.origin.y, location.y - height);
    auto panel = View::make(cg::Rect(x, y, menuWidth, height));
    panel->setBackgroundColor(cg::Color(0.98, 0.98, 0.98, 1));
    panel->layer()->setCornerRadius(6);
    panel->layer()->setBorderWidth(1);
    panel->layer()->setBorderColor(cg::Color(0.75, 0.75, 0.77, 1));
    panel->setClipsToBounds(true);
    auto first = window.firstResponder();
    // Held weakly so that the actions stored in the buttons keep neither the window nor the menu
    // alive.
    std::weak_ptr<Window> weakWindow = std::static_pointer_cast<Window>(window.shared_from_this());
    std::weak_ptr<EditMenu> weakMenu = std::static_pointer_cast<EditMenu>(shared_from_this());
    for (size_t i = 0; i < std::size(entries); ++i) {
        auto [action, title] = entries[i];
        auto button = Button::make(cg::Rect(0, padding + rowHeight * double(i), menuWidth, rowHeight), ButtonType::System);
        button->setTitle(title, ControlState::Normal);
        button->setTitleColor(cg::Color::blackColor(), ControlState::Normal);
        button->setTitleColor(cg::Color(0.6, 0.6, 0.62, 1), ControlState::Disabled);
        button->titleLabel()->setFont(cg::Font::systemFontOfSize(14));
        button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
        button->setContentEdgeInsets({0, 14, 0, 14});
        // Enabled from the first responder when the menu is built; the action looks the target up
        // again when pressed.
        button->setEnabled(first && first->targetForEditAction(action));
        button->addAction([weakWindow, weakMenu, action](Control&) {
            if (auto menu = weakMenu.lock())
                menu->close();
            auto window = weakWindow.lock();
            auto focus = window ? window->firstResponder() : nullptr;
            if (auto target = focus ? focus->targetForEditAction(action) : nullptr)
                target->performEditAction(action);
        }, ControlEvents::TouchUpInside);
        panel->addSubview(button);
        // Kept so that `buttonForAction` can find each entry's button.
        m_entries.emplace_back(action, button);
    }
    addSubview(panel);
}

void EditMenu::keyDown(const Key& key)
{
    if (key.keyCode == KeyCode::Escape)
        close();
}

void EditMenu::close()
{
    // Holds the menu alive through `removeFromSuperview`, which drops the window's reference, as
    // when `close` runs from the menu's own button or touch handler.
    auto keep = sharedView();
    removeFromSuperview();
}

std::shared_ptr<Button> EditMenu::buttonForAction(EditAction action) const
{
    for (auto& [entry, button] : m_entries)
        if (entry == action)
            return button;
    return nullptr;
}

// Takes the press without acting on it; the menu closes on the release.
void EditMenu::touchesBegan(const TouchSet&, const Event&) {}

void EditMenu::touchesEnded(const TouchSet&, const Event&)
{
    close(); // a click beside the menu
}

}
