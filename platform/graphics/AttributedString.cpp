/*
 * Keeps the text with an ordered list of runs that tile its UTF-16 length. Every attribute edit
 * goes through edit(), which splits runs at the range's ends and changes the pieces inside.
 * coalesce() then merges equal neighbours, so runs() keeps its contract after each change.
 */
#include "platform/graphics/AttributedString.h"

#include "platform/foundation/Text.h"

#include <algorithm>

namespace cg {

AttributedString::AttributedString(std::string text, const TextAttributes& attributes)
    : m_text(std::move(text)), m_length(ns::utf16Length(m_text))
{
    // An empty text has no runs, so attributesAtIndex on it finds nothing.
    if (m_length)
        m_runs.push_back({{0, m_length}, attributes});
}

AttributedString::AttributedString(std::string text, std::size_t length, const TextAttributes& attributes)
    : m_text(std::move(text)), m_length(length)
{
    if (m_length)
        m_runs.push_back({{0, m_length}, attributes});
}

template<typename F> void AttributedString::edit(TextRange range, F&& change)
{
    std::size_t from = std::min(range.location, m_length);
    // The length is clamped before the addition. Example: length 5 and range {3, SIZE_MAX} give
    // from 3 and to 5.
    std::size_t to = std::min(range.location + std::min(range.length, m_length), m_length);
    if (from >= to)
        return;
    std::vector<Run> out;
    out.reserve(m_runs.size() + 2);
    for (const Run& run : m_runs) {
        std::size_t a = run.range.location, b = run.range.end();
        if (b <= from || a >= to) {
            out.push_back(run);
            continue;
        }
        if (a < from)
            out.push_back({{a, from - a}, run.attributes});
        // A run that straddles the range splits into up to three pieces. Example: run {0,10} with
        // range {3,4} becomes {0,3} kept, {3,4} changed and {7,3} kept.
        Run middle{{std::max(a, from), std::min(b, to) - std::max(a, from)}, run.attributes};
        change(middle.attributes);
        out.push_back(middle);
        if (b > to)
            out.push_back({{to, b - to}, run.attributes});
    }
    m_runs = std::move(out);
    // The change can make a piece equal to its neighbour, for example by removing an attribute the
    // neighbour lacks, so pieces are merged again.
    coalesce();
}

void AttributedString::coalesce()
{
    std::vector<Run> out;
    for (Run& run : m_runs) {
        if (!out.empty() && out.back().attributes == run.attributes)
            out.back().range.length += run.range.length;
        else
            out.push_back(std::move(run));
    }
    m_runs = std::move(out);
}

void AttributedString::addAttribute(AttributeName name, const AttributeValue& value, TextRange range)
{
    edit(range, [&](TextAttributes& a) { a.set(name, value); });
}

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range)
{
    edit(range, [&](TextAttributes& a) { a.merge(attributes); });
}

void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range)
{
    edit(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::removeAttribute(AttributeName name, TextRange range)
{
    edit(range, [&](TextAttributes& a) { a.remove(name); });
}

void AttributedString::appendAttributedString(const AttributedString& other)
{
    std::size_t shift = m_length;
    m_text += other.m_text;
    m_length += other.m_length;
    for (Run run : other.m_runs) {
        // The other string's runs shift past this text; coalesce then joins the seam when both
        // sides carry the same attributes.
        run.range.location += shift;
        m_runs.push_back(std::move(run));
    }
    coalesce();
}

TextAttributes AttributedString::attributesAtIndex(std::size_t index, TextRange* effective) const
{
    for (const Run& run : m_runs) {
        if (index >= run.range.location && index < run.range.end()) {
            if (effective)
                *effective = run.range;
            return run.attributes;
        }
    }
    // Past the end, or on an empty text, the effective range is notFound with length 0.
    if (effective)
        *effective = {TextRange::notFound, 0};
    return {};
}

AttributedString AttributedString::applyingToLinks(const TextAttributes& attributes) const
{
    AttributedString copy = *this;
    for (const Run& run : m_runs)
        if (run.attributes.link)
            copy.addAttributes(attributes, run.range);
    return copy;
}

TextRange AttributedString::rangeOfString(std::string_view needle) const
{
    auto at = ns::rangeOfString(m_text, needle);
    if (!at || needle.empty())
        return {TextRange::notFound, 0};
    return {*at, ns::utf16Length(needle)};
}

std::string AttributedString::key() const
{
    // Prefixing the byte size separates the text from the run list that follows, so a '|' inside
    // the text cannot pass for a run boundary.
    std::string k = std::to_string(m_text.size()) + ":" + m_text;
    for (const Run& run : m_runs)
        k += "|" + std::to_string(run.range.location) + "+" + std::to_string(run.range.length) + run.attributes.key();
    return k;
}

}
