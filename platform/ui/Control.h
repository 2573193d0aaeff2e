#pragma once
// A view that turns touches into actions: it tracks a press, is highlighted while the pointer
// is down inside it, and sends its control events to the targets registered for them (touch up
// inside when released inside). A disabled control takes no touches, so they reach what lies
// behind. Targets are held weakly: a target that is gone is skipped. Main thread only.

#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace ui {

enum class ControlState : unsigned { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4, Focused = 8 };
constexpr ControlState operator|(ControlState a, ControlState b) { return ControlState(unsigned(a) | unsigned(b)); }

enum class ControlEvents : unsigned {
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    PrimaryActionTriggered = 1u << 13,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllTouchEvents = 0x00000FFFu,
    AllEditingEvents = 0x000F0000u,
    AllEvents = 0xFFFFFFFFu,
};
constexpr ControlEvents operator|(ControlEvents a, ControlEvents b) { return ControlEvents(unsigned(a) | unsigned(b)); }
constexpr bool hasFlag(ControlEvents set, ControlEvents flag) { return (unsigned(set) & unsigned(flag)) != 0; }

enum class ContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3, Leading = 4, Trailing = 5 };
enum class ContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    // The current state bits (Normal when none is set).
    ControlState state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return m_horizontalAlignment; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
    ContentVerticalAlignment contentVerticalAlignment() const { return m_verticalAlignment; }
    void setContentVerticalAlignment(ContentVerticalAlignment alignment);

    // Target-action, as `addTarget(self, &Screen::login, ControlEvents::TouchUpInside)`; the
    // method may take the sender or nothing.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), ControlEvents events)
    {
        std::weak_ptr<T> weak = target;
        addAction([weak, method](Control&) {
            if (auto strong = weak.lock())
                ((*strong).*method)();
        }, events, target.get());
    }
    template <class T, class Sender>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(Sender&), ControlEvents events)
    {
        std::weak_ptr<T> weak = target;
        addAction([weak, method](Control& sender) {
            if (auto strong = weak.lock())
                ((*strong).*method)(static_cast<Sender&>(sender));
        }, events, target.get());
    }
    // `owner` names the target for removeTarget; a plain action may leave it null.
    void addAction(Action action, ControlEvents events, const void* owner = nullptr);
    // Drops the owner's actions for any of `events`; a null owner drops every target's.
    void removeTarget(const void* owner, ControlEvents events);
    void sendActionsForControlEvents(ControlEvents events);
    size_t actionCount(ControlEvents events) const;

    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    std::shared_ptr<View> hitTest(cg::Point point, const Event* event) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    explicit Control(const cg::Rect& frame) : View(frame) {}
    // Whether a touch at `point` counts as inside while tracking (a margin around the bounds).
    bool isInsideForTracking(cg::Point point) const;

private:
    struct Target {
        Action action;
        ControlEvents events;
        const void* owner;
    };
    std::vector<Target> m_targets;
    ContentHorizontalAlignment m_horizontalAlignment = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment m_verticalAlignment = ContentVerticalAlignment::Center;
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_selected = false;
    bool m_tracking = false;
    bool m_touchInside = false;
};

}
