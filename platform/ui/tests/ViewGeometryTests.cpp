/*
 * Unit tests that pin down how views keep their geometry consistent, propagate superview size
 * changes, schedule layout, convert points, order subviews and layers, inherit window and tint,
 * and size rows from constraints. Each test builds its own small view tree, so no state is shared
 * between tests. The last test shows that touching a view from a worker thread ends the program.
 */
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace ui;
using cg::Rect;

TEST(ViewGeometry, FrameBoundsAndCenterStayInStep)
{
    // Bounds keep a zero origin and the frame's size; the centre is the frame origin plus half the
    // size: (10 + 50, 20 + 25) = (60, 45).
    auto view = View::make(Rect(10, 20, 100, 50));
    EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));
    EXPECT_EQ(view->center(), cg::Point(60, 45));
    view->setCenter({100, 100});
    EXPECT_EQ(view->frame(), Rect(50, 75, 100, 50));
    view->setBounds(Rect(0, 0, 40, 10));
    // The centre stays at (100, 100), so the origin becomes (100 - 20, 100 - 5).
    EXPECT_EQ(view->frame(), Rect(80, 95, 40, 10)); // resized about the centre
    // A transform turns the frame, not the bounds.
    view->setTransform(cg::AffineTransform::makeScale(2, 2));
    EXPECT_EQ(view->bounds().size, cg::Size(40, 10));
    // The scale is applied about the centre (100, 100), so the 40 x 10 bounds show as an 80 x 20
    // frame starting at (100 - 40, 100 - 10).
    EXPECT_EQ(view->frame(), Rect(60, 90, 80, 20));
}

namespace {
// One autoresizing row: a label for failure messages, the mask under test, and the subview frame
// before and after the superview grows.
struct AutoresizeCase {
    const char* name;
    AutoresizingMask mask;
    Rect before;
    Rect after;
};
}

// Flexible parts share the superview's growth in proportion to their current sizes. For
// top+height+bottom the parts are 50, 100 and 50 out of 200, so the extra 60 splits 15, 30 and 15,
// which gives y 65 and height 130.
TEST(ViewGeometry, AutoresizingMasksFollowTheSuperviewsNewSize)
{
    using M = AutoresizingMask;
    // The superview grows from 300 x 200 to 400 x 260 (+100, +60).
    const AutoresizeCase cases[] = {
        {"none", M::None, Rect(10, 20, 100, 40), Rect(10, 20, 100, 40)},
        {"width+bottom (34)", M::FlexibleWidth | M::FlexibleBottomMargin, Rect(10, 20, 280, 44), Rect(10, 20, 380, 44)},
        {"width+height (18)", M::FlexibleWidth | M::FlexibleHeight, Rect(0, 0, 300, 200), Rect(0, 0, 400, 260)},
        {"left margin", M::FlexibleLeftMargin, Rect(200, 0, 100, 40), Rect(300, 0, 100, 40)},
        {"right margin", M::FlexibleRightMargin, Rect(200, 0, 100, 40), Rect(200, 0, 100, 40)},
        {"top margin", M::FlexibleTopMargin, Rect(0, 150, 10, 50), Rect(0, 210, 10, 50)},
        {"left+right margins keep it centred", M::FlexibleLeftMargin | M::FlexibleRightMargin,
            Rect(100, 0, 100, 10), Rect(150, 0, 100, 10)},
        {"left margin+width share by size", M::FlexibleLeftMargin | M::FlexibleWidth, Rect(100, 0, 100, 10),
            Rect(150, 0, 150, 10)},
        {"all three, zero margins", M::FlexibleLeftMargin | M::FlexibleWidth | M::FlexibleRightMargin,
            Rect(0, 0, 300, 10), Rect(0, 0, 400, 10)},
        {"top+height+bottom", M::FlexibleTopMargin | M::FlexibleHeight | M::FlexibleBottomMargin,
            Rect(0, 50, 10, 100), Rect(0, 65, 10, 130)},
    };
    for (const auto& c : cases) {
        // A fresh superview for each case keeps earlier cases from changing the starting frames.
        auto super = View::make(Rect(0, 0, 300, 200));
        auto view = View::make(c.before);
        view->setAutoresizingMask(c.mask);
        super->addSubview(view);
        super->setFrame(Rect(0, 0, 400, 260));
        EXPECT_EQ(view->frame(), c.after) << c.name;
    }
}

