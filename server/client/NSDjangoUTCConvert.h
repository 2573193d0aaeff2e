#pragma once
// The server's date texts: "yyyy-MM-dd HH:mm:ss" in UTC, parsed strictly (a "T" between date
// and time, a missing field or an impossible day gives none). Any thread.

#include "platform/foundation/Date.h"

#include <optional>
#include <string>

class NSDjangoUTCConvert {
public:
    static std::optional<ns::Date> djangoDateString(const std::optional<std::string>& text);
};
