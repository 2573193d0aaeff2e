#pragma once
// What the account screens' e-mail and password fields share: clear 15 x 44 inset views on
// both sides, no capitals or spelling help, flexible width and bottom margin, "PingFangSC-
// Regular" 14, rounded corners, and a border coloured `boardCurrentColor` while the field has
// the focus and `boardColor` otherwise. The screen that makes a field sets the border width.
// An unset colour draws no border. Main thread only.

#include "platform/graphics/Color.h"
#include "platform/ui/TextField.h"

#include <optional>
#include <string>

class PelkBoardTextField : public ui::TextField {
public:
    // Also recolours the border at once, focused or not.
    void setBoardColor(std::optional<cg::Color> color);
    const std::optional<cg::Color>& boardColor() const { return m_boardColor; }
    // Used from the next time the field takes the focus.
    void setBoardCurrentColor(std::optional<cg::Color> color) { m_boardCurrentColor = std::move(color); }
    const std::optional<cg::Color>& boardCurrentColor() const { return m_boardCurrentColor; }

    // The platform's handling, then the border colour; both always answer true.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

protected:
    explicit PelkBoardTextField(const cg::Rect& frame) : ui::TextField(frame) {}
    // The shared construction, once the field is held by its shared pointer (the inset views
    // become subviews); `placeholderKey` is looked up in the "PelkServer" strings table.
    void setUp(ui::ReturnKeyType returnKey, const std::string& placeholderKey);

    // A fresh clear view that keeps the text 15 points from an edge.
    static std::shared_ptr<ui::View> insetView();
    void showBorder(const std::optional<cg::Color>& color);

private:
    std::optional<cg::Color> m_boardColor;
    std::optional<cg::Color> m_boardCurrentColor;
};
