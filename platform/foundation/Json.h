#pragma once
// JSON values (nlohmann::json): objects, lists, texts, integers, floats, booleans and null stay
// apart. Parsing never throws; it gives none and the parser's error text. `description` is the
// platform's text of a value for log lines ("%@").

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace ns {

using Json = nlohmann::json;

struct JSONSerialization {
    // Objects and lists nested deeper than this are refused: no reply of the site comes near
    // it, and it bounds every recursion over a parsed value (copies, comparisons, descriptions)
    // that a hostile text could otherwise drive through the stack.
    static constexpr int maximumDepth = 64;

    // Parses UTF-8 JSON text. Only an object or a list may stand at the top unless
    // `allowFragments`; anything else, trailing garbage, invalid UTF-8 or nesting deeper than
    // `maximumDepth` gives none and, when `error` is given, the error's description.
    static std::optional<Json> JSONObjectWithData(std::string_view text, std::string* error = nullptr,
                                                  bool allowFragments = false);
};

// The platform's description of a value: a text as it is at the top and quoted inside
// collections when it needs quotes, numbers in decimal, booleans as 1 and 0, null as "<null>",
// objects as "{ key = value; }" and lists as "( a, b )" on indented lines. Collections below
// `JSONSerialization::maximumDepth` levels are written as "{...}" and "(...)".
std::string description(const Json& value);

// Readings of a JSON value the way the platform's number and text objects answer them.
// A text is read with the text readings of TextNumbers.h; any other kind gives 0 / false.
long long jsonIntegerValue(const Json& value);
double jsonDoubleValue(const Json& value);
bool jsonBoolValue(const Json& value);
// A text as it is, a number as its decimal text ("42", "2.5"), a boolean as "1"/"0", else none.
std::optional<std::string> jsonStringValue(const Json& value);
// The member `key` of an object, or nullptr when `value` is not an object or lacks it.
const Json* jsonMember(const Json& value, const std::string& key);

} // namespace ns
