#pragma once
// The answer of a cached download, always called on the main queue: (data, updated, error).
// data is the body the server sent (none for a fresh copy, a 304 or a failure); updated says
// whether that body is a new version now stored in the cache; error is "Return Error:<status>"
// or the transport error's description.

#include "platform/foundation/Forward.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

using PelkCacheHandler = std::function<void(
    const std::optional<ns::Bytes>& data, bool updated, const std::optional<std::string>& error)>;

class PelkCacheFile;

// The same answer for a body that is used as a file (a movie, an attachment): the body on disk,
// held open, instead of its bytes in memory; none where the bytes handler gets none.
using PelkCacheFileHandler = std::function<void(
    const std::shared_ptr<const PelkCacheFile>& file, bool updated, const std::optional<std::string>& error)>;
