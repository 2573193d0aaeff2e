#include "article/view/UIArticleRowLayout.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <limits>

double UIArticleRowLayout::firstWindowWidth()
{
    auto windows = ui::Window::windows();
    if (windows.empty())
        return ui::Screen::mainScreen().bounds().size.width;
    return windows.front()->frame().size.width;
}

double UIArticleRowLayout::captionHeight(const std::string& text, const cg::Font& font, double width)
{
    if (text.empty())
        return 0;
    cg::TextAttributes attributes{.font = font};
    auto rect = cg::boundingRectWithSize(text, cg::Size(width, std::numeric_limits<double>::infinity()),
        cg::usesLineFragmentOrigin | cg::usesFontLeading, attributes);
    return rect.size.height;
}