// The superview loses 80 points of width, which would leave the 30-wide subview at -50; the width
// is expected to stop at 0.
TEST(ViewGeometry, ShrinkingNeverMakesANegativeSize)
{
    auto super = View::make(Rect(0, 0, 100, 100));
    auto view = View::make(Rect(10, 10, 30, 30));
    view->setAutoresizingMask(AutoresizingMask::FlexibleWidth);
    super->addSubview(view);
    super->setFrame(Rect(0, 0, 20, 100));
    EXPECT_EQ(view->frame().size.width, 0);
}

namespace {
// A view that re-lays its child in its frame setter, as rows do.
class RelayingView : public View {
public:
    static std::shared_ptr<RelayingView> make(const Rect& frame) { return std::shared_ptr<RelayingView>(new RelayingView(frame)); }
    // Resizes the child inside the base frame setter, so the test can tell whether autoresizing
    // calls this override or sets the frame some other way.
    void setFrame(const Rect& frame) override
    {
        View::setFrame(frame);
        ++frameCalls;
        if (child)
            child->setFrame(Rect(5, 5, frame.size.width - 10, 10));
    }
    void layoutSubviews() override { ++layouts; }
    std::shared_ptr<View> child;
    int frameCalls = 0;
    int layouts = 0;

protected:
    using View::View;
};
}

TEST(ViewGeometry, AutoresizingGoesThroughTheOverriddenFrameSetter)
{
    auto super = View::make(Rect(0, 0, 300, 100));
    auto row = RelayingView::make(Rect(0, 0, 300, 40));
    row->child = View::make();
    row->addSubview(row->child);
    row->setAutoresizingMask(AutoresizingMask::FlexibleWidth);
    super->addSubview(row);
    // Adding the row may already have called setFrame, so only the calls made by the resize are
    // counted.
    int before = row->frameCalls;
    super->setFrame(Rect(0, 0, 500, 100));
    // Exactly one call: autoresizing goes through the virtual setter once. The child ends up 500 -
    // 10 wide.
    EXPECT_EQ(row->frameCalls, before + 1);
    EXPECT_EQ(row->child->frame(), Rect(5, 5, 490, 10));
}

// A new view starts out needing layout. Repeated setNeedsLayout calls are merged into one pass,
// and only a change of size marks the view again.
TEST(ViewGeometry, LayoutRunsOnceWhenMarkedAndAfterASizeChange)
{
    auto view = RelayingView::make(Rect(0, 0, 100, 100));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    view->setNeedsLayout();
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
    view->setFrame(Rect(0, 0, 100, 100)); // same size: nothing to do
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
    view->setFrame(Rect(0, 0, 120, 100));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
}

