// The desktop window's render nodes: they show what the cairo renderer draws, and a frame in
// which little changed shares every other node with the frame before, so GTK redraws only that.
#include "UiTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/backend/LayerNodeCache.h"
#include "platform/ui/backend/RenderNodeDiff.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <functional>

using uitest::HeadlessWindow;

namespace {

struct Node {
    GskRenderNode* node = nullptr;
    explicit Node(GskRenderNode* n) : node(n) {}
    Node(Node&& other) noexcept : node(std::exchange(other.node, nullptr)) {}
    ~Node()
    {
        if (node)
            gsk_render_node_unref(node);
    }
};

std::shared_ptr<ui::View> colored(const cg::Rect& frame, const cg::Color& color)
{
    auto view = ui::View::make(frame);
    view->setBackgroundColor(color);
    return view;
}

cg::Rect inWindow(const ui::View& view, const cg::Rect& rect) { return view.convertRectTo(rect, nullptr); }

void expectNear(const cg::Rect& actual, const cg::Rect& expected, double tolerance = 0.01)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

class LayerNodeCacheTest : public ::testing::Test {
protected:
    Node frame() { return Node(cache.frame(*headless.window, 1)); }

    HeadlessWindow headless {{400, 300}};
    ui::LayerNodeCache cache;
};

TEST_F(LayerNodeCacheTest, NodesShowWhatTheCairoRendererDraws)
{
    // Every kind of look and placement the nodes express: rounded clipping with a border,
    // a half-transparent child reaching out of its clip, a turned and a sheared view, a scrolled
    // view, text,
    // and a blur that reads the pixels under it.
    auto& window = headless.window;
    window->setBackgroundColor(cg::Color::whiteColor());
    auto card = colored({20, 20, 160, 100}, {0.9, 0.3, 0.2, 1});
    card->layer()->setCornerRadius(14);
    card->layer()->setMasksToBounds(true);
    card->layer()->setBorderWidth(3);
    card->layer()->setBorderColor({0.1, 0.2, 0.8, 1});
    auto inner = colored({100, 50, 120, 80}, {0.1, 0.7, 0.3, 1});
    inner->setAlpha(0.5);
    card->addSubview(inner);
    window->addSubview(card);
    auto turned = colored({220, 30, 60, 40}, {0.2, 0.6, 0.9, 1});
    turned->setTransform(cg::AffineTransform::makeRotation(0.4));
    window->addSubview(turned);
    auto sheared = colored({300, 40, 50, 30}, {0.8, 0.5, 0.1, 1});
    sheared->setTransform(cg::AffineTransform(1.2, 0.3, 0.5, 0.8, 0, 0));
    window->addSubview(sheared);
    auto scroller = ui::ScrollView::make({20, 150, 160, 120});
    scroller->setContentSize({160, 600});
    for (int i = 0; i < 6; ++i)
        scroller->addSubview(colored({0, i * 100.0, 160, 60}, {0.1 * i, 0.5, 1 - 0.1 * i, 1}));
    scroller->setContentOffset({0, 130});
    window->addSubview(scroller);
    auto label = ui::Label::make({220, 120, 160, 30});
    label->setText("Render nodes");
    window->addSubview(label);
    auto behind = colored({220, 170, 160, 110}, {0.95, 0.8, 0.1, 1});
    behind->addSubview(colored({20, 20, 60, 60}, {0.3, 0.1, 0.6, 1}));
    behind->addSubview(ui::VisualEffectView::make(ui::BlurEffectStyle::Light, {40, 10, 100, 90}));
    window->addSubview(behind);

    headless.backend->flush();
    cairo_surface_t* expected = headless.backend->surface();
    Node nodes = frame();
    ASSERT_TRUE(nodes.node);
    cairo_surface_t* actual = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
    cairo_t* cr = cairo_create(actual);
    gsk_render_node_draw(nodes.node, cr);
    cairo_destroy(cr);
    cairo_surface_flush(actual);
    cairo_surface_flush(expected);

    // Edges may be smoothed a little differently; a misplaced, missing or extra part is not.
    int differing = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            auto* a = cairo_image_surface_get_data(actual) + y * cairo_image_surface_get_stride(actual) + x * 4;
            auto* e = cairo_image_surface_get_data(expected) + y * cairo_image_surface_get_stride(expected) + x * 4;
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(a[c]) - int(e[c])) > 48) {
                    ++differing;
                    break;
                }
        }
    cairo_surface_write_to_png(actual, uitest::snapshotPath("render-nodes").c_str());
    headless.backend->saveSnapshot(uitest::snapshotPath("render-nodes-cairo"));
    EXPECT_LT(differing, 120) << "of 120,000 pixels; see render-nodes.png beside render-nodes-cairo.png";
    cairo_surface_destroy(actual);
}

