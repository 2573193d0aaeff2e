/*
 * Turns command lines into deliveries for a delegate, and uses a GApplication registered under the
 * application id to route a later start's command line to the first process. start settles the
 * process's role: standalone or primary processes pass their own arguments through parse and
 * deliver on a later main-thread turn. When another process owns the id, g_application_run
 * forwards the arguments and the owner's answer becomes this process's exit status. In the
 * primary, onCommandLine runs the same parse-then-deliver path for forwarded command lines.
 */
#include "platform/notify/ApplicationChannel.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/notify/RemoteNotificationDelegate.h"

#include <cassert>
#include <gio/gio.h>

namespace un {

namespace {
constexpr std::string_view payloadOption = "--remote-notification";
}

ApplicationChannel::ApplicationChannel(std::string applicationId, std::string urlScheme)
    : m_applicationId(std::move(applicationId))
    , m_scheme(std::move(urlScheme))
{
}

ApplicationChannel::~ApplicationChannel()
{
    if (m_application)
        g_object_unref(m_application);
}

std::optional<std::vector<ApplicationChannel::Delivery>> ApplicationChannel::parse(const std::vector<std::string>& arguments) const
{
    std::vector<Delivery> deliveries;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::optional<std::string> payloadText;
        // A trailing option with nothing after it matches neither form, so it is dropped. In the
        // joined form, substr starts past the 21-character option and its "=", so
        // "--remote-notification={}" yields "{}".
        if (argument == payloadOption && i + 1 < arguments.size())
            payloadText = arguments[++i];
        else if (argument.starts_with(std::string(payloadOption) + "="))
            payloadText = argument.substr(payloadOption.size() + 1);
        if (payloadText) {
            auto payload = ns::JSONSerialization::JSONObjectWithData(*payloadText);
            // Unparsable text, arrays and strings fail the whole command line and discard
            // deliveries already gathered from it.
            if (!payload || !payload->is_object())
                return std::nullopt;
            deliveries.push_back({std::move(payload), std::nullopt});
            continue;
        }
        std::string prefix = m_scheme + ":";
        // The prefix is compared without regard to ASCII case, so an upper-case spelling of the
        // scheme is kept as written; an empty scheme delivers no links.
        if (!m_scheme.empty() && g_ascii_strncasecmp(argument.c_str(), prefix.c_str(), prefix.size()) == 0)
            deliveries.push_back({std::nullopt, argument});
    }
    return deliveries;
}

void ApplicationChannel::deliver(const std::vector<Delivery>& deliveries)
{
    // A delegate that is gone or was never set drops the deliveries silently.
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    for (const auto& delivery : deliveries) {
        // The completion handed to the delegate ignores its result, and openURL's answer is not
        // used.
        if (delivery.payload)
            delegate->didReceiveRemoteNotification(*delivery.payload, [](BackgroundFetchResult) {});
        else if (delivery.url)
            delegate->openURL(*delivery.url);
    }
}

// The return value is the exit status the second process gets from g_application_run: 1 refuses a
// payload that is not a JSON object, and 0 accepts the command line.
int ApplicationChannel::onCommandLine(GApplication*, void* commandLine, void* data)
{
    auto* self = static_cast<ApplicationChannel*>(data);
    int count = 0;
    gchar** argv = g_application_command_line_get_arguments(G_APPLICATION_COMMAND_LINE(commandLine), &count);
    std::vector<std::string> arguments(argv, argv + count);
    g_strfreev(argv);
    auto deliveries = self->parse(arguments);
    if (!deliveries) {
        ns::log("A second start handed over a payload that is not a JSON object; it is ignored.");
        return 1;
    }
    self->deliver(*deliveries);
    return 0;
}

ApplicationChannel::Role ApplicationChannel::start(const std::vector<std::string>& arguments)
{
    assert(ns::isMainThread() && "ApplicationChannel::start: call it on the main thread");
    assert(!m_application && "ApplicationChannel::start: call it once");
    // Posting through dispatchMain means nothing reaches the delegate before start returns.
    auto local = [this, arguments] {
        ns::dispatchMain([this, arguments] {
            if (auto deliveries = parse(arguments))
                deliver(*deliveries);
            else
                ns::log("The payload given at start is not a JSON object; it is ignored.");
        });
    };
    // g_application_new requires a valid id, so an invalid one falls back to standalone before any
    // object is made.
    if (!g_application_id_is_valid(m_applicationId.c_str())) {
        ns::log("Application id \"%s\" is not valid: running on its own.", m_applicationId.c_str());
        local();
        return Role::standalone;
    }
    // With G_APPLICATION_HANDLES_COMMAND_LINE, a remote start's arguments arrive in the primary
    // through the "command-line" signal.
    m_application = g_application_new(m_applicationId.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(m_application, "command-line", G_CALLBACK(onCommandLine), this);
    GError* error = nullptr;
    if (!g_application_register(m_application, nullptr, &error)) {
        // m_application stays set after a failed registration, and the destructor releases it.
        ns::log("No session bus (%s): running on its own.", error ? error->message : "unknown");
        g_clear_error(&error);
        local();
        return Role::standalone;
    }
    // GLib registers without a bus too, as an application of its own.
    if (!g_application_get_dbus_connection(m_application)) {
        ns::log("No session bus: running on its own.");
        local();
        return Role::standalone;
    }
    if (!g_application_get_is_remote(m_application)) {
        local();
        return Role::primary;
    }
    // Another process holds the id: it gets our command line and answers with our exit status.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // g_application_run expects a null-terminated argv; the pointers borrow from arguments, which
    // outlive the call.
    argv.push_back(nullptr);
    m_exitStatus = g_application_run(m_application, int(arguments.size()), argv.data());
    return Role::handedOver;
}

} // namespace un
