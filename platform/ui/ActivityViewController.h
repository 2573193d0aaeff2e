#pragma once
// The share sheet for addresses and files, with what makes sense on the desktop: copy the
// address, open it with the system, and, for a file, show it in the file browser (its folder
// opened). Choosing an activity closes the sheet, then runs it and tells the completion
// handler; "Cancel" (or Escape) closes it without one. Main thread only.

#include "platform/ui/ViewController.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Button;

inline const std::string ActivityTypeCopyToPasteboard = "ui.activity.copy";
inline const std::string ActivityTypeOpenWithSystem = "ui.activity.open";
inline const std::string ActivityTypeShowInFileBrowser = "ui.activity.show-in-files";

class ActivityViewController : public ViewController {
public:
    using Completion = std::function<void(std::optional<std::string> activityType, bool completed)>;

    // `activityItems` are addresses ("https://...", "file:///..."); application activities are
    // not offered here, so the second list is ignored.
    ActivityViewController(std::vector<std::string> activityItems, std::vector<std::string> applicationActivities = {});

    const std::vector<std::string>& activityItems() const { return m_items; }
    // The activities offered, in order.
    std::vector<std::string> activityTypes() const;
    void setCompletionWithItemsHandler(Completion completion) { m_completion = std::move(completion); }
    // What a click on an activity's button does; none cancels.
    void perform(std::optional<std::string> activityType);
    std::shared_ptr<Button> buttonForActivity(const std::string& activityType) const;

    void loadView() override;
    void pressesBegan(const PressSet& presses, const Event& event) override;

private:
    std::vector<std::string> m_items;
    std::vector<std::pair<std::string, std::shared_ptr<Button>>> m_buttons;
    Completion m_completion;
    bool m_done = false;
};

}
