#include "article/NSStringForDate.h"

#include "article/PelkArticleResources.h"
#include "platform/foundation/DateFormatter.h"

#include <cmath>

std::optional<std::string> NSStringForDate::date(const std::optional<ns::Date>& date)
{
    if (!date)
        return std::nullopt;
    double elapsed = -date->timeIntervalSinceNow();
    if (elapsed < 60)
        return PelkArticleResources::localizedString("just now");
    long minutes = static_cast<long>(std::floor(elapsed / 60));
    if (minutes <= 59) {
        // The table's text is ours, but it is still data: fill its "%ld" without reading it
        // as a format.
        std::string text = PelkArticleResources::localizedString("%ld min ago");
        if (auto at = text.find("%ld"); at != std::string::npos)
            text.replace(at, 3, std::to_string(minutes));
        return text;
    }
    ns::DateFormatter formatter;
    formatter.setDateStyle(ns::DateFormatter::Style::Short);
    formatter.setTimeStyle(ns::DateFormatter::Style::Short);
    return formatter.stringFromDate(*date);
}
