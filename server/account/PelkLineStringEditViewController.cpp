/*
 * Edits one line of text. viewDidLoad installs Done. viewWillAppear builds the field once under
 * the navigation bar and refills it from defaultValue on every appearance. viewDidAppear retakes
 * the focus when needed. doneAction reports whether the text differs from defaultValue, then
 * closes through PelkEditorClose.
 */
#include "server/account/PelkLineStringEditViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "server/account/PelkEditorClose.h"

PelkLineStringEditViewController::PelkLineStringEditViewController()
{
    // The class name stays the title until the caller sets its own.
    setTitle("PelkLineStringEditViewController");
}

void PelkLineStringEditViewController::viewDidLoad()
{
    auto self = std::static_pointer_cast<PelkLineStringEditViewController>(sharedController());
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::makeSystem(ui::BarButtonSystemItem::Done,
        ui::BarButtonItem::target(self, &PelkLineStringEditViewController::doneAction)));
    view()->setBackgroundColor(cg::Color::lightGrayColor());
}

void PelkLineStringEditViewController::viewWillAppear(bool)
{
    // Without a handler the field is never built. Done then skips the report and only closes the
    // screen.
    if (!m_handler) {
        ns::logLine("PelkLineStringEditViewController handler is nil.");
        return;
    }
    if (!m_ttField) {
        // The field starts at the bar's bottom whether or not the bar is translucent, so a bar
        // ending at 64 gives a field from 64 to 114.
        double top = 0;
        if (auto navigation = navigationController())
            top = navigation->navigationBar()->frame().maxY();
        m_ttField = ui::TextField::make(cg::Rect(0, top, view()->frame().width(), 50));
        m_ttField->setBackgroundColor(cg::Color::whiteColor());
        m_ttField->setTextColor(cg::Color::blackColor());
        m_ttField->setReturnKeyType(ui::ReturnKeyType::Done);
        m_ttField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        m_ttField->setDelegate(std::static_pointer_cast<PelkLineStringEditViewController>(sharedController()));
        m_ttField->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleBottomMargin);
        view()->addSubview(m_ttField);
    }
    // Text left in the field when another screen covered this one is replaced by defaultValue on
    // return.
    m_ttField->setText(m_defaultValue.value_or(""));
    m_ttField->becomeFirstResponder();
}

// The view joins the window only after `viewWillAppear`, where the focus cannot be taken yet.
void PelkLineStringEditViewController::viewDidAppear(bool)
{
    if (m_ttField && !m_ttField->isFirstResponder())
        m_ttField->becomeFirstResponder();
}

void PelkLineStringEditViewController::doneAction()
{
    // Once it is closing a second confirmation (a repeated key, a second click) is ignored.
    if (!isVisible())
        return;
    // The strong reference keeps the controller alive through the handler and the close.
    auto keep = sharedController();
    if (m_handler && m_ttField) {
        const std::string text = m_ttField->text();
        // With defaultValue "abc", the text "abc" reports false and "abd" reports true.
        m_handler(text != m_defaultValue, text);
    }
    PelkEditorClose(*this);
}

bool PelkLineStringEditViewController::textFieldShouldReturn(ui::TextField&)
{
    doneAction();
    return true;
}
