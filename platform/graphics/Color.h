/*
 * Color is a plain aggregate of four doubles with constexpr factories, so every named colour is a
 * compile-time constant built through the constructor, colorWithWhite or rgb255. Equality is
 * defaulted and compares the four doubles exactly, so colours that differ only by rounding are
 * unequal. The fixed and adaptive colours are values only: several are the same value under
 * different names, and == treats them as one colour.
 */
#pragma once
// A colour: red, green, blue and alpha as doubles in 0..1 (sRGB, not premultiplied). Plain value;
// the layer's colour and the view's colour are the same type. Components outside 0..1 are clamped
// when the colour is drawn, never when it is stored.

namespace cg {

// With every member zero, a default Color is transparent black, equal to clearColor().
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    constexpr Color() = default;
    // Alpha defaults to 1, so a colour made from three components is opaque.
    constexpr Color(double red, double green, double blue, double alpha = 1)
        : red(red), green(green), blue(blue), alpha(alpha) {}
    // Exact comparison: rgb255(128, 0, 0) and colorWithRed(0.5, 0, 0, 1) are unequal, since 128 /
    // 255 is about 0.502.
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color colorWithRed(double r, double g, double b, double a) { return {r, g, b, a}; }
    // Grey of level w: each of red, green and blue gets the same value.
    static constexpr Color colorWithWhite(double w, double a) { return {w, w, w, a}; }
    // Whole-number components 0..255, as design tools give them.
    static constexpr Color rgb255(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

    // Replaces alpha outright; it does not scale the existing one.
    constexpr Color colorWithAlphaComponent(double a) const { return {red, green, blue, a}; }
    // Alpha alone decides: any value of 1 or more counts as opaque, whatever the colour components
    // hold.
    bool isOpaque() const { return alpha >= 1; }

    // The platform's fixed colours.
    static constexpr Color blackColor() { return {0, 0, 0, 1}; }
    // One third white: each component is about 0.333.
    static constexpr Color darkGrayColor() { return colorWithWhite(1.0 / 3, 1); }
    static constexpr Color lightGrayColor() { return colorWithWhite(2.0 / 3, 1); }
    static constexpr Color whiteColor() { return {1, 1, 1, 1}; }
    static constexpr Color grayColor() { return colorWithWhite(0.5, 1); }
    static constexpr Color redColor() { return {1, 0, 0, 1}; }
    static constexpr Color greenColor() { return {0, 1, 0, 1}; }
    static constexpr Color blueColor() { return {0, 0, 1, 1}; }
    static constexpr Color cyanColor() { return {0, 1, 1, 1}; }
    static constexpr Color yellowColor() { return {1, 1, 0, 1}; }
    static constexpr Color magentaColor() { return {1, 0, 1, 1}; }
    static constexpr Color orangeColor() { return {1, 0.5, 0, 1}; }
    static constexpr Color purpleColor() { return {0.5, 0, 0.5, 1}; }
    static constexpr Color brownColor() { return {0.6, 0.4, 0.2, 1}; }
    // Equal to a default-constructed Color.
    static constexpr Color clearColor() { return {0, 0, 0, 0}; }

    // The system's adaptive colours, in their light appearance (the only one shown here).
    static constexpr Color systemBlueColor() { return rgb255(0, 122, 255); }
    // Each whole number is divided by 255: 52, 199, 89 give about 0.204, 0.780 and 0.349, with
    // alpha 1.
    static constexpr Color systemGreenColor() { return rgb255(52, 199, 89); }
    static constexpr Color systemRedColor() { return rgb255(255, 59, 48); }
    static constexpr Color systemOrangeColor() { return rgb255(255, 149, 0); }
    static constexpr Color systemYellowColor() { return rgb255(255, 204, 0); }
    static constexpr Color systemGrayColor() { return rgb255(142, 142, 147); }
    static constexpr Color systemGray2Color() { return rgb255(174, 174, 178); }
    static constexpr Color systemGray3Color() { return rgb255(199, 199, 204); }
    static constexpr Color systemGray4Color() { return rgb255(209, 209, 214); }
    static constexpr Color systemGray5Color() { return rgb255(229, 229, 234); }
    static constexpr Color systemGray6Color() { return rgb255(242, 242, 247); }
    // The same value as blackColor().
    static constexpr Color labelColor() { return blackColor(); }
    // The alpha here is stored with the colour and multiplies with any context alpha when drawn.
    static constexpr Color secondaryLabelColor() { return rgb255(60, 60, 67, 0.6); }
    static constexpr Color tertiaryLabelColor() { return rgb255(60, 60, 67, 0.3); }
    // The same value as tertiaryLabelColor(), so == cannot tell them apart.
    static constexpr Color placeholderTextColor() { return rgb255(60, 60, 67, 0.3); }
    // The same value as systemBlueColor().
    static constexpr Color linkColor() { return systemBlueColor(); }
    static constexpr Color separatorColor() { return rgb255(60, 60, 67, 0.29); }
    static constexpr Color opaqueSeparatorColor() { return rgb255(198, 198, 200); }
    static constexpr Color systemBackgroundColor() { return whiteColor(); }
    static constexpr Color secondarySystemBackgroundColor() { return rgb255(242, 242, 247); }
    static constexpr Color tertiarySystemBackgroundColor() { return whiteColor(); }
    static constexpr Color systemGroupedBackgroundColor() { return rgb255(242, 242, 247); }
    static constexpr Color secondarySystemGroupedBackgroundColor() { return whiteColor(); }
    static constexpr Color tertiarySystemGroupedBackgroundColor() { return rgb255(242, 242, 247); }
    static constexpr Color systemFillColor() { return rgb255(120, 120, 128, 0.2); }
};

}
