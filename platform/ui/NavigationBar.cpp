/*
 * Lays out, draws and handles taps for the navigation controller's bar, which it refers to only
 * weakly. `itemsChanged` reads the top controller's navigation item, keeps its bar button items,
 * custom views and title view as subviews, and hooks item changes to a relayout. `layoutSubviews`
 * computes the back, left and right frames; `draw` and `touchesEnded` then rely on them, so they
 * are only as current as the last layout. Each item placed also receives its frame in window
 * coordinates.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace ui {

namespace {

// Space on each side of an item title, and between the outer items and the bar's edges.
constexpr double itemPadding = 8;

cg::TextAttributes itemAttributes(const cg::Color& color, bool bold)
{
    cg::TextAttributes attributes;
    attributes.font = bold ? cg::Font::boldSystemFontOfSize(17) : cg::Font::systemFontOfSize(17);
    attributes.foregroundColor = color;
    return attributes;
}

// Example: text 40 wide in a frame at x 8 and 100 wide starts at 8 + 30 = 38; the drawing rect is
// one point wider than the measured text.
void drawCentredText(cg::Context& context, const std::string& text, const cg::Rect& frame, const cg::TextAttributes& attributes)
{
    cg::Size size = cg::sizeWithAttributes(text, attributes);
    cg::Rect at(frame.minX() + (frame.width() - size.width) / 2, frame.minY() + (frame.height() - size.height) / 2,
        size.width + 1, size.height);
    cg::drawInRect(context, text, at, attributes);
}

}

// The constructor is protected, so bars are created here.
std::shared_ptr<NavigationBar> NavigationBar::make(std::weak_ptr<NavigationController> owner)
{
    return detail::makeShared<NavigationBar>(std::move(owner));
}

// The 320-point width is only a start; `layoutContent` gives the bar the container's width.
NavigationBar::NavigationBar(std::weak_ptr<NavigationController> owner)
    : View(cg::Rect(0, 0, 320, height)), m_owner(std::move(owner))
{
    setBackgroundColor(cg::Color(0.97, 0.97, 0.97, 1));
}

void NavigationBar::setTranslucent(bool translucent)
{
    // Translucency decides whether content sits below the bar, so a real change relays out the
    // owner's content, but only once its view is loaded.
    if (m_translucent == translucent)
        return;
    m_translucent = translucent;
    if (auto owner = m_owner.lock(); owner && owner->isViewLoaded())
        owner->layoutContent();
}

void NavigationBar::setBarTintColor(std::optional<cg::Color> color)
{
    m_barTint = color;
    // Clearing the tint restores the default light grey.
    setBackgroundColor(color ? color : std::optional(cg::Color(0.97, 0.97, 0.97, 1)));
}

// With no owner the title is "Back", and with fewer than two controllers it is empty. The previous
// controller's item title beats its own title. Example: "Settings" shows as is, while an empty
// title or one over 12 bytes, such as "Account Preferences", becomes "Back".
std::string NavigationBar::backTitle() const
{
    auto owner = m_owner.lock();
    if (!owner)
        return "Back";
    auto stack = owner->viewControllers();
    if (stack.size() < 2)
        return "";
    auto& previous = stack[stack.size() - 2];
    auto title = previous->navigationItem().title() ? previous->navigationItem().title() : previous->title();
    return title && !title->empty() && title->size() <= 12 ? *title : "Back";
}

void NavigationBar::itemsChanged()
{
    auto owner = m_owner.lock();
    // Without an owner or a top controller every slot below is cleared.
    auto top = owner ? owner->topViewController() : nullptr;
    auto* item = top ? &top->navigationItem() : nullptr;
    auto swapView = [this](std::shared_ptr<View>& slot, const std::shared_ptr<View>& wanted) {
        if (slot == wanted)
            return;
        // The old view is removed only if it is still this bar's subview, so a view that has been
        // moved elsewhere stays where it is.
        if (slot && slot->superview().get() == this)
            slot->removeFromSuperview();
        slot = wanted;
        if (slot)
            addSubview(slot);
    };
    // The item callbacks hold the bar weakly and do nothing once it is gone.
    std::weak_ptr<NavigationBar> weak = std::static_pointer_cast<NavigationBar>(sharedView());
    auto follow = [&weak](std::shared_ptr<BarButtonItem>& slot, const std::shared_ptr<BarButtonItem>& wanted) {
        // A replaced item loses its callback, so it no longer relays out this bar; an item that is
        // kept simply receives a new one.
        if (slot && slot != wanted)
            slot->setOnChange({});
        slot = wanted;
        if (slot)
            slot->setOnChange([weak] {
                if (auto bar = weak.lock()) {
                    bar->setNeedsLayout(); // a new title may be wider
                    bar->setNeedsDisplay();
                }
            });
    };
    follow(m_left, item ? item->leftBarButtonItem() : nullptr);
    follow(m_right, item ? item->rightBarButtonItem() : nullptr);
    swapView(m_titleView, item ? item->titleView() : nullptr);
    // The custom views are read after `m_left` and `m_right` are updated, so they belong to the
    // new items.
    swapView(m_leftCustom, m_left ? m_left->customView() : nullptr);
    swapView(m_rightCustom, m_right ? m_right->customView() : nullptr);
    setNeedsLayout();
    setNeedsDisplay();
}

// For a right item `x` is its right edge. Example: a title 30 wide gives 30 + 16 = 46, and on a
// 320 bar at x 312 the item spans 266 to 312. A custom view keeps its own width and is centred
// vertically, at most the bar's height.
cg::Rect NavigationBar::placeItem(const std::shared_ptr<BarButtonItem>& item, double x, bool fromRight)
{
    double width;
    if (item->customView())
        width = item->customView()->frame().width();
    else
        width = cg::sizeWithAttributes(item->displayTitle(), itemAttributes({}, false)).width + 2 * itemPadding;
    double h = bounds().height();
    cg::Rect frame(fromRight ? x - width : x, 0, width, h);
    if (auto custom = item->customView()) {
        double ch = std::min(custom->frame().height(), h);
        custom->setFrame(cg::Rect(frame.minX(), (h - ch) / 2, width, ch));
    }
    item->setFrameInWindow(convertRectTo(frame, nullptr));
    return frame;
}

void NavigationBar::layoutSubviews()
{
    // Frames are reset first, so an item that has gone leaves an empty frame, which `draw` and
    // `touchesEnded` then ignore.
    m_backFrame = m_leftFrame = m_rightFrame = {};
    auto owner = m_owner.lock();
    auto top = owner ? owner->topViewController() : nullptr;
    double w = bounds().width();
    if (m_left)
        m_leftFrame = placeItem(m_left, itemPadding, false);
    else if (top && !top->navigationItem().hidesBackButton() && owner->viewControllers().size() > 1) {
        double width = cg::sizeWithAttributes("‹ " + backTitle(), itemAttributes({}, false)).width + 2 * itemPadding;
        m_backFrame = cg::Rect(itemPadding, 0, width, bounds().height());
    }
    if (m_right)
        m_rightFrame = placeItem(m_right, w - itemPadding, true);
    if (m_titleView) {
        cg::Size size = m_titleView->frame().size;
        // The title view stays centred, so the wider of the two sides is reserved on both.
        // Example: w 320, back ending at 60, right item from 266: max(60, 54) = 60, so 320 - 120 -
        // 16 = 184.
        double maxWidth = std::max(0.0, w - 2 * std::max(m_leftFrame.maxX() + m_backFrame.maxX(), w - m_rightFrame.minX()) - 16);
        if (m_rightFrame.isEmpty() && m_leftFrame.isEmpty() && m_backFrame.isEmpty())
            maxWidth = w - 16;
        // A zero width or height means "take all that is available".
        double width = std::min(size.width > 0 ? size.width : maxWidth, maxWidth);
        double height = std::min(size.height > 0 ? size.height : bounds().height(), bounds().height());
        m_titleView->setFrame(cg::Rect((w - width) / 2, (bounds().height() - height) / 2, width, height));
    }
}

void NavigationBar::draw(cg::Context& context, const cg::Rect&)
{
    auto owner = m_owner.lock();
    auto top = owner ? owner->topViewController() : nullptr;
    cg::Color tint = tintColor();
    context.setFillColor(cg::Color(0, 0, 0, 0.2));
    // A half-point line at 20% black along the bottom edge.
    context.fillRect(cg::Rect(0, bounds().height() - 0.5, bounds().width(), 0.5));
    if (!m_backFrame.isEmpty())
        drawCentredText(context, "‹ " + backTitle(), m_backFrame, itemAttributes(tint, false));
    auto drawItem = [&](const std::shared_ptr<BarButtonItem>& item, const cg::Rect& frame) {
        // Items with a custom view are skipped here, since that view is a subview and draws
        // itself.
        if (!item || item->customView())
            return;
        cg::Color color = item->isEnabled() ? tint : cg::Color(0.6, 0.6, 0.6, 1);
        drawCentredText(context, item->displayTitle(), frame,
            itemAttributes(color, item->style() == BarButtonItemStyle::Done));
    };
    drawItem(m_left, m_leftFrame);
    drawItem(m_right, m_rightFrame);
    // The title is drawn only without a title view, centred across the whole bar, with the item
    // title beating the controller's.
    if (top && !m_titleView) {
        auto title = top->navigationItem().title() ? top->navigationItem().title() : top->title();
        if (title)
            drawCentredText(context, *title, bounds(), itemAttributes(cg::Color::blackColor(), true));
    }
}

void NavigationBar::touchesEnded(const TouchSet& touches, const Event&)
{
    // Only the first touch counts; the back button is tested first, then the left item, then the
    // right one.
    if (touches.empty())
        return;
    cg::Point at = touches.front()->locationInView(this);
    auto owner = m_owner.lock();
    if (m_backFrame.contains(at) && owner) {
        owner->popViewControllerAnimated(true);
        return;
    }
    if (m_left && m_leftFrame.contains(at))
        m_left->trigger();
    else if (m_right && m_rightFrame.contains(at))
        m_right->trigger();
}

}