TEST_F(LayerNodeCacheTest, AFrameWithNothingChangedBuildsNothing)
{
    auto label = ui::Label::make({10, 10, 200, 30});
    label->setText("Still");
    headless.window->addSubview(label);
    Node first = frame();
    Node second = frame();
    EXPECT_EQ(cache.subtreesBuilt(), 0);
    EXPECT_EQ(cache.contentsDrawn(), 0);
    EXPECT_TRUE(ui::RenderNodeDiff::changedArea(first.node, second.node).isNull());

    label->setText("Moved on");
    Node third = frame();
    EXPECT_EQ(cache.contentsDrawn(), 1);
    cg::Rect changed = ui::RenderNodeDiff::changedArea(second.node, third.node);
    EXPECT_TRUE(cg::Rect(10, 10, 200, 30).contains(changed)) << "only the label's text changed";
}

TEST_F(LayerNodeCacheTest, ASquashedViewShowsNothingUntilItIsUnfolded)
{
    auto flat = colored({50, 50, 100, 40}, {0.3, 0.3, 0.9, 1});
    flat->setTransform(cg::AffineTransform::makeScale(0, 1));
    headless.window->addSubview(flat);
    Node squashed = frame();
    flat->setTransform(cg::AffineTransform());
    Node unfolded = frame();
    expectNear(ui::RenderNodeDiff::changedArea(squashed.node, unfolded.node), {50, 50, 100, 40});
}

// What a caret does on its own: blink (hidden, shown) and move with an arrow key. Each frame
// redraws the caret's rectangles and draws no text again.
TEST_F(LayerNodeCacheTest, ACaretBlinkOrMoveRedrawsOnlyTheCaret)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::View>()> make;
    };
    const Case cases[] = {
        {"field", [] {
             auto field = ui::TextField::make({30, 40, 250, 34});
             field->setText("caret here");
             return std::static_pointer_cast<ui::View>(field);
         }},
        {"text view", [] {
             auto view = ui::TextView::make({30, 40, 300, 200});
             view->setText("first line\nsecond line of the text");
             return std::static_pointer_cast<ui::View>(view);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = c.make();
        headless.window->addSubview(view);
        auto other = ui::Label::make({30, 260, 300, 30});
        other->setText("unchanged");
        headless.window->addSubview(other);
        ASSERT_TRUE(view->becomeFirstResponder());
        auto editable = std::dynamic_pointer_cast<ui::EditableText>(view);
        Node shown = frame();
        auto caret = editable->caretLayer();
        ASSERT_TRUE(caret);
        cg::Rect caretRect = inWindow(*view, caret->frame());

        caret->setHidden(true); // a blink
        Node blinked = frame();
        EXPECT_EQ(cache.contentsDrawn(), 0);
        expectNear(ui::RenderNodeDiff::changedArea(shown.node, blinked.node), caretRect);
        caret->setHidden(false);
        Node back = frame();
        expectNear(ui::RenderNodeDiff::changedArea(blinked.node, back.node), caretRect);

        headless.backend->pressKey(ui::KeyCode::LeftArrow);
        Node moved = frame();
        EXPECT_EQ(cache.contentsDrawn(), 0) << "a caret moved alone draws no text again";
        cg::Rect movedRect = inWindow(*view, caret->frame());
        EXPECT_LT(movedRect.origin.x, caretRect.origin.x);
        expectNear(ui::RenderNodeDiff::changedArea(back.node, moved.node), caretRect.unionWith(movedRect));

        // A selection is drawn with the text: selecting draws it again, and so does letting go.
        headless.backend->pressKey(ui::KeyCode::LeftArrow, ui::KeyModifierFlags::Shift);
        frame();
        EXPECT_EQ(cache.contentsDrawn(), 1);
        EXPECT_TRUE(caret->isHidden());
        headless.backend->pressKey(ui::KeyCode::RightArrow);
        frame();
        EXPECT_EQ(cache.contentsDrawn(), 1);
        EXPECT_FALSE(caret->isHidden());

        view->resignFirstResponder();
        frame();
        EXPECT_TRUE(caret->isHidden());
        view->removeFromSuperview();
        other->removeFromSuperview();
    }
}

TEST_F(LayerNodeCacheTest, ATurningSpinnerRedrawsOnlyItsSpokes)
{
    auto label = ui::Label::make({10, 10, 300, 30});
    label->setText("beside the spinner");
    headless.window->addSubview(label);
    auto spinner = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Large);
    spinner->setCenter({200, 150});
    headless.window->addSubview(spinner);
    spinner->startAnimating();
    frame();
    auto spokes = spinner->layer()->sublayers().front();
    auto angle = spokes->presentationTransform();
    Node before = frame();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !(spokes->presentationTransform() == angle); }, 10));
    Node after = frame();
    EXPECT_EQ(cache.contentsDrawn(), 0) << "the spokes turn as they were drawn";
    cg::Rect changed = ui::RenderNodeDiff::changedArea(before.node, after.node);
    ASSERT_FALSE(changed.isNull());
    // The turned square of spokes reaches past the spinner's frame by its corners only.
    cg::Rect frameRect = spinner->frame();
    double reach = frameRect.size.width * (std::sqrt(2.0) - 1) / 2 + 0.5;
    EXPECT_TRUE(frameRect.insetBy(-reach, -reach).contains(changed));
    spinner->stopAnimating();
}

