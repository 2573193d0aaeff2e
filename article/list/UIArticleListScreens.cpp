#include "article/list/UIArticleListScreens.h"

#include "platform/ui/ViewController.h"

std::shared_ptr<ui::ViewController> UIArticleListScreens::commentScreen(const std::string&)
{
    return nullptr;
}

std::shared_ptr<ui::ViewController> UIArticleListScreens::loginScreen(PelkLoginHandler)
{
    return nullptr;
}

std::shared_ptr<ui::ViewController> UIArticleListScreens::informationScreen(const std::string&, const std::string&)
{
    return nullptr;
}

std::shared_ptr<ui::ViewController> UIArticleListScreens::articleScreen(const ns::Json&)
{
    return nullptr;
}

std::shared_ptr<ui::ViewController> UIArticleListScreens::editorScreen(const std::optional<ns::Json>&)
{
    return nullptr;
}
