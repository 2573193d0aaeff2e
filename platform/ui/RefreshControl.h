#pragma once
// The pull-to-refresh control of a table: it sits above the first row; pulling the table down
// past its height while dragging starts refreshing and sends ValueChanged; `endRefreshing`
// lets the table go back up. Main thread only.

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Control.h"

#include <optional>

namespace ui {

class RefreshControl : public Control {
public:
    static constexpr double height = 60;
    static std::shared_ptr<RefreshControl> make();

    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing();
    void endRefreshing();
    const std::optional<cg::AttributedString>& attributedTitle() const { return m_title; }
    void setAttributedTitle(std::optional<cg::AttributedString> title);

    void draw(cg::Context& context, const cg::Rect& rect) override;

protected:
    RefreshControl();

private:
    std::optional<cg::AttributedString> m_title;
    bool m_refreshing = false;
};

}
