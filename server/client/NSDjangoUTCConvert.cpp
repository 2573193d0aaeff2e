#include "server/client/NSDjangoUTCConvert.h"

#include "platform/foundation/DateFormatter.h"

std::optional<ns::Date> NSDjangoUTCConvert::djangoDateString(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    // A formatter belongs to its thread; this one lives for the call.
    ns::DateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
    formatter.setTimeZone("UTC");
    return formatter.dateFromString(text);
}
