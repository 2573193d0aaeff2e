#pragma once
// Measures shared by the article screen's picture rows (image and video): how wide the
// application's first window is, and how tall a caption is at a width. Main thread.

#include "platform/graphics/Font.h"

#include <string>

class UIArticleRowLayout {
public:
    // The first window's width; the main screen's while no window exists.
    static double firstWindowWidth();
    // The text laid out from the line fragment origin with the font's leading at `width`,
    // unlimited in height; 0 for an empty text.
    static double captionHeight(const std::string& text, const cg::Font& font, double width);
};
