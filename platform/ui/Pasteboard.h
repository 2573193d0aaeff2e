#pragma once
// The general pasteboard: one text. The desktop backend installs the system clipboard, which
// then takes every text set here and answers reads (later, as other programs hand it over);
// headless runs keep the text here and answer at once. Main thread only.

#include <functional>
#include <optional>
#include <string>

namespace ui {

class Pasteboard {
public:
    using ReadCompletion = std::function<void(std::optional<std::string>)>;
    // The desktop's clipboard: writes a text, reads one (none when it holds no text) and tells
    // whether it holds text now.
    struct System {
        std::function<void(const std::string&)> write;
        std::function<void(ReadCompletion)> read;
        std::function<bool()> hasText;
    };

    static Pasteboard& generalPasteboard();
    // The last text set here.
    const std::optional<std::string>& string() const { return m_string; }
    void setString(std::string text);
    // Text to paste: the system clipboard's when one is installed, else the last set here.
    bool hasStrings() const;
    void readString(ReadCompletion completion) const;
    void setSystemClipboard(System system) { m_system = std::move(system); }

private:
    std::optional<std::string> m_string;
    System m_system;
};

}
