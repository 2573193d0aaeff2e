/*
 * Implements the responder chain's defaults. First-responder status lives in the responder's
 * window, and becomeFirstResponder and resignFirstResponder change it there. Each event method
 * here only forwards to nextResponder. targetForEditAction walks the same chain for a responder
 * that can do an edit action.
 */
#include "platform/ui/Responder.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/Window.h"

namespace ui {

bool Responder::isFirstResponder() const
{
    auto window = responderWindow();
    // The comparison is by address; a responder with no window is never first responder.
    return window && window->firstResponder().get() == this;
}

bool Responder::becomeFirstResponder()
{
    UI_ASSERT_MAIN_THREAD();
    if (isFirstResponder())
        return true;
    auto window = responderWindow();
    if (!window || !canBecomeFirstResponder())
        return false;
    // The current first responder must agree to resign before this one takes its place; if it
    // refuses, the focus stays where it was.
    if (auto current = window->firstResponder(); current && !current->resignFirstResponder())
        return false;
    window->setFirstResponder(shared_from_this());
    return true;
}

bool Responder::resignFirstResponder()
{
    UI_ASSERT_MAIN_THREAD();
    if (!isFirstResponder())
        return true;
    if (!canResignFirstResponder())
        return false;
    // isFirstResponder has just found a window, so responderWindow is expected to return it again
    // here.
    responderWindow()->setFirstResponder(nullptr);
    return true;
}

void Responder::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (auto next = nextResponder())
        next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (auto next = nextResponder())
        next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (auto next = nextResponder())
        next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchSet& touches, const Event& event)
{
    if (auto next = nextResponder())
        next->touchesCancelled(touches, event);
}

void Responder::pressesBegan(const PressSet& presses, const Event& event)
{
    if (auto next = nextResponder())
        next->pressesBegan(presses, event);
}

void Responder::pressesEnded(const PressSet& presses, const Event& event)
{
    if (auto next = nextResponder())
        next->pressesEnded(presses, event);
}

void Responder::insertText(const std::string& text)
{
    if (auto next = nextResponder())
        next->insertText(text);
}

void Responder::deleteBackward()
{
    if (auto next = nextResponder())
        next->deleteBackward();
}

std::shared_ptr<Responder> Responder::targetForEditAction(EditAction action)
{
    // The search starts with this responder itself and follows nextResponder until it returns
    // null.
    for (auto at = shared_from_this(); at; at = at->nextResponder())
        if (at->canPerformEditAction(action))
            return at;
    return nullptr;
}

}
