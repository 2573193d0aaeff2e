#pragma once
// The application's delegate: the launch-time start-up (request logs on, the shared server
// configured, notification permission read, the signed-in user restored and handed to the app
// group), the push token handed to the server client, the hand-over again on every trip to the
// background, the File menu's "Home Folder" entry, and the article that a remote notification
// or an opened link names, pushed onto the storyboard's navigation controller.
// Thread: main, except the two answers of the notification centre, which arrive on its worker
// and hand their work (the tip, the token request) to the main queue. Failures (who-am-I, the
// token, the hand-over) are only logged where the server client logs them.

#include "platform/foundation/Forward.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Responder.h"

#include <memory>

namespace ui {
class Window;
}

// Standard user defaults: YES once the user chose Cancel on the notification tip.
inline constexpr const char* DONOT_ASK_OPEN_REMOTE_NOTIFICATON_KEY = "DONOT_ASK_OPEN_REMOTE_NOTIFICATON_KEY";
// The app-group suite every hand-over goes to.
inline constexpr const char* AppGroupsIdentifier = "group.velmoraHub";

class AppDelegate : public ui::Responder, public ui::ApplicationDelegate {
public:
    AppDelegate() = default;

    bool didFinishLaunchingWithOptions(ui::Application& application, const ns::Json& launchOptions) override;
    void applicationDidEnterBackground(ui::Application& application) override;
    void buildMenuWithBuilder(ui::MenuBuilder& builder) override;

    void request_remote_notification();
    void requestRemoteNotificationAuthority();
    void registerThisDeviceForRemoteNotification();
    void tipNoNotification();
    void homeMenuAction();

    void didRegisterForRemoteNotificationsWithDeviceToken(const ns::Bytes& deviceToken) override;
    void didFailToRegisterForRemoteNotificationsWithError(const un::NotificationError& error) override {}

    // The article id under "aps", "custom", "articleID"; the completion is called once, with
    // no data, also when the payload names no article.
    void didReceiveRemoteNotification(const ns::Json& userInfo, std::function<void(un::BackgroundFetchResult)> completion) override;
    // Everything after the first "articleID=" (not at the very start) is the id; always true.
    bool openURL(const std::string& url) override;
    // Only a non-empty text or a whole number names an article; anything else opens nothing.
    void openArticle(const ns::Json& articleID);

    std::shared_ptr<ui::Window> window() const override { return m_window; }
    void setWindow(std::shared_ptr<ui::Window> window) override { m_window = std::move(window); }

private:
    std::weak_ptr<AppDelegate> weakSelf();
    std::shared_ptr<ui::Window> m_window;
};
