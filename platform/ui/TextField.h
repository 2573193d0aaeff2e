#pragma once
// A one-line editable text. It takes the focus when tapped (if its delegate agrees), shows a
// caret, takes typed text and editing keys from the window, scrolls sideways to keep the caret
// in view, shows its placeholder while empty, bullets for secure entry, an optional clear button
// and left and right views by their modes. Every change the user makes is offered to the
// delegate first and then announced with "UITextFieldTextDidChangeNotification" (object: the
// field); setting `text` in code announces nothing. Return goes to `textFieldShouldReturn`.
// Main thread only.

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Control.h"
#include "platform/ui/EditableText.h"
#include "platform/ui/TextFieldDelegate.h"

#include <optional>
#include <string>

namespace ui {

extern const char* const TextFieldTextDidChangeNotification; // "UITextFieldTextDidChangeNotification"

enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };
enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

class TextField : public Control, public EditableText {
public:
    static std::shared_ptr<TextField> make(const cg::Rect& frame = {});

    virtual void setText(std::string text);
    const std::optional<std::string>& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::optional<std::string> placeholder);
    const cg::Font& font() const { return m_font; }
    void setFont(const cg::Font& font);
    const cg::Color& textColor() const { return m_textColor; }
    void setTextColor(const cg::Color& color);
    cg::TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(cg::TextAlignment alignment);
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style);
    bool clearsOnBeginEditing() const { return m_clearsOnBeginEditing; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBeginEditing = clears; }

    TextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    virtual void setClearButtonMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(TextFieldViewMode mode);

    TextAutocapitalizationType autocapitalizationType() const { return m_traits.autocapitalizationType; }
    void setAutocapitalizationType(TextAutocapitalizationType type) { m_traits.autocapitalizationType = type; }
    TextSpellCheckingType spellCheckingType() const { return m_traits.spellCheckingType; }
    void setSpellCheckingType(TextSpellCheckingType type) { m_traits.spellCheckingType = type; }
    TextAutocorrectionType autocorrectionType() const { return m_traits.autocorrectionType; }
    void setAutocorrectionType(TextAutocorrectionType type) { m_traits.autocorrectionType = type; }
    bool isSecureTextEntry() const { return m_traits.secureTextEntry; }
    void setSecureTextEntry(bool secure);

    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { m_delegate = std::move(delegate); }

    // Where things go, in bounds coordinates.
    cg::Rect textRectForBounds(const cg::Rect& bounds) const;
    cg::Rect clearButtonRectForBounds(const cg::Rect& bounds) const;
    cg::Rect leftViewRectForBounds(const cg::Rect& bounds) const;
    cg::Rect rightViewRectForBounds(const cg::Rect& bounds) const;
    bool isClearButtonShown() const;
    // The caret's rectangle, in bounds coordinates, while editing.
    cg::Rect caretRect() const override;

    bool canBecomeFirstResponder() const override;
    bool isTextInput() const override { return true; }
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
    void layoutSubviews() override;
    void draw(cg::Context& context, const cg::Rect& rect) override;
    cg::Size sizeThatFits(cg::Size size) const override;
    void setEnabled(bool enabled) override;

protected:
    explicit TextField(const cg::Rect& frame);

private:
    bool viewShown(TextFieldViewMode mode) const;
    std::string shownText() const;
    size_t shownIndex(size_t index) const;
    std::shared_ptr<const cg::TextLayout> textLayout() const;
    size_t indexAtPoint(cg::Point point) const;
    // Offers the change to the delegate, makes it, and announces it.
    bool userReplace(cg::TextRange range, const std::string& replacement) override;
    void selectionChanged() override;
    void scrollToCaret();
    void clearByButton();

    std::optional<std::string> m_placeholder;
    cg::Font m_font;
    cg::Color m_textColor = cg::Color::blackColor();
    cg::TextAlignment m_alignment = cg::TextAlignment::natural;
    TextBorderStyle m_borderStyle = TextBorderStyle::None;
    bool m_clearsOnBeginEditing = false;
    TextFieldViewMode m_clearButtonMode = TextFieldViewMode::Never;
    std::shared_ptr<View> m_leftView;
    TextFieldViewMode m_leftViewMode = TextFieldViewMode::Never;
    std::shared_ptr<View> m_rightView;
    TextFieldViewMode m_rightViewMode = TextFieldViewMode::Never;
    std::weak_ptr<TextFieldDelegate> m_delegate;
    bool m_pressOnClearButton = false;
    bool m_dragSelecting = false; // a press that moved selects from where it began
    cg::Point m_pressStart;
    double m_scrollX = 0;
};

}
