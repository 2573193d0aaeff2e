/*
 * Sizing helpers for article rows: a reference width taken from the app's windows, a caption text
 * view set up for display only, and the height such a caption needs at a given width.
 */
#include "article/view/UIArticleRowLayout.h"

#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <limits>

// The first window's width; with no window yet, the main screen's width is used.
double UIArticleRowLayout::firstWindowWidth()
{
    auto windows = ui::Window::windows();
    if (windows.empty())
        return ui::Screen::mainScreen().bounds().size.width;
    return windows.front()->frame().size.width;
}

// An empty caption takes no room; otherwise its height at the width with unlimited height.
double UIArticleRowLayout::captionHeight(const ui::TextView& caption, double width)
{
    if (caption.text().empty())
        return 0;
    return caption.sizeThatFits(cg::Size(width, std::numeric_limits<double>::infinity())).height;
}

std::shared_ptr<ui::TextView> UIArticleRowLayout::captionView(double width)
{
    auto caption = ui::TextView::make(cg::Rect(0, 0, width, 0));
    caption->setFont(cg::Font::fontWithName("PingFangSC-Light", 12));
    caption->setTextAlignment(cg::TextAlignment::center);
    caption->setTextContainerInset(cg::EdgeInsets{0, 0, 0, 0});
    caption->setSelectable(false);
    caption->setEditable(false);
    caption->setScrollEnabled(false);
    // With scrolling off and no insets, the text starts at the view's top-left corner.
    caption->setContentOffset(cg::Point(0, 0));
    caption->setAutoresizingMask(ui::AutoresizingMask::None);
    return caption;
}
