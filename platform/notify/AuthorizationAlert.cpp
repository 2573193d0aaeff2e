/*
 * Builds the permission prompt as an alert with two buttons. The alert is shown over the last
 * presented controller of the key window, or of the first window when none is key. When nothing
 * can present it, the prompt tries again every 0.2 seconds from the start, so the answer callback
 * waits instead of being called with a guess.
 */
#include "platform/notify/AuthorizationAlert.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <memory>

namespace un {

namespace {

constexpr double retryInterval = 0.2;

// Follows presentedViewController to the last controller in the chain; returns none when there is
// no window at all.
std::shared_ptr<ui::ViewController> topmostController()
{
    auto window = ui::Window::keyWindow();
    if (!window) {
        auto windows = ui::Window::windows();
        if (windows.empty())
            return nullptr;
        window = windows.front();
    }
    auto controller = window->rootViewController();
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

// With Alert and Sound set, the text is "Notifications may include alerts, sounds."; with no known
// option set, it falls back to the plain sentence.
std::string explanation(AuthorizationOptions options)
{
    std::string what;
    auto add = [&](AuthorizationOptions option, const char* text) {
        if (!(options & option))
            return;
        if (!what.empty())
            what += ", ";
        what += text;
    };
    add(AuthorizationOptionAlert, "alerts");
    add(AuthorizationOptionSound, "sounds");
    add(AuthorizationOptionBadge, "icon badges");
    if (what.empty())
        return "Notifications may be shown.";
    return "Notifications may include " + what + ".";
}

void present(std::string title, AuthorizationOptions options, std::function<void(bool)> answer)
{
    auto presenter = topmostController();
    auto alert = ui::AlertController::alertControllerWithTitle(title, explanation(options),
        ui::AlertControllerStyle::Alert);
    // One answer whichever button is chosen; the shared flag keeps a second from going out.
    auto answered = std::make_shared<bool>(false);
    auto reply = [answer, answered](bool allowed) {
        if (*answered)
            return;
        *answered = true;
        answer(allowed);
    };
    alert->addAction(ui::AlertAction::actionWithTitle("Don\u2019t Allow", ui::AlertActionStyle::Cancel,
        [reply](ui::AlertAction&) { reply(false); }));
    alert->addAction(ui::AlertAction::actionWithTitle("Allow", ui::AlertActionStyle::Default,
        [reply](ui::AlertAction&) { reply(true); }));
    // On failure, the alert just built is dropped, and the retry builds a new one against whatever
    // controller is topmost at that time.
    if (!presenter || !presenter->presentViewController(alert, true)) {
        // Nothing on screen can show it yet (launching, or busy presenting): ask a little later.
        ns::dispatchMainAfter(retryInterval, [title = std::move(title), options, answer = std::move(answer)]() mutable {
            present(std::move(title), options, std::move(answer));
        });
    }
}

} // namespace

UserNotificationCenter::Prompt alertAuthorizationPrompt(std::string applicationName)
{
    // The name is moved into the capture, so the prompt stays usable after the caller's string is
    // gone.
    return [name = std::move(applicationName)](AuthorizationOptions options, std::function<void(bool)> answer) {
        present("\u201C" + name + "\u201D Would Like to Send You Notifications", options, std::move(answer));
    };
}

} // namespace un
