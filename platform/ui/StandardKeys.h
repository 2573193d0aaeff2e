#pragma once
// The keys a window answers itself once nobody along the responder chain took them (the focused
// view, the visible controller): Tab and Shift-Tab focus the first or last field of the front
// screen; Escape closes a popover as a click beside it does; Page Up, Page Down, Home, End and
// the arrows scroll, as the wheel does, the scroll view around the focus, else the one under
// the pointer, else the front screen's, each passing to the one around it at its edge. Main
// thread only.

namespace ui {

struct Key;
class Window;

class StandardKeys {
public:
    // False when the key means nothing here.
    static bool keyDown(Window& window, const Key& key);
};

}
