/*
 * Turns the view's properties into shown text. make builds the view through the protected
 * constructor, which sets the fixed look, and installs a pan recognizer. refresh then lays colour,
 * font and link attributes over formattedText.
 */
#include "server/account/PelkLabelTextView.h"

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"

std::shared_ptr<PelkLabelTextView> PelkLabelTextView::make(const cg::Rect& frame)
{
    // Plain new is used because the constructor is protected and std::make_shared cannot reach it.
    auto view = std::shared_ptr<PelkLabelTextView>(new PelkLabelTextView(frame));
    view->installPanRecognizer();
    return view;
}

PelkLabelTextView::PelkLabelTextView(const cg::Rect& frame)
    : ui::TextView(frame)
{
    setBackgroundColor(cg::Color::clearColor());
    setFont(cg::Font::fontWithName("PingFangSC-Light", 12));
    setTextAlignment(cg::TextAlignment::center);
    setEditable(false);
    setSelectable(true);
}

void PelkLabelTextView::refresh()
{
    m_paragraphDict = {.paragraphStyle = cg::ParagraphStyle{.alignment = cg::TextAlignment::center}};
    m_linkAttributes = {.foregroundColor = m_signatureColor};

    const std::string whole = m_formattedText.value_or("");
    cg::AttributedString shown(whole, m_paragraphDict);
    const cg::TextRange all{0, shown.length()};
    shown.addAttribute(cg::AttributeName::foregroundColor, textColor(), all);
    shown.addAttribute(cg::AttributeName::font, font(), all);
    // The map is walked in address order. A phrase that is empty or absent from the text adds no
    // link.
    for (const auto& [address, phrase] : m_linksDictionary) {
        const cg::TextRange range = shown.rangeOfString(phrase);
        if (range.location != cg::TextRange::notFound && range.length > 0)
            shown.addAttribute(cg::AttributeName::link, address, range);
    }
    setAttributedText(shown);
    // An unset signatureColor gives link attributes with no colour.
    setLinkTextAttributes(m_linkAttributes);
}
