#pragma once
// The running application: its delegate and window, the launch sequence (menu bar, storyboard,
// `didFinishLaunchingWithOptions`, then the window shown), the menu bar's standard entries (File:
// Close Window and Quit; Edit: Undo, Redo, Cut, Copy, Paste, Select All for the first
// responder), opening addresses with the system,
// key presses that nobody in the window took (first the menu bar's shortcuts, then the visible
// controller, then the window's standard keys), going to the background and back (the desktop backend reports the window
// hidden, minimised or closed), and the single-instance channel that hands links and payloads
// from later starts to the delegate. The application is the window's last responder.
// Main thread only.

#include "platform/foundation/Json.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ApplicationDelegate;
class ViewController;
class Window;

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

class Application : public Responder {
public:
    using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;
    // Shows a window on the desktop; headless when none is set (GTK installs one).
    using WindowPresenter = std::function<void(const std::shared_ptr<Window>& window, Application& application)>;

    static std::shared_ptr<Application> sharedApplication();

    // The program's whole run: the single-instance channel (a later start hands its arguments
    // to the running program and ends with its status), the launch, then the main loop until
    // `terminate`. The result is the exit status.
    // In library pelk_ui_app.
    static int main(int argc, char** argv, const DelegateFactory& makeDelegate);
    static void setWindowPresenter(WindowPresenter presenter);
    static bool hasWindowPresenter();

    const std::shared_ptr<ApplicationDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const;

    // The launch sequence with the storyboard of that name in the main bundle. A storyboard that
    // cannot be read is logged and leaves an empty screen; false when the delegate refused.
    bool launch(const std::string& storyboardName = "Main");
    ApplicationState applicationState() const { return m_state; }
    void enterBackground();
    void enterForeground();
    void terminate();
    // What closing the window does, also Quit and Close Window: the trip to the background (the
    // delegate hands the account over), then the end of the main loop, so the program returns
    // from `main` (queued keychain work gets its time at exit).
    void requestTermination();
    // The key window's first responder or the next along its chain that can do the action.
    std::shared_ptr<Responder> targetForEditAction(EditAction action) const;

    // Opening with the system; tests set an opener of their own.
    void openURL(const std::string& url, const ns::Json& options, std::function<void(bool success)> completion);
    void setURLOpenerForTesting(std::function<void(const std::string& url)> opener) { m_opener = std::move(opener); }
    // In library pelk_ui_app.
    void registerForRemoteNotifications();

    const MenuBuilder& mainMenu() const { return m_menu; }
    // The controller a key press goes to: the key window's root, through presented, navigation
    // and tab containers down to what shows.
    std::shared_ptr<ViewController> visibleViewController() const;

    void pressesBegan(const PressSet& presses, const Event& event) override;

    Application() = default;

private:
    void addStandardMenuEntries();

    std::shared_ptr<ApplicationDelegate> m_delegate;
    MenuBuilder m_menu;
    std::function<void(const std::string&)> m_opener;
    ApplicationState m_state = ApplicationState::Inactive;
    bool m_routing = false;
    bool m_keyCameBack = false; // the visible controller's chain passed the key on
};

}
