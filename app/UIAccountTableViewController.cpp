/*
 * Shows a three-section settings table whose rows are named by reuse identifiers from
 * cellIdentifierFor. Both cell building and selection switch on that identifier, so a row's look
 * and its action stay paired. The account section depends on the shared server's current user and
 * is reloaded on each appearance and on the user-changed notification. The two screen makers are
 * static, set once through the setters, and read when a row is tapped.
 */
#include "app/UIAccountTableViewController.h"

#include "app/AppDelegate.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "server/account/PelkAccountDetailTableViewController.h"
#include "server/cache/PelkCache.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"

#include <algorithm>

namespace {

// Each constant is both a reuse identifier and a dispatch key, so they must stay distinct.
const std::string ArticlesRow = "CELL_IDENTIFIER_ARTICLES";
const std::string MyArticlesRow = "CELL_IDENTIFIER_MY_ARTICLES";
const std::string CacheRow = "CELL_IDENTIFIER_CACHE";
const std::string LoginRow = "CELL_IDENTIFIER_LOGIN";
const std::string DetailRow = "CELL_IDENTIFIER_DETAIL";
const std::string LogoutRow = "CELL_IDENTIFIER_LOGOUT";

UIAccountTableViewController::ArticleListMaker& articleListMaker()
{
    // Allocated and never destroyed; it stays empty until the setter runs.
    static auto* maker = new UIAccountTableViewController::ArticleListMaker;
    return *maker;
}

UIAccountTableViewController::LoginScreenMaker& loginScreenMaker()
{
    static auto* maker = new UIAccountTableViewController::LoginScreenMaker;
    return *maker;
}

std::string localized(const std::string& key)
{
    return ns::Bundle::mainBundle().localizedStringForKey(key, "", "");
}

bool isMac()
{
    return ns::Device::currentDevice().userInterfaceIdiom() == ns::UserInterfaceIdiom::Mac;
}

std::string infoText(const std::string& key)
{
    auto* value = ns::Bundle::mainBundle().objectForInfoDictionaryKey(key);
    // A missing key or a value that is not text gives "".
    return value ? ns::jsonStringValue(*value).value_or("") : "";
}

void handOver()
{
    PelkServer::shareServer()->shareExtensionUpdateAppGroupsIdentifier(AppGroupsIdentifier);
}

} // namespace

void UIAccountTableViewController::setArticleListMaker(ArticleListMaker maker)
{
    articleListMaker() = std::move(maker);
}

void UIAccountTableViewController::setLoginScreenMaker(LoginScreenMaker maker)
{
    loginScreenMaker() = std::move(maker);
}

UIAccountTableViewController::UIAccountTableViewController(ui::TableViewStyle style) : ui::TableViewController(style) {}

// The coder is not read; a storyboard-made screen always gets the inset grouped style.
UIAccountTableViewController::UIAccountTableViewController(const ui::Coder&)
{
    setTableViewStyle(ui::TableViewStyle::InsetGrouped);
}

