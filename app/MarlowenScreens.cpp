/*
 * Registers the storyboard's three application classes by name and installs the two makers the
 * account screen uses to build its article list and login screen.
 */
#include "app/MarlowenScreens.h"

#include "app/UIAccountTableViewController.h"
#include "app/ViewController.h"
#include "article/list/UIArticleListTableViewController.h"
#include "platform/ui/Storyboard.h"
#include "server/account/PelkLoginViewController.h"

void registerMarlowenScreens()
{
    ui::Storyboard::registerClass<ViewController>("ViewController");
    ui::Storyboard::registerClass<UIAccountTableViewController>("UIAccountTableViewController");
    ui::Storyboard::registerClass<UIArticleListTableViewController>("UIArticleListTableViewController");
    // Each call builds a fresh list, setting the own-articles flag and the already-localised
    // title.
    UIAccountTableViewController::setArticleListMaker([](bool isMySelfOnly, const std::string& title) {
        auto list = std::make_shared<UIArticleListTableViewController>();
        list->setIsMySelfOnly(isMySelfOnly);
        list->setTitle(title);
        return list;
    });
    // The handler is passed on to the shared login screen, which reports the login result through
    // it.
    UIAccountTableViewController::setLoginScreenMaker(
        [](PelkLoginHandler handler) { return PelkLoginViewController::shareWithHandler(std::move(handler)); });
}
