#pragma once
// Internal: the mapping of libcurl's result codes to URL errors.

#include "platform/net/URLError.h"

namespace ns::detail {

// `detail` is curl's own message for the transfer (its error buffer), or empty.
URLError urlErrorFromCurl(int curlCode, std::string detail, std::string url);

} // namespace ns::detail
