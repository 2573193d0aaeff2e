#pragma once
// The running application's single-instance channel (GApplication on the session bus). The
// first start of the program registers the application's id and becomes the primary; a later
// start with the same id hands its command line to the primary and is told to exit. What a
// command line carries reaches the primary's delegate on the main thread:
//   --remote-notification=<JSON object>   (or the JSON as the next argument) a push payload
//   <scheme>:...                          an opened link with the application's scheme
// Other arguments are ignored. The primary's own launch arguments are delivered the same way,
// on a later turn of the main loop. Without a session bus the program runs on its own
// (standalone) and delivers its own arguments. Main thread; the channel lives while the
// program runs.

#include "platform/foundation/Json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GApplication GApplication;

namespace un {

class RemoteNotificationDelegate;

class ApplicationChannel {
public:
    enum class Role { primary, handedOver, standalone };

    // `applicationId` is a D-Bus name such as "org.example.Marlowen"; `urlScheme` without ":".
    ApplicationChannel(std::string applicationId, std::string urlScheme);
    ~ApplicationChannel();

    void setDelegate(std::weak_ptr<RemoteNotificationDelegate> delegate) { m_delegate = std::move(delegate); }

    // `arguments` include the program's name first. For `handedOver` the primary has taken the
    // arguments, and `exitStatus` is what this process should exit with (0, or 1 when the
    // primary refused them).
    Role start(const std::vector<std::string>& arguments);
    int exitStatus() const { return m_exitStatus; }

    // What a command line asks for, in order.
    struct Delivery {
        std::optional<ns::Json> payload;
        std::optional<std::string> url;
    };
    // Fails (none) for a payload that is not a JSON object.
    std::optional<std::vector<Delivery>> parse(const std::vector<std::string>& arguments) const;

private:
    static int onCommandLine(GApplication* application, void* commandLine, void* self);
    void deliver(const std::vector<Delivery>& deliveries);

    std::string m_applicationId;
    std::string m_scheme;
    std::weak_ptr<RemoteNotificationDelegate> m_delegate;
    GApplication* m_application = nullptr;
    int m_exitStatus = 0;
};

} // namespace un
