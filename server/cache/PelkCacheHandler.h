#pragma once
// The answer of a cached download, always called on the main queue: (data, updated, error).
// data is the body the server sent (none for a fresh copy, a 304 or a failure); updated says
// whether that body is a new version now stored in the cache; error is "Return Error:<status>"
// or the transport error's description.

#include "platform/foundation/Forward.h"

#include <functional>
#include <optional>
#include <string>

using PelkCacheHandler = std::function<void(
    const std::optional<ns::Bytes>& data, bool updated, const std::optional<std::string>& error)>;
