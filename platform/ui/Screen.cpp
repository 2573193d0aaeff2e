#include "platform/ui/Screen.h"

namespace ui {

Screen& Screen::mainScreen()
{
    static Screen* screen = new Screen; // one per process, never freed
    return *screen;
}

}
