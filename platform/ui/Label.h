#pragma once
// A read-only text: one line by default (numberOfLines 0 wraps as many lines as needed), drawn
// centred vertically in the bounds, aligned left, centre or right, and, when asked, shrunk to
// fit the width on one line. The laid-out text is kept until the text, its attributes or the
// width change, so drawing and measuring again cost nothing. Main thread only.

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace ui {

class Label : public View {
public:
    static std::shared_ptr<Label> make(const cg::Rect& frame = {});

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    // Set: shown instead of the plain text, with the label's font, colour and alignment
    // wherever it carries none of its own.
    const std::optional<cg::AttributedString>& attributedText() const { return m_attributedText; }
    void setAttributedText(std::optional<cg::AttributedString> text);
    const cg::Font& font() const { return m_font; }
    void setFont(const cg::Font& font);
    const cg::Color& textColor() const { return m_textColor; }
    void setTextColor(const cg::Color& color);
    cg::TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(cg::TextAlignment alignment);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    cg::LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(cg::LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The text laid out in the current bounds (after any shrinking), and the font it uses.
    std::shared_ptr<const cg::TextLayout> textLayout() const;
    cg::Font effectiveFont() const;
    // Where the text's lines are drawn, in bounds coordinates.
    cg::Rect textRect() const;

    cg::Size sizeThatFits(cg::Size size) const override;
    void draw(cg::Context& context, const cg::Rect& rect) override;
    void setFrame(const cg::Rect& frame) override;
    void setBounds(const cg::Rect& bounds) override;

protected:
    explicit Label(const cg::Rect& frame);

private:
    cg::AttributedString shownText(const cg::Font& font) const;
    std::shared_ptr<const cg::TextLayout> layoutFor(double width, const cg::Font& font, double maxHeight) const;
    void changed();

    std::string m_text;
    std::optional<cg::AttributedString> m_attributedText;
    cg::Font m_font;
    cg::Color m_textColor = cg::Color::blackColor();
    cg::TextAlignment m_alignment = cg::TextAlignment::natural;
    int m_numberOfLines = 1;
    cg::LineBreakMode m_lineBreakMode = cg::LineBreakMode::byTruncatingTail;
    bool m_adjustsFontSize = false;
    double m_minimumScaleFactor = 0;
    bool m_enabled = true;
    // The last layout, for the bounds it was made for.
    mutable std::shared_ptr<const cg::TextLayout> m_layout;
    mutable cg::Size m_layoutSize;
    mutable std::optional<cg::Font> m_fittedFont;
};

}
