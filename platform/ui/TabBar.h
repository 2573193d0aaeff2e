#pragma once
// The strip of tabs at the bottom of a tab bar controller: one tab per child, titled by the
// child's title; a tap selects it. It can be hidden. Main thread only.

#include "platform/ui/View.h"

namespace ui {

class TabBarController;

class TabBar : public View {
public:
    static constexpr double height = 49;
    static std::shared_ptr<TabBar> make(std::weak_ptr<TabBarController> owner);

    void draw(cg::Context& context, const cg::Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override {}
    void touchesEnded(const TouchSet& touches, const Event& event) override;

protected:
    explicit TabBar(std::weak_ptr<TabBarController> owner);
    void hiddenDidChange() override;

private:
    std::weak_ptr<TabBarController> m_owner;
};

}
