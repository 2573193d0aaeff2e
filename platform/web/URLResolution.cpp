/*
 * Reads a link against a base address with GLib's URI resolution, falling back to the link as
 * written when there is no base or resolution fails.
 */
#include "platform/web/URLResolution.h"

#include <glib.h>

namespace wk::detail {

std::string resolveURL(const std::string& base, const std::string& relative)
{
    if (base.empty())
        return relative;
    GError* error = nullptr;
    // With G_URI_FLAGS_ENCODED, percent escapes in either string stay as written rather than being
    // decoded.
    gchar* resolved = g_uri_resolve_relative(base.c_str(), relative.c_str(), G_URI_FLAGS_ENCODED, &error);
    if (!resolved) {
        // On failure the error is only cleared, not reported.
        g_clear_error(&error);
        return relative;
    }
    std::string result = resolved;
    g_free(resolved);
    return result;
}

} // namespace wk::detail
