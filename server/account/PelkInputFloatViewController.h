#pragma once
// PelkInputFloatViewController: a screen that edits a number in one field. The field shows the
// value with `bitAfter` decimals; Done (or the return key) reports the field read as a number
// (leading white space skipped, the longest numeric prefix, 0 without one) and closes the
// screen. It also answers a digit picker's questions (a column per digit, ten rows each) for a
// caller that shows one; this platform has no picker view, so those calls take no sender.
// Main thread only.

#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class BarButtonItem;
class TextField;
}

using PelkFloatEditHandler = std::function<void(float value)>;

class PelkInputFloatViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    explicit PelkInputFloatViewController(float value);

    const std::shared_ptr<ui::TextField>& inputView() const { return m_inputView; }
    float value() const { return m_value; }
    unsigned long bitBefore() const { return m_bitBefore; }
    void setBitBefore(unsigned long digits) { m_bitBefore = digits; }
    unsigned long bitAfter() const { return m_bitAfter; }
    void setBitAfter(unsigned long digits) { m_bitAfter = digits; }
    const PelkFloatEditHandler& handler() const { return m_handler; }
    void setHandler(PelkFloatEditHandler handler) { m_handler = std::move(handler); }
    const std::string& unitName() const { return m_unitName; }
    void setUnitName(std::string name) { m_unitName = std::move(name); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void doneAction();
    void textFieldDidChangeSelection(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

    // The digit picker's data source and delegate.
    long numberOfComponentsInPickerView() const;
    long numberOfRowsInComponent(long component) const;
    std::string titleForRow(long row, long component) const;
    void didSelectRow(long row, long component);

private:
    std::shared_ptr<ui::TextField> m_inputView;
    std::shared_ptr<ui::BarButtonItem> m_doneButton;
    float m_value;
    unsigned long m_bitBefore = 2;
    unsigned long m_bitAfter = 0;
    PelkFloatEditHandler m_handler;
    std::string m_unitName;
};
