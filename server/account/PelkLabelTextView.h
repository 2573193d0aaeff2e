#pragma once
// A read-only, centred text in which chosen phrases are links: `linksDictionary` maps a link
// address ("view://Policy") to a phrase of `formattedText`, and the first occurrence of each
// phrase becomes a link drawn in `signatureColor`. A tap on a link goes to the delegate's
// `shouldInteractWithURL` with that address. Setting a property shows nothing until `refresh`,
// which takes the view's text colour and font as they are then. Main thread only.

#include "platform/graphics/Color.h"
#include "platform/ui/TextView.h"

#include <map>
#include <optional>
#include <string>

class PelkLabelTextView : public ui::TextView {
public:
    static std::shared_ptr<PelkLabelTextView> make(const cg::Rect& frame = {});

    // Kept for the screens; the view never reads it.
    const std::optional<std::string>& companyName() const { return m_companyName; }
    void setCompanyName(std::optional<std::string> name) { m_companyName = std::move(name); }
    const std::optional<cg::Color>& signatureColor() const { return m_signatureColor; }
    void setSignatureColor(std::optional<cg::Color> color) { m_signatureColor = std::move(color); }
    const std::optional<std::string>& formattedText() const { return m_formattedText; }
    void setFormattedText(std::optional<std::string> text) { m_formattedText = std::move(text); }
    // Link address -> the phrase it lies on.
    const std::map<std::string, std::string>& linksDictionary() const { return m_linksDictionary; }
    void setLinksDictionary(std::map<std::string, std::string> links) { m_linksDictionary = std::move(links); }

    // Rebuilds the shown text from the properties; no text shows as an empty text.
    void refresh();

protected:
    explicit PelkLabelTextView(const cg::Rect& frame);

private:
    std::optional<std::string> m_companyName;
    std::optional<cg::Color> m_signatureColor;
    std::optional<std::string> m_formattedText;
    std::map<std::string, std::string> m_linksDictionary;
    cg::TextAttributes m_paragraphDict;
    cg::TextAttributes m_linkAttributes;
};
