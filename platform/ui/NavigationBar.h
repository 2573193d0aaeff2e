#pragma once
// The bar at the top of a navigation controller: the top controller's title (or title view)
// in the middle, its left item or a back button (the previous controller's title, else
// "Back") on the left, its right item on the right. A tap on the back button pops; a tap on
// an item runs it. Opaque bars push the content below them. Main thread only.

#include "platform/ui/View.h"

#include <memory>

namespace ui {

class BarButtonItem;
class NavigationController;

class NavigationBar : public View {
public:
    static constexpr double height = 44;
    static std::shared_ptr<NavigationBar> make(std::weak_ptr<NavigationController> owner);

    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);
    std::optional<cg::Color> barTintColor() const { return m_barTint; }
    void setBarTintColor(std::optional<cg::Color> color);

    // Re-reads the top controller's navigation item.
    void itemsChanged();
    // Where the back button shows, in the bar's coordinates (empty without one).
    cg::Rect backButtonFrame() const { return m_backFrame; }
    // Where the right item shows, in the bar's coordinates (empty without one).
    cg::Rect rightItemFrame() const { return m_rightFrame; }

    void layoutSubviews() override;
    void draw(cg::Context& context, const cg::Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override {}
    void touchesEnded(const TouchSet& touches, const Event& event) override;

protected:
    explicit NavigationBar(std::weak_ptr<NavigationController> owner);

private:
    cg::Rect placeItem(const std::shared_ptr<BarButtonItem>& item, double x, bool fromRight);
    std::string backTitle() const;

    std::weak_ptr<NavigationController> m_owner;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<View> m_leftCustom;
    std::shared_ptr<View> m_rightCustom;
    std::shared_ptr<BarButtonItem> m_left;
    std::shared_ptr<BarButtonItem> m_right;
    cg::Rect m_backFrame;
    cg::Rect m_leftFrame;
    cg::Rect m_rightFrame;
    std::optional<cg::Color> m_barTint;
    bool m_translucent = true;
};

}
