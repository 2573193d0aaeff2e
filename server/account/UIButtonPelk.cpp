/*
 * Makes a one-pixel image of a colour and sets it as a button's background for one control state;
 * the button stretches that image over its whole bounds.
 */
#include "server/account/UIButtonPelk.h"

#include "platform/graphics/GraphicsContext.h"

void UIButtonPelk::setBackgroundColor(ui::Button& button, const cg::Color& color, ui::ControlState state)
{
    button.setBackgroundImage(imageWithColor(color), state);
}

std::shared_ptr<cg::Image> UIButtonPelk::imageWithColor(const cg::Color& color)
{
    const cg::Rect rect(0, 0, 1, 1);
    cg::beginImageContextWithOptions(rect.size, false, 1);
    cg::setColor(color);
    cg::rectFill(rect);
    auto image = cg::imageFromCurrentImageContext();
    cg::endImageContext();
    return image;
}
