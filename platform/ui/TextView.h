#pragma once
// A scrollable, wrapped text, plain or attributed, editable or read-only. Its content size is
// the laid-out text plus the text container inset, so a screen can read how tall the text is.
// Links (ranges with a link attribute) are drawn with `linkTextAttributes` and, in a selectable
// view that is not being edited, a tap on one asks the delegate's `shouldInteractWithURL`; an
// address the delegate lets through is passed to the URL opener when one is set. Typed changes
// go through the delegate and are announced with "UITextViewTextDidChangeNotification" (object:
// the view). Main thread only.

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/EditableText.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextViewDelegate.h"

#include <functional>
#include <optional>

namespace ui {

extern const char* const TextViewTextDidChangeNotification; // "UITextViewTextDidChangeNotification"

class TextView : public ScrollView, public EditableText {
public:
    static std::shared_ptr<TextView> make(const cg::Rect& frame = {});

    void setText(std::string text);
    // The shown text with its attributes; after `setText` it carries the view's font and colour.
    cg::AttributedString attributedText() const;
    void setAttributedText(const cg::AttributedString& text);
    const cg::Font& font() const { return m_font; }
    void setFont(const cg::Font& font);
    const cg::Color& textColor() const { return m_textColor; }
    void setTextColor(const cg::Color& color);
    cg::TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(cg::TextAlignment alignment);
    cg::LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(cg::LineBreakMode mode);
    // Unset: links show in the tint colour; set (even empty): these lie over the links.
    const std::optional<cg::TextAttributes>& linkTextAttributes() const { return m_linkAttributes; }
    void setLinkTextAttributes(std::optional<cg::TextAttributes> attributes);
    const cg::EdgeInsets& textContainerInset() const { return m_containerInset; }
    void setTextContainerInset(const cg::EdgeInsets& inset);
    // Space at each end of every line inside the container (5 points, as the platform).
    double lineFragmentPadding() const { return m_padding; }
    void setLineFragmentPadding(double padding);

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }

    std::shared_ptr<TextViewDelegate> textViewDelegate() const { return m_textDelegate.lock(); }
    // Also the scroll delegate.
    void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate);

    // Opens the addresses the delegate lets through (the application sets it); none: nothing.
    static void setURLOpener(std::function<void(const std::string& url)> opener);

    // The laid-out text and where its top-left corner is, in bounds (content) coordinates.
    std::shared_ptr<const cg::TextLayout> textLayout() const;
    cg::Point textOrigin() const;
    cg::Rect caretRect() const override;

    bool canBecomeFirstResponder() const override;
    bool isTextInput() const override { return m_editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool canPerformEditAction(EditAction action) const override { return canPerformEdit(action); }
    void performEditAction(EditAction action) override { performEdit(action, *this); }
    void pressesBegan(const PressSet& presses, const Event& event) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void setFrame(const cg::Rect& frame) override;
    void setBounds(const cg::Rect& bounds) override;
    cg::Size sizeThatFits(cg::Size size) const override;
    void draw(cg::Context& context, const cg::Rect& rect) override;

protected:
    explicit TextView(const cg::Rect& frame);

private:
    double layoutWidth() const;
    double layoutHeightLimit() const;
    void textChanged();
    void updateContentSize();
    bool userReplace(cg::TextRange range, const std::string& replacement) override;
    void selectionChanged() override;
    void scrollToCaret();
    size_t indexAtPoint(cg::Point point) const;
    void moveVertically(int lines, bool extend);
    void moveToLineEdge(bool end, bool extend);

    std::optional<cg::AttributedString> m_attributed; // set while the text is attributed
    cg::Font m_font;
    cg::Color m_textColor = cg::Color::blackColor();
    cg::TextAlignment m_alignment = cg::TextAlignment::natural;
    cg::LineBreakMode m_lineBreakMode = cg::LineBreakMode::byWordWrapping;
    std::optional<cg::TextAttributes> m_linkAttributes;
    cg::EdgeInsets m_containerInset{8, 0, 8, 0};
    double m_padding = 5;
    bool m_editable = true;
    bool m_selectable = true;
    bool m_touchMoved = false;
    cg::Point m_touchStart;
    std::weak_ptr<TextViewDelegate> m_textDelegate;
    mutable std::shared_ptr<const cg::TextLayout> m_layout;
    mutable std::shared_ptr<const cg::TextLayout> m_previousLayout;
    mutable double m_layoutWidth = -1;
    mutable double m_layoutHeightLimit = 0;
};

}
