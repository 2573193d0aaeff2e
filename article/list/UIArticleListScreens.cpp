/*
 * Builds each screen that the article list opens and hands it back as a plain view controller.
 * commentScreen, informationScreen and articleScreen each create a new controller and set it up
 * from their arguments. loginScreen takes its controller from
 * PelkLoginViewController::shareWithHandler, and editorScreen makes the editor and passes it the
 * entry only when one is given.
 */
#include "article/list/UIArticleListScreens.h"

#include "article/edit/UIArticleEditViewController.h"
#include "article/view/UIArticleViewController.h"
#include "article/view/UICommentViewController.h"
#include "platform/ui/ViewController.h"
#include "server/account/PelkInformationViewController.h"
#include "server/account/PelkLoginViewController.h"

std::shared_ptr<ui::ViewController> UIArticleListScreens::commentScreen(const std::string& articleID)
{
    auto composer = std::make_shared<UICommentViewController>();
    composer->setArticle_id(articleID);
    return composer;
}

std::shared_ptr<ui::ViewController> UIArticleListScreens::loginScreen(PelkLoginHandler handler)
{
    return PelkLoginViewController::shareWithHandler(std::move(handler));
}

std::shared_ptr<ui::ViewController> UIArticleListScreens::informationScreen(const std::string& title, const std::string& url)
{
    auto page = std::make_shared<PelkInformationViewController>();
    page->setTitle(title);
    // The same address is set both as the page to load and as the info address.
    page->setWebUrlString(url);
    page->setInfoURLString(url);
    return page;
}

std::shared_ptr<ui::ViewController> UIArticleListScreens::articleScreen(const ns::Json& article)
{
    auto screen = std::make_shared<UIArticleViewController>();
    screen->setArticleDictionary(article);
    return screen;
}

std::shared_ptr<ui::ViewController> UIArticleListScreens::editorScreen(const std::optional<ns::Json>& article)
{
    auto editor = UIArticleEditViewController::make();
    if (article)
        editor->setArticleDictionary(*article);
    return editor;
}
