/*
 * Draws a login form into an opaque image context at scales 1 and 2: a centred notice with two
 * recoloured phrases, two rounded fields with placeholders, a red rounded button with a white
 * title, and a footer line mixing scripts. Each pass saves a PNG snapshot, then scans the button's
 * pixels to check that the title's ink is centred. Drawing goes to the current context, so each
 * pass must begin the context first and take its image before ending it.
 */
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StringDrawing.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace cg;

// A login form drawn with the module's primitives at both scales, for people to look at; the
// checks hold what the eye would notice first: the title centred in its button.
TEST(Snapshot, LoginFormAtBothScales)
{
    // Each scale gets its own context, and pixel coordinates below are points times scale: the
    // button's left edge at 10 points is pixel 20 at scale 2.
    for (double scale : {1.0, 2.0}) {
        const double W = 320;
        beginImageContextWithOptions(Size(W, 260), true, scale);
        auto ctx = currentContext();
        ctx->setFillColor(Color::whiteColor());
        ctx->fillRect(Rect(0, 0, W, 260));

        TextAttributes notice{.font = Font::fontWithName("PingFangSC-Light", 12),
                              .foregroundColor = Color(0.66, 0.68, 0.67, 1),
                              .paragraphStyle = ParagraphStyle{TextAlignment::center}};
        AttributedString text("By continuing, you agree to Pelk's Terms of Service and acknowledge Pelk's Privacy Policy.",
                              notice);
        for (const char* phrase : {"Terms of Service", "Privacy Policy"})
            text.addAttribute(AttributeName::foregroundColor, Color(0.32, 0.67, 0.76, 1), text.rangeOfString(phrase));
        drawInRect(text, Rect(10, 15, W - 20, 50));

        for (double y : {70.0, 124.0}) {
            // The half-point offsets put the path on pixel centres at scale 1.
            auto field = BezierPath::bezierPathWithRoundedRect(Rect(10.5, y + 0.5, W - 21, 43), 4);
            ctx->setStrokeColor(y < 100 ? Color(0.22, 0.51, 0.55, 1) : Color(0.73, 0.73, 0.75, 1));
            field.stroke();
            drawInRect(y < 100 ? "Email Address" : "Password", Rect(25, y + 13, W - 50, 20),
                       {.font = Font::fontWithName("PingFangSC-Regular", 14), .foregroundColor = Color::placeholderTextColor()});
        }

        const Rect button(10, 178, W - 20, 44);
        // The clip is saved and restored so it does not cut the title and footer drawn after it.
        ctx->saveGState();
        BezierPath::bezierPathWithRoundedRect(button, 4).addClip();
        ctx->setFillColor(Color(0.88, 0.29, 0.26, 1));
        ctx->fillRect(button);
        ctx->restoreGState();
        TextAttributes title{.font = Font::fontWithName("PingFangSC-Medium", 16), .foregroundColor = Color::whiteColor()};
        Size titleSize = sizeWithAttributes("Log in with Email", title);
        // The title is placed by its measured size around the button's centre, whose x is 10 + 300
        // / 2 = 160.
        Rect titleRect(button.midX() - titleSize.width / 2, button.midY() - titleSize.height / 2, titleSize.width, titleSize.height);
        drawInRect("Log in with Email", titleRect, title);
        drawInRect("\u767B\u5F55 \u2014 Courier-Bold 01:23", Rect(10, 232, W - 20, 24),
                   {.font = Font::fontWithName("Courier-Bold", 14), .foregroundColor = Color::darkGrayColor()});

        auto image = imageFromCurrentImageContext();
        endImageContext();
        cgtest::saveSnapshot(image, scale == 1 ? "login-form@1x" : "login-form@2x");

        // The white title's ink is centred in the button.
        auto b = image->CGImage();
        int x0 = b->width(), x1 = -1;
        // Green above 0.8 picks the white title's ink, since the button's fill has green 0.29; the
        // scan skips 8 pixels at each side.
        for (int y = int(button.minY() * scale); y < int(button.maxY() * scale); ++y)
            for (int x = int(button.minX() * scale) + 8; x < int(button.maxX() * scale) - 8; ++x)
                if (b->pixelAt(x, y).green > 0.8) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
        // x1 stays -1 only if no white ink was found.
        ASSERT_GE(x1, 0);
        // The midpoint of the inked columns is taken back to points: x0 300 and x1 339 at scale 2
        // give (640 / 2) / 2 = 160.
        EXPECT_NEAR((x0 + x1 + 1) / 2.0 / scale, button.midX(), 1.5) << scale;
    }
}
