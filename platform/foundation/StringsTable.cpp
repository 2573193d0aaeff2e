/*
 * Parses a strings table with a Reader cursor over the text. parseStringsTable repeatedly skips
 * space and comments, then reads a key token followed either by ';' or by '=', a value token and
 * ';'. When any step fails, the entries read so far are copied into partial and none is returned.
 * Entries go into a std::map, so a repeated key keeps its last value.
 */
#include "platform/foundation/StringsTable.h"

#include <glib.h>

namespace ns {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text)
    {
        // The mark is skipped only at the very start; the same bytes later in the text are
        // ordinary text.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") // a byte-order mark
            m_at = 3;
    }

    // Skips white space and comments; false on an unterminated comment.
    bool skip()
    {
        while (m_at < m_text.size()) {
            char c = m_text[m_at];
            if (g_ascii_isspace(c)) {
                ++m_at;
            } else if (m_text.substr(m_at, 2) == "//") {
                // A line comment runs through its newline, or to the end of the text when no
                // newline follows.
                size_t end = m_text.find('\n', m_at);
                m_at = end == std::string_view::npos ? m_text.size() : end + 1;
            } else if (m_text.substr(m_at, 2) == "/*") {
                size_t end = m_text.find("*/", m_at + 2);
                if (end == std::string_view::npos)
                    return false;
                m_at = end + 2;
            } else {
                break;
            }
        }
        return true;
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    bool take(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // A quoted text, or a bare word of letters, digits and "_.-$:/".
    std::optional<std::string> token()
    {
        if (take('"'))
            return quoted();
        // Bare words may contain '/', but skip runs first, so a "//" at the start of a token has
        // already been taken as a comment.
        size_t start = m_at;
        while (m_at < m_text.size()
               && (g_ascii_isalnum(m_text[m_at]) || std::string_view("_.-$:/").find(m_text[m_at]) != std::string_view::npos))
            ++m_at;
        // Nothing readable here, such as a stray '=', gives none.
        if (m_at == start)
            return std::nullopt;
        return std::string(m_text.substr(start, m_at - start));
    }

private:
    std::optional<std::string> quoted()
    {
        std::string out;
        while (m_at < m_text.size()) {
            char c = m_text[m_at++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (m_at >= m_text.size())
                return std::nullopt;
            char e = m_text[m_at++];
            switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'U':
            case 'u': {
                // Exactly four hex digits must follow; if fewer remain in the text, the entry is
                // malformed.
                if (m_at + 4 > m_text.size())
                    return std::nullopt;
                std::string hex(m_text.substr(m_at, 4));
                char* end = nullptr;
                auto unit = static_cast<gunichar>(g_ascii_strtoull(hex.c_str(), &end, 16));
                if (*end)
                    return std::nullopt;
                m_at += 4;
                // A high surrogate followed by an escaped low one is one character.
                if (unit >= 0xD800 && unit < 0xDC00 && m_at + 6 <= m_text.size() && m_text[m_at] == '\\'
                    && (m_text[m_at + 1] == 'U' || m_text[m_at + 1] == 'u')) {
                    std::string low(m_text.substr(m_at + 2, 4));
                    auto second = static_cast<gunichar>(g_ascii_strtoull(low.c_str(), &end, 16));
                    if (!*end && second >= 0xDC00 && second < 0xE000) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
                        m_at += 6;
                    }
                }
                if (unit >= 0xD800 && unit < 0xE000)
                    unit = 0xFFFD; // a lone surrogate has no UTF-8 form
                // g_unichar_to_utf8 writes at most 6 bytes and returns how many it wrote.
                char utf8[6];
                out.append(utf8, static_cast<size_t>(g_unichar_to_utf8(unit, utf8)));
                break;
            }
            default: out.push_back(e); // \" \\ and any other escaped character
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

std::optional<StringsTable> parseStringsTable(std::string_view text, StringsTable* partial)
{
    StringsTable table;
    Reader reader(text);
    // Copies the table as it stands, so partial holds every entry completed before the fault.
    auto fault = [&]() -> std::optional<StringsTable> {
        if (partial)
            *partial = table;
        return std::nullopt;
    };
    while (true) {
        if (!reader.skip())
            return fault();
        if (reader.atEnd())
            return table;
        auto key = reader.token();
        if (!key || !reader.skip())
            return fault();
        if (reader.take(';')) { // "key"; stands for "key" = "key";
            table[*key] = *key;
            continue;
        }
        if (!reader.take('=') || !reader.skip())
            return fault();
        auto value = reader.token();
        if (!value || !reader.skip() || !reader.take(';'))
            return fault();
        table[*key] = *value;
    }
}

} // namespace ns