UIAccountTableViewController::~UIAccountTableViewController()
{
    // Unregisters the viewDidLoad observer, whose closure holds a raw this.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void UIAccountTableViewController::viewDidLoad()
{
    ui::TableViewController::viewDidLoad();
    // The table comes with the view, so the Mac separators are set here.
    if (isMac())
        tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
    ns::NotificationCenter::defaultCenter().addObserver(this, CurrentUserChangedNotificationName,
        [this](const ns::Notification&) { currentUserChanged(); });
}

void UIAccountTableViewController::viewDidAppear(bool animated)
{
    ui::TableViewController::viewDidAppear(animated);
    // Computed on the first appearance only, so the footer keeps that version and server for the
    // screen's lifetime.
    if (!m_currentAppString)
        m_currentAppString = appString();
    // Every appearance reloads, so the cache size and the account rows are current.
    tableView()->reloadData();
}

void UIAccountTableViewController::currentUserChanged()
{
    // A notification before the view exists is skipped; viewDidAppear reloads anyway.
    if (isViewLoaded())
        tableView()->reloadData();
}

std::string UIAccountTableViewController::appString()
{
    auto server = PelkServer::shareServer();
    const long port = long(server->port());
    const std::string portText = port == 80 || port == 443 ? "" : ns::format(":%ld", port);
    return ns::format("\n%s(%s) %s://%s%s", infoText("CFBundleShortVersionString").c_str(),
        infoText("CFBundleVersion").c_str(), server->requestHttps() ? "https" : "http",
        server->server().value_or("").c_str(), portText.c_str());
}

long UIAccountTableViewController::numberOfRowsInSection(ui::TableView&, long section)
{
    switch (section) {
    case 0:
        return 2;
    case 1:
        return 1;
    case 2:
        // Signed in: Details and Log Out; signed out: Log In alone.
        return PelkServer::shareServer()->currentUser() ? 2 : 1;
    default:
        return 0;
    }
}

std::string UIAccountTableViewController::cellIdentifierFor(const ui::IndexPath& indexPath) const
{
    const bool signedIn = PelkServer::shareServer()->currentUser() != nullptr;
    switch (indexPath.section) {
    case 0:
        // Rows past those listed get "", which cellForRowAtIndexPath shows with the plain look and
        // an empty title.
        return indexPath.row == 0 ? ArticlesRow : indexPath.row == 1 ? MyArticlesRow : "";
    case 1:
        return indexPath.row == 0 ? CacheRow : "";
    case 2:
        if (!signedIn)
            return indexPath.row == 0 ? LoginRow : "";
        return indexPath.row == 0 ? DetailRow : indexPath.row == 1 ? LogoutRow : "";
    default:
        return "";
    }
}

std::shared_ptr<ui::TableViewCell> UIAccountTableViewController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    struct Look {
        ui::TableViewCellStyle style;
        ui::TableViewCellAccessoryType accessory;
        cg::TextAlignment alignment;
        const char* title;
    };
    const std::string identifier = cellIdentifierFor(indexPath);
    const auto centred = cg::TextAlignment::center;
    const auto natural = cg::TextAlignment::natural;
    const auto value1 = ui::TableViewCellStyle::Value1;
    const auto plain = ui::TableViewCellStyle::Default;
    const auto disclosure = ui::TableViewCellAccessoryType::DisclosureIndicator;
    const auto none = ui::TableViewCellAccessoryType::None;
    Look look {plain, none, natural, ""};
    if (identifier == ArticlesRow)
        look = {plain, disclosure, centred, "Articles"};
    else if (identifier == MyArticlesRow)
        look = {plain, disclosure, centred, "My articles"};
    else if (identifier == CacheRow)
        look = {value1, none, natural, "Cache Size"};
    else if (identifier == LoginRow)
        look = {plain, none, centred, "Log In"};
    else if (identifier == DetailRow)
        look = {value1, disclosure, natural, "Details"};
    else if (identifier == LogoutRow)
        look = {plain, none, centred, "Log Out"};

    // Each identifier has one fixed style, so a dequeued cell already has the style a new one
    // would get.
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = ui::TableViewCell::make(look.style, identifier);
    cell->setAccessoryType(look.accessory);
    cell->textLabel()->setTextAlignment(look.alignment);
    cell->textLabel()->setText(localized(look.title));
    if (identifier == CacheRow) {
        cell->detailTextLabel()->setText(PelkCache::sharePelkCache().cacheSizeString());
    } else if (identifier == DetailRow) {
        auto user = PelkServer::shareServer()->currentUser();
        const auto& nick = user ? user->nickName() : std::nullopt;
        // A non-empty nickname wins, then the email, and "" when nobody is signed in.
        cell->detailTextLabel()->setText(nick && !nick->empty() ? *nick : user ? user->email().value_or("") : "");
    }
    return cell;
}

void UIAccountTableViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Selection resolves the row through the same identifiers, so reordering cellIdentifierFor
    // moves looks and actions together.
    const std::string identifier = cellIdentifierFor(indexPath);
    if (identifier == ArticlesRow)
        pushArticleList(false, "Articles");
    else if (identifier == MyArticlesRow)
        pushArticleList(true, "My articles");
    else if (identifier == CacheRow)
        emptyCacheAction();
    else if (identifier == LoginRow)
        loginAction();
    else if (identifier == DetailRow)
        detailAccountAction();
    else if (identifier == LogoutRow)
        logoutAction();
}

std::string UIAccountTableViewController::titleForHeaderInSection(ui::TableView&, long section)
{
    switch (section) {
    case 0:
        return localized("Articles");
    case 1:
        return localized("System");
    case 2:
        return localized("Account");
    default:
        return "";
    }
}

std::string UIAccountTableViewController::titleForFooterInSection(ui::TableView&, long section)
{
    // Only the account section has a footer, and it stays "" until the first appearance.
    return section == 2 ? m_currentAppString.value_or("") : "";
}

