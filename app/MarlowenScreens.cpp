#include "app/MarlowenScreens.h"

#include "app/ViewController.h"
#include "platform/ui/Storyboard.h"

void registerMarlowenScreens()
{
    ui::Storyboard::registerClass<ViewController>("ViewController");
}
