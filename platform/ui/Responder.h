#pragma once
// The base of everything that takes part in event handling: views, windows and, later, view
// controllers. A responder that does not handle a touch, press or typed text passes it to its
// `nextResponder` (view -> its controller or superview -> ... -> window), so an event that nobody
// wants falls off the end of the chain. The first responder is kept by the window the responder
// lives in; a responder outside any window cannot become first responder. Main thread only.

#include "platform/ui/Event.h"
#include "platform/ui/Press.h"

#include <memory>
#include <string>

namespace ui {

class Window;

// The Edit menu's standard actions, which go to the first responder and on along its chain.
enum class EditAction { Cut, Copy, Paste, SelectAll, Undo, Redo };

class Responder : public std::enable_shared_from_this<Responder> {
public:
    virtual ~Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }
    // The window that would keep this responder as its first responder.
    virtual std::shared_ptr<Window> responderWindow() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Asks the current first responder of the same window to resign first; false when it
    // refuses, when this responder cannot take the focus, or when it is in no window.
    virtual bool becomeFirstResponder();
    // True also when this responder was not the first responder.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // True for the views that take typed text (the keyboard shows for them).
    virtual bool isTextInput() const { return false; }

    // Touches, by default passed on along the chain.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // Key presses, sent to the first responder (else the window) and passed on by default.
    virtual void pressesBegan(const PressSet& presses, const Event& event);
    virtual void pressesEnded(const PressSet& presses, const Event& event);

    // Typed text and deletion, as a text input responder receives them; passed on by default.
    virtual void insertText(const std::string& text);
    virtual void deleteBackward();

    // Whether this responder can do the edit action now (the Edit menu is enabled by it), and
    // doing it; by default it cannot.
    virtual bool canPerformEditAction(EditAction action) const { return false; }
    virtual void performEditAction(EditAction action) {}
    // This responder or the first one after it along the chain that can do the action; none.
    std::shared_ptr<Responder> targetForEditAction(EditAction action);

protected:
    Responder() = default;
};

}
