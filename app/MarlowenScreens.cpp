#include "app/MarlowenScreens.h"

#include "app/UIAccountTableViewController.h"
#include "app/ViewController.h"
#include "platform/ui/Storyboard.h"
#include "server/account/PelkLoginViewController.h"

void registerMarlowenScreens()
{
    ui::Storyboard::registerClass<ViewController>("ViewController");
    ui::Storyboard::registerClass<UIAccountTableViewController>("UIAccountTableViewController");
    UIAccountTableViewController::setLoginScreenMaker(
        [](PelkLoginHandler handler) { return PelkLoginViewController::shareWithHandler(std::move(handler)); });
}
