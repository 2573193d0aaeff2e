/*
 * Parses JSON text into nlohmann values after a cheap, non-recursive depth scan, and turns values
 * back into the platform's description text and into integer, double, boolean and text readings.
 * JSONObjectWithData runs nestingDepth first, so no value nested past maximumDepth is ever built.
 * It then parses without exceptions, and only on failure parses a second time with exceptions to
 * get the error text. describe recurses over a value with the same depth cap, using quoted for
 * keys and nested texts. The reading helpers switch on the value's stored kind and hand texts to
 * the readings of TextNumbers.h.
 */
#include "platform/foundation/Json.h"

#include "platform/foundation/TextNumbers.h"

#include <algorithm>
#include <charconv>

namespace ns {

namespace {

// The deepest nesting of objects and lists in `text`, counted without recursion and stopping
// as soon as `limit` is passed. Brackets inside strings do not count; text that is no JSON may
// count wrongly, which is harmless: the parser refuses it anyway.
int nestingDepth(std::string_view text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the character after it, so an escaped quote inside a string does
            // not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // With limit 64, the 65th opening bracket makes deepest 65 and the scan returns at
            // once, so a text of a million opening brackets costs only 65 steps before it is
            // refused.
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if (c == '}' || c == ']') {
            // Unbalanced closers can drive depth below zero; deepest never shrinks, and the parser
            // rejects such text anyway.
            --depth;
        }
    }
    return deepest;
}

} // namespace

std::optional<Json> JSONSerialization::JSONObjectWithData(std::string_view text, std::string* error,
                                                          bool allowFragments)
{
    // Refused before any parsing, so no value deeper than maximumDepth is ever built for later
    // recursive copies, comparisons or describe to walk.
    if (nestingDepth(text, maximumDepth) > maximumDepth) {
        if (error)
            *error = "The data couldn't be read because it isn't in the correct format. "
                     "(objects and lists are nested more than " + std::to_string(maximumDepth) + " deep)";
        return std::nullopt;
    }
    // The last argument false turns exceptions off, so a failure gives a discarded value; nullptr
    // means no parser callback.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        if (error) {
            // Parse again with exceptions only to learn where and why it failed.
            try {
                // This second parse runs only when an error text is wanted; if it succeeds after
                // all, the plain message without a reason is kept.
                Json again = Json::parse(text.begin(), text.end());
                (void)again;
                *error = "The data couldn't be read because it isn't in the correct format.";
            } catch (const Json::exception& e) {
                *error = std::string("The data couldn't be read because it isn't in the correct format. (")
                    + e.what() + ")";
            }
        }
        return std::nullopt;
    }
    // With allowFragments a bare text, number, boolean or null at the top is returned as it is.
    if (!allowFragments && !value.is_object() && !value.is_array()) {
        if (error)
            *error = "The data couldn't be read because it isn't in the correct format. "
                     "(JSON text did not start with array or object)";
        return std::nullopt;
    }
    return value;
}

namespace {

// std::to_chars with no precision gives the shortest text that reads back to the same double, so
// 2.5 gives 2.5 and 0.1 gives 0.1; 64 bytes hold any such text.
std::string numberText(double number)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

// Empty text needs quotes, as does any byte other than ASCII letters, digits and _ . $ / : -, so a
// b, a=b or any non-ASCII text is quoted while path/to:x is not.
bool needsQuotes(const std::string& text)
{
    if (text.empty())
        return true;
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '.' || c == '$' || c == '/' || c == ':' || c == '-';
        if (!plain)
            return true;
    }
    return false;
}

// Only quote, backslash, line feed, tab and carriage return are escaped; other control and
// non-ASCII bytes are copied as they are between the quotes, so a"b becomes "a\"b".
std::string quoted(const std::string& text)
{
    if (!needsQuotes(text))
        return text;
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

void describe(const Json& value, int depth, bool nested, std::string& out)
{
    // A collection reached at depth maximumDepth is abbreviated instead of walked; a scalar at
    // that depth is still written in full.
    if (depth >= JSONSerialization::maximumDepth && (value.is_object() || value.is_array())) {
        out += value.is_object() ? "{...}" : "(...)";
        return;
    }
    // Members sit one level deeper than the closing bracket, four spaces per level: at depth 1
    // members get 8 spaces and the closer 4.
    const std::string indent(4 * depth, ' ');
    const std::string inner(4 * (depth + 1), ' ');
    switch (value.type()) {
    // Null is quoted only inside a collection, so a bare null prints <null> and a member prints
    // "<null>".
    case Json::value_t::null: out += nested ? "\"<null>\"" : "<null>"; break;
    case Json::value_t::boolean: out += value.get<bool>() ? "1" : "0"; break;
    case Json::value_t::number_integer: out += std::to_string(value.get<long long>()); break;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<unsigned long long>()); break;
    case Json::value_t::number_float: out += numberText(value.get<double>()); break;
    case Json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        // A text at the top is written as it stands; inside a collection it is quoted when
        // needsQuotes says so.
        out += nested ? quoted(text) : text;
        break;
    }
    case Json::value_t::object:
        out += "{\n";
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Keys follow the same quoting rule and each member ends with a semicolon, so an
            // object with a = 1 prints {, then four spaces and a = 1;, then }.
            out += inner + quoted(it.key()) + " = ";
            describe(it.value(), depth + 1, true, out);
            out += ";\n";
        }
        out += indent + "}";
        break;
    case Json::value_t::array:
        out += "(\n";
        for (size_t i = 0; i < value.size(); ++i) {
            out += inner;
            describe(value[i], depth + 1, true, out);
            // Every element but the last is followed by a comma, so [1,2] prints (, then 1, and 2
            // on their own indented lines, then ).
            out += i + 1 < value.size() ? ",\n" : "\n";
        }
        out += indent + ")";
        break;
    default: out += "<binary>"; break;
    }
}

} // namespace

std::string description(const Json& value)
{
    std::string out;
    describe(value, 0, false, out);
    return out;
}

// Each kind is read through its own branch; a text goes to integerValue, and null, objects, lists
// and binary give 0. A float is cut toward zero, so 3.9 gives 3 and -3.9 gives -3.
long long jsonIntegerValue(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer: return value.get<long long>();
    case Json::value_t::number_unsigned: return static_cast<long long>(value.get<unsigned long long>());
    case Json::value_t::number_float: return static_cast<long long>(value.get<double>()); // truncates
    case Json::value_t::string: return integerValue(value.get_ref<const std::string&>());
    default: return 0;
    }
}

// Integers of either sign are widened to double; a text goes to doubleValue, and any other kind
// gives 0.
double jsonDoubleValue(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: return doubleValue(value.get_ref<const std::string&>());
    default: return 0;
    }
}

// Any nonzero number is true, so 0.5 gives true here while jsonIntegerValue gives 0 for it.
bool jsonBoolValue(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return value.get<double>() != 0;
    case Json::value_t::string: return boolValue(value.get_ref<const std::string&>());
    default: return false;
    }
}

// Numbers and booleans are written through description, so 2.5 gives "2.5" and true gives "1".
std::optional<std::string> jsonStringValue(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number() || value.is_boolean())
        return description(value);
    return std::nullopt;
}

// The pointer points into value itself, so it is valid only while that object lives and is left
// unchanged.
const Json* jsonMember(const Json& value, const std::string& key)
{
    if (!value.is_object())
        return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

} // namespace ns
