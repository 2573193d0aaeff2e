#pragma once
// What the application tells its delegate: launch finished, going to and coming back from the
// background, the menu bar being built; plus the remote-notification and opened-link calls of
// platform/notify, which the delegate adopts through this class. The delegate keeps the window
// the platform fills from the storyboard. Every call comes on the main thread.

#include "platform/foundation/Json.h"
#include "platform/notify/RemoteNotificationDelegate.h"

#include <memory>

namespace ui {

class Application;
class MenuBuilder;
class Window;

class ApplicationDelegate : public un::RemoteNotificationDelegate {
public:
    // The launch options are an empty object on the desktop.
    virtual bool didFinishLaunchingWithOptions(Application& application, const ns::Json& launchOptions) { return true; }
    virtual void applicationDidEnterBackground(Application& application) {}
    virtual void applicationWillEnterForeground(Application& application) {}
    virtual void buildMenuWithBuilder(MenuBuilder& builder) {}
    virtual std::shared_ptr<Window> window() const { return nullptr; }
    virtual void setWindow(std::shared_ptr<Window> window) {}
};

}
