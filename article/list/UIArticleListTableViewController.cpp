/*
 * Loads the article list from the server and serves it to the table: one section per entry, plus a
 * trailing load-more section while a next-page address is held. reloadInformationFromServer
 * replaces the entries and the next-page address with a first page. loadMoreInformationFromServer
 * appends the following page, one page at a time, and drops it if a first page arrived in between.
 * Every reply, delayed block and observer holds the controller weakly and does nothing once the
 * controller is gone.
 */
#include "article/list/UIArticleListTableViewController.h"

#include "article/NSArticleRecord.h"
#include "article/PelkArticleResources.h"
#include "article/list/UIArticleListOwnerTableViewCell.h"
#include "article/list/UIArticleListScreens.h"
#include "article/list/UIArticleLoadMoreTableViewCell.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerHtmlResultObject.h"

namespace {

// Both editor notifications are observed only in own-articles mode, registered by setIsMySelfOnly.
constexpr const char* newArticleNotificationName = "NOTIFICATION_KEY_NEW_ARTICLE";
constexpr const char* updateNotificationName = "NOTIFICATION_KEY_UPDATE";
// Seconds after the last load beyond which an appearance loads again: with a last load at 100,
// appearing at 281 reloads (181 > 180), but appearing at 280 does not.
constexpr double reloadAge = 180.0;

// A next-page address of the envelope; an empty one means there is none.
std::optional<std::string> nextPage(const PelkServerHtmlResultObject& envelope)
{
    // An absent address and an empty one both become nullopt, so numberOfSectionsInTableView drops
    // the load-more section for either.
    auto more = envelope.moreResultsURL();
    return more && !more->empty() ? more : std::nullopt;
}

// The entries of a page; a "result" that is not a list gives none.
ns::Json pageEntries(const PelkServerHtmlResultObject& envelope)
{
    // A first page whose result is not a list therefore empties the table.
    const auto& result = envelope.resultsArray();
    return result && result->is_array() ? *result : ns::Json::array();
}

// The envelope of a list reply, or none after logging why it holds no page.
std::shared_ptr<PelkServerHtmlResultObject> listPage(const std::optional<std::string>& result,
                                                     const std::optional<std::string>& error)
{
    if (error) {
        ns::log("request articles error:%s", error->c_str());
        return nullptr;
    }
    // A null envelope is returned as it is, without a log; callers treat it like an error.
    auto envelope = PelkServerHtmlResultObject::initWithHtml(result);
    if (envelope && envelope->errString()) {
        ns::log("request articles error:%s", envelope->errString()->c_str());
        return nullptr;
    }
    return envelope;
}

}

UIArticleListTableViewController::UIArticleListTableViewController()
    : ui::TableViewController(ui::TableViewStyle::InsetGrouped)
{
    setUp();
}

UIArticleListTableViewController::UIArticleListTableViewController(const ui::Coder&)
    : ui::TableViewController(ui::TableViewStyle::InsetGrouped)
{
    setUp();
}

