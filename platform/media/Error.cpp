/*
 * Formats an error's code number and description as one line of text.
 */
#include "platform/media/Error.h"

#include "platform/foundation/Log.h"

namespace av {

std::string Error::text() const
{
    return ns::format("Media error %d: %s", int(code), description.c_str());
}

} // namespace av
