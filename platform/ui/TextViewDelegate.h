#pragma once
// What a text view asks and tells the object that looks after it; every call is optional and
// the defaults allow everything. Held weakly by the view.

#include "platform/graphics/TextAttributes.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <string>

namespace ui {

class TextView;

enum class TextItemInteraction { InvokeDefaultAction = 0, PresentActions = 1, Preview = 2 };

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView& textView) { return true; }
    virtual void textViewDidBeginEditing(TextView& textView) {}
    virtual bool textViewShouldEndEditing(TextView& textView) { return true; }
    virtual void textViewDidEndEditing(TextView& textView) {}
    // `range` in UTF-16 units; `text` what would replace it ("\n" for Return).
    virtual bool shouldChangeTextInRange(TextView& textView, cg::TextRange range, const std::string& text) { return true; }
    virtual void textViewDidChange(TextView& textView) {}
    virtual void textViewDidChangeSelection(TextView& textView) {}
    // A tap on a link; true lets the platform open the address.
    virtual bool shouldInteractWithURL(TextView& textView, const std::string& url, cg::TextRange range,
        TextItemInteraction interaction)
    {
        return true;
    }
};

}
