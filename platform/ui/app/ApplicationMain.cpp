// The program's run and the remote-notification registration: what only a program that starts
// the application needs (library pelk_ui_app, with the notification permission alert).
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/notify/ApplicationChannel.h"
#include "platform/notify/RemoteNotifications.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"

namespace ui {

namespace {

std::string infoText(const std::string& key, const std::string& fallback)
{
    auto* value = ns::Bundle::mainBundle().objectForInfoDictionaryKey(key);
    return value && value->is_string() && !value->get<std::string>().empty() ? value->get<std::string>() : fallback;
}

}

void Application::registerForRemoteNotifications()
{
    un::RemoteNotifications::registerForRemoteNotifications(std::weak_ptr<un::RemoteNotificationDelegate>(m_delegate));
}

int Application::main(int argc, char** argv, const DelegateFactory& makeDelegate)
{
    std::vector<std::string> arguments(argv, argv + argc);
    auto application = sharedApplication();
    application->setDelegate(makeDelegate ? makeDelegate() : nullptr);
    un::ApplicationChannel channel(infoText("CFBundleIdentifier", "org.pelk.Marlowen"), infoText("PelkURLScheme", "marlowen"));
    channel.setDelegate(std::weak_ptr<un::RemoteNotificationDelegate>(application->delegate()));
    if (channel.start(arguments) == un::ApplicationChannel::Role::handedOver)
        return channel.exitStatus();
    application->launch(infoText("UIMainStoryboardFile", "Main"));
    if (!hasWindowPresenter()) {
        // Without a desktop the window is drawn offscreen; the program still runs its loop.
        WindowBackendHeadless::attach(application->keyWindow());
    }
    ns::RunLoop::main().run();
    return 0;
}

}
