/*
 * Checks rectangle, affine transform and colour arithmetic against hand-worked numbers. Rect tests
 * cover edges of rectangles with negative sizes, intersection and union including the null
 * rectangle, insets and containment. AffineTransform tests pin the order in which chained steps
 * apply and how rectangles and sizes map. Each case table holds inputs and expected results and is
 * checked in a loop.
 */
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace cg;

namespace {

// Compares each of the four components separately within 1e-9, naming the case on failure.
void expectNear(const Rect& got, const Rect& want, const char* what)
{
    EXPECT_NEAR(got.origin.x, want.origin.x, 1e-9) << what;
    EXPECT_NEAR(got.origin.y, want.origin.y, 1e-9) << what;
    EXPECT_NEAR(got.size.width, want.size.width, 1e-9) << what;
    EXPECT_NEAR(got.size.height, want.size.height, 1e-9) << what;
}

}

TEST(Rect, EdgesOfStandardAndNegativeRects)
{
    // The negative case {10, 20, -30, -40} is read as if standardized: minX is 10 - 30 = -20, maxX
    // is 10, midX is -5, and width and height come back positive as 30 and 40.
    struct Case { Rect r; double minX, midX, maxX, minY, midY, maxY, w, h; };
    const Case cases[] = {
        {{10, 20, 30, 40}, 10, 25, 40, 20, 40, 60, 30, 40},
        {{10, 20, -30, -40}, -20, -5, 10, -20, 0, 20, 30, 40},
        {{0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.r.minX(), c.minX);
        EXPECT_DOUBLE_EQ(c.r.midX(), c.midX);
        EXPECT_DOUBLE_EQ(c.r.maxX(), c.maxX);
        EXPECT_DOUBLE_EQ(c.r.minY(), c.minY);
        EXPECT_DOUBLE_EQ(c.r.midY(), c.midY);
        EXPECT_DOUBLE_EQ(c.r.maxY(), c.maxY);
        EXPECT_DOUBLE_EQ(c.r.width(), c.w);
        EXPECT_DOUBLE_EQ(c.r.height(), c.h);
    }
}

TEST(Rect, IntersectionUnionAndNull)
{
    struct Case { const char* what; Rect a, b, inter, uni; bool intersects; };
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, {0, 0, 15, 15}, true},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}, true},
        {"negative size", {10, 10, -10, -10}, {5, 5, 10, 10}, {5, 5, 5, 5}, {0, 0, 15, 15}, true},
        {"touching edges", {0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}, {0, 0, 20, 10}, false},
        {"disjoint", {0, 0, 10, 10}, {20, 20, 5, 5}, Rect::null(), {0, 0, 25, 25}, false},
    };
    for (const Case& c : cases) {
        Rect inter = c.a.intersection(c.b);
        // The expected rect decides the check: a null expectation is tested with isNull, since
        // comparing null rects by their components would say nothing.
        if (c.inter.isNull()) {
            EXPECT_TRUE(inter.isNull()) << c.what;
        } else {
            expectNear(inter, c.inter, c.what);
        }
        expectNear(c.a.unionWith(c.b), c.uni, c.what);
        EXPECT_EQ(c.a.intersects(c.b), c.intersects) << c.what;
    }
    // Null is the identity of union and absorbs intersection.
    expectNear(Rect::null().unionWith({1, 2, 3, 4}), {1, 2, 3, 4}, "null union");
    EXPECT_TRUE(Rect::null().intersection({1, 2, 3, 4}).isNull());
    EXPECT_TRUE(Rect::null().isEmpty());
    // A zero width makes a rect empty without making it null, so isEmpty and isNull answer
    // differently.
    EXPECT_TRUE(Rect(1, 1, 0, 5).isEmpty());
    EXPECT_FALSE(Rect(1, 1, 0, 5).isNull());
    EXPECT_FALSE(Rect(1, 1, 2, 5).isEmpty());
}

