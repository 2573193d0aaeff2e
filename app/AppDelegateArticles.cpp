// AppDelegate: articles opened from a remote notification or a link, pushed onto the
// storyboard's navigation controller.
#include "app/AppDelegate.h"

#include "article/view/UIArticleViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

void AppDelegate::didReceiveRemoteNotification(const ns::Json& userInfo, std::function<void(un::BackgroundFetchResult)> completion)
{
    const ns::Json* aps = ns::jsonMember(userInfo, "aps");
    const ns::Json* custom = aps ? ns::jsonMember(*aps, "custom") : nullptr;
    if (custom) {
        if (const ns::Json* articleID = ns::jsonMember(*custom, "articleID"))
            openArticle(*articleID);
    }
    // The platform waits for this call, also for a payload that named nothing.
    if (completion)
        completion(un::BackgroundFetchResult::noData);
}

bool AppDelegate::openURL(const std::string& url)
{
    static const std::string marker = "articleID=";
    const size_t at = url.find(marker);
    if (at != std::string::npos && at > 0)
        openArticle(ns::Json(url.substr(at + marker.size())));
    return true;
}

void AppDelegate::openArticle(const ns::Json& articleID)
{
    // An id is a text or a whole number as it was sent. Anything else would load the path of
    // no article (a list, an object, an empty text) or of another one: `true` reads as 1, and a
    // number too large for 64 bits arrives as a float already rounded to a neighbour.
    const bool usable = (articleID.is_string() && !articleID.get<std::string>().empty())
        || articleID.is_number_integer();
    if (!usable)
        return;
    auto screen = std::make_shared<UIArticleViewController>();
    screen->openArticleID(articleID, std::string(), std::string());
    auto window = ui::Application::sharedApplication()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto navigation = root && !root->childViewControllers().empty()
        ? std::dynamic_pointer_cast<ui::NavigationController>(root->childViewControllers().front())
        : nullptr;
    if (!navigation) {
        ns::logLine("No navigation controller to open the article on.");
        return;
    }
    navigation->pushViewController(screen, true);
}
