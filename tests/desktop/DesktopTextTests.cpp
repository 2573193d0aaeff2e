// A long article text in the real window: the article editor's text area holds 50,000
// characters, a click puts the caret in it, and every letter typed with real X keys is in the
// text and drawn before the next one goes.
#include "DesktopHarness.h"

#include "article/edit/UIArticleEditViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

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
    ASSERT_TRUE(waitFor([&] { return area->isFirstResponder(); })) << "the click did not start editing";
    const std::string typed = "Quickly";
    std::size_t start = area->selectedRange().location;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        std::string keysym(1, typed[i]);
        key(keysym);
        ASSERT_TRUE(waitFor([&] {
            return area->text().size() == text.size() + i + 1 && !window().needsDisplay()
                && area->textLayout()->text().string() == area->text();
        })) << "letter " << i << " was not shown";
        EXPECT_EQ(area->selectedRange().location, start + i + 1);
    }
    EXPECT_EQ(area->text().substr(0, start) + typed + area->text().substr(start + typed.size()), area->text());
    EXPECT_EQ(area->text().substr(start, typed.size()), typed);
    std::string shown = area->text();
    shown.erase(start, typed.size());
    EXPECT_EQ(shown, text) << "the rest of the article changed";
    screenshot("long-article-typed");
}