TEST(Rect, InsetOffsetIntegralContains)
{
    expectNear(Rect(0, 0, 100, 50).insetBy(10, 5), {10, 5, 80, 40}, "inset");
    expectNear(Rect(0, 0, 100, 50).insetBy(-10, -5), {-10, -5, 120, 60}, "outset");
    // Insetting 10 by 6 on each side leaves a width of -2, which insetBy(dx, dy) turns into null.
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());
    // With EdgeInsets(1, 2, 3, 4) the origin moves to (2, 1) and the size shrinks by 2 + 4 and 1 +
    // 3, giving 94 x 46, so the arguments are top, left, bottom, right.
    expectNear(Rect(0, 0, 100, 50).insetBy(EdgeInsets(1, 2, 3, 4)), {2, 1, 94, 46}, "edge insets");
    // Unlike insetBy(dx, dy), edge insets that are too big keep the negative width of 10 - 16 = -6
    // instead of becoming null.
    expectNear(Rect(0, 0, 10, 10).insetBy(EdgeInsets(0, 8, 0, 8)), {8, 0, -6, 10}, "edge insets too big");
    expectNear(Rect(1, 2, 3, 4).offsetBy(-1, 10), {0, 12, 3, 4}, "offset");
    // integral floors the origin to (0, 1) and ceils the far edges 2.6 and 4.1 to 3 and 5, giving
    // 3 x 4.
    expectNear(Rect(0.5, 1.2, 2.1, 2.9).integral(), {0, 1, 3, 4}, "integral");

    const Rect r(0, 0, 10, 10);
    struct Case { Point p; bool in; };
    // Containment is half-open: the min edges are inside and the max edges at 10 are outside.
    const Case points[] = {{{0, 0}, true}, {{9.99, 9.99}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-0.01, 5}, false}};
    for (const Case& c : points)
        EXPECT_EQ(r.contains(c.p), c.in) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(r.contains(Rect(0, 0, 10, 10)));
    // This rect reaches x 11, past the far edge at 10.
    EXPECT_FALSE(r.contains(Rect(1, 1, 10, 1)));
    // The null rect contains no point, not even the origin.
    EXPECT_FALSE(Rect::null().contains(Point(0, 0)));
}

TEST(AffineTransform, StepsComposeInThePlatformsOrder)
{
    const double pi = std::numbers::pi;
    struct Case { const char* what; AffineTransform t; Point in, out; };
    const Case cases[] = {
        {"identity", AffineTransform::identity(), {3, 4}, {3, 4}},
        {"translate", AffineTransform::makeTranslation(10, -5), {3, 4}, {13, -1}},
        {"scale", AffineTransform::makeScale(2, -3), {3, 4}, {6, -12}},
        {"rotate quarter", AffineTransform::makeRotation(pi / 2), {1, 0}, {0, 1}},
        // translated(): the translation happens first, then the scale.
        {"scale then translated", AffineTransform::makeScale(2, 2).translated(1, 1), {0, 0}, {2, 2}},
        {"translate then scaled", AffineTransform::makeTranslation(1, 1).scaled(2, 2), {0, 0}, {1, 1}},
        {"rotated", AffineTransform::makeTranslation(5, 0).rotated(pi), {1, 0}, {4, 0}},
        {"concat", AffineTransform::makeScale(2, 2).concat(AffineTransform::makeTranslation(1, 0)), {1, 1}, {3, 2}},
    };
    for (const Case& c : cases) {
        Point p = c.t.apply(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-9) << c.what;
        EXPECT_NEAR(p.y, c.out.y, 1e-9) << c.what;
        // Inverting undoes the transform.
        Point back = c.t.inverted().apply(p);
        EXPECT_NEAR(back.x, c.in.x, 1e-9) << c.what;
        EXPECT_NEAR(back.y, c.in.y, 1e-9) << c.what;
    }
    AffineTransform singular = AffineTransform::makeScale(0, 1);
    // Inverting a transform with zero determinant returns it unchanged.
    EXPECT_EQ(singular.inverted(), singular);
    EXPECT_TRUE(AffineTransform().isIdentity());
}

TEST(AffineTransform, RectsMapToBoundingBoxes)
{
    const double pi = std::numbers::pi;
    // A quarter turn maps the corners (20, 0) and (0, 10) to (0, 20) and (-10, 0), so the box
    // spans x from -10 to 0 and y from 0 to 20.
    expectNear(AffineTransform::makeRotation(pi / 2).apply(Rect(0, 0, 20, 10)), {-10, 0, 10, 20}, "rotated rect");
    expectNear(AffineTransform::makeScale(-1, 1).apply(Rect(0, 0, 20, 10)), {-20, 0, 20, 10}, "mirrored rect");
    // A size is mapped as a vector, not boxed, so the width comes out negative at -10.
    Size s = AffineTransform::makeRotation(pi / 2).apply(Size(20, 10));
    EXPECT_NEAR(s.width, -10, 1e-9);
    EXPECT_NEAR(s.height, 20, 1e-9);
}

TEST(Color, NamedColoursAndAlpha)
{
    EXPECT_EQ(Color::clearColor().alpha, 0);
    EXPECT_DOUBLE_EQ(Color::darkGrayColor().red, 1.0 / 3);
    EXPECT_DOUBLE_EQ(Color::lightGrayColor().green, 2.0 / 3);
    EXPECT_EQ(Color::colorWithWhite(0, 0.8), Color(0, 0, 0, 0.8));
    EXPECT_EQ(Color::redColor().colorWithAlphaComponent(0.5), Color(1, 0, 0, 0.5));
    EXPECT_NEAR(Color::systemBlueColor().green, 122 / 255.0, 1e-12);
    // The separator colour carries alpha below 1.
    EXPECT_FALSE(Color::separatorColor().isOpaque());
}
