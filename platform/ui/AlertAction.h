#pragma once
// One button of an alert or action sheet: a title, a style (default, cancel, destructive) and
// a handler that runs once the alert has gone, so it may present or pop in turn. A handler
// may be empty. Main thread only.

#include <functional>
#include <memory>
#include <string>

namespace ui {

enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

class AlertAction {
public:
    using Handler = std::function<void(AlertAction& action)>;
    static std::shared_ptr<AlertAction> actionWithTitle(std::string title, AlertActionStyle style, Handler handler = {})
    {
        auto action = std::shared_ptr<AlertAction>(new AlertAction);
        action->m_title = std::move(title);
        action->m_style = style;
        action->m_handler = std::move(handler);
        return action;
    }
    const std::string& title() const { return m_title; }
    AlertActionStyle style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void run()
    {
        if (m_handler)
            m_handler(*this);
    }

private:
    AlertAction() = default;
    std::string m_title;
    AlertActionStyle m_style = AlertActionStyle::Default;
    Handler m_handler;
    bool m_enabled = true;
};

}
