#include "app/MarlowenScreens.h"

#include "app/UIAccountTableViewController.h"
#include "app/ViewController.h"
#include "platform/ui/Storyboard.h"

void registerMarlowenScreens()
{
    ui::Storyboard::registerClass<ViewController>("ViewController");
    ui::Storyboard::registerClass<UIAccountTableViewController>("UIAccountTableViewController");
}
