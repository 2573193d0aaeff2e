/*
 * Shows the notification-permission question as an alert presented by the topmost controller of
 * the key window, or of the oldest window when none is key. The returned prompt builds the title
 * from the application name and the message from the requested options, then passes the first
 * button chosen to `answer`. While no controller can present the alert, presenting is tried again
 * every retryInterval seconds.
 */
#include "platform/ui/app/AuthorizationAlert.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <memory>

namespace ui {

namespace {

// Seconds between attempts to present while nothing accepts the alert.
constexpr double retryInterval = 0.2;

// Follows the presented chain from the root controller, so the alert goes over whatever is already
// shown modally; null when there is no window or no root controller.
std::shared_ptr<ViewController> topmostController()
{
    auto window = Window::keyWindow();
    if (!window) {
        auto windows = Window::windows();
        if (windows.empty())
            return nullptr;
        window = windows.front();
    }
    auto controller = window->rootViewController();
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

// Joins the requested options in a fixed order: alert and badge give "Notifications may include
// alerts, icon badges."; none of the three gives the generic sentence.
std::string explanation(un::AuthorizationOptions options)
{
    std::string what;
    auto add = [&](un::AuthorizationOptions option, const char* text) {
        if (!(options & option))
            return;
        if (!what.empty())
            what += ", ";
        what += text;
    };
    add(un::AuthorizationOptionAlert, "alerts");
    add(un::AuthorizationOptionSound, "sounds");
    add(un::AuthorizationOptionBadge, "icon badges");
    if (what.empty())
        return "Notifications may be shown.";
    return "Notifications may include " + what + ".";
}

void present(std::string title, un::AuthorizationOptions options, std::function<void(bool)> answer)
{
    auto presenter = topmostController();
    auto alert = AlertController::alertControllerWithTitle(title, explanation(options),
        AlertControllerStyle::Alert);
    // One answer whichever button is chosen; the shared flag keeps a second from going out.
    auto answered = std::make_shared<bool>(false);
    auto reply = [answer, answered](bool allowed) {
        if (*answered)
            return;
        *answered = true;
        answer(allowed);
    };
    alert->addAction(AlertAction::actionWithTitle("Don\u2019t Allow", AlertActionStyle::Cancel,
        [reply](AlertAction&) { reply(false); }));
    alert->addAction(AlertAction::actionWithTitle("Allow", AlertActionStyle::Default,
        [reply](AlertAction&) { reply(true); }));
    // A refused presentation builds a fresh alert on the next try; only the title, options and
    // `answer` are carried over.
    if (!presenter || !presenter->presentViewController(alert, true)) {
        // Nothing on screen can show it yet (launching, or busy presenting): ask a little later.
        ns::dispatchMainAfter(retryInterval, [title = std::move(title), options, answer = std::move(answer)]() mutable {
            present(std::move(title), options, std::move(answer));
        });
    }
}

} // namespace

un::UserNotificationCenter::Prompt alertAuthorizationPrompt(std::string applicationName)
{
    return [name = std::move(applicationName)](un::AuthorizationOptions options, std::function<void(bool)> answer) {
        present("\u201C" + name + "\u201D Would Like to Send You Notifications", options, std::move(answer));
    };
}

} // namespace ui
