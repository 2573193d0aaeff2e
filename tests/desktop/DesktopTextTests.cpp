// A long article text in the real window: the article editor's text area holds 50,000
// characters, a click puts the caret in it, and every letter typed with real X keys is in the
// text, and its ink is on the screen between the old caret and the new before the next one goes.
#include "DesktopHarness.h"

#include "article/edit/UIArticleEditViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendGtk.h"

#include <cmath>

namespace {

class DesktopText : public DesktopTest {};

std::string longArticle(std::size_t length)
{
    static const char* const words[] = {"notes", "on", "the", "engine", "and", "its", "parts", "written", "slowly"};
    std::string text;
    for (std::size_t i = 0, inParagraph = 0; text.size() < length; ++i) {
        text += words[i % std::size(words)];
        inParagraph += 1;
        text += inParagraph % 80 == 0 ? "\n" : " ";
    }
    text.resize(length);
    return text;
}

// The caret of a text view in window points.
cg::Rect caretInWindow(const ui::TextView& view)
{
    const cg::Rect caret = view.caretRect();
    const cg::Point origin = view.convertPointTo(caret.origin, nullptr);
    return cg::Rect(origin.x, origin.y, caret.width(), caret.height());
}

// Pixels of `rect` (window points, one pixel each) that two captures show in other shades.
int changedPixels(const cg::Bitmap& before, const cg::Bitmap& after, const cg::Rect& rect)
{
    int changed = 0;
    for (int y = int(std::ceil(rect.minY())); y < int(rect.maxY()); ++y)
        for (int x = int(std::ceil(rect.minX())); x < int(rect.maxX()); ++x) {
            const cg::Color a = before.pixelAt(x, y), b = after.pixelAt(x, y);
            changed += std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.3;
        }
    return changed;
}

// Pixels of `rect` dark enough to be a letter's ink on the text's light ground.
int inkedPixels(const cg::Bitmap& pixels, const cg::Rect& rect)
{
    int inked = 0;
    for (int y = int(std::ceil(rect.minY())); y < int(rect.maxY()); ++y)
        for (int x = int(std::ceil(rect.minX())); x < int(rect.maxX()); ++x) {
            const cg::Color c = pixels.pixelAt(x, y);
            inked += (c.red + c.green + c.blue) / 3 < 0.5;
        }
    return inked;
}

}

TEST_F(DesktopText, EveryLetterTypedIntoALongArticleIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    std::shared_ptr<ui::NavigationController> navigation;
    ASSERT_TRUE(waitFor([&] {
        auto shown = visibleController();
        navigation = shown ? shown->navigationController() : nullptr;
        return bool(navigation);
    })) << "no navigation to open the editor in";
    const std::string text = longArticle(50000);
    auto editor = UIArticleEditViewController::make({}, "A long article", text, false);
    navigation->pushViewController(editor, false);
    std::shared_ptr<ui::TextView> area;
    ASSERT_TRUE(waitFor([&] {
        area = editor->textTextField();
        return area && area->window() && area->text().size() == text.size() && !window().needsDisplay();
    })) << "the editor's text area never showed the article";

    // Into the first line the area shows.
    const cg::Point origin = area->textOrigin();
    click(pointOf(*area, {origin.x + 40, area->contentOffset().y + origin.y + 5}));
    ASSERT_TRUE(waitFor([&] { return area->isFirstResponder() && !window().needsDisplay(); }))
        << "the click did not start editing";
    ASSERT_TRUE(drawFrame());
    auto pixels = drawnPixels();
    ASSERT_TRUE(pixels) << "the window's pixels could not be read";
    // Capitals, wide ones: each looks unlike the small letter it pushes on, and its cell between
    // the old caret and the new is wider than the two carets.
    const std::string typed = "WOMBAT";
    std::size_t start = area->selectedRange().location;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const cg::Rect before = caretInWindow(*area);
        const int frames = backend().framesDrawn();
        key(std::string(1, typed[i]));
        // Wait for a frame drawn after the key whose pixels hold the new letter.
        int looked = frames;
        cg::Rect cell;
        ASSERT_TRUE(waitFor([&] {
            if (area->text().size() != text.size() + i + 1 || window().needsDisplay() || backend().framesDrawn() == looked)
                return false;
            looked = backend().framesDrawn();
            const cg::Rect after = caretInWindow(*area);
            cell = cg::Rect(before.maxX() + 0.5, after.minY(), after.minX() - before.maxX() - 1, after.height());
            auto now = drawnPixels();
            if (!now || after.minY() != before.minY() || cell.width() < 2)
                return false;
            if (changedPixels(*pixels, *now, cell) <= 4 || inkedPixels(*now, cell) <= 4)
                return false;
            pixels = now;
            return true;
        })) << "letter " << typed[i] << " was not drawn between the carets " << cell.minX() << "-" << cell.maxX();
        EXPECT_EQ(area->selectedRange().location, start + i + 1);
    }
    EXPECT_EQ(area->text().substr(0, start) + typed + area->text().substr(start + typed.size()), area->text());
    EXPECT_EQ(area->text().substr(start, typed.size()), typed);
    std::string shown = area->text();
    shown.erase(start, typed.size());
    EXPECT_EQ(shown, text) << "the rest of the article changed";
    screenshot("long-article-typed");
}
