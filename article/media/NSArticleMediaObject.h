#pragma once
// What every media item of an article being edited carries: its caption, and whether the
// caption was edited since the item was made. Main thread; plain fields.

#include <optional>
#include <string>

class NSArticleMediaObject {
public:
    // Set only by the caption of a tile.
    bool textChanged() const { return m_textChanged; }
    void setTextChanged(bool changed) { m_textChanged = changed; }
    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string> text) { m_text = std::move(text); }

protected:
    NSArticleMediaObject() = default;
    ~NSArticleMediaObject() = default;

private:
    bool m_textChanged = false;
    std::optional<std::string> m_text;
};
