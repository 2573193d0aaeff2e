/*
 * Edits one number. viewDidLoad installs Done, and viewWillAppear builds the field once.
 * viewDidAppear fills the field, focuses it and disables Done. Done comes back on at the first
 * selection change in the field or the first picker row chosen. doneAction is reached from Done or
 * the return key. It hands the parsed text to the handler and closes through PelkEditorClose.
 */
#include "server/account/PelkInputFloatViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/TextNumbers.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "server/account/PelkEditorClose.h"

PelkInputFloatViewController::PelkInputFloatViewController(float value)
    : m_value(value)
{
}

void PelkInputFloatViewController::viewDidLoad()
{
    view()->setBackgroundColor(cg::Color::whiteColor());
    auto self = std::static_pointer_cast<PelkInputFloatViewController>(sharedController());
    m_doneButton = ui::BarButtonItem::makeSystem(ui::BarButtonSystemItem::Done,
        ui::BarButtonItem::target(self, &PelkInputFloatViewController::doneAction));
    navigationItem().setRightBarButtonItem(m_doneButton);
}

void PelkInputFloatViewController::viewWillAppear(bool)
{
    if (m_inputView)
        return;
    double y = 40;
    // Below a translucent bar the field starts 40 points under the bar's height, so a 44-high bar
    // gives y 84. Otherwise y stays 40.
    if (auto navigation = navigationController(); navigation && navigation->navigationBar()->isTranslucent())
        y = double(float(navigation->navigationBar()->frame().height() + 40));
    m_inputView = ui::TextField::make(cg::Rect(10, y, view()->frame().width() - 20, 30));
    m_inputView->setFont(cg::Font::fontWithName("HelveticaNeue-Bold", 24));
    m_inputView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    m_inputView->setKeyboardType(ui::KeyboardType::NumberPad);
    m_inputView->setDelegate(std::static_pointer_cast<PelkInputFloatViewController>(sharedController()));
    view()->addSubview(m_inputView);
}

void PelkInputFloatViewController::viewDidAppear(bool)
{
    if (!m_inputView)
        return;
    // The field is refilled on each appearance. A value of 3.14159 with bitAfter 2 shows "3.14",
    // and with the default bitAfter 0 it shows "3".
    m_inputView->setText(ns::format("%.*f", int(m_bitAfter), double(m_value)));
    m_inputView->becomeFirstResponder();
    if (m_doneButton)
        m_doneButton->setEnabled(false);
}

void PelkInputFloatViewController::doneAction()
{
    // Once it is closing a second confirmation (a repeated key, a second click) is ignored.
    if (!isVisible())
        return;
    // The strong reference keeps the controller alive through the handler and the close, even if
    // the handler drops the last other owner.
    auto keep = sharedController();
    // Without a field the handler gets the parse of an empty text.
    if (m_handler)
        m_handler(ns::floatValue(m_inputView ? m_inputView->text() : std::string()));
    PelkEditorClose(*this);
}

void PelkInputFloatViewController::textFieldDidChangeSelection(ui::TextField&)
{
    if (m_doneButton)
        m_doneButton->setEnabled(true);
}

bool PelkInputFloatViewController::textFieldShouldReturn(ui::TextField&)
{
    doneAction();
    return true;
}

long PelkInputFloatViewController::numberOfComponentsInPickerView() const
{
    // The defaults, 2 and 0, give two columns.
    return long(m_bitBefore + m_bitAfter);
}

long PelkInputFloatViewController::numberOfRowsInComponent(long) const
{
    return 10;
}

std::string PelkInputFloatViewController::titleForRow(long row, long component) const
{
    // The unit check comes first. With bitBefore 2, bitAfter 0 and unit "kg", column 1 shows "5
    // kg" for row 5. Without a unit it shows "5.", so with a unit that column loses its point.
    if (!m_unitName.empty() && component == numberOfComponentsInPickerView() - 1)
        return ns::format("%ld %s", row, m_unitName.c_str());
    if (component + 1 == long(m_bitBefore))
        return ns::format("%ld.", row);
    return ns::format("%ld", row);
}

void PelkInputFloatViewController::didSelectRow(long, long)
{
    if (m_doneButton)
        m_doneButton->setEnabled(true);
}
