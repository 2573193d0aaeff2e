#pragma once
// A text with attributes over ranges of it. Ranges and indexes count UTF-16 units; ranges that
// reach past the end are cut at the end. A value; main thread when measured or drawn.

#include "platform/graphics/TextAttributes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cg {

class AttributedString {
public:
    struct Run {
        TextRange range;
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, const TextAttributes& attributes = {});
    // The same, from a holder that knows the text's UTF-16 length (an editor keeps it), so a long
    // text is not walked again.
    AttributedString(std::string text, std::size_t length, const TextAttributes& attributes);

    const std::string& string() const { return m_text; }
    std::size_t length() const { return m_length; }  // UTF-16 units

    void addAttribute(AttributeName name, const AttributeValue& value, TextRange range);
    void addAttributes(const TextAttributes& attributes, TextRange range);
    void setAttributes(const TextAttributes& attributes, TextRange range);
    void removeAttribute(AttributeName name, TextRange range);
    void appendAttributedString(const AttributedString& other);

    // The attributes at a UTF-16 index, and the run they cover; empty past the end.
    TextAttributes attributesAtIndex(std::size_t index, TextRange* effectiveRange = nullptr) const;
    // Runs in order, covering the whole text; neighbours differ.
    const std::vector<Run>& runs() const { return m_runs; }
    // A copy with `attributes` laid over every range that carries a link.
    AttributedString applyingToLinks(const TextAttributes& attributes) const;
    // UTF-16 range of the first literal occurrence of `needle`; location notFound when absent.
    TextRange rangeOfString(std::string_view needle) const;
    std::string key() const;

    bool operator==(const AttributedString&) const = default;

private:
    template<typename F> void edit(TextRange range, F&& change);
    void coalesce();

    std::string m_text;
    std::size_t m_length = 0;
    std::vector<Run> m_runs;
};

}
