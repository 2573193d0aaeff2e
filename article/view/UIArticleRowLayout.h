#pragma once
// Measures shared by the article screen's picture rows (image and video): how wide the
// application's first window is, how tall a caption is at a width, and the caption's text view.
// Main thread.

#include "platform/graphics/Font.h"

#include <memory>
#include <string>

namespace ui {
class TextView;
}

class UIArticleRowLayout {
public:
    // The first window's width; the main screen's while no window exists.
    static double firstWindowWidth();
    // How tall the caption's text is when the caption is `width` wide, measured as the view
    // lays it out (inside its insets and line padding), so no line is cut off; 0 for no text.
    static double captionHeight(const ui::TextView& caption, double width);
    // The caption below the picture: "PingFangSC-Light" 12, centred, no inset, read-only, not
    // scrolling, `width` wide and not yet tall.
    static std::shared_ptr<ui::TextView> captionView(double width);
};