double UIAccountTableViewController::heightForFooterInSection(ui::TableView& table, long section)
{
    // The table leaves room for one line of its 13-point footer text.
    const std::string footer = titleForFooterInSection(table, section);
    // appString starts with "\n", so its footer counts one extra line and gets the base height
    // plus 16 points.
    const auto extraLines = std::count(footer.begin(), footer.end(), '\n');
    return ui::TableViewController::heightForFooterInSection(table, section) + 16.0 * double(extraLines);
}

double UIAccountTableViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // Mac rows are 85 points, all others 44.
    return isMac() ? 85 : 44;
}

void UIAccountTableViewController::pushArticleList(bool isMySelfOnly, const std::string& title)
{
    auto& maker = articleListMaker();
    // The title is localised before the maker sees it; an absent maker or a null result only logs.
    auto list = maker ? maker(isMySelfOnly, localized(title)) : nullptr;
    if (!list) {
        ns::logLine("The article list is not available.");
        return;
    }
    // Outside a navigation controller the list is built and then dropped.
    if (auto navigation = navigationController())
        navigation->pushViewController(list, true);
}

void UIAccountTableViewController::emptyCacheAction()
{
    // shared_from_this needs the screen to be owned by a shared_ptr; the weak copy keeps the alert
    // from holding the screen.
    std::weak_ptr<UIAccountTableViewController> weak = std::static_pointer_cast<UIAccountTableViewController>(shared_from_this());
    auto alert = ui::AlertController::alertControllerWithTitle(localized("Clean Cache?"),
        localized("Do you want to clean caches? this app will faster with caches."), ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle(localized("Clean"), ui::AlertActionStyle::Destructive, [weak](ui::AlertAction&) {
        // The cache is cleaned even if the screen is gone; then only the cache row, row 0 of
        // section 1, is reloaded.
        PelkCache::sharePelkCache().clean();
        if (auto self = weak.lock(); self && self->isViewLoaded())
            self->tableView()->reloadRowsAtIndexPaths({ui::IndexPath::indexPathForRow(0, 1)}, ui::TableViewRowAnimation::Automatic);
    }));
    alert->addAction(ui::AlertAction::actionWithTitle(localized("Cancel"), ui::AlertActionStyle::Cancel));
    presentViewController(alert, true);
}

void UIAccountTableViewController::loginAction()
{
    auto& maker = loginScreenMaker();
    if (!maker) {
        ns::logLine("The login screen is not available.");
        return;
    }
    std::weak_ptr<UIAccountTableViewController> weak = std::static_pointer_cast<UIAccountTableViewController>(shared_from_this());
    // The success flag is ignored: any result hands over and dismisses. The screen is kept in the
    // member so this handler can reach it.
    m_loginViewController = maker([weak](bool, std::shared_ptr<PelkServerUserObject>, std::optional<std::string>) {
        handOver();
        if (auto self = weak.lock(); self && self->m_loginViewController)
            self->m_loginViewController->dismissViewControllerAnimated(true);
    });
    // A maker that returns null shows nothing.
    if (!m_loginViewController)
        return;
    // Presented full screen inside its own navigation controller with an opaque bar.
    auto navigation = ui::NavigationController::make(m_loginViewController);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    navigation->navigationBar()->setTranslucent(false);
    presentViewController(navigation, true);
}

void UIAccountTableViewController::detailAccountAction()
{
    auto detail = std::make_shared<PelkAccountDetailTableViewController>();
    // The row exists only while signed in, but the user is read again when it is tapped.
    detail->setUser(PelkServer::shareServer()->currentUser());
    if (auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}

void UIAccountTableViewController::logoutAction()
{
    auto alert = ui::AlertController::alertControllerWithTitle(localized("Log Out"), localized("Do you want to logout?"),
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle(localized("Log Out"), ui::AlertActionStyle::Destructive, [](ui::AlertAction&) {
        PelkServer::shareServer()->logoutWithHandler([](bool success, std::optional<std::string>) {
            if (!success) {
                ns::logLine("Log Out error.");
                return;
            }
            // Only a successful logout hands the account over; a failure is only logged.
            handOver();
        });
    }));
    alert->addAction(ui::AlertAction::actionWithTitle(localized("Cancel"), ui::AlertActionStyle::Cancel));
    presentViewController(alert, true);
}
