/*
 * Runs the application singleton: its launch, background and foreground transitions, termination,
 * edit-action routing, opening addresses and key routing. launch builds the menu bar (the standard
 * entries, then the delegate's additions) and takes the storyboard's initial controller, or an
 * empty one. It makes a window sized to the screen but capped at 1024×720, hands it to the
 * delegate and the presenter, and shows it. A key press tries a menu shortcut first, then the
 * visible controller's chain. The window's standard keys get the press only when it comes back to
 * the application through the responder chain; m_routing and m_keyCameBack carry that round trip.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OpenURL.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StandardKeys.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"


namespace ui {

namespace {

Application::WindowPresenter& presenter()
{
    // Heap-allocated and never freed, so the presenter stays usable during static destruction.
    static auto* value = new Application::WindowPresenter;
    return *value;
}


}

std::shared_ptr<Application> Application::sharedApplication()
{
    // The shared_ptr lives in a leaked heap slot, so the application is never destroyed at exit;
    // each call returns a copy sharing ownership.
    static auto* shared = new std::shared_ptr<Application>(std::make_shared<Application>());
    return *shared;
}

void Application::setWindowPresenter(WindowPresenter value)
{
    presenter() = std::move(value);
}

bool Application::hasWindowPresenter()
{
    return bool(presenter());
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    return Window::windows();
}

std::shared_ptr<Window> Application::keyWindow() const
{
    return Window::keyWindow();
}

bool Application::launch(const std::string& storyboardName)
{
    UI_ASSERT_MAIN_THREAD();
    // An instance other than the shared one takes ownership through shared_from_this, so that
    // instance must already be held by a shared_ptr.
    auto self = sharedApplication().get() == this ? sharedApplication() : std::static_pointer_cast<Application>(shared_from_this());
    // Resetting the builder lets a repeated launch start from an empty menu instead of adding the
    // entries twice.
    m_menu = MenuBuilder();
    addStandardMenuEntries();
    if (m_delegate)
        m_delegate->buildMenuWithBuilder(m_menu);

    std::string error;
    std::shared_ptr<ViewController> root;
    if (auto storyboard = Storyboard::storyboardWithName(storyboardName, &error))
        root = storyboard->instantiateInitialViewController(&error);
    // Either step may fail and leave the reason in error; the window still gets a plain
    // controller.
    if (!root) {
        ns::log("Storyboard %s: %s", storyboardName.c_str(), error.c_str());
        root = std::make_shared<ViewController>();
    }
    cg::Rect screen = Screen::mainScreen().bounds();
    // Example: a 1920×1080 screen gives a 1024×720 window, and an 800×600 screen gives 800×600.
    auto window = Window::make(cg::Rect(0, 0, std::min(screen.width(), 1024.0), std::min(screen.height(), 720.0)));
    // Makes the application the window's last responder, which is how unanswered key presses reach
    // pressesBegan below.
    window->setOwningController(std::weak_ptr<Responder>(self));
    window->setRootViewController(root);
    if (m_delegate)
        m_delegate->setWindow(window);

    // Without a delegate the launch counts as accepted. The window is shown and the state set
    // Active even when the delegate returns false.
    bool accepted = m_delegate ? m_delegate->didFinishLaunchingWithOptions(*this, ns::Json::object()) : true;
    if (presenter())
        presenter()(window, *this);
    window->makeKeyAndVisible();
    m_state = ApplicationState::Active;
    return accepted;
}

void Application::enterBackground()
{
    // Repeated calls notify the delegate only once.
    if (m_state == ApplicationState::Background)
        return;
    m_state = ApplicationState::Background;
    if (m_delegate)
        m_delegate->applicationDidEnterBackground(*this);
}

void Application::enterForeground()
{
    // Only a background application comes back; from Inactive this does nothing. The delegate
    // hears before the state changes.
    if (m_state != ApplicationState::Background)
        return;
    if (m_delegate)
        m_delegate->applicationWillEnterForeground(*this);
    m_state = ApplicationState::Active;
}

void Application::terminate()
{
    ns::RunLoop::main().stop();
}

void Application::requestTermination()
{
    enterBackground();
    terminate();
}

std::shared_ptr<Responder> Application::targetForEditAction(EditAction action) const
{
    auto window = keyWindow();
    auto first = window ? window->firstResponder() : nullptr;
    return first ? first->targetForEditAction(action) : nullptr;
}

void Application::addStandardMenuEntries()
{
    // Menu actions hold a weak reference, so the menu stored in the application does not form an
    // ownership cycle with it.
    std::weak_ptr<Application> weak = std::static_pointer_cast<Application>(shared_from_this());
    // command captures weak by reference, but it is called only inside this function; the closure
    // it returns copies weak.
    auto command = [&](std::string title, std::string input, std::function<void(Application&)> action,
                       KeyModifierFlags modifiers = KeyModifierFlags::Command) {
        return KeyCommand::commandWithTitle(std::move(title), nullptr, [weak, action] {
            if (auto self = weak.lock())
                action(*self);
        }, std::move(input), modifiers, std::nullopt);
    };
    // One window: closing it ends the program, as its close button does.
    auto quit = [](Application& application) { application.requestTermination(); };
    m_menu.insertChildMenuAtEnd(Menu::menuWithTitle("", nullptr, "ui.menu.quit", MenuOptions::DisplayInline,
                                    {command("Close Window", "W", quit), command("Quit", "Q", quit)}),
        MenuIdentifierFile);

    // Each entry acts on the first responder, or the first after it along its chain that can.
    auto edit = [&](const char* title, const char* input, EditAction action, KeyModifierFlags modifiers) {
        auto entry = command(title, input, [action](Application& application) {
            if (auto target = application.targetForEditAction(action))
                target->performEditAction(action);
        }, modifiers);
        // The entry counts as enabled only while some responder along the key window's chain can
        // take the action.
        entry->setEnabledTest([weak, action] {
            auto self = weak.lock();
            return self && self->targetForEditAction(action);
        });
        return entry;
    };
    const auto plain = KeyModifierFlags::Command, shifted = KeyModifierFlags::Command | KeyModifierFlags::Shift;
    // Undo and Redo share the Z key and differ only by Shift.
    m_menu.insertChildMenuAtEnd(Menu::menuWithTitle("", nullptr, "ui.menu.undoRedo", MenuOptions::DisplayInline,
                                    {edit("Undo", "Z", EditAction::Undo, plain), edit("Redo", "Z", EditAction::Redo, shifted)}),
        MenuIdentifierEdit);
    m_menu.insertChildMenuAtEnd(Menu::menuWithTitle("", nullptr, "ui.menu.standardEdit", MenuOptions::DisplayInline,
                                    {edit("Cut", "X", EditAction::Cut, plain), edit("Copy", "C", EditAction::Copy, plain),
                                        edit("Paste", "V", EditAction::Paste, plain), edit("Select All", "A", EditAction::SelectAll, plain)}),
        MenuIdentifierEdit);
}

void Application::openURL(const std::string& url, const ns::Json&, std::function<void(bool)> completion)
{
    // With a test opener the completion always reports success, posted to the main loop so it runs
    // after openURL returns.
    if (m_opener) {
        m_opener(url);
        if (completion)
            ns::RunLoop::main().post([completion] { completion(true); });
        return;
    }
    ns::openURL(url, std::move(completion));
}

std::shared_ptr<ViewController> Application::visibleViewController() const
{
    auto window = keyWindow();
    auto at = window ? window->rootViewController() : nullptr;
    // Descends until the controller presents nothing, is not a navigation controller with a top,
    // and is not a tab controller with a selection.
    while (at) {
        // The presented != at test stops a controller that presents itself from looping forever.
        if (auto presented = at->presentedViewController(); presented && presented != at) {
            at = presented;
        } else if (auto nav = std::dynamic_pointer_cast<NavigationController>(at); nav && nav->topViewController()) {
            at = nav->topViewController();
        } else if (auto tabs = std::dynamic_pointer_cast<TabBarController>(at); tabs && tabs->selectedViewController()) {
            at = tabs->selectedViewController();
        } else {
            break;
        }
    }
    return at;
}

void Application::pressesBegan(const PressSet& presses, const Event& event)
{
    if (presses.empty())
        return;
    // Back here from the visible controller's own chain: nobody wants the key.
    if (m_routing) {
        // The press went up the visible controller's chain and back to the application; the caller
        // below reads this as unanswered.
        m_keyCameBack = true;
        return;
    }
    // A disabled entry's key does nothing, as its dimmed entry does.
    if (auto command = m_menu.commandForKey(presses.front().key())) {
        command->perform();
        return;
    }
    bool unanswered = true;
    if (auto visible = visibleViewController()) {
        // The flag brackets the call so a press arriving back here is recognised as the round trip
        // instead of being routed again, which would recurse.
        m_routing = true;
        m_keyCameBack = false;
        visible->pressesBegan(presses, event);
        m_routing = false;
        unanswered = m_keyCameBack;
    }
    // With no visible controller, unanswered stays true and the standard keys get the press.
    if (auto window = keyWindow(); window && unanswered)
        StandardKeys::keyDown(*window, presses.front().key());
}

}
