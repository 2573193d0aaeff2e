/*
 * Shows a many-line text editor whose Done button reports the edit to the handler and closes the
 * screen. viewDidLoad puts Done in the bar. Each viewWillAppear subscribes to the keyboard
 * notifications, builds the text view on first use, loads the default value, takes the focus and
 * disables Done, and the first text change enables it again. While the keyboard is up, the text
 * view's height runs from its top to the keyboard's top edge; when the keyboard hides, the height
 * runs to the view's bottom. Observers are dropped on disappearing and on destruction.
 */
#include "server/account/PelkManyLineStringEditViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"
#include "server/account/PelkEditorClose.h"

PelkManyLineStringEditViewController::PelkManyLineStringEditViewController()
{
    setTitle("PelkManyLineStringEditViewController");
}

PelkManyLineStringEditViewController::~PelkManyLineStringEditViewController()
{
    // The observation blocks hold only weak references, but their registration is keyed by this
    // pointer, so it is removed before the object goes.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void PelkManyLineStringEditViewController::viewDidLoad()
{
    // The bar item's target needs a pointer of this class, so one is cast from the controller's
    // own shared pointer.
    auto self = std::static_pointer_cast<PelkManyLineStringEditViewController>(sharedController());
    m_doneButton = ui::BarButtonItem::makeSystem(ui::BarButtonSystemItem::Done,
        ui::BarButtonItem::target(self, &PelkManyLineStringEditViewController::doneAction));
    navigationItem().setRightBarButtonItem(m_doneButton);
    view()->setBackgroundColor(cg::Color::lightGrayColor());
}

void PelkManyLineStringEditViewController::viewWillAppear(bool)
{
    // Without a handler no text view is built and no keyboard observer is added, and Done is left
    // enabled; doneAction then closes the screen without reporting.
    if (!m_handler) {
        ns::logLine("PelkManyLineStringEditViewController handler is nil");
        return;
    }
    auto self = std::static_pointer_cast<PelkManyLineStringEditViewController>(sharedController());
    // The blocks capture a weak pointer so the center never keeps the editor alive; a notification
    // that arrives after it is freed does nothing.
    std::weak_ptr<PelkManyLineStringEditViewController> weak = self;
    auto& center = ns::NotificationCenter::defaultCenter();
    // Appearing again without having disappeared must not observe twice.
    center.removeObserver(this);
    center.addObserver(this, ui::KeyboardWillShowNotification, [weak](const ns::Notification& note) {
        if (auto editor = weak.lock())
            editor->keyboardWillShow(note);
    });
    center.addObserver(this, ui::KeyboardWillHideNotification, [weak](const ns::Notification& note) {
        if (auto editor = weak.lock())
            editor->keyboardWillHide(note);
    });
    if (!m_ttView) {
        // The 200-point height only lasts until the first keyboard notification, which resets it.
        m_ttView = ui::TextView::make(cg::Rect(0, 0, view()->frame().width(), 200));
        m_ttView->setBackgroundColor(cg::Color::whiteColor());
        m_ttView->setTextColor(cg::Color::blackColor());
        m_ttView->setReturnKeyType(ui::ReturnKeyType::Default);
        m_ttView->setDelegate(self);
        m_ttView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleBottomMargin);
        m_ttView->setFont(cg::Font::fontWithName("PingFangSC-Regular", 16));
        view()->addSubview(m_ttView);
    }
    // Each appearance reloads the default, or an empty text when it is unset, so text not
    // confirmed with Done is lost.
    m_ttView->setText(m_defaultValue.value_or(""));
    m_ttView->becomeFirstResponder();
    if (m_doneButton)
        m_doneButton->setEnabled(false);
}

// The view joins the window only after `viewWillAppear`, where the focus cannot be taken yet.
void PelkManyLineStringEditViewController::viewDidAppear(bool)
{
    if (m_ttView && !m_ttView->isFirstResponder())
        m_ttView->becomeFirstResponder();
}

void PelkManyLineStringEditViewController::viewDidDisappear(bool)
{
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void PelkManyLineStringEditViewController::keyboardWillShow(const ns::Notification& notification)
{
    // The keyboard's final frame; a notification without it leaves the text view as it is.
    const auto* end = notification.userInfoValue<cg::Rect>(ui::KeyboardFrameEndUserInfoKey);
    if (!m_ttView || !end)
        return;
    cg::Rect frame = m_ttView->frame();
    // Example: a text view at y 64 and a keyboard top at y 400 give a height of 336, ending just
    // above the keyboard.
    frame.size.height = end->minY() - frame.minY();
    m_ttView->setFrame(frame);
}

void PelkManyLineStringEditViewController::keyboardWillHide(const ns::Notification&)
{
    if (!m_ttView)
        return;
    cg::Rect frame = m_ttView->frame();
    // Example: a 600-point view with the text view at y 64 gives 536, so the text view reaches the
    // view's bottom.
    frame.size.height = view()->frame().height() - frame.minY();
    m_ttView->setFrame(frame);
}

void PelkManyLineStringEditViewController::textViewDidChange(ui::TextView&)
{
    // Any edit enables Done, even one that restores the default; doneAction then reports it as
    // unchanged.
    if (m_doneButton)
        m_doneButton->setEnabled(true);
}

void PelkManyLineStringEditViewController::doneAction()
{
    // Once it is closing a second confirmation (a repeated key, a second click) is ignored.
    if (!isVisible())
        return;
    // keep holds the controller while the handler and PelkEditorClose run.
    auto keep = sharedController();
    if (m_handler && m_ttView) {
        // Text equal to the default reports false with the default. A string never equals an unset
        // optional, so with no default any text, even an empty one, reports true, and the default
        // is never dereferenced empty.
        if (m_ttView->text() == m_defaultValue)
            m_handler(false, *m_defaultValue);
        else
            m_handler(true, m_ttView->text());
    }
    PelkEditorClose(*this);
}