TEST(ViewGeometry, ConvertsPointsThroughOffsetsScrolledBoundsAndTransforms)
{
    auto root = View::make(Rect(0, 0, 500, 500));
    auto a = View::make(Rect(100, 50, 200, 200));
    auto b = View::make(Rect(10, 10, 50, 50));
    root->addSubview(a);
    a->addSubview(b);
    // From b's origin to the window: b's offset (10, 10) plus a's offset (100, 50).
    EXPECT_EQ(b->convertPointTo({0, 0}, nullptr), cg::Point(110, 60));
    EXPECT_EQ(b->convertPointTo({0, 0}, a.get()), cg::Point(10, 10));
    // The reverse direction subtracts both offsets: (115 - 100 - 10, 65 - 50 - 10).
    EXPECT_EQ(root->convertPointTo({115, 65}, b.get()), cg::Point(5, 5));
    a->setBounds(Rect(0, 30, 200, 200)); // scrolled down by 30
    // A bounds origin of y 30 moves every subview of a up by 30, so 60 becomes 30.
    EXPECT_EQ(b->convertPointTo({0, 0}, nullptr), cg::Point(110, 30));
    a->setBounds(Rect(0, 0, 200, 200));
    a->setTransform(cg::AffineTransform::makeScale(2, 2)); // about a's centre (200, 150)
    cg::Point p = b->convertPointTo({0, 0}, nullptr);
    // b's origin (10, 10) lies 90 points left of and above the centre of a's bounds (100, 100).
    // The scale doubles that to 180 around the frame centre: x = 20 and y = -30.
    EXPECT_DOUBLE_EQ(p.x, 200 + (10 - 100) * 2);
    EXPECT_DOUBLE_EQ(p.y, 150 + (10 - 100) * 2);
    // Converting back must invert the transform, within floating-point error.
    cg::Point back = b->convertPointFrom(p, nullptr);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

// Subview order is back to front, and the layer tree follows it. Adding a view elsewhere detaches
// it first. Views hold only weak links back to their superviews.
TEST(ViewHierarchy, AddInsertBringToFrontAndRemoveKeepOrderAndOwnership)
{
    auto super = View::make(Rect(0, 0, 100, 100));
    auto a = View::make(), b = View::make(), c = View::make();
    super->addSubview(a);
    super->addSubview(b);
    // Index 0 is the back-most position.
    super->insertSubview(c, 0);
    EXPECT_EQ(super->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));
    super->bringSubviewToFront(c.get());
    EXPECT_EQ(super->subviews(), (std::vector<std::shared_ptr<View>>{a, b, c}));
    // The layer tree is reordered along with the subviews list.
    EXPECT_EQ(super->layer()->sublayers().back(), c->layer());
    super->insertSubviewBelow(c, a.get());
    EXPECT_EQ(super->subviews().front(), c);
    EXPECT_EQ(c->superview(), super);

    // Moving a view to another superview takes it out of the first.
    auto other = View::make();
    other->addSubview(a);
    EXPECT_EQ(super->subviews(), (std::vector<std::shared_ptr<View>>{c, b}));
    EXPECT_EQ(a->superview(), other);

    // The superview owns its subviews; the subview's hold on it is weak.
    std::weak_ptr<View> weakB = b;
    b.reset();
    EXPECT_FALSE(weakB.expired());
    // The superview held the last strong reference, so removing the view destroys it.
    weakB.lock()->removeFromSuperview();
    EXPECT_TRUE(weakB.expired());
    std::weak_ptr<View> weakSuper = super;
    super.reset();
    EXPECT_TRUE(weakSuper.expired());
    // Destroying the superview leaves its former subviews without one.
    EXPECT_EQ(c->superview(), nullptr);
}

// A layer added straight to the view's layer keeps its order relative to the subview layers around
// it. Bringing label to the front moves only label's layer, so player and spinner keep their
// relative order.
TEST(ViewHierarchy, PlainSublayersStayBetweenSubviewsUntilOneIsBroughtToFront)
{
    auto thumbnail = View::make(Rect(0, 0, 100, 100));
    auto label = View::make();
    thumbnail->addSubview(label);
    auto player = Layer::make();
    thumbnail->layer()->addSublayer(player); // above the label
    EXPECT_EQ(thumbnail->layer()->sublayers().back(), player);
    auto spinner = View::make();
    thumbnail->addSubview(spinner);
    thumbnail->bringSubviewToFront(label.get());
    const auto& layers = thumbnail->layer()->sublayers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0], player);
    EXPECT_EQ(layers[1], spinner->layer());
    EXPECT_EQ(layers[2], label->layer());
}

