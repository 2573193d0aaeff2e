/*
 * Builds two 128-entry lookup tables at compile time from one reserved set, the query table adding
 * CR and LF, and runs each text through one loop that escapes a byte when it is 0x80 or above or
 * marked in its table. The two public functions differ only in the table they pass.
 */
#include "server/client/NSDjangoStringEncoder.h"

#include <array>
#include <string_view>

namespace {

// The form set: space ! " # $ % & ' ( ) * + , / : ; < = > ? @ [ \ ] ^ ` { | }
constexpr std::string_view formReserved = " !\"#$%&'()*+,/:;<=>?@[\\]^`{|}";

using ReservedTable = std::array<bool, 128>;

constexpr ReservedTable makeTable(bool withLineEnds)
{
    ReservedTable table{};
    for (char c : formReserved)
        table[static_cast<unsigned char>(c)] = true;
    if (withLineEnds) {
        table['\r'] = true;
        table['\n'] = true;
    }
    return table;
}

constexpr ReservedTable formTable = makeTable(false);
constexpr ReservedTable queryTable = makeTable(true);

std::string encode(const std::string& text, const ReservedTable& reserved)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (char ch : text) {
        auto byte = static_cast<unsigned char>(ch);
        // The 0x80 test comes first, so the table is only indexed below 128. For example, the
        // bytes C3 A9 become "%C3%A9" and a space becomes "%20".
        if (byte >= 0x80 || reserved[byte]) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

std::string NSDjangoStringEncoder::encoder(const std::optional<std::string>& text)
{
    return text ? encode(*text, queryTable) : std::string();
}

std::string NSDjangoStringEncoder::formEncoder(const std::string& text)
{
    return encode(text, formTable);
}
