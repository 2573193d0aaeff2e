// Every query the article list sends about an article names it by its id encoded, as the
// editor's save does: an id is the site's text, and one holding "&", "=", "#" or a space must
// reach the site whole.
#include "article/list/UIArticleListTableViewCell.h"
#include "article/list/UIArticleListTableViewController.h"

#include "ListTestSupport.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewRowAction.h"

#include <memory>

namespace {

using listtest::article;
using listtest::envelope;

class ArticleIdQuery : public listtest::ListTest {
protected:
    // A site of its own per case: the own list holds `entry`, every other path answers a
    // plain envelope.
    void serve(const ns::Json& entry)
    {
        m_any = std::make_unique<testsupport::HttpServer>();
        m_any->get("/article/my_articles_json.html", [entry](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent(envelope(ns::Json::array({entry})), "application/json");
        });
        m_any->any(".*", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent(R"({"result":"1"})", "application/json");
        });
        PelkServer::shareServer()->setPort(m_any->port());
    }

    // The id the site read from the one request for `path`, once it came.
    std::string idReceived(const std::string& path)
    {
        std::vector<testsupport::HttpRequest> found;
        ns::RunLoop::main().runUntil([&] { return !(found = m_any->requestsFor(path)).empty(); }, 5);
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " requests for " << path;
            return "<none>";
        }
        EXPECT_EQ(found[0].target.find_first_of(" #"), std::string::npos) << found[0].target;
        return found[0].param("id");
    }

    std::unique_ptr<testsupport::HttpServer> m_any;
};

TEST_F(ArticleIdQuery, LikeCommentAndRemovalCarryTheWholeId)
{
    signIn();
    for (const std::string id : {"7&x=1", "8 #9", "10=?"}) {
        SCOPED_TRACE(id);
        ns::Json entry = article(7, "Odd id");
        entry["id"] = id;
        serve(entry);
        auto root = std::make_shared<ui::ViewController>();
        m_window.window->setRootViewController(root);
        settle();
        auto row = UIArticleListTableViewCell::make(ui::TableViewCellStyle::Subtitle, "article_cell_identifier0_0");
        row->setArticleDictionary(entry);

        row->likeButtonAction();
        EXPECT_EQ(idReceived("/article/like_article_json.html"), id) << "like";

        // The composer the row opens, as a user writes in it.
        row->commentButtonAction();
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
        ASSERT_TRUE(navigation);
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return navigation->topViewController()->isViewLoaded(); }, 5));
        settle();
        m_window.backend->typeText("Hi");
        auto reply = navigation->topViewController()->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(reply && reply->isEnabled());
        reply->trigger();
        EXPECT_EQ(idReceived("/article/json_add_comment.html"), id) << "comment";
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return root->presentedViewController() == nullptr; }, 5));

        auto list = std::make_shared<UIArticleListTableViewController>();
        list->setIsMySelfOnly(true);
        m_window.window->setRootViewController(ui::NavigationController::make(list));
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return list->tableView()->numberOfSections() == 1; }, 5));
        auto actions = list->tableView()->editActionsForRowAtIndexPath({0, 0});
        ASSERT_EQ(actions.size(), 2u);
        actions[1]->perform({0, 0});
        EXPECT_EQ(idReceived("/article/remove"), id) << "removal";
        m_window.window->setRootViewController(nullptr);
        settle();
    }
}

} // namespace
