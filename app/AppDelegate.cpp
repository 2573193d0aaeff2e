/*
 * Runs the launch-time start-up and the rest of the delegate's platform callbacks. At launch it
 * clears files left by an interrupted run, points the shared server client at the configured
 * address, starts the notification-permission check, and asks the server for the signed-in user
 * before handing it to the app group. The permission check branches: an undecided status leads to
 * a request, then to registering for a push token on the main queue, and the token arrives in
 * didRegisterForRemoteNotificationsWithDeviceToken for the server client. A denied status leads to
 * the tip on the main queue. Callbacks hold a weak pointer, so they do nothing once the delegate
 * is gone.
 */
#include "app/AppDelegate.h"

#include "app/NSServerAddress.h"
#include "article/edit/UIArticleEditCopyJournal.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/AssetExportSession.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/Window.h"
#include "server/cache/PelkCache.h"
#include "server/cache/PelkRequestManager.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"

std::weak_ptr<AppDelegate> AppDelegate::weakSelf()
{
    // Locks and casts down so the weak pointer is typed as AppDelegate; it is empty when no
    // shared_ptr owns the delegate, and then every weak-guarded callback below does nothing.
    return std::static_pointer_cast<AppDelegate>(weak_from_this().lock());
}

bool AppDelegate::didFinishLaunchingWithOptions(ui::Application&, const ns::Json&)
{
    // Half-written files of a run that was killed (a conversion's output, a cache entry's
    // file) go before anything of this run writes beside them, and so do the movie copies its
    // editor made for a save that never happened.
    PelkCache::sharePelkCache().removeLeftovers();
    av::AssetExportSession::removeLeftovers(ns::documentsDirectory());
    UIArticleEditCopyJournal::shared().removeRecorded();
    PelkRequestManager::defaultPelkRequestManager().setPrintLog(true);
    // The smallest window in which every screen's bars and buttons fit; the login screen
    // scrolls when the window is shorter than its content.
    if (m_window)
        m_window->setMinimumSize({640, 480});

    auto server = PelkServer::shareServer();
    // main refuses to start with an unreadable MARLOWEN_SERVER; the default stands for any
    // other caller.
    NSServerAddress address = NSServerAddress::fromEnvironment().value_or(NSServerAddress::defaultAddress());
    server->setServer(address.host);
    server->setPort(address.port);
    server->setRequestHttps(address.https);

    // A bundle without an identifier gives an empty one.
    server->setBundleIdentifierForToken(ns::Bundle::mainBundle().bundleIdentifier().value_or(""));
    server->setIsDevelopmentToken(false);

    request_remote_notification();

    // The handler ignores its user and error arguments and rereads the shared server's current
    // user; a null user takes the second log line, and the hand-over to the app group runs
    // whatever the answer.
    server->who([](std::shared_ptr<PelkServerUserObject>, std::optional<std::string>) {
        auto shared = PelkServer::shareServer();
        auto& user = shared->currentUser();
        ns::logLine(user && user->isAppleIDUser() ? "Your sign in by Apple ID" : "Your sign in by Django Account.");
        shared->shareExtensionUpdateAppGroupsIdentifier(AppGroupsIdentifier);
    });
    return true;
}

void AppDelegate::request_remote_notification()
{
    auto weak = weakSelf();
    un::UserNotificationCenter::currentNotificationCenter().getNotificationSettingsWithCompletionHandler(
        [weak](un::NotificationSettings settings) {
            // Only an undecided status asks and only a denied one shows the tip; any other status
            // does nothing here.
            switch (settings.authorizationStatus) {
            case un::AuthorizationStatus::notDetermined:
                if (auto self = weak.lock())
                    self->requestRemoteNotificationAuthority();
                break;
            case un::AuthorizationStatus::denied:
                // The tip presents an alert, so it moves to the main queue, while the
                // authorisation request at the case above is made straight from the settings
                // handler.
                ns::dispatchMain([weak] {
                    if (auto self = weak.lock())
                        self->tipNoNotification();
                });
                break;
            default:
                break;
            }
        });
}

