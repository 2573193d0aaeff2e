#include "platform/ui/Keyboard.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {

const char* const KeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const char* const KeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const KeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace {
// A pad keyboard's height in points (a phone's is a little lower; one size serves both).
constexpr double keyboardHeight = 320;

bool anyTextInputEditing()
{
    for (auto& window : Window::windows())
        if (auto responder = window->firstResponder(); responder && responder->isTextInput())
            return true;
    return false;
}

bool hasOnScreenKeyboard()
{
    return ns::Device::currentDevice().userInterfaceIdiom() != ns::UserInterfaceIdiom::Mac;
}
}

Keyboard& Keyboard::shared()
{
    static Keyboard* keyboard = new Keyboard; // one per process, never freed
    return *keyboard;
}

cg::Rect Keyboard::frame() const
{
    const cg::Rect& screen = Screen::mainScreen().bounds();
    double height = std::min(keyboardHeight, screen.size.height);
    return cg::Rect(screen.origin.x, screen.maxY() - height, screen.size.width, height);
}

void Keyboard::textInputDidBeginEditing()
{
    if (!hasOnScreenKeyboard())
        return;
    // Posted at every start of editing, also when the focus moves from one input to another.
    m_visible = true;
    ns::NotificationCenter::defaultCenter().postNotificationName(KeyboardWillShowNotification, {},
        {{KeyboardFrameEndUserInfoKey, frame()}});
}

void Keyboard::textInputDidEndEditing()
{
    if (!hasOnScreenKeyboard() || m_hideCheckPending)
        return;
    // The focus may be on its way to another input: decide at the end of the turn.
    m_hideCheckPending = true;
    ns::RunLoop::main().post([this] {
        m_hideCheckPending = false;
        if (!m_visible || anyTextInputEditing())
            return;
        m_visible = false;
        cg::Rect hidden = frame().offsetBy(0, frame().size.height);
        ns::NotificationCenter::defaultCenter().postNotificationName(KeyboardWillHideNotification, {},
            {{KeyboardFrameEndUserInfoKey, hidden}});
    });
}

}
