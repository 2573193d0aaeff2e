#pragma once
// NSArticleRecord: the readers of the server's article, media and comment records. The records
// stay the parsed JSON objects and travel unchanged; readers look a key up when they need it.
// No reader fails: a missing key, a null, or a record that is not an object gives the empty
// value of the field's type (empty text, 0, false, an empty list). Pure functions, any thread.

#include "platform/foundation/Json.h"
#include "platform/net/URL.h"

#include <optional>
#include <string>

class NSArticleRecord {
public:
    // A text as it is, a number or flag as its decimal text; empty for anything else.
    static std::string stringForKey(const ns::Json& record, const std::string& key);
    // The same, but none for a missing key, a null, or a list or object.
    static std::optional<std::string> optionalStringForKey(const ns::Json& record, const std::string& key);
    // The platform's number readings (a text is read for its leading number).
    static long long integerForKey(const ns::Json& record, const std::string& key);
    static double doubleForKey(const ns::Json& record, const std::string& key);
    static bool boolForKey(const ns::Json& record, const std::string& key);
    // The list under `key`, or an empty list.
    static ns::Json arrayForKey(const ns::Json& record, const std::string& key);

    // The record's "id" as decimal text (a text id as it is); none without an id.
    static std::optional<std::string> idString(const ns::Json& record);
    // Two records describe the same item when the decimal texts of their "id" are equal.
    static bool sameID(const ns::Json& a, const ns::Json& b);
    // "auth_id" as "%ld" of its integer value: the key of a writer's face picture.
    static std::string authorID(const ns::Json& record);
    // The record's "url" when it forms an address; none for missing, empty or malformed.
    static std::optional<ns::URL> address(const ns::Json& record);

    // The server path of the full article with the id `articleID` (decimal text), the id
    // percent-encoded so that it stays one path segment.
    static std::string articlePath(const std::string& articleID);
    // The full article from its reply text; none when the text is not JSON.
    static std::optional<ns::Json> fullArticleFromText(const std::optional<std::string>& text);
};
