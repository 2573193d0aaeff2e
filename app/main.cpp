// The program's entry: the application's run with its delegate, in a desktop window.
#include "app/AppDelegate.h"
#include "app/MarlowenScreens.h"
#include "app/NSServerAddress.h"
#include "platform/foundation/RunLoop.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/app/AuthorizationAlert.h"
#include "platform/ui/backend/WindowBackendGtk.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool noDisplay = false;

}

int main(int argc, char** argv)
{
    if (!NSServerAddress::fromEnvironment()) {
        std::fprintf(stderr, "Marlowen: %s=\"%s\" is not a server address; use http://host[:port] or https://host[:port].\n",
            NSServerAddress::environmentKey, std::getenv(NSServerAddress::environmentKey));
        return 2;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        // Before the launch, so nothing is asked of the server or handed over for a window
        // that cannot show.
        std::fprintf(stderr, "Marlowen: no display to show the window on (DISPLAY or WAYLAND_DISPLAY is not set).\n");
        return 1;
    }
    ui::Application::setWindowPresenter([](const std::shared_ptr<ui::Window>& window, ui::Application& application) {
        if (ui::WindowBackendGtk::attach(window))
            return;
        std::fprintf(stderr, "Marlowen: no display to show the window on (DISPLAY or WAYLAND_DISPLAY); stopping.\n");
        noDisplay = true;
        // The loop is not running yet: stop it on its first turn.
        ns::RunLoop::main().post([&application] { application.terminate(); });
    });
    un::UserNotificationCenter::currentNotificationCenter().setAuthorizationPrompt(ui::alertAuthorizationPrompt("Marlowen"));
    registerMarlowenScreens();
    int status = ui::Application::main(argc, argv, [] { return std::make_shared<AppDelegate>(); });
    return noDisplay ? 1 : status;
}
