#pragma once
// UIArticleListTableViewController: the article list. It shows all of the site's articles (or
// one topic's) or, in own-articles mode, the signed-in user's own, one section per article and
// a load-more row while the server names a further page. It loads on appearance (first time, or
// once its last load is more than 180 s old), on a pull, on the "F" key and after a sign-in from
// its prompt; in own mode it offers an Add button, "Edit" and "Delete" on each row and a detail
// button, and follows the editor's notifications.
//
// Thread: main thread only; the server client answers there.
// Failures: failed loads, envelopes with an error and deletions are only logged; the rows and
// the next-page address stay as they were.

#include "platform/foundation/Json.h"
#include "platform/foundation/Notification.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Coder.h"
#include "platform/ui/TableViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
}
class UIArticleLoadMoreTableViewCell;

class UIArticleListTableViewController : public ui::TableViewController {
public:
    UIArticleListTableViewController();
    explicit UIArticleListTableViewController(const ui::Coder& coder);
    ~UIArticleListTableViewController() override;

    bool isMySelfOnly() const { return m_isMySelfOnly; }
    // YES also observes the editor's notifications and sign-in changes; NO stops observing.
    void setIsMySelfOnly(bool mySelfOnly);
    const cg::Color& tintColor() const { return m_tintColor; }
    void setTintColor(const cg::Color& color);
    const std::string& refreshTitle() const { return m_refreshTitle; }
    void setRefreshTitle(const std::string& title);
    const std::optional<std::string>& topic() const { return m_topic; }
    void setTopic(std::optional<std::string> topic) { m_topic = std::move(topic); }

    const ns::Json& articlesArray() const { return m_articlesArray; }
    const std::optional<std::string>& moreArticlesURLString() const { return m_moreArticlesURLString; }
    std::optional<double> lastLoadDate() const { return m_lastLoadDate; }
    const std::shared_ptr<ui::Button>& loginButton() const { return m_loginButton; }
    const std::shared_ptr<ui::Label>& loginLabel() const { return m_loginLabel; }
    const std::shared_ptr<ui::Label>& loginDetailLabel() const { return m_loginDetailLabel; }
    const std::shared_ptr<ui::ViewController>& loginController() const { return m_loginController; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void pressesBegan(const ui::PressSet& presses, const ui::Event& event) override;

    void handleRefresh();
    void reloadInformationFromServer(bool withSpinner);
    void loadMoreInformationFromServer(const std::shared_ptr<UIArticleLoadMoreTableViewCell>& cell);
    void loginNow();
    void openArticle(const ns::Json& article);

    void addedNewArticleNotification(const ns::Notification& notification);
    void updateArticleNotification(const ns::Notification& notification);
    void currentUserChanged(const ns::Notification& notification);

    // Own-article actions.
    void write_article();
    void editArticleFor(const ui::IndexPath& indexPath);
    void removeArticleFor(const ui::IndexPath& indexPath);

    // The table.
    long numberOfSectionsInTableView(ui::TableView& tableView) override;
    long numberOfRowsInSection(ui::TableView& tableView, long section) override { return 1; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView& tableView, long section) override { return 8; }
    double heightForFooterInSection(ui::TableView& tableView, long section) override { return 1; }
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::vector<std::shared_ptr<ui::TableViewRowAction>> editActionsForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& indexPath) override;
    void commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
        const ui::IndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void setUp();
    void showLoginPrompt();
    // The prompt's elements that exist, shown (1) or hidden (0).
    void setPromptAlpha(double alpha);
    void endRefreshing(bool withSpinner);
    void installAddButton();
    // The entry shown in `section`, or none for the load-more section and beyond.
    const ns::Json* entryAt(long section) const;
    std::shared_ptr<UIArticleListTableViewController> self();

    bool m_isMySelfOnly = false;
    cg::Color m_tintColor;
    std::string m_refreshTitle;
    std::optional<std::string> m_topic;
    ns::Json m_articlesArray = ns::Json::array();
    std::optional<std::string> m_moreArticlesURLString;
    // A next page is on its way; further taps on the load-more row send nothing.
    bool m_loadingMore = false;
    std::optional<double> m_lastLoadDate;
    std::shared_ptr<ui::ViewController> m_loginController;
    std::shared_ptr<ui::Button> m_loginButton;
    std::shared_ptr<ui::Label> m_loginLabel;
    std::shared_ptr<ui::Label> m_loginDetailLabel;
};
