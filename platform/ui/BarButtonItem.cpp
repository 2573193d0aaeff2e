/*
 * Builds bar button items and holds their state; each factory makes a titled item, a system item
 * or one that wraps a custom view. Setters call the single change listener only when a value
 * actually differs. trigger runs the action only while the item is enabled and has one.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::make(std::string title, BarButtonItemStyle style, Action action)
{
    // Uses new because the constructor is private, which make_shared cannot reach.
    auto item = std::shared_ptr<BarButtonItem>(new BarButtonItem);
    item->m_title = std::move(title);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::makeSystem(BarButtonSystemItem systemItem, Action action)
{
    auto item = std::shared_ptr<BarButtonItem>(new BarButtonItem);
    item->m_systemItem = systemItem;
    // Only Done gets the Done style; every other system item, spaces included, starts as Plain.
    item->m_style = systemItem == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::makeCustom(std::shared_ptr<View> view)
{
    auto item = std::shared_ptr<BarButtonItem>(new BarButtonItem);
    // A custom item has no action, no title and the default Plain style.
    item->m_customView = std::move(view);
    return item;
}

std::string BarButtonItem::displayTitle() const
{
    // A system item shows its own word; setTitle changes m_title but not the shown text.
    if (!m_systemItem)
        return m_title;
    switch (*m_systemItem) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    case BarButtonSystemItem::Add: return "+";
    case BarButtonSystemItem::Compose: return "Compose";
    case BarButtonSystemItem::Reply: return "Reply";
    case BarButtonSystemItem::Action: return "Share";
    case BarButtonSystemItem::Organize: return "Organize";
    case BarButtonSystemItem::Bookmarks: return "Bookmarks";
    case BarButtonSystemItem::Search: return "Search";
    case BarButtonSystemItem::Refresh: return "Refresh";
    case BarButtonSystemItem::Stop: return "Stop";
    case BarButtonSystemItem::Camera: return "Camera";
    case BarButtonSystemItem::Trash: return "Delete";
    case BarButtonSystemItem::Play: return "Play";
    case BarButtonSystemItem::Pause: return "Pause";
    case BarButtonSystemItem::Rewind: return "Rewind";
    case BarButtonSystemItem::FastForward: return "Forward";
    case BarButtonSystemItem::Undo: return "Undo";
    case BarButtonSystemItem::Redo: return "Redo";
    case BarButtonSystemItem::Close: return "Close";
    // FlexibleSpace, FixedSpace and PageCurl have no word and show an empty string.
    default: return "";
    }
}

void BarButtonItem::setTitle(std::string title)
{
    // An equal value returns early, so the listening bar is not told of a change that did not
    // happen.
    if (title == m_title)
        return;
    m_title = std::move(title);
    changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    changed();
}

void BarButtonItem::changed()
{
    if (m_onChange)
        m_onChange();
}

void BarButtonItem::trigger()
{
    if (!m_enabled || !m_action)
        return;
    // Holds a strong reference so the item survives an action that removes it from its bar and
    // drops its last other owner.
    auto keep = shared_from_this();
    m_action(*this);
}

}
