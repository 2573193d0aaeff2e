#pragma once
// Date texts. A fixed pattern ("yyyy-MM-dd HH:mm:ss": yyyy, MM, dd, HH, mm, ss; any other
// character stands for itself) parses strictly in the formatter's time zone: every digit
// count and separator must match and the fields must name a real moment, else none.
// Styles format in the user's locale (LC_ALL / LC_TIME / LANG) and the local time zone (TZ).
// A formatter belongs to the thread that uses it.

#include "platform/foundation/Date.h"

#include <optional>
#include <string>

namespace ns {

class DateFormatter {
public:
    enum class Style { None, Short };

    DateFormatter();

    void setDateFormat(std::string pattern) { m_pattern = std::move(pattern); }
    // An IANA zone name ("UTC", "Europe/Paris"); an unknown name falls back to UTC.
    void setTimeZone(std::string identifier) { m_timeZone = std::move(identifier); }
    void setDateStyle(Style style) { m_dateStyle = style; }
    void setTimeStyle(Style style) { m_timeStyle = style; }

    std::optional<Date> dateFromString(const std::optional<std::string>& text) const;
    // With a pattern set it formats by the pattern in the formatter's zone; otherwise by the
    // styles in the user's locale and the local zone (date and time joined by ", ").
    std::string stringFromDate(const Date& date) const;

private:
    std::string stringByStyles(const Date& date) const;
    std::string m_pattern;
    std::string m_timeZone; // empty: the local zone
    Style m_dateStyle = Style::None;
    Style m_timeStyle = Style::None;
};

} // namespace ns
