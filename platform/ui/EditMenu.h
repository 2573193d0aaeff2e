#pragma once
// The menu a right-click on a text field or text view opens: Cut, Copy, Paste and Select All,
// each enabled as the Edit menu's entry is (the first responder, or one after it along its
// chain, can do it now), so a secure field offers nothing to take out. The menu lies over the
// whole window while it is open: a click on an entry closes it and does the entry, a click
// anywhere else or Escape only closes it, and other keys and typing go nowhere, as in a desktop
// program's context menu: none reaches the text after the menu closes.
// Main thread only.

#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace ui {

class Button;
class Window;

class EditMenu : public View {
public:
    // Focuses the text field or text view under `location` (window points), if it is not
    // editing yet, and opens the menu there; false when no text input is there or it would
    // not take the focus.
    static bool openForClick(Window& window, cg::Point location);
    // The menu open in `window`; none.
    static std::shared_ptr<EditMenu> openIn(const Window& window);

    // Escape closes the menu; every other key is dropped while it is open.
    void keyDown(const Key& key);
    void close();
    // The entry's button (the menu's own entries only).
    std::shared_ptr<Button> buttonForAction(EditAction action) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

protected:
    explicit EditMenu(const cg::Rect& frame);

private:
    void build(Window& window, cg::Point location);

    std::vector<std::pair<EditAction, std::shared_ptr<Button>>> m_entries;
};

}
