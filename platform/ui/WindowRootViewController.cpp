// The window's root controller, kept apart from Window.cpp: the view layer does not depend on
// controllers except through these two calls.
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller)
{
    if (m_rootViewController == controller)
        return;
    auto old = m_rootViewController;
    if (old)
        old->beginAppearanceTransition(false, false);
    m_rootViewController = controller;
    setRootView(controller ? controller->view() : nullptr);
    if (old)
        old->endAppearanceTransition();
    if (isKeyWindow() && !isHidden())
        showRootViewController();
}

void Window::showRootViewController()
{
    if (!m_rootViewController || m_rootViewController->isVisible())
        return;
    m_rootViewController->beginAppearanceTransition(true, false);
    m_rootViewController->endAppearanceTransition();
}

}
