// The own-articles list's part of UIArticleListTableViewController: the sign-in prompt, the Add
// button, and editing and deleting the user's articles.

#include "article/list/UIArticleListTableViewController.h"

#include "article/NSArticleRecord.h"
#include "article/PelkArticleResources.h"
#include "article/list/UIArticleListScreens.h"
#include "platform/foundation/Log.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewRowAction.h"
#include "server/account/UIButtonPelk.h"
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/PelkServer.h"

#include <vector>

// The three prompt views are built once and kept. Later calls only lay them out again from the
// view's current bounds and show them, so a new size is picked up on each call.
void UIArticleListTableViewController::showLoginPrompt()
{
    auto view = this->view();
    if (!m_loginButton) {
        m_loginButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
        m_loginButton->setTitle(PelkArticleResources::localizedString("Write an Article"), ui::ControlState::Normal);
        m_loginButton->setTitleColor(cg::Color::whiteColor(), ui::ControlState::Normal);
        m_loginButton->setTitleColor(cg::Color(0.72, 0.72, 0.72, 1), ui::ControlState::Highlighted);
        m_loginButton->titleLabel()->setFont(cg::Font::fontWithName("PingFangSC-Medium", 25));
        UIButtonPelk::setBackgroundColor(*m_loginButton, cg::Color(0.4, 0.79, 0.98, 1), ui::ControlState::Normal);
        UIButtonPelk::setBackgroundColor(*m_loginButton, cg::Color(0.33, 0.58, 0.71, 1), ui::ControlState::Highlighted);
        m_loginButton->setClipsToBounds(true);
        m_loginButton->layer()->setBorderColor(cg::Color::clearColor());
        m_loginButton->layer()->setBorderWidth(0);
        // Tapping the button opens the login screen through loginNow.
        m_loginButton->addTarget(self(), &UIArticleListTableViewController::loginNow, ui::ControlEvents::TouchUpInside);
        view->addSubview(m_loginButton);
    }
    if (!m_loginLabel) {
        m_loginLabel = ui::Label::make();
        m_loginLabel->setText(PelkArticleResources::localizedString("Write an Article"));
        m_loginLabel->setTextColor(cg::Color::blackColor());
        m_loginLabel->setFont(cg::Font::fontWithName("PingFangSC-Medium", 30));
        m_loginLabel->setTextAlignment(cg::TextAlignment::center);
        m_loginLabel->setBackgroundColor(cg::Color::clearColor());
        view->addSubview(m_loginLabel);
    }
    if (!m_loginDetailLabel) {
        m_loginDetailLabel = ui::Label::make();
        m_loginDetailLabel->setText(PelkArticleResources::localizedString("Share your own articles, media and more!"));
        m_loginDetailLabel->setTextColor(cg::Color(0.4, 0.4, 0.58, 1));
        m_loginDetailLabel->setFont(cg::Font::fontWithName("PingFangSC-Regular", 24));
        m_loginDetailLabel->setTextAlignment(cg::TextAlignment::center);
        m_loginDetailLabel->setAdjustsFontSizeToFitWidth(true);
        m_loginDetailLabel->setBackgroundColor(cg::Color::clearColor());
        view->addSubview(m_loginDetailLabel);
    }
    const auto size = view->bounds().size;
    // On a 375 x 667 view the button sits at x 77.5, y about 304.8, and is 220 by 100. A corner
    // radius of 50, half its height, rounds its ends fully.
    m_loginButton->setFrame(cg::Rect((size.width - 220) / 2, size.height * 0.457, 220, 100));
    m_loginButton->layer()->setCornerRadius(50);
    // The title and detail lines sit at 31 % and 37 % of the height, about 206.8 and 246.8 on the
    // same view, above the button.
    m_loginLabel->setFrame(cg::Rect(0, size.height * 0.31, size.width, 36));
    m_loginDetailLabel->setFrame(cg::Rect(10, size.height * 0.37, size.width - 20, 28));
    setPromptAlpha(1);

    // Under the prompt, the Add button is disabled, the entries are dropped, the pull control is
    // removed and scrolling is stopped. viewDidAppear restores the control and scrolling once a
    // user is signed in.
    if (auto add = navigationItem().rightBarButtonItem())
        add->setEnabled(false);
    m_articlesArray = ns::Json::array();
    auto table = tableView();
    table->setRefreshControl(nullptr);
    table->setScrollEnabled(false);
    table->reloadData();
}

