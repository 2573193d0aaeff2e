/*
 * Compares header names case-insensitively in ASCII and gathers every value of one name from a
 * field list.
 */
#include "platform/net/HeaderFields.h"

#include <cctype>

namespace ns::detail {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Bytes are cast to unsigned char because tolower on a negative char is undefined.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::optional<std::string> headerValue(
    const std::vector<std::pair<std::string, std::string>>& fields, std::string_view field)
{
    std::optional<std::string> value;
    for (const auto& [name, text] : fields) {
        if (!equalsIgnoringCase(name, field))
            continue;
        // With Accept: a and accept: b, the result is a, b.
        if (value)
            *value += ", " + text;
        else
            value = text;
    }
    return value;
}

} // namespace ns::detail
