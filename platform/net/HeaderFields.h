#pragma once
// Header-field lookup shared by requests and responses: names compare without regard to case.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ns::detail {

bool equalsIgnoringCase(std::string_view a, std::string_view b);

// All values of `field` joined with ", ", or none when it is absent.
std::optional<std::string> headerValue(
    const std::vector<std::pair<std::string, std::string>>& fields, std::string_view field);

} // namespace ns::detail
