#pragma once
// What a storyboard hands a controller it makes: the scene's identifier and its attributes
// (a JSON object). Controllers made from a storyboard take it in their constructor.

#include "platform/foundation/Json.h"

#include <string>

namespace ui {

class Coder {
public:
    Coder(std::string identifier, ns::Json attributes) : m_identifier(std::move(identifier)), m_attributes(std::move(attributes)) {}
    const std::string& identifier() const { return m_identifier; }
    const ns::Json& attributes() const { return m_attributes; }
    // The text attribute `key`, or none.
    std::optional<std::string> stringForKey(const std::string& key) const
    {
        auto* value = ns::jsonMember(m_attributes, key);
        return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
    }

private:
    std::string m_identifier;
    ns::Json m_attributes;
};

}
