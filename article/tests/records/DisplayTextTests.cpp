// The relative time and the size text shared by rows and tiles.
#include "article/NSStringForDate.h"
#include "article/NSStringForSize.h"
#include "TemporaryBundle.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

namespace {

// Seconds since the epoch, returned by the test clock so every expected text below is fixed.
constexpr double now = 1'750'000'000; // a fixed "now"

class RelativeTime : public ::testing::Test {
protected:
    // The fixed clock, the UTC zone and the C locale make the date text the same on every machine.
    // tzset makes the TZ change take effect for later time conversions.
    void SetUp() override
    {
        ns::Clock::setForTesting([] { return now; });
        setenv("TZ", "UTC", 1);
        setenv("LC_ALL", "C", 1);
        tzset();
    }
    // Restores the real clock. TZ and LC_ALL stay set for the rest of the process.
    void TearDown() override { ns::Clock::reset(); }
};

TEST_F(RelativeTime, CountsMinutesForTheFirstHourThenShowsTheDate)
{
    struct Case {
        double secondsAgo;
        const char* text;
    } cases[] = {
        {0, "just now"},
        {59.9, "just now"},
        {-3600, "just now"}, // a date in the future
        {60, "1 min ago"},
        {119.9, "1 min ago"},
        {3599, "59 min ago"},
        {3600, "06/15/25, 14:06"},
        {86400 * 400, "05/11/24, 15:06"},
    };
    // Under 60 seconds, or in the future, reads as just now. Up to an hour, minutes are truncated,
    // so 119.9 s gives 1 min. From an hour on, the formatted date and time are shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(NSStringForDate::date(ns::Date(now - c.secondsAgo)), c.text);
    }
    // No date gives no text, rather than an empty string.
    EXPECT_EQ(NSStringForDate::date(std::nullopt), std::nullopt);
}

TEST_F(RelativeTime, TheMinuteTextComesFromTheTable)
{
    TemporaryBundle bundle;
    bundle.addStringsTable("\"%ld min ago\" = \"vor %ld Min.\";\n\"just now\" = \"gerade eben\";\n");
    EXPECT_EQ(NSStringForDate::date(ns::Date(now - 300)), "vor 5 Min.");
    EXPECT_EQ(NSStringForDate::date(ns::Date(now)), "gerade eben");
}

TEST_F(RelativeTime, AFormatInTheTableIsFilledNotInterpreted)
{
    TemporaryBundle bundle;
    // The translated format holds %s and %n, which must come out literally; only %ld is filled.
    bundle.addStringsTable("\"%ld min ago\" = \"%s %n %ld min\";\n");
    EXPECT_EQ(NSStringForDate::date(ns::Date(now - 120)), "%s %n 2 min");
}

TEST(NSStringForSize, WholeUnitsTruncated)
{
    struct Case {
        std::uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0 byte"},
        {1, "1 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {2047, "1 KB"},
        {1048575, "1023 KB"},
        {1048576, "1 MB"},
        {5ULL << 30, "5120 MB"},
        {UINT64_MAX, "17592186044415 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Each unit is the size divided by 1024 and truncated, with MB the largest, so 5 << 30
        // gives 5120 MB and UINT64_MAX gives 17592186044415 MB.
        EXPECT_EQ(NSStringForSize::stringForSize(c.size), c.text);
    }
}

} // namespace