void UIArticleListTableViewController::setPromptAlpha(double alpha)
{
    // Each view is checked, because viewDidAppear hides the prompt before it has ever been built.
    for (ui::View* view : {static_cast<ui::View*>(m_loginButton.get()), static_cast<ui::View*>(m_loginLabel.get()),
                           static_cast<ui::View*>(m_loginDetailLabel.get())})
        if (view)
            view->setAlpha(alpha);
}

void UIArticleListTableViewController::installAddButton()
{
    // A new item is made on every call; it is enabled only while a user is signed in.
    auto add = ui::BarButtonItem::makeSystem(ui::BarButtonSystemItem::Add,
                                             ui::BarButtonItem::target(self(), &UIArticleListTableViewController::write_article));
    add->setEnabled(PelkServer::shareServer()->currentUser() != nullptr);
    navigationItem().setRightBarButtonItem(add);
}

void UIArticleListTableViewController::write_article()
{
    // The user is checked again at tap time; without one, the tap is only logged.
    if (!PelkServer::shareServer()->currentUser()) {
        ns::log("NOT login can NOT new article.");
        return;
    }
    // Passing no article opens the editor empty; editArticleFor passes the entry to edit.
    auto editor = UIArticleListScreens::editorScreen(std::nullopt);
    auto navigation = navigationController();
    if (editor && navigation)
        navigation->pushViewController(editor, true);
}

void UIArticleListTableViewController::editArticleFor(const ui::IndexPath& indexPath)
{
    // The load-more section has no entry and is ignored.
    auto entry = entryAt(indexPath.section);
    if (!entry)
        return;
    auto editor = UIArticleListScreens::editorScreen(*entry);
    auto navigation = navigationController();
    if (editor && navigation)
        navigation->pushViewController(editor, true);
}

void UIArticleListTableViewController::removeArticleFor(const ui::IndexPath& indexPath)
{
    auto entry = entryAt(indexPath.section);
    if (!entry)
        return;
    auto table = tableView();
    table->beginUpdates();
    // The row goes at once; a refused deletion comes back with the next first-page load.
    const std::string path = "/article/remove?id=" + NSDjangoStringEncoder::encoder(NSArticleRecord::idString(*entry).value_or("(null)"));
    // Nothing waits for the reply, which is only logged.
    PelkServer::shareServer()->request(path, [](std::optional<std::string> result, std::optional<std::string>) {
        ns::log("Remove Article Result:%s", result ? result->c_str() : "(null)");
    });
    // The entry is erased before its section is deleted, inside one update block, so the section
    // count falls by exactly one.
    m_articlesArray.erase(size_t(indexPath.section));
    table->deleteSections({indexPath.section}, ui::TableViewRowAnimation::Fade);
    table->endUpdates();
}

bool UIArticleListTableViewController::canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Own mode only, and never the load-more row.
    return m_isMySelfOnly && entryAt(indexPath.section) != nullptr;
}

std::vector<std::shared_ptr<ui::TableViewRowAction>> UIArticleListTableViewController::editActionsForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&)
{
    // Each action acts on the index path it receives when tapped, not on the one asked for here,
    // through a weak pointer to the controller.
    std::weak_ptr<UIArticleListTableViewController> weak = self();
    auto edit = ui::TableViewRowAction::rowActionWithStyle(ui::TableViewRowActionStyle::Normal,
        PelkArticleResources::localizedString("Edit"), [weak](ui::TableViewRowAction&, const ui::IndexPath& path) {
            if (auto strong = weak.lock())
                strong->editArticleFor(path);
        });
    // Delete removes the row at once, with no confirmation step.
    auto remove = ui::TableViewRowAction::rowActionWithStyle(ui::TableViewRowActionStyle::Destructive,
        PelkArticleResources::localizedString("Delete"), [weak](ui::TableViewRowAction&, const ui::IndexPath& path) {
            if (auto strong = weak.lock())
                strong->removeArticleFor(path);
        });
    return {edit, remove};
}

void UIArticleListTableViewController::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle,
                                                          const ui::IndexPath& indexPath)
{
    // Any committed editing style deletes.
    removeArticleFor(indexPath);
}

void UIArticleListTableViewController::accessoryButtonTappedForRowWithIndexPath(ui::TableView&,
                                                                                const ui::IndexPath& indexPath)
{
    // The detail button edits the entry, like the Edit action.
    editArticleFor(indexPath);
}
