#include "article/edit/VideoCollectionViewCell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct DurationCase {
    float seconds;
    const char* text;
};

class DurationStringTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationStringTest, FormatsWholeSeconds)
{
    EXPECT_EQ(VideoCollectionViewCell::durationString(GetParam().seconds), GetParam().text)
        << "for " << GetParam().seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(Lengths, DurationStringTest, ::testing::Values(
    // Under ten seconds the zero is written by the format itself.
    DurationCase{0, "0:00"}, DurationCase{7, "0:07"}, DurationCase{9.7f, "0:09"},
    DurationCase{10, "0:10"}, DurationCase{42, "0:42"}, DurationCase{59.9f, "0:59"},
    // Minutes: seconds padded to two digits, minutes never.
    DurationCase{60, "1:00"}, DurationCase{90, "1:30"}, DurationCase{605, "10:05"},
    DurationCase{3599, "59:59"}, DurationCase{3599.99f, "59:59"},
    // Hours: the rest is the same text again, so its minutes carry no leading zero.
    DurationCase{3600, "1:0:00"}, DurationCase{3605, "1:0:05"}, DurationCase{3725, "1:2:05"},
    DurationCase{7322, "2:2:02"}, DurationCase{36000 + 59 * 60 + 59, "10:59:59"},
    // Nonsense lengths show as nothing played rather than a minus sign.
    DurationCase{-0.5f, "0:00"}, DurationCase{-42, "0:00"},
    DurationCase{std::numeric_limits<float>::quiet_NaN(), "0:00"}),
    [](const auto& info) {
        std::string name = "shows_" + std::string(info.param.text) + "_" + std::to_string(info.index);
        std::replace(name.begin(), name.end(), ':', '_');
        return name;
    });

}
