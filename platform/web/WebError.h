#pragma once
// Why a navigation failed: the transport's error, an HTTP status of 400 or more (the page is
// missing or refused), or content the view cannot show. Plain value.

#include "platform/net/URLError.h"

#include <optional>
#include <string>

namespace wk {

struct WebError {
    enum class Code { transport, httpStatus, unsupportedContent, cannotDecode };
    Code code = Code::transport;
    std::string localizedDescription;
    int statusCode = 0;                       // for httpStatus
    std::optional<ns::URLError> urlError;     // for transport
    std::string failingURL;
};

} // namespace wk
