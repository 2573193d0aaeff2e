#include "server/client/PelkServerHtmlResultObject.h"

namespace {

// An "error" that is not a text (null, a number) still means failure and is shown as written.
std::string errorText(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

} // namespace

std::shared_ptr<PelkServerHtmlResultObject> PelkServerHtmlResultObject::initWithHtml(
    const std::optional<std::string>& html)
{
    if (!html || html->empty())
        return nullptr;
    auto object = std::make_shared<PelkServerHtmlResultObject>();
    nlohmann::json reply;
    try {
        reply = nlohmann::json::parse(*html);
    } catch (const nlohmann::json::parse_error& error) {
        object->m_errString = std::string("Received json error:") + error.what();
        return object;
    }
    // A list or a bare value parses but is no envelope; reading members from it is a fault.
    if (!reply.is_object()) {
        object->m_errString = "Received json error:the reply is not a JSON object";
        return object;
    }
    if (auto it = reply.find("error"); it != reply.end())
        object->m_errString = errorText(*it);
    if (auto it = reply.find("result"); it != reply.end())
        object->m_result = *it;
    if (auto it = reply.find("more_url"); it != reply.end() && it->is_string()
        && !it->get_ref<const std::string&>().empty())
        object->m_moreResultsURL = it->get<std::string>();
    object->m_success = !object->m_errString;
    return object;
}

std::optional<std::string> PelkServerHtmlResultObject::resultString() const
{
    if (!m_result)
        return std::nullopt;
    if (m_result->is_string())
        return m_result->get<std::string>();
    if (m_result->is_number() || m_result->is_boolean())
        return m_result->dump();
    return std::nullopt;
}
