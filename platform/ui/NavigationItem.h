#pragma once
// What a controller shows in the navigation bar while it is on top: a title (its own title
// unless set here), a title view, left and right bar button items, and whether the back
// button shows. The bar reads it whenever it lays itself out. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class BarButtonItem;
class View;

class NavigationItem {
public:
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); changed(); }
    const std::shared_ptr<View>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<View> view) { m_titleView = std::move(view); changed(); }
    const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return m_left; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) { m_left = std::move(item); changed(); }
    const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return m_right; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) { m_right = std::move(item); changed(); }
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides) { m_hidesBackButton = hides; changed(); }

    // The bar showing this item is told of every change.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    void changed()
    {
        if (m_onChange)
            m_onChange();
    }
    std::optional<std::string> m_title;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<BarButtonItem> m_left;
    std::shared_ptr<BarButtonItem> m_right;
    std::function<void()> m_onChange;
    bool m_hidesBackButton = false;
};

}