TEST_F(LayerNodeCacheTest, ScrollingDrawsNoRowAgain)
{
    auto scroller = ui::ScrollView::make({0, 0, 400, 300});
    scroller->setContentSize({400, 5000});
    std::vector<std::shared_ptr<ui::Label>> rows;
    for (int i = 0; i < 50; ++i) {
        auto row = ui::Label::make({0, i * 100.0, 400, 100});
        row->setText("row " + std::to_string(i));
        scroller->addSubview(row);
        rows.push_back(row);
    }
    headless.window->addSubview(scroller);
    frame();
    int drawnFirst = cache.contentsDrawn();
    EXPECT_LT(drawnFirst, 15) << "rows far below the window are left for later";

    // Scrolling step by step: a row is drawn once, when it comes near, never again while it stays.
    int drawn = 0;
    for (int step = 1; step <= 40; ++step) {
        scroller->setContentOffset({0, step * 30.0});
        frame();
        drawn += cache.contentsDrawn();
    }
    // 1,200 points scrolled bring 12 rows near; the scroll view itself (its indicator) draws each step.
    EXPECT_LE(drawn, 12 + 40 + 2);
}

// A clipping strip (an editor's pictures) in a row whose top shows, the strip itself below the
// window's edge, and its tiles, each a picture and a close button with a part of its own:
// scrolled into view a wheel notch at a time, every tile in view shows its picture at every
// step, not only its close button.
TEST_F(LayerNodeCacheTest, TilesScrolledIntoAClippedStripShowWhole)
{
    auto scroller = ui::ScrollView::make({0, 0, 400, 300});
    scroller->setContentSize({400, 3000});
    // A row whose top shows, holding the strip below the window's edge.
    auto row = ui::View::make({0, 200, 400, 420});
    row->setClipsToBounds(true);
    auto strip = ui::View::make({0, 200, 400, 200});
    strip->setClipsToBounds(true);
    row->addSubview(strip);
    const cg::Color picture(0.9, 0.2, 0.1, 1), close(0.1, 0.1, 0.8, 1);
    std::vector<std::shared_ptr<ui::View>> pictures;
    for (int i = 0; i < 3; ++i) {
        auto tile = ui::View::make({10 + i * 130.0, 20, 120, 160});
        auto shown = colored({0, 0, 120, 160}, picture);
        tile->addSubview(shown);
        auto button = colored({96, 0, 24, 24}, close);
        button->addSubview(colored({8, 8, 8, 8}, cg::Color::whiteColor()));
        tile->addSubview(button);
        strip->addSubview(tile);
        pictures.push_back(shown);
    }
    scroller->addSubview(row);
    headless.window->addSubview(scroller);
    frame();

    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
    auto pixelAt = [&](cg::Point at) {
        cairo_surface_flush(drawn);
        const auto* p = cairo_image_surface_get_data(drawn) + int(at.y) * cairo_image_surface_get_stride(drawn) + int(at.x) * 4;
        return cg::Color(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0);
    };
    for (double offset = 30; offset <= 450; offset += 30) {
        scroller->setContentOffset({0, offset});
        Node nodes = frame();
        ASSERT_TRUE(nodes.node);
        cairo_t* cr = cairo_create(drawn);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        gsk_render_node_draw(nodes.node, cr);
        cairo_destroy(cr);
        for (size_t i = 0; i < pictures.size(); ++i) {
            cg::Point middle = inWindow(*pictures[i], {0, 0, 120, 160}).origin;
            middle = {middle.x + 40, middle.y + 80};
            if (middle.y < 0 || middle.y >= 300)
                continue;
            EXPECT_TRUE(uitest::near(pixelAt(middle), picture, 0.05))
                << "tile " << i << " shows no picture at offset " << offset;
        }
    }
    cairo_surface_write_to_png(drawn, uitest::snapshotPath("render-nodes-strip").c_str());
    cairo_surface_destroy(drawn);
}

}
