/*
 * Checks that NSDjangoUTCConvert::djangoDateString reads exactly the "YYYY-MM-DD HH:MM:SS" pattern
 * as UTC seconds since 1970. For example, "1970-01-01 00:00:00" gives 0. Any other shape gives no
 * date: a 'T' separator, missing seconds, one-digit fields, a doubled space or a trailing 'Z'.
 * Impossible values such as 30 February or hour 25 also give none.
 */
#include "server/client/NSDjangoUTCConvert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(NSDjangoUTCConvert, ReadsTheServersPatternInUTC)
{
    // A local zone far from UTC shows up at once if the text were read as local time.
    setenv("TZ", "Asia/Tokyo", 1);
    // setenv alone does not change the zone already loaded by the C library; tzset makes it read
    // TZ again.
    tzset();
    struct Case {
        std::optional<std::string> text;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"2021-03-04 05:06:07", 1614834367},
        {"1970-01-01 00:00:00", 0},
        {"2024-02-29 23:59:59", 1709251199},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"2021-03-04T05:06:07", std::nullopt},
        {"2021-03-04 05:06", std::nullopt},
        {"2021-3-4 05:06:07", std::nullopt},
        {"2021-03-04  05:06:07", std::nullopt},
        {"2021-03-04 05:06:07Z", std::nullopt},
        {"2021-02-30 05:06:07", std::nullopt},
        {"2021-03-04 25:06:07", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = NSDjangoUTCConvert::djangoDateString(c.text);
        // ASSERT leaves the test on a presence mismatch, so `*c.seconds` below is dereferenced
        // only when a date was expected.
        ASSERT_EQ(date.has_value(), c.seconds.has_value()) << c.text.value_or("(none)");
        if (date) {
            EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), *c.seconds) << *c.text;
        }
    }
}

} // namespace
