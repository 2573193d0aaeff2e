#pragma once
// A posted notification: its name, the object it was posted with and its extra values, each of
// any type (std::any; read them back with std::any_cast or the helpers below).

#include <any>
#include <map>
#include <string>

namespace ns {

using UserInfo = std::map<std::string, std::any>;

class Notification {
public:
    Notification(std::string name, std::any object = {}, UserInfo userInfo = {})
        : m_name(std::move(name)), m_object(std::move(object)), m_userInfo(std::move(userInfo)) {}

    const std::string& name() const { return m_name; }
    const std::any& object() const { return m_object; }
    const UserInfo& userInfo() const { return m_userInfo; }

    // The object as a T, or nullptr when there is none or it holds another type.
    template<typename T> const T* objectAs() const { return std::any_cast<T>(&m_object); }
    template<typename T> const T* userInfoValue(const std::string& key) const
    {
        auto it = m_userInfo.find(key);
        return it == m_userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }

private:
    std::string m_name;
    std::any m_object;
    UserInfo m_userInfo;
};

} // namespace ns
