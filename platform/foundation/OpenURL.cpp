/*
 * Opens an address with the desktop's default application through GIO, on the main loop, and
 * reports the outcome to an optional completion. A heap Request carries the address and completion
 * through dispatchMain to GIO's callback. finish calls the completion and frees the Request,
 * either when the check fails or in launched.
 */
#include "platform/foundation/OpenURL.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <gio/gio.h>

namespace ns {

namespace {

struct Request {
    std::string url;
    std::function<void(bool)> completion;
};

void finish(Request* request, bool success)
{
    if (request->completion)
        request->completion(success);
    delete request;
}

void launched(GObject*, GAsyncResult* result, gpointer data)
{
    auto* request = static_cast<Request*>(data);
    GError* error = nullptr;
    // On failure error may still be null, and then the log line gives the reason as no
    // application.
    bool ok = g_app_info_launch_default_for_uri_finish(result, &error);
    if (!ok)
        log("Cannot open \"%s\": %s", request->url.c_str(), error ? error->message : "no application");
    g_clear_error(&error);
    finish(request, ok);
}

} // namespace

void openURL(const std::string& url, std::function<void(bool)> completion)
{
    // Launched from the main loop, so GIO's answer arrives there too.
    auto* request = new Request{url, std::move(completion)};
    dispatchMain([request] {
        // g_uri_is_valid accepts only an absolute address with a scheme, so a relative path such
        // as docs/a.html is refused here without asking GIO.
        if (!g_uri_is_valid(request->url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
            log("Cannot open \"%s\": not an absolute address", request->url.c_str());
            finish(request, false);
            return;
        }
        g_app_info_launch_default_for_uri_async(request->url.c_str(), nullptr, nullptr, launched, request);
    });
}

} // namespace ns
