#pragma once
// Plain colour backgrounds for buttons, per control state: a 1 x 1 picture of the colour that
// the button stretches over its whole bounds. Main thread (bitmap contexts belong to it).

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

#include <memory>

struct UIButtonPelk {
    static void setBackgroundColor(ui::Button& button, const cg::Color& color, ui::ControlState state);
    // A 1 x 1 point picture at scale 1, not opaque, filled with `color` as it is (alpha kept).
    static std::shared_ptr<cg::Image> imageWithColor(const cg::Color& color);
};