UIArticleListTableViewController::~UIArticleListTableViewController()
{
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

// Defaults before any view exists: all articles, a dark gray tint and the localized loading title,
// which viewDidAppear uses when it builds the refresh control.
void UIArticleListTableViewController::setUp()
{
    PelkArticleResources::ensurePelkArticleBundle();
    m_isMySelfOnly = false;
    m_tintColor = cg::Color::darkGrayColor();
    m_refreshTitle = PelkArticleResources::localizedString("Loading...");
}

std::shared_ptr<UIArticleListTableViewController> UIArticleListTableViewController::self()
{
    return std::static_pointer_cast<UIArticleListTableViewController>(sharedController());
}

// A 50-point clear footer leaves room below the last row. Automatic height with an 88-point
// estimate lets each row size itself, matching heightForRowAtIndexPath.
void UIArticleListTableViewController::viewDidLoad()
{
    auto table = tableView();
    auto footer = ui::View::make(cg::Rect(0, 0, table->bounds().width(), 50));
    footer->setBackgroundColor(cg::Color::clearColor());
    table->setTableFooterView(footer);
    table->setEstimatedRowHeight(88);
    table->setRowHeight(ui::TableView::automaticDimension);
}

// Removing every observation first means a repeated YES never registers twice, and NO leaves none.
void UIArticleListTableViewController::setIsMySelfOnly(bool mySelfOnly)
{
    m_isMySelfOnly = mySelfOnly;
    auto& center = ns::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    if (!mySelfOnly)
        return;
    std::weak_ptr<UIArticleListTableViewController> weak = self();
    using Method = void (UIArticleListTableViewController::*)(const ns::Notification&);
    // Registers one name. The callback locks the weak pointer, so a notification that arrives
    // after the controller is gone does nothing.
    auto observe = [&](const char* name, Method method) {
        center.addObserver(std::shared_ptr<void>(self()), name, [weak, method](const ns::Notification& notification) {
            if (auto strong = weak.lock())
                ((*strong).*method)(notification);
        });
    };
    observe(newArticleNotificationName, &UIArticleListTableViewController::addedNewArticleNotification);
    observe(updateNotificationName, &UIArticleListTableViewController::updateArticleNotification);
    observe(CurrentUserChangedNotificationName, &UIArticleListTableViewController::currentUserChanged);
}

void UIArticleListTableViewController::setTintColor(const cg::Color& color)
{
    // Before the view loads, only the value is kept; viewDidAppear applies it to the control it
    // builds. setRefreshTitle follows the same rule.
    m_tintColor = color;
    if (isViewLoaded() && refreshControl())
        refreshControl()->setTintColor(color);
}

void UIArticleListTableViewController::setRefreshTitle(const std::string& title)
{
    m_refreshTitle = title;
    if (isViewLoaded() && refreshControl())
        refreshControl()->setAttributedTitle(cg::AttributedString(title));
}

void UIArticleListTableViewController::viewDidAppear(bool animated)
{
    ui::TableViewController::viewDidAppear(animated);
    auto table = tableView();
    // Own mode without a signed-in user shows the prompt and returns: no refresh control, no load.
    if (m_isMySelfOnly && !PelkServer::shareServer()->currentUser()) {
        showLoginPrompt();
        return;
    }
    // A new control is built on every appearance; outside the desktop it replaces the table's
    // previous one.
    auto control = ui::RefreshControl::make();
    control->setTintColor(m_tintColor);
    control->setAttributedTitle(cg::AttributedString(m_refreshTitle));
    control->addTarget(self(), &UIArticleListTableViewController::handleRefresh, ui::ControlEvents::ValueChanged);
    // The desktop has no pull to refresh: the "F" key and the menu reload instead.
    if (ns::Device::currentDevice().userInterfaceIdiom() != ns::UserInterfaceIdiom::Mac)
        table->setRefreshControl(control);
    // These undo what showLoginPrompt set. A load then follows only if there was none before, or
    // the last one is over 180 s old.
    table->setScrollEnabled(true);
    setPromptAlpha(0);
    if (!m_lastLoadDate || ns::Clock::now() - *m_lastLoadDate > reloadAge)
        reloadInformationFromServer(true);
}

// Delays the reload by 0.1 s on the main queue and skips the spinner step, which neither moves the
// table nor starts the control.
void UIArticleListTableViewController::handleRefresh()
{
    std::weak_ptr<UIArticleListTableViewController> weak = self();
    ns::dispatchMainAfter(0.1, [weak] {
        if (auto strong = weak.lock())
            strong->reloadInformationFromServer(false);
    });
}

void UIArticleListTableViewController::reloadInformationFromServer(bool withSpinner)
{
    // Skipped while a screen such as the login screen is presented; loginNow therefore reloads
    // only after its dismissal has finished.
    if (presentedViewController())
        return;
    // Stamped when the request leaves, so appearances within 180 s send nothing even if this reply
    // fails; a success stamps it again.
    m_lastLoadDate = ns::Clock::now();
    auto table = tableView();
    // Scrolls up by the control's height so the spinner shows; endRefreshing scrolls back by the
    // same height.
    if (withSpinner && table->refreshControl()) {
        auto offset = table->contentOffset();
        table->setContentOffset(cg::Point(0, offset.y - table->refreshControl()->frame().height()), false);
        table->refreshControl()->beginRefreshing();
    }
    std::string path;
    // Own mode asks for the user's articles and reinstalls the Add button on each reload. The
    // topic only filters the full list, and an empty topic is ignored.
    if (m_isMySelfOnly) {
        path = "/article/my_articles_json.html";
        installAddButton();
    } else {
        path = "/article/articles_json.html";
        if (m_topic && !m_topic->empty())
            path += "?topic=" + NSDjangoStringEncoder::encoder(m_topic);
    }
    std::weak_ptr<UIArticleListTableViewController> weak = self();
    PelkServer::shareServer()->request(path, [weak, withSpinner](std::optional<std::string> result,
                                                                 std::optional<std::string> error) {
        auto strong = weak.lock();
        if (!strong)
            return;
        // On failure the rows and the next-page address stay, but the refresh still ends; the
        // table reloads only with a new page.
        auto envelope = listPage(result, error);
        if (envelope) {
            strong->m_lastLoadDate = ns::Clock::now();
            strong->m_articlesArray = pageEntries(*envelope);
            strong->m_moreArticlesURLString = nextPage(*envelope);
        }
        strong->endRefreshing(withSpinner);
        if (envelope)
            strong->tableView()->reloadData();
    });
}

void UIArticleListTableViewController::endRefreshing(bool withSpinner)
{
    auto table = tableView();
    auto control = table->refreshControl();
    // Without a control, as on the desktop or after the prompt removed it, there is nothing to end
    // or scroll back.
    if (!control)
        return;
    if (withSpinner) {
        auto offset = table->contentOffset();
        table->setContentOffset(cg::Point(offset.x, offset.y + control->frame().height()), false);
    }
    control->endRefreshing();
}

void UIArticleListTableViewController::loadMoreInformationFromServer(const std::shared_ptr<UIArticleLoadMoreTableViewCell>& cell)
{
    // One page at a time: a second tap while a page is on its way would append it twice.
    if (!m_moreArticlesURLString || !cell || m_loadingMore)
        return;
    m_loadingMore = true;
    std::weak_ptr<UIArticleListTableViewController> weak = self();
    // The address is copied so the reply can tell whether the list restarted meanwhile.
    const std::string page = *m_moreArticlesURLString;
    PelkServer::shareServer()->request(page, [weak, cell, page](std::optional<std::string> result,
                                                                std::optional<std::string> error) {
        auto envelope = listPage(result, error);
        // The cell is held strongly, so its activity stops even when the controller is already
        // gone.
        cell->stop();
        auto strong = weak.lock();
        if (!strong)
            return;
        // Cleared on failure too, so a later tap can try the same page again.
        strong->m_loadingMore = false;
        // A first page that came meanwhile started the list again: this page no longer follows it.
        if (!envelope || strong->m_moreArticlesURLString != page)
            return;
        for (auto& entry : pageEntries(*envelope))
            strong->m_articlesArray.push_back(entry);
        // An absent or empty new address removes the load-more section.
        strong->m_moreArticlesURLString = nextPage(*envelope);
        strong->tableView()->reloadData();
    });
    cell->start();
}

void UIArticleListTableViewController::openArticle(const ns::Json& article)
{
    std::shared_ptr<ui::ViewController> screen;
    // Entries flagged show_html open a page by title and address; the others open the article
    // screen. Nothing is pushed without a screen or a navigation controller.
    if (NSArticleRecord::boolForKey(article, "show_html"))
        screen = UIArticleListScreens::informationScreen(NSArticleRecord::stringForKey(article, "title"),
                                                         NSArticleRecord::stringForKey(article, "url"));
    else
        screen = UIArticleListScreens::articleScreen(article);
    auto navigation = navigationController();
    if (screen && navigation)
        navigation->pushViewController(screen, true);
}

void UIArticleListTableViewController::loginNow()
{
    std::weak_ptr<UIArticleListTableViewController> weak = self();
    // A failed sign-in, or one without a user, leaves the login screen up. Success dismisses it
    // and reloads with the spinner once the dismissal ends.
    m_loginController = UIArticleListScreens::loginScreen(
        [weak](bool success, std::shared_ptr<PelkServerUserObject> user, std::optional<std::string>) {
            auto strong = weak.lock();
            if (!strong || !success || !user || !strong->m_loginController)
                return;
            strong->m_loginController->dismissViewControllerAnimated(true, [weak] {
                if (auto list = weak.lock())
                    list->reloadInformationFromServer(true);
            });
        });
    if (!m_loginController)
        return;
    auto navigation = ui::NavigationController::make(m_loginController);
    navigation->navigationBar()->setTranslucent(false);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    presentViewController(navigation, true);
}

void UIArticleListTableViewController::pressesBegan(const ui::PressSet& presses, const ui::Event& event)
{
    // Only the first press counts, in either case. F runs the same delayed reload as a pull; other
    // keys go to the base class.
    if (!presses.empty() && ns::uppercaseString(presses.front().key().characters) == "F") {
        handleRefresh();
        return;
    }
    ui::TableViewController::pressesBegan(presses, event);
}

// Non-object payloads are ignored. The entry goes in front as section 0 inside one update block,
// so the section count grows by exactly the inserted section.
void UIArticleListTableViewController::addedNewArticleNotification(const ns::Notification& notification)
{
    auto article = notification.objectAs<ns::Json>();
    if (!article || !article->is_object())
        return;
    auto table = tableView();
    table->beginUpdates();
    m_articlesArray.insert(m_articlesArray.begin(), *article);
    table->insertSections({0}, ui::TableViewRowAnimation::Fade);
    table->endUpdates();
}

void UIArticleListTableViewController::updateArticleNotification(const ns::Notification& notification)
{
    auto article = notification.objectAs<ns::Json>();
    if (!article || !article->is_object())
        return;
    // The row showing the article redraws itself from the same notification.
    for (auto& entry : m_articlesArray) {
        // Only the first entry with the same ID is replaced; an unknown article changes nothing.
        if (NSArticleRecord::sameID(entry, *article)) {
            entry = *article;
            return;
        }
    }
}

void UIArticleListTableViewController::currentUserChanged(const ns::Notification&)
{
    // Forgets the next page and reruns the appearance logic. Without a user in own mode the prompt
    // shows; otherwise the control is rebuilt, and a load follows only if the last one is over 180
    // s old.
    m_moreArticlesURLString.reset();
    viewDidAppear(true);
}

const ns::Json* UIArticleListTableViewController::entryAt(long section) const
{
    // A section equal to the entry count is the load-more section and gets null, as does any other
    // out-of-range section.
    if (section < 0 || size_t(section) >= m_articlesArray.size())
        return nullptr;
    return &m_articlesArray[size_t(section)];
}

long UIArticleListTableViewController::numberOfSectionsInTableView(ui::TableView&)
{
    // For example, 20 entries with a next page give 21 sections, section 20 being the load-more
    // row.
    return long(m_articlesArray.size()) + (m_moreArticlesURLString ? 1 : 0);
}

std::shared_ptr<ui::TableViewCell> UIArticleListTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                        const ui::IndexPath& indexPath)
{
    if (auto entry = entryAt(indexPath.section)) {
        // Each position has its own identifier, so a row is only reused where it was.
        const std::string identifier = ns::format("article_cell_identifier%ld_%ld", indexPath.row, indexPath.section);
        // Row 0 of section 3 dequeues with article_cell_identifier0_3. A miss, or a cell of
        // another class, builds a new one: the owner subclass in own mode.
        auto cell = std::dynamic_pointer_cast<UIArticleListTableViewCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            if (m_isMySelfOnly)
                cell = UIArticleListOwnerTableViewCell::make(ui::TableViewCellStyle::Subtitle, identifier);
            else
                cell = UIArticleListTableViewCell::make(ui::TableViewCellStyle::Subtitle, identifier);
        }
        cell->setArticleDictionary(*entry);
        return cell;
    }
    // All load-more rows share one identifier; anything dequeued that is not a load-more cell is
    // replaced.
    const std::string identifier = "load_more_cell_identifier";
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!std::dynamic_pointer_cast<UIArticleLoadMoreTableViewCell>(cell))
        cell = UIArticleLoadMoreTableViewCell::make(ui::TableViewCellStyle::Default, identifier);
    return cell;
}

double UIArticleListTableViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return ui::TableView::automaticDimension;
}

void UIArticleListTableViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    if (auto entry = entryAt(indexPath.section)) {
        const ns::Json article = *entry; // the push may change the list
        openArticle(article);
        return;
    }
    // Past the entries is the load-more row. A cell that is not on screen comes back null, and
    // loadMoreInformationFromServer then sends nothing.
    loadMoreInformationFromServer(
        std::dynamic_pointer_cast<UIArticleLoadMoreTableViewCell>(tableView.cellForRowAtIndexPath(indexPath)));
}
