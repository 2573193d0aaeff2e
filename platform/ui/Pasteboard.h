#pragma once
// The general pasteboard: one text. The desktop backend passes what is set on to the system
// clipboard; headless runs keep it here. Main thread only.

#include <functional>
#include <optional>
#include <string>

namespace ui {

class Pasteboard {
public:
    static Pasteboard& generalPasteboard();
    const std::optional<std::string>& string() const { return m_string; }
    void setString(std::string text);
    // The desktop's clipboard, told of every change.
    void setSystemWriter(std::function<void(const std::string&)> writer) { m_writer = std::move(writer); }

private:
    std::optional<std::string> m_string;
    std::function<void(const std::string&)> m_writer;
};

}
