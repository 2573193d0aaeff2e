#pragma once
// The application's settings and account screen: the two article lists, the cache size with
// its clean-up, and either Log In or the account details and Log Out; its "Account" footer
// shows the application's version and the server it talks to. It follows the sign-in state
// through "Current_User_Changed_Notification_Name" and hands the account to the app group after
// every login or logout made here. Texts come from the application's strings table.
// Main thread only. A failed logout is only logged; a failed hand-over is ignored.
//
// The article list and the login screen are made through two makers that the application sets
// once they exist (`setArticleListMaker`, `setLoginScreenMaker`); without one the row only logs.

#include "platform/ui/Coder.h"
#include "platform/ui/TableViewController.h"
#include "server/client/PelkServerHandlers.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIAccountTableViewController : public ui::TableViewController {
public:
    // The list of all articles (false) or of the user's own (true), titled and ready to push.
    using ArticleListMaker = std::function<std::shared_ptr<ui::ViewController>(bool isMySelfOnly, const std::string& title)>;
    // The shared login screen, reporting to `handler`.
    using LoginScreenMaker = std::function<std::shared_ptr<ui::ViewController>(PelkLoginHandler handler)>;
    static void setArticleListMaker(ArticleListMaker maker);
    static void setLoginScreenMaker(LoginScreenMaker maker);

    explicit UIAccountTableViewController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    // From the storyboard: the inset grouped style.
    explicit UIAccountTableViewController(const ui::Coder& coder);
    ~UIAccountTableViewController() override;

    const std::shared_ptr<ui::ViewController>& loginViewController() const { return m_loginViewController; }
    const std::optional<std::string>& currentAppString() const { return m_currentAppString; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void currentUserChanged();

    long numberOfSectionsInTableView(ui::TableView& tableView) override { return 3; }
    long numberOfRowsInSection(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::string titleForHeaderInSection(ui::TableView& tableView, long section) override;
    std::string titleForFooterInSection(ui::TableView& tableView, long section) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // Tall enough for every line of the footer text.
    double heightForFooterInSection(ui::TableView& tableView, long section) override;

    // The row's reuse identifier; "" outside the table.
    std::string cellIdentifierFor(const ui::IndexPath& indexPath) const;

    void emptyCacheAction();
    void loginAction();
    void detailAccountAction();
    void logoutAction();

    // "\n<version>(<build>) <scheme>://<host>[:<port>]" from the main bundle and the shared server.
    static std::string appString();

private:
    void pushArticleList(bool isMySelfOnly, const std::string& title);
    std::shared_ptr<ui::ViewController> m_loginViewController;
    std::optional<std::string> m_currentAppString;
};
