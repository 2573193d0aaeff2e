#pragma once
// What a text field asks and tells the object that looks after it. Every call is optional; the
// defaults allow everything. Held weakly by the field.

#include "platform/graphics/TextAttributes.h"

#include <string>

namespace ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField& textField) { return true; }
    virtual void textFieldDidBeginEditing(TextField& textField) {}
    virtual bool textFieldShouldEndEditing(TextField& textField) { return true; }
    virtual void textFieldDidEndEditing(TextField& textField) {}
    // `range` in UTF-16 units of the current text; `string` the text that would replace it.
    virtual bool shouldChangeCharactersInRange(TextField& textField, cg::TextRange range, const std::string& string)
    {
        return true;
    }
    virtual bool textFieldShouldClear(TextField& textField) { return true; }
    virtual bool textFieldShouldReturn(TextField& textField) { return true; }
    virtual void textFieldDidChangeSelection(TextField& textField) {}
};

}
