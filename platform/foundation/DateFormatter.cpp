/*
 * Parses and formats dates either by a fixed numeric pattern or by locale styles. piecesOf splits
 * a pattern into field and literal pieces. dateFromString matches these pieces left to right
 * against the text, and stringFromDate fills them from the date after GLib converts it to the
 * formatter's zone. With no pattern set, stringByStyles builds a strftime format from the locale's
 * date and time formats. The pattern is split again at every call.
 */
#include "platform/foundation/DateFormatter.h"

#include <glib.h>

#include <cmath>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace ns {

namespace {

// One piece of a pattern: a numeric field (its letter and width) or literal text.
struct Piece {
    // The field letter, or 0 for a literal piece.
    char field = 0;
    // The number of digits, taken from how many times the letter repeats: "yyyy" gives 4.
    size_t width = 0;
    std::string literal;
};

bool isField(char c) { return c == 'y' || c == 'M' || c == 'd' || c == 'H' || c == 'm' || c == 's'; }

std::vector<Piece> piecesOf(const std::string& pattern)
{
    std::vector<Piece> pieces;
    // Appends to the last piece when that piece is literal, so "--" stays one piece, and starts a
    // new literal after a field.
    auto literal = [&](char c) {
        if (pieces.empty() || pieces.back().field)
            pieces.push_back({});
        pieces.back().literal.push_back(c);
    };
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '\'') {
            // 'text' is literal; '' is one quote.
            size_t end = pattern.find('\'', i + 1);
            // "''" gives one quote, and the copy loop then copies nothing. An unclosed quote runs
            // to the end of the pattern because min clamps npos to its size.
            if (end == i + 1)
                literal('\'');
            for (size_t k = i + 1; k < std::min(end, pattern.size()); ++k)
                literal(pattern[k]);
            i = end == std::string::npos ? pattern.size() : end + 1;
        } else if (isField(c)) {
            size_t run = 1;
            // Letters outside isField, such as 'S' or 'a', fall to the literal branch.
            while (i + run < pattern.size() && pattern[i + run] == c)
                ++run;
            pieces.push_back({c, run, {}});
            i += run;
        } else {
            literal(c);
            ++i;
        }
    }
    return pieces;
}

GTimeZone* zoneNamed(const std::string& identifier)
{
    // An empty identifier gives the local zone and an unknown name gives UTC. The caller owns the
    // reference and must unref it.
    if (identifier.empty())
        return g_time_zone_new_local();
    if (GTimeZone* zone = g_time_zone_new_identifier(identifier.c_str()))
        return zone;
    return g_time_zone_new_utc();
}

std::string padded(int value, size_t width)
{
    // The width is only a minimum: year 2024 with "yy" still gives "2024".
    std::string digits = std::to_string(value);
    while (digits.size() < width)
        digits.insert(digits.begin(), '0');
    return digits;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so replacing "%I" by "%-I" does not match its
    // own output again.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The locale's time format without seconds: "%I:%M:%S %p" becomes "%-I:%M %p".
std::string shortTimeFormat(locale_t locale)
{
    std::string format = nl_langinfo_l(T_FMT, locale);
    // "%r" is the locale's 12-hour time, replaced by its expansion so that its seconds can be
    // removed below.
    if (format.find("%r") != std::string::npos) {
        std::string ampm = nl_langinfo_l(T_FMT_AMPM, locale);
        format = replaceAll(format, "%r", ampm.empty() ? "%I:%M:%S %p" : ampm);
    }
    format = replaceAll(format, "%T", "%H:%M:%S");
    format = replaceAll(format, "%R", "%H:%M");
    if (size_t at = format.find("%S"); at != std::string::npos) {
        // Drop the separator before the seconds too (":" or ".").
        bool separator = at > 0 && !g_ascii_isalnum(format[at - 1]) && format[at - 1] != '%';
        format.erase(separator ? at - 1 : at, separator ? 3 : 2);
    }
    // A 12-hour clock reads without a leading zero.
    return replaceAll(format, "%I", "%-I");
}

// Two-digit years: "%m/%d/%Y" becomes "%m/%d/%y".
std::string shortDateFormat(locale_t locale) { return replaceAll(nl_langinfo_l(D_FMT, locale), "%Y", "%y"); }

} // namespace

DateFormatter::DateFormatter() = default;

