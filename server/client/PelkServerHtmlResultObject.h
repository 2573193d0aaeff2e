#pragma once
// The JSON reply envelope of the site's server: "error" (present means failure), "result" (a
// list or a text, by path) and "more_url" (the next page). A value object, any thread.
// A reply that does not parse as a JSON object gives success NO and a "Received json error:"
// text; only no text or an empty text gives no object.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

class PelkServerHtmlResultObject {
public:
    static std::shared_ptr<PelkServerHtmlResultObject> initWithHtml(
        const std::optional<std::string>& html);

    bool success() const { return m_success; }
    const std::optional<std::string>& errString() const { return m_errString; }
    // The "result" member as it came, for callers that expect a list.
    const std::optional<ns::Json>& resultsArray() const { return m_result; }
    const std::optional<std::string>& moreResultsURL() const { return m_moreResultsURL; }
    // The "result" member again, for callers that expect a text: a text as it is, a number in
    // decimal, a flag as "1" or "0"; none for anything else.
    std::optional<std::string> resultString() const;

private:
    bool m_success = false;
    std::optional<std::string> m_errString;
    std::optional<ns::Json> m_result;
    std::optional<std::string> m_moreResultsURL;
};
