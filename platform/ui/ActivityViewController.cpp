/*
 * Builds a sheet with one button per offered activity plus Cancel, and routes clicks and Escape
 * into perform. perform acts at most once: it dismisses the sheet, and only in the dismissal's
 * completion copies the items, opens the first one or opens its folder. It then calls the
 * completion handler with the chosen type and whether one was chosen. The offered activities
 * depend only on whether there are items and whether the first one is a file address.
 */
#include "platform/ui/ActivityViewController.h"

#include "platform/foundation/Json.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Pasteboard.h"

namespace ui {

namespace {

constexpr double width = 260;
constexpr double rowHeight = 40;

bool isFile(const std::string& url)
{
    // A prefix test: rfind starting at position 0 can only match at the very start.
    return url.rfind("file://", 0) == 0;
}

std::string titleFor(const std::string& type)
{
    if (type == ActivityTypeCopyToPasteboard)
        return "Copy";
    if (type == ActivityTypeOpenWithSystem)
        return "Open";
    // Used for the show-in-files type; activityTypes never offers any other type.
    return "Show in Files";
}

}

ActivityViewController::ActivityViewController(std::vector<std::string> activityItems, std::vector<std::string>)
    : m_items(std::move(activityItems))
{
    setModalPresentationStyle(ModalPresentationStyle::FormSheet);
}

std::vector<std::string> ActivityViewController::activityTypes() const
{
    // With no items nothing is offered, and the sheet shows only Cancel.
    if (m_items.empty())
        return {};
    std::vector<std::string> types{ActivityTypeCopyToPasteboard, ActivityTypeOpenWithSystem};
    if (isFile(m_items.front()))
        types.push_back(ActivityTypeShowInFileBrowser);
    return types;
}

void ActivityViewController::perform(std::optional<std::string> type)
{
    if (m_done)
        return;
    // Set before dismissing, so a second click or an Escape while the sheet closes does nothing.
    m_done = true;
    // The closure gets copies, so it does not depend on the controller still being alive after
    // dismissal.
    auto items = m_items;
    auto completion = m_completion;
    dismissViewControllerAnimated(true, [items, type, completion] {
        if (type && !items.empty()) {
            const std::string& url = items.front();
            auto application = Application::sharedApplication();
            if (*type == ActivityTypeCopyToPasteboard) {
                std::string all;
                for (auto& item : items)
                    all += (all.empty() ? "" : "\n") + item;
                Pasteboard::generalPasteboard().setString(all);
            } else if (*type == ActivityTypeOpenWithSystem) {
                application->openURL(url, ns::Json::object(), nullptr);
            } else if (*type == ActivityTypeShowInFileBrowser) {
                auto slash = url.find_last_of('/');
                application->openURL(url.substr(0, slash + 1), ns::Json::object(), nullptr);
            }
        }
        if (completion)
            completion(type, bool(type));
    });
}

std::shared_ptr<Button> ActivityViewController::buttonForActivity(const std::string& type) const
{
    for (auto& [name, button] : m_buttons)
        if (name == type)
            return button;
    return nullptr;
}

void ActivityViewController::loadView()
{
    auto types = activityTypes();
    // An empty string stands for the Cancel row, always last.
    types.push_back("");
    // One 40-point row per entry: three activities plus Cancel make a sheet 160 points tall.
    auto sheet = View::make(cg::Rect(0, 0, width, rowHeight * double(types.size())));
    sheet->setBackgroundColor(cg::Color(0.97, 0.97, 0.97, 1));
    sheet->layer()->setCornerRadius(10);
    sheet->setClipsToBounds(true);
    // A weak pointer, so buttons kept by the view do not keep the controller alive.
    std::weak_ptr<ActivityViewController> weak = std::static_pointer_cast<ActivityViewController>(sharedController());
    for (size_t i = 0; i < types.size(); ++i) {
        auto button = Button::make(cg::Rect(0, rowHeight * double(i), width, rowHeight), ButtonType::System);
        std::optional<std::string> type = types[i].empty() ? std::nullopt : std::optional(types[i]);
        button->setTitle(type ? titleFor(*type) : "Cancel", ControlState::Normal);
        button->addAction([weak, type](Control&) {
            if (auto self = weak.lock())
                self->perform(type);
        }, ControlEvents::TouchUpInside);
        sheet->addSubview(button);
        // Cancel is registered as "cancel" so buttonForActivity can find it too.
        m_buttons.push_back({types[i].empty() ? "cancel" : types[i], button});
    }
    setPreferredContentSize(sheet->frame().size);
    setView(sheet);
}

void ActivityViewController::pressesBegan(const PressSet& presses, const Event& event)
{
    if (!presses.empty() && presses.front().key().keyCode == KeyCode::Escape) {
        perform(std::nullopt); // as its Cancel
        return;
    }
    ViewController::pressesBegan(presses, event);
}

}
