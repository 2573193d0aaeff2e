// The article editor against the development site: a new article with handed-over pictures is
// created, uploaded and reloaded through the editor screen; editing it again keeps its media in
// their places. Every check reads what the site holds.
#include "tests/e2e/E2EClient.h"

#include "article/edit/UIArticleEditViewController.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"

namespace {

std::shared_ptr<cg::Image> pictureOf(int width, int height)
{
    const auto jpeg = e2ePicture(width, height, false);
    return cg::Image::imageWithData(jpeg);
}

class E2EEditor : public E2ETest {
protected:
    void SetUp() override
    {
        E2ETest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = ui::Window::make({0, 0, 800, 1000});
        backend = ui::WindowBackendHeadless::attach(window);
        window->makeKeyAndVisible();
        list = std::make_shared<ui::ViewController>();
        navigation = ui::NavigationController::make(list);
        window->setRootViewController(navigation);
        for (const char* name : {"NOTIFICATION_KEY_NEW_ARTICLE", "NOTIFICATION_KEY_UPDATE"})
            ns::NotificationCenter::defaultCenter().addObserver(this, name, [this](const ns::Notification& note) {
                if (const auto* article = note.objectAs<ns::Json>())
                    posted.emplace_back(note.name(), *article);
            });
    }
    void TearDown() override { ns::NotificationCenter::defaultCenter().removeObserver(this); }

    // Shows the editor, lets the user's change happen, presses POST and waits for the article
    // the editor announces once it has closed.
    std::optional<ns::Json> saveThrough(const std::shared_ptr<UIArticleEditViewController>& editor,
        const std::function<void()>& change)
    {
        navigation->pushViewController(editor, false);
        ns::RunLoop::main().runFor(0.05);
        change();
        if (!editor->postButton()->isEnabled()) {
            ADD_FAILURE() << "POST stays off";
            return std::nullopt;
        }
        const size_t before = posted.size();
        editor->postButton()->trigger();
        const bool closed = ns::RunLoop::main().runUntil(
            [&] { return posted.size() > before && navigation->topViewController() == list; }, kE2ETimeout);
        if (!closed) {
            ADD_FAILURE() << "the save did not end";
            return std::nullopt;
        }
        return posted.back().second;
    }
    void typeIntoTitle(const std::shared_ptr<UIArticleEditViewController>& editor, const std::string& text)
    {
        auto field = editor->titleField();
        ASSERT_TRUE(field);
        const auto frame = field->convertRectTo(field->bounds(), nullptr);
        backend->tap({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
        backend->pressKey(ui::KeyCode::End);
        backend->typeText(text);
    }
    static std::optional<ns::Json> siteArticle(const ns::Json& article)
    {
        return e2eGet("/article/article_" + std::to_string(ns::jsonIntegerValue(article["id"])) + "_json.html").json();
    }
    static std::vector<long long> widths(const ns::Json& article)
    {
        std::vector<long long> out;
        for (const auto& image : article.value("images", ns::Json::array()))
            out.push_back(ns::jsonIntegerValue(image["image_width"]));
        return out;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::WindowBackendHeadless> backend;
    std::shared_ptr<ui::ViewController> list;
    std::shared_ptr<ui::NavigationController> navigation;
    std::vector<std::pair<std::string, ns::Json>> posted;
};

TEST_F(E2EEditor, ANewArticleGetsItsPicturesInOrderAndEditingItKeepsThemThere)
{
    e2eSignUp(e2eUniqueEmail("editor"), "secret-editor");
    const std::string text = "Fish & chips, 100% ü\nsecond line";
    auto writing = UIArticleEditViewController::make({pictureOf(480, 360), pictureOf(360, 480)}, "E2E editor", text, false);
    const auto created = saveThrough(writing, [] {});
    ASSERT_TRUE(created);
    EXPECT_EQ(posted.back().first, "NOTIFICATION_KEY_NEW_ARTICLE");
    EXPECT_EQ(created->value("title", ""), "E2E editor");
    EXPECT_EQ(created->value("text", ""), text);
    EXPECT_EQ(widths(*created), (std::vector<long long>{480, 360})) << created->dump();

    auto editing = UIArticleEditViewController::make();
    editing->setArticleDictionary(*created);
    const auto updated = saveThrough(editing, [&] { typeIntoTitle(editing, ", edited"); });
    ASSERT_TRUE(updated);
    EXPECT_EQ(posted.back().first, "NOTIFICATION_KEY_UPDATE");
    EXPECT_EQ(ns::jsonIntegerValue((*updated)["id"]), ns::jsonIntegerValue((*created)["id"]));
    EXPECT_EQ(updated->value("title", ""), "E2E editor, edited");
    EXPECT_EQ(updated->value("text", ""), text);
    const auto held = siteArticle(*created);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->value("title", ""), "E2E editor, edited");
    EXPECT_EQ(widths(*held), (std::vector<long long>{480, 360})) << "the pictures keep their places";
}

} // namespace
