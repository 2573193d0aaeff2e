#pragma once
// The fields Tab and Shift-Tab move the focus through: the views of the front screen (the
// screen presented last, else the window's root screen) that can take the focus, in reading
// order (top to bottom, then left to right), going round at the ends. The field that takes the
// focus is scrolled into view in every scroll view around it. Main thread only.

#include <memory>

namespace ui {

class View;
class Window;

class KeyViewLoop {
public:
    // The view of the front screen: the last presented one that is not on its way out, else the
    // root controller's, else the window.
    static std::shared_ptr<View> frontScreen(Window& window);
    // Focuses the field after (or before) `from`; with none, the first (or last) field of the
    // front screen. False when no other field takes the focus.
    static bool selectNext(Window& window, const View* from, bool backwards);
};

}
