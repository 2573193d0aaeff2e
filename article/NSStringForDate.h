#pragma once
// NSStringForDate: the relative time of an article or a comment ("just now", "5 min ago", or
// the short local date and time from an hour on). Stateless; main thread (it looks its texts
// up in the "PelkArticle" table).

#include "platform/foundation/Date.h"

#include <optional>
#include <string>

class NSStringForDate {
public:
    // None for no date.
    static std::optional<std::string> date(const std::optional<ns::Date>& date);
};
