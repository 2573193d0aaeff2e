#pragma once
// Internal: a link or picture address read against the page's address, as browsers do.

#include <string>

namespace wk::detail {

// `relative` unchanged when it is absolute already or `base` is not an address.
std::string resolveURL(const std::string& base, const std::string& relative);

}