std::optional<Date> DateFormatter::dateFromString(const std::optional<std::string>& text) const
{
    if (!text || text->empty() || m_pattern.empty())
        return std::nullopt;
    // Fields absent from the pattern keep these defaults, so "HH:mm" parses as a time on
    // 1970-01-01 in the formatter's zone.
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    size_t at = 0;
    const std::string& input = *text;
    for (const Piece& piece : piecesOf(m_pattern)) {
        if (!piece.field) {
            if (input.compare(at, piece.literal.size(), piece.literal) != 0)
                return std::nullopt;
            at += piece.literal.size();
            continue;
        }
        // A field reads exactly its width in digits: with pattern "M-d", the text "12-5" reads
        // month 1 and then fails on the literal "-".
        if (at + piece.width > input.size())
            return std::nullopt;
        int value = 0;
        for (size_t k = 0; k < piece.width; ++k) {
            char c = input[at + k];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        at += piece.width;
        switch (piece.field) {
        case 'y': year = value; break;
        case 'M': month = value; break;
        case 'd': day = value; break;
        case 'H': hour = value; break;
        case 'm': minute = value; break;
        case 's': second = value; break;
        }
    }
    // Trailing text and out-of-range times are rejected here; month and day are left to
    // g_date_time_new.
    if (at != input.size() || hour > 23 || minute > 59 || second > 59 || year < 1)
        return std::nullopt;
    GTimeZone* zone = zoneNamed(m_timeZone);
    GDateTime* moment = g_date_time_new(zone, year, month, day, hour, minute, second);
    g_time_zone_unref(zone);
    if (!moment)
        return std::nullopt; // no such day (month 13, 30 February)
    // Only whole seconds come back.
    Date date(static_cast<double>(g_date_time_to_unix(moment)));
    g_date_time_unref(moment);
    return date;
}

std::string DateFormatter::stringFromDate(const Date& date) const
{
    if (m_pattern.empty())
        return stringByStyles(date);
    // floor rounds toward earlier: -0.5 becomes second -1, not the epoch itself.
    double whole = std::floor(date.timeIntervalSince1970());
    GDateTime* utc = g_date_time_new_from_unix_utc(static_cast<gint64>(whole));
    // A moment outside GLib's range gives an empty string.
    if (!utc)
        return {};
    GTimeZone* zone = zoneNamed(m_timeZone);
    GDateTime* local = g_date_time_to_timezone(utc, zone);
    g_time_zone_unref(zone);
    g_date_time_unref(utc);
    std::string out;
    for (const Piece& piece : piecesOf(m_pattern)) {
        switch (piece.field) {
        case 0: out += piece.literal; break;
        case 'y': out += padded(g_date_time_get_year(local), piece.width); break;
        case 'M': out += padded(g_date_time_get_month(local), piece.width); break;
        case 'd': out += padded(g_date_time_get_day_of_month(local), piece.width); break;
        case 'H': out += padded(g_date_time_get_hour(local), piece.width); break;
        case 'm': out += padded(g_date_time_get_minute(local), piece.width); break;
        case 's': out += padded(g_date_time_get_second(local), piece.width); break;
        }
    }
    g_date_time_unref(local);
    return out;
}

std::string DateFormatter::stringByStyles(const Date& date) const
{
    std::string format;
    // "" takes LC_ALL, LC_TIME or LANG from the environment.
    locale_t locale = newlocale(LC_TIME_MASK, "", nullptr);
    if (!locale)
        locale = newlocale(LC_TIME_MASK, "C", nullptr); // the user's locale is not installed
    if (m_dateStyle == Style::Short)
        format = shortDateFormat(locale);
    if (m_timeStyle == Style::Short)
        format += (format.empty() ? "" : ", ") + shortTimeFormat(locale);
    tzset(); // TZ may have changed since the last call
    time_t seconds = static_cast<time_t>(std::floor(date.timeIntervalSince1970()));
    struct tm fields {};
    localtime_r(&seconds, &fields);
    char buffer[256] = {};
    // strftime_l returns 0 when the text does not fit in 256 bytes, so the result is then empty.
    size_t length = format.empty() ? 0 : strftime_l(buffer, sizeof buffer, format.c_str(), &fields, locale);
    freelocale(locale);
    return std::string(buffer, length);
}

} // namespace ns
