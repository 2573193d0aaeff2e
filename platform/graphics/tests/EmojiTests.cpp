// Emoji in text are drawn as the colour pictures of the emoji font, in every face the screens
// use, not as boxes or in the text's colour.
#include "TestSupport.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Pixels clearly coloured (not grey, black or white) in the surface.
int colouredPixels(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int count = 0;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            const unsigned char* p = data + y * stride + 4 * x; // B, G, R, A
            int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            count += high - low > 80;
        }
    return count;
}

}

TEST(Emoji, EmojiAreDrawnInColourInTheScreensFaces)
{
    for (const char* face : {"PingFangSC-Regular", "PingFangSC-Medium", "HelveticaNeue-Bold", "Courier-Bold"}) {
        for (const char* emoji : {"\xF0\x9F\x8E\x89", "\xE2\x9C\xA8", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xE2\x98\x83\xEF\xB8\x8F"}) {
            SCOPED_TRACE(std::string(face) + " " + emoji);
            auto surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 60);
            auto cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            auto context = cg::Context::wrap(cr, 1);
            cg::TextAttributes attributes{.font = cg::Font::fontWithName(face, 30), .foregroundColor = cg::Color::blackColor()};
            auto layout = cg::TextLayout::make(std::string("a ") + emoji, attributes, cg::TextLayoutOptions{});
            layout->drawInRect(*context, cg::Rect(5, 5, 110, 50));
            EXPECT_GT(colouredPixels(surface), 20) << "drawn without colour";
            if (std::string(face) == "PingFangSC-Regular" && std::string(emoji) == "\xF0\x9F\x8E\x89")
                cairo_surface_write_to_png(surface, (cgtest::outputDir() / "emoji.png").c_str());
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    }
}
