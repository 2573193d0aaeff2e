#include "server/client/PelkServerHtmlResultObject.h"

std::shared_ptr<PelkServerHtmlResultObject> PelkServerHtmlResultObject::initWithHtml(
    const std::optional<std::string>& html)
{
    if (!html || html->empty())
        return nullptr;
    auto object = std::make_shared<PelkServerHtmlResultObject>();
    std::string error;
    const auto reply = ns::JSONSerialization::JSONObjectWithData(*html, &error);
    if (!reply) {
        object->m_errString = "Received json error:" + error;
        return object;
    }
    // A list parses but is no envelope; reading members from it would be a fault.
    if (!reply->is_object()) {
        object->m_errString = "Received json error:the reply is a list, not an object";
        return object;
    }
    // An "error" that is no text (null, a number) still means failure; it reads as the
    // platform writes such a value.
    if (const auto* member = ns::jsonMember(*reply, "error"))
        object->m_errString = ns::description(*member);
    if (const auto* member = ns::jsonMember(*reply, "result"))
        object->m_result = *member;
    if (const auto* member = ns::jsonMember(*reply, "more_url");
        member && member->is_string() && !member->get_ref<const std::string&>().empty())
        object->m_moreResultsURL = member->get<std::string>();
    object->m_success = !object->m_errString;
    return object;
}

std::optional<std::string> PelkServerHtmlResultObject::resultString() const
{
    return m_result ? ns::jsonStringValue(*m_result) : std::nullopt;
}
