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
    // The text laid out from the line fragment origin with the font's leading at `width`,
    // unlimited in height; 0 for an empty text.
    static double captionHeight(const std::string& text, const cg::Font& font, double width);
    // The caption below the picture: "PingFangSC-Light" 12, centred, no inset, read-only, not
    // scrolling, `width` wide and not yet tall.
    static std::shared_ptr<ui::TextView> captionView(double width);
};
