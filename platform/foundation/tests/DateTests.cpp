/*
 * Tests strict parsing of a fixed server date pattern, formatters that use their own time zone
 * over the process's TZ, and short date and time styles, which follow the process's TZ and locale.
 * serverFormatter builds a formatter with the fixed pattern and a chosen zone. ScopedEnv sets a
 * variable for one scope and puts back the earlier value, or unsets it, on destruction, so nested
 * scopes restore in reverse order. The last test swaps the clock through Clock::setForTesting and
 * calls Clock::reset so later tests see real time.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ns;

namespace {
// 4 March 2021 05:06:07 UTC.
constexpr double kMoment = 1614834367;

// Returns a configured formatter by value. The zone defaults to UTC, so parsing matches kMoment,
// which is given in UTC.
DateFormatter serverFormatter(const char* zone = "UTC")
{
    DateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
    formatter.setTimeZone(zone);
    return formatter;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied into a string because the pointer getenv returns may not stay
        // valid after the setenv below.
        if (const char* old = getenv(name))
            m_old = old;
        // The overwrite flag 1 replaces any existing value.
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        // A variable that was unset before is unset again, not left empty, so the exact prior
        // state returns.
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the caller's pointer is kept, so the name must outlive the object; the tests pass
    // string literals.
    const char* m_name;
    std::optional<std::string> m_old;
};
}

TEST(DateFormatter, StrictFixedPatternParsing)
{
    // Each case pairs an input with the expected seconds since 1970, or none when parsing must
    // fail. A T separator, a trailing Z, a leading space, a one-digit month, missing seconds,
    // month 13, 30 February, hour 24, empty text and a missing text are all refused. 2020-02-29
    // checks that a leap day is accepted: 18321 days times 86400 gives 1582934400.
    struct Case {
        std::optional<std::string> text;
        std::optional<double> seconds;
    } cases[] = {
        {"2021-03-04 05:06:07", kMoment},
        {"2021-03-04T05:06:07", std::nullopt},
        {"2021-03-04 05:06:07Z", std::nullopt},
        {" 2021-03-04 05:06:07", std::nullopt},
        {"2021-3-04 05:06:07", std::nullopt},
        {"2021-03-04 05:06", std::nullopt},
        {"2021-13-04 05:06:07", std::nullopt},
        {"2021-02-30 05:06:07", std::nullopt},
        {"2021-03-04 24:00:00", std::nullopt},
        {"2020-02-29 00:00:00", 1582934400},
        {"1970-01-01 00:00:00", 0},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    auto formatter = serverFormatter();
    for (const auto& c : cases) {
        auto date = formatter.dateFromString(c.text);
        // ASSERT stops at the first case whose presence differs, so c.seconds is only dereferenced
        // below when both have a value.
        ASSERT_EQ(date.has_value(), c.seconds.has_value()) << c.text.value_or("<none>");
        if (date) {
            EXPECT_EQ(date->timeIntervalSince1970(), *c.seconds) << *c.text;
        }
    }
}

TEST(DateFormatter, TheZoneOfTheFormatterNotTheLocalOneDecides)
{
    // TZ is set to a zone that differs from both formatters' zones, so a formatter that fell back
    // to the local zone would be hours off. Tokyo is UTC+9, so 14:06:07 there is the same moment
    // as 05:06:07 UTC.
    ScopedEnv tz("TZ", "America/New_York");
    EXPECT_EQ(serverFormatter("UTC").dateFromString("2021-03-04 05:06:07")->timeIntervalSince1970(), kMoment);
    EXPECT_EQ(serverFormatter("Asia/Tokyo").dateFromString("2021-03-04 14:06:07")->timeIntervalSince1970(),
              kMoment);
    EXPECT_EQ(serverFormatter("UTC").stringFromDate(Date(kMoment)), "2021-03-04 05:06:07");
    EXPECT_EQ(serverFormatter("Asia/Tokyo").stringFromDate(Date(kMoment)), "2021-03-04 14:06:07");
}

TEST(DateFormatter, ShortStylesUseTheLocalZone)
{
    // LC_ALL=C fixes the short layout to month/day/two-digit year with a 24-hour time, whatever
    // the machine's locale is.
    ScopedEnv lc("LC_ALL", "C");
    DateFormatter formatter;
    formatter.setDateStyle(DateFormatter::Style::Short);
    formatter.setTimeStyle(DateFormatter::Style::Short);
    {
        ScopedEnv tz("TZ", "UTC");
        // The same formatter is used across TZ changes, so it must read the local zone at each
        // format call.
        EXPECT_EQ(formatter.stringFromDate(Date(kMoment)), "03/04/21, 05:06");
    }
    {
        ScopedEnv tz("TZ", "Asia/Tokyo");
        EXPECT_EQ(formatter.stringFromDate(Date(kMoment)), "03/04/21, 14:06");
    }
    // With the time style None, only the date part is printed.
    formatter.setTimeStyle(DateFormatter::Style::None);
    ScopedEnv tz("TZ", "UTC");
    EXPECT_EQ(formatter.stringFromDate(Date(kMoment)), "03/04/21");
}

// The user's locale decides the short forms. The build compiles the locales into a folder of the
// test's own (LOCPATH), so the test needs no system-wide locale set-up.
TEST(DateFormatter, ShortStylesFollowTheUsersLocale)
{
    const std::string folder = PELK_TEST_LOCALES;
    // Without the marker file in the locale folder, the locales are taken as unavailable and the
    // test is skipped instead of failing.
    if (!FileManager::fileExists(folder + "/made"))
        GTEST_SKIP() << "localedef could not build en_US and de_DE here";
    // LOCPATH points the C library's locale lookup at the test's folder, so the LC_ALL names below
    // resolve there.
    ScopedEnv path("LOCPATH", folder.c_str());
    ScopedEnv tz("TZ", "UTC");
    DateFormatter formatter;
    formatter.setDateStyle(DateFormatter::Style::Short);
    formatter.setTimeStyle(DateFormatter::Style::Short);
    {
        ScopedEnv lc("LC_ALL", "en_US.UTF-8");
        EXPECT_EQ(formatter.stringFromDate(Date(kMoment)), "03/04/21, 5:06 AM");
        // Twelve hours later is 17:06 UTC, which en_US shows as 5:06 PM. This checks the AM/PM
        // marker.
        EXPECT_EQ(formatter.stringFromDate(Date(kMoment + 12 * 3600)), "03/04/21, 5:06 PM");
    }
    {
        ScopedEnv lc("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(formatter.stringFromDate(Date(kMoment)), "04.03.21, 05:06");
    }
}

TEST(Date, IntervalsFollowTheInjectedClock)
{
    // The injected clock reads 90 seconds after kMoment. So the moment lies 90 seconds in the
    // past, and now lies 90 seconds after it.
    Clock::setForTesting([] { return kMoment + 90; });
    EXPECT_DOUBLE_EQ(Date(kMoment).timeIntervalSinceNow(), -90);
    EXPECT_DOUBLE_EQ(Date::now().timeIntervalSinceDate(Date(kMoment)), 90);
    // Reset restores the real clock, which the other tests rely on.
    Clock::reset();
}
