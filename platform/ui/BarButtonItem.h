#pragma once
// A button of a navigation bar: a title with a style, a system item (Done, Cancel, Add, ...)
// or a custom view; enabled or not; its action runs when the bar sees it tapped. The bar that
// shows it records where it is, so a popover can be anchored to it, and hears of every change
// of what it draws of the item (title, style, enabled), so the item never shows a stale state.
// Main thread only.

#include "platform/graphics/Rect.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class View;

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

enum class BarButtonSystemItem {
    Done = 0, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action,
    Organize, Bookmarks, Search, Refresh, Stop, Camera, Trash, Play, Pause, Rewind, FastForward,
    Undo, Redo, PageCurl, Close,
};

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem& sender)>;

    static std::shared_ptr<BarButtonItem> make(std::string title, BarButtonItemStyle style, Action action = {});
    static std::shared_ptr<BarButtonItem> makeSystem(BarButtonSystemItem item, Action action = {});
    static std::shared_ptr<BarButtonItem> makeCustom(std::shared_ptr<View> view);
    // The target is weak: once it is gone the item does nothing.
    template <class T>
    static Action target(const std::shared_ptr<T>& target, void (T::*method)())
    {
        std::weak_ptr<T> weak = target;
        return [weak, method](BarButtonItem&) {
            if (auto strong = weak.lock())
                ((*strong).*method)();
        };
    }

    // The shown text: the title, or the system item's own word.
    std::string displayTitle() const;
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle style);
    std::optional<BarButtonSystemItem> systemItem() const { return m_systemItem; }
    const std::shared_ptr<View>& customView() const { return m_customView; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    void setAction(Action action) { m_action = std::move(action); }

    // What the bar does on a tap; nothing while disabled.
    void trigger();

    // Where the bar shows it, in window coordinates (empty while not shown).
    const cg::Rect& frameInWindow() const { return m_frameInWindow; }
    void setFrameInWindow(const cg::Rect& frame) { m_frameInWindow = frame; }

    // The bar showing the item is told of every change of what it draws (one bar at a time).
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    BarButtonItem() = default;
    void changed();
    std::string m_title;
    BarButtonItemStyle m_style = BarButtonItemStyle::Plain;
    std::optional<BarButtonSystemItem> m_systemItem;
    std::shared_ptr<View> m_customView;
    Action m_action;
    std::function<void()> m_onChange;
    cg::Rect m_frameInWindow;
    long m_tag = 0;
    bool m_enabled = true;
};

}
