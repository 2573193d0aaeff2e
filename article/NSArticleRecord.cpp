/*
 * Reads fields out of parsed article JSON through one helper, `present`, which treats a missing
 * member and a JSON null alike. Each typed reader therefore returns its empty value (empty text,
 * 0, false, an empty array, none) in both cases. Conversions are left to the ns:: JSON helpers,
 * ids are compared as decimal text, and articlePath passes ids through NSDjangoStringEncoder.
 */
#include "article/NSArticleRecord.h"

#include "server/client/NSDjangoStringEncoder.h"

namespace {

// The member, or nullptr for a missing one and for null.
const ns::Json* present(const ns::Json& record, const std::string& key)
{
    const ns::Json* value = ns::jsonMember(record, key);
    return value && !value->is_null() ? value : nullptr;
}

} // namespace

std::string NSArticleRecord::stringForKey(const ns::Json& record, const std::string& key)
{
    return optionalStringForKey(record, key).value_or(std::string());
}

std::optional<std::string> NSArticleRecord::optionalStringForKey(const ns::Json& record, const std::string& key)
{
    const ns::Json* value = present(record, key);
    return value ? ns::jsonStringValue(*value) : std::nullopt;
}

long long NSArticleRecord::integerForKey(const ns::Json& record, const std::string& key)
{
    const ns::Json* value = present(record, key);
    return value ? ns::jsonIntegerValue(*value) : 0;
}

double NSArticleRecord::doubleForKey(const ns::Json& record, const std::string& key)
{
    const ns::Json* value = present(record, key);
    return value ? ns::jsonDoubleValue(*value) : 0;
}

bool NSArticleRecord::boolForKey(const ns::Json& record, const std::string& key)
{
    const ns::Json* value = present(record, key);
    // A missing key or a null reads as false, without calling the converter.
    return value && ns::jsonBoolValue(*value);
}

ns::Json NSArticleRecord::arrayForKey(const ns::Json& record, const std::string& key)
{
    const ns::Json* value = present(record, key);
    // A present value that is not an array, such as a text or an object, also gives an empty
    // array.
    return value && value->is_array() ? *value : ns::Json::array();
}

std::optional<std::string> NSArticleRecord::idString(const ns::Json& record)
{
    const ns::Json* value = present(record, "id");
    return value ? ns::jsonStringValue(*value) : std::nullopt;
}

bool NSArticleRecord::sameID(const ns::Json& a, const ns::Json& b)
{
    // Two records that both lack an id do not match, because a missing left id ends the test as
    // false. A number id and a text id match when their texts are equal.
    auto left = idString(a);
    return left && left == idString(b);
}

std::string NSArticleRecord::authorID(const ns::Json& record)
{
    // A missing or null "auth_id" reads as 0, so the key becomes "0".
    return std::to_string(integerForKey(record, "auth_id"));
}

std::optional<ns::URL> NSArticleRecord::address(const ns::Json& record)
{
    const ns::Json* value = present(record, "url");
    // A number or other non-text "url" gives none without being parsed.
    if (!value || !value->is_string())
        return std::nullopt;
    return ns::URL::parse(value->get<std::string>());
}

std::string NSArticleRecord::articlePath(const std::string& articleID)
{
    // An id from an opened link must not reach another server path: anything that could end
    // the segment or start a query is escaped; digits pass unchanged.
    return "/article/article_" + NSDjangoStringEncoder::encoder(articleID) + "_json.html";
}

std::optional<ns::Json> NSArticleRecord::fullArticleFromText(const std::optional<std::string>& text)
{
    // No reply text gives none, and the parser is never called.
    if (!text)
        return std::nullopt;
    return ns::JSONSerialization::JSONObjectWithData(*text);
}