void AppDelegate::requestRemoteNotificationAuthority()
{
    auto weak = weakSelf();
    un::UserNotificationCenter::currentNotificationCenter().requestAuthorizationWithOptions(
        un::AuthorizationOptionBadge | un::AuthorizationOptionSound | un::AuthorizationOptionAlert,
        [weak](bool granted, std::optional<un::NotificationError>) {
            // A refusal is only logged and the error argument is never read, so nothing asks again
            // in this run.
            if (!granted) {
                ns::logLine("Don't Remote Notification");
                return;
            }
            ns::logLine("Allowed Remote Notification");
            if (auto self = weak.lock())
                self->registerThisDeviceForRemoteNotification();
        });
}

void AppDelegate::registerThisDeviceForRemoteNotification()
{
    // Captures nothing, so registration runs even if the delegate has gone by then.
    ns::dispatchMain([] { ui::Application::sharedApplication()->registerForRemoteNotifications(); });
}

void AppDelegate::tipNoNotification()
{
    auto& defaults = ns::UserDefaults::standardUserDefaults();
    // Set only by the tip's Cancel, so once chosen the tip never appears again.
    if (defaults.boolForKey(DONOT_ASK_OPEN_REMOTE_NOTIFICATON_KEY))
        return;
    auto window = ui::Application::sharedApplication()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // Without a key window and root screen the tip is dropped for this launch, not retried.
    if (!root)
        return;
    auto alert = ui::AlertController::alertControllerWithTitle("Remote Notification Disabled",
        "Please goto Settings -> Notification -> Pelk Ltd. -> Allow Notification, and Turn to ON.\n\n"
        "Click Cancel to disable this tip.",
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default));
    // OK only dismisses, so the tip comes back on the next launch that finds notifications denied;
    // only Cancel stores the flag.
    alert->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel, [](ui::AlertAction&) {
        auto& defaults = ns::UserDefaults::standardUserDefaults();
        defaults.setBool(true, DONOT_ASK_OPEN_REMOTE_NOTIFICATON_KEY);
        defaults.synchronize();
    }));
    root->presentViewController(alert, true);
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const ns::Bytes& deviceToken)
{
    // The token bytes go to the server client as they arrived.
    PelkServer::shareServer()->thisDeviceNotificationToken(deviceToken);
}

void AppDelegate::applicationDidEnterBackground(ui::Application&)
{
    // Every trip to the background repeats the launch-time hand-over to the app group.
    PelkServer::shareServer()->shareExtensionUpdateAppGroupsIdentifier(AppGroupsIdentifier);
}

void AppDelegate::buildMenuWithBuilder(ui::MenuBuilder& builder)
{
    auto weak = weakSelf();
    // Command-H runs homeMenuAction through the weak pointer.
    auto home = ui::KeyCommand::commandWithTitle("Home Folder", nullptr, [weak] {
        if (auto self = weak.lock())
            self->homeMenuAction();
    }, "H", ui::KeyModifierFlags::Command, std::nullopt);
    // Shown inline under the identifier "homeMenu", and placed inside the File menu by the next
    // line.
    auto menu = ui::Menu::menuWithTitle("Tester", nullptr, "homeMenu", ui::MenuOptions::DisplayInline, {home});
    builder.insertChildMenu(menu, ui::MenuIdentifierFile);
}

void AppDelegate::homeMenuAction()
{
    std::string url = ns::fileURLWithPath(ns::homeDirectory() + "/Documents/");
    // A folder's address keeps its final "/", which the canonical path form drops.
    if (!url.empty() && url.back() != '/')
        url += '/';
    // The completion ignores its result, so a folder that cannot be opened goes unnoticed.
    ui::Application::sharedApplication()->openURL(url, ns::Json::object(), [](bool) {});
}