// A view's window, tag search and tint colour all come from its position in the tree. The window
// is looked up again when the view is attached or detached.
TEST(ViewHierarchy, WindowAndTagAndTintFollowTheTree)
{
    auto window = Window::make(Rect(0, 0, 300, 300));
    auto outer = View::make(), inner = View::make();
    inner->setTag(42);
    outer->addSubview(inner);
    EXPECT_EQ(inner->window(), nullptr);
    window->addSubview(outer);
    EXPECT_EQ(inner->window(), window);
    EXPECT_EQ(window->viewWithTag(42), inner);
    // With no tint set anywhere along the chain, the system blue default is returned.
    EXPECT_EQ(inner->tintColor(), cg::Color::systemBlueColor());
    outer->setTintColor(cg::Color::redColor());
    EXPECT_EQ(inner->tintColor(), cg::Color::redColor());
    outer->removeFromSuperview();
    EXPECT_EQ(inner->window(), nullptr);
}

// A Height constraint against a subview gives the row's height as the subview's height times the
// multiplier, plus the constant: 50 * 1 + 67 = 117. With no active constraint there is no height.
TEST(ViewConstraints, RowHeightIsTheSubviewsHeightPlusTheConstant)
{
    using C = LayoutConstraint;
    auto row = View::make(Rect(0, 0, 320, 44));
    auto text = View::make(Rect(76, 32, 200, 50));
    row->addSubview(text);
    EXPECT_FALSE(row->heightFromConstraints());
    row->addConstraint(C::constraintWithItem(row, C::Attribute::Height, C::Relation::Equal, text, C::Attribute::Height, 1, 67));
    EXPECT_EQ(row->heightFromConstraints(), 117);
    text->setFrame(Rect(76, 32, 200, 24));
    // The fitting size keeps the width it was given and recomputes the height from the current
    // frame: 24 + 67 = 91.
    EXPECT_EQ(row->systemLayoutSizeFittingSize({320, 0}), cg::Size(320, 91));

    auto base = View::make(Rect(5, 5, 300, 100));
    auto imageRow = View::make(Rect(0, 0, 320, 44));
    imageRow->addSubview(base);
    auto atLeast = C::constraintWithItem(imageRow, C::Attribute::Height, C::Relation::GreaterThanOrEqual, base,
        C::Attribute::Height, 1, 17);
    imageRow->addConstraint(atLeast);
    // A greater-than-or-equal relation still yields the minimum height: 100 + 17.
    EXPECT_EQ(imageRow->heightFromConstraints(), 117);
    atLeast->setActive(false);
    EXPECT_FALSE(imageRow->heightFromConstraints());
}

// Views that outlive their window report no window. Later invalidation calls must not touch it.
TEST(ViewHierarchy, ViewsKeptAfterTheirWindowGoesForgetIt)
{
    auto window = Window::make(Rect(0, 0, 100, 100));
    auto outer = View::make(), inner = View::make();
    outer->addSubview(inner);
    window->addSubview(outer);
    window.reset();
    EXPECT_EQ(outer->window(), nullptr);
    EXPECT_EQ(inner->window(), nullptr);
    inner->setNeedsLayout(); // must not reach the freed window
    inner->setNeedsDisplay();
    EXPECT_EQ(outer->superview(), nullptr);
}

// The views' thread rule is checked in every build, the test builds too (they define NDEBUG):
// a view reached from a worker stops the program with where it was reached.
TEST(ViewThreadRuleDeathTest, AViewChangedOffTheMainThreadStopsTheProgram)
{
    // The threadsafe style runs the death statement in a freshly started child process, so it can
    // safely spawn a thread there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto view = View::make(Rect(0, 0, 10, 10));
    EXPECT_DEATH(std::thread([&] { view->addSubview(View::make(Rect(0, 0, 1, 1))); }).join(), "main thread only");
    // The second check matches the source file name in the report, which shows that the report
    // includes where the rule was broken.
    EXPECT_DEATH(std::thread([&] { view->layoutIfNeeded(); }).join(), "View.cpp");
}
