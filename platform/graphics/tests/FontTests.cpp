/*
 * Checks that face names resolve to the expected installed family and weight for each character,
 * that unknown names fall back to the system face at the asked size, and that a face's metrics
 * grow in proportion to its point size. Each test builds fonts by name or size and reads back the
 * face that the font system matched, with no shared state between tests.
 */
#include "platform/graphics/Font.h"

#include <gtest/gtest.h>

using namespace cg;

TEST(Font, FacesResolveToTheIntendedFamiliesAndWeights)
{
    struct Case { const char* name; char32_t ch; const char* family; int weight; };
    const Case cases[] = {
        {"PingFangSC-Thin", U'A', "Inter", 100},
        {"PingFangSC-Light", U'A', "Inter", 300},
        {"PingFangSC-Regular", U'A', "Inter", 400},
        {"PingFangSC-Medium", U'A', "Inter", 500},
        {"PingFangSC-Regular", U'\u4e2d', "Noto Sans CJK SC", 400},  // 中
        {"PingFangSC-Medium", U'\u6587', "Noto Sans CJK SC", 400},   // 文: the CJK face has no Medium
        {"HelveticaNeue-Bold", U'A', "Liberation Sans", 700},
        {"Courier-Bold", U'0', "Liberation Mono", 700},
        {"DejaVuSans-Bold", U'A', "DejaVu Sans", 700},                // installed, by its own name
    };
    for (const Case& c : cases) {
        Font font = Font::fontWithName(c.name, 14);
        FontMatch m = font.matchedFace(c.ch);
        EXPECT_EQ(m.family, c.family) << c.name;
        // The matched style is printed only to help read a failing weight.
        EXPECT_EQ(m.weight, c.weight) << c.name << " " << m.style;
        // A name mapped to another family still counts as found, so none of these cases may report
        // a fallback.
        EXPECT_FALSE(font.isFallback()) << c.name;
        // The font keeps the name it was asked for, not the family it resolved to.
        EXPECT_EQ(font.fontName(), c.name);
        EXPECT_EQ(font.pointSize(), 14);
    }
}

TEST(Font, MissingFaceFallsBackToTheSystemFaceOfTheSameSize)
{
    // An empty name and a bare family name with no weight suffix are treated like an unknown face.
    for (const char* name : {"NoSuchFace-Bold", "", "PingFang"}) {
        Font font = Font::fontWithName(name, 17);
        EXPECT_TRUE(font.isFallback()) << name;
        EXPECT_EQ(font.pointSize(), 17);
        // Equality with the system font of the same size shows the fallback keeps the asked size
        // of 17.
        EXPECT_EQ(font, Font::systemFontOfSize(17).fontWithSize(17)) << name;
        EXPECT_EQ(font.matchedFace().family, "Inter");
    }
    // The bold system face resolves to weight 700 and the plain one to 400, matching the
    // HelveticaNeue-Bold and PingFangSC-Regular cases above.
    EXPECT_EQ(Font::boldSystemFontOfSize(12).matchedFace().weight, 700);
    EXPECT_EQ(Font::systemFontOfSize(12).matchedFace().weight, 400);
}

TEST(Font, MetricsScaleWithTheSize)
{
    Font small = Font::fontWithName("PingFangSC-Regular", 10);
    // fontWithSize keeps the face name and changes only the size.
    Font big = small.fontWithSize(20);
    EXPECT_EQ(big.fontName(), "PingFangSC-Regular");
    EXPECT_GT(small.ascender(), 7);
    EXPECT_LT(small.descender(), -1);
    // Doubling the size from 10 to 20 must double the ascender within 0.05 and the line height
    // within 0.1.
    EXPECT_NEAR(big.ascender(), 2 * small.ascender(), 0.05);
    EXPECT_NEAR(big.lineHeight(), 2 * small.lineHeight(), 0.1);
    // The descender is negative, so subtracting it adds the depth below the baseline to the height
    // above it.
    EXPECT_NEAR(small.lineHeight(), small.ascender() - small.descender() + small.leading(), 1e-9);
    EXPECT_GT(small.capHeight(), 6);
    EXPECT_LT(small.capHeight(), small.ascender());
    EXPECT_LT(small.xHeight(), small.capHeight());
    EXPECT_NE(small, big);
}
