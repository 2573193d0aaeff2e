/*
 * Draws one equal-width slot per child of the owning tab bar controller, with the selected title
 * in the tint color. A lifted touch selects the slot under it. The controller is held weakly, and
 * the bar does nothing once it is gone.
 */
#include "platform/ui/TabBar.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TabBarController.h"

namespace ui {

std::shared_ptr<TabBar> TabBar::make(std::weak_ptr<TabBarController> owner)
{
    return detail::makeShared<TabBar>(std::move(owner));
}

TabBar::TabBar(std::weak_ptr<TabBarController> owner)
    : View(cg::Rect(0, 0, 320, height)), m_owner(std::move(owner))
{
    setBackgroundColor(cg::Color(0.97, 0.97, 0.97, 1));
}

void TabBar::hiddenDidChange()
{
    // Hiding or showing the bar changes the bottom safe area that the controller gives its
    // children.
    if (auto owner = m_owner.lock())
        owner->tabBarVisibilityChanged();
}

void TabBar::draw(cg::Context& context, const cg::Rect&)
{
    auto owner = m_owner.lock();
    if (!owner)
        return;
    context.setFillColor(cg::Color(0, 0, 0, 0.2));
    // A half-point line along the top edge separates the bar from the content.
    context.fillRect(cg::Rect(0, 0, bounds().width(), 0.5));
    auto& tabs = owner->viewControllers();
    if (tabs.empty())
        return;
    double width = bounds().width() / double(tabs.size());
    for (size_t i = 0; i < tabs.size(); ++i) {
        cg::TextAttributes attributes;
        attributes.font = cg::Font::systemFontOfSize(12);
        attributes.foregroundColor = i == owner->selectedIndex() ? tintColor() : cg::Color(0.55, 0.55, 0.55, 1);
        std::string title = tabs[i]->title().value_or("");
        cg::Size size = cg::sizeWithAttributes(title, attributes);
        cg::drawInRect(context, title,
            cg::Rect(i * width + (width - size.width) / 2, (height - size.height) / 2, size.width + 1, size.height),
            attributes);
    }
}

void TabBar::touchesEnded(const TouchSet& touches, const Event&)
{
    auto owner = m_owner.lock();
    if (!owner || touches.empty() || owner->viewControllers().empty())
        return;
    double width = bounds().width() / double(owner->viewControllers().size());
    // The slot index is the touch's x divided by the slot width. At width 320 with four tabs, x =
    // 250 gives 250 / 80 = 3.125, which is tab 3.
    auto index = size_t(touches.front()->locationInView(this).x / width);
    if (index < owner->viewControllers().size())
        owner->setSelectedIndex(index);
}

}
