// The application: the launch sequence with the storyboard, the menu bar's shortcuts and its
// standard entries, key presses routed to the visible controller, the background.
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace uitest;

namespace {

std::shared_ptr<Journal> journal = std::make_shared<Journal>();

// Stands in for the application's settings table, made from the storyboard's description.
class SettingsStandIn : public ui::TableViewController {
public:
    // The base is built with the plain style, and the body then switches it to inset-grouped. The
    // launch test checks that the table view shows the later setting.
    explicit SettingsStandIn(const ui::Coder& coder) : ui::TableViewController(ui::TableViewStyle::Plain), scene(coder.identifier())
    {
        setTableViewStyle(ui::TableViewStyle::InsetGrouped);
    }
    void viewDidAppear(bool) override { journal->push_back("settings.didAppear"); }
    // Logs the key's characters, then hands the presses to the base class, which passes them on
    // along the responder chain. The launch test still expects one entry per key.
    void pressesBegan(const ui::PressSet& presses, const ui::Event& event) override
    {
        journal->push_back("settings.key " + presses.front().key().characters);
        ui::TableViewController::pressesBegan(presses, event); // on along the chain
    }
    std::string scene;
};

// Records each callback into the journal so the launch order can be compared against a list. It
// also keeps the window the application hands it.
class Delegate : public ui::Responder, public ui::ApplicationDelegate {
public:
    // Logs "set" only when the window given earlier already has a root controller. The expected
    // journal therefore proves that setWindow and the storyboard's root both come before this
    // call.
    bool didFinishLaunchingWithOptions(ui::Application& application, const ns::Json& options) override
    {
        auto root = m_window ? m_window->rootViewController() : nullptr;
        journal->push_back(std::string("didFinishLaunching root=") + (root ? "set" : "none"));
        return true;
    }
    void applicationDidEnterBackground(ui::Application&) override { journal->push_back("background"); }
    void applicationWillEnterForeground(ui::Application&) override { journal->push_back("foreground"); }
    // Adds an inline "Tester" menu with id "homeMenu" to the File menu. It holds one entry,
    // Command-H, which opens a folder URL through the application, and the test reads that URL
    // back from its opener.
    void buildMenuWithBuilder(ui::MenuBuilder& builder) override
    {
        journal->push_back("buildMenu");
        auto home = ui::KeyCommand::commandWithTitle("Home Folder", nullptr, [] {
            ui::Application::sharedApplication()->openURL("file:///home/Documents/", ns::Json::object(), [](bool) {});
        }, "H", ui::KeyModifierFlags::Command, std::nullopt);
        builder.insertChildMenu(ui::Menu::menuWithTitle("Tester", nullptr, "homeMenu", ui::MenuOptions::DisplayInline, {home}),
            ui::MenuIdentifierFile);
    }
    std::shared_ptr<ui::Window> window() const override { return m_window; }
    void setWindow(std::shared_ptr<ui::Window> window) override
    {
        journal->push_back("setWindow");
        m_window = std::move(window);
    }

private:
    std::shared_ptr<ui::Window> m_window;
};

}

// The shared application launched from the storyboard with a new delegate; what it opens with
// the system lands in `opened`.
static std::shared_ptr<Delegate> launchApplication(std::vector<std::string>& opened)
{
    // Registered before launch, so the storyboard's scene with this class name is built as
    // SettingsStandIn.
    ui::Storyboard::registerClass<SettingsStandIn>("UIAccountTableViewController");
    auto application = ui::Application::sharedApplication();
    auto delegate = std::make_shared<Delegate>();
    application->setDelegate(delegate);
    // The opener records URLs into the caller's vector instead of opening them. Each launch
    // installs a new opener bound to the vector passed in.
    application->setURLOpenerForTesting([&opened](const std::string& url) { opened.push_back(url); });
    // Cleared right before launch, so afterwards the journal holds only what launching did.
    journal->clear();
    EXPECT_TRUE(application->launch("Main"));
    return delegate;
}

TEST(ApplicationTests, StoryboardLaunchMenuKeysAndBackground)
{
    auto application = ui::Application::sharedApplication();
    std::vector<std::string> opened;
    auto delegate = launchApplication(opened);
    // The menu comes first, then the window, then the delegate's launch callback with the root
    // already set, and last the settings screen appearing.
    EXPECT_EQ(*journal, (Journal{"buildMenu", "setWindow", "didFinishLaunching root=set", "settings.didAppear"}));

    // What the storyboard made: root container, its first child a navigation controller, the
    // settings table inside it made from its scene.
    auto window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(application->keyWindow(), window);
    auto root = std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController());
    ASSERT_TRUE(root);
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(root->childViewControllers().front());
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->title(), "Marlowen");
    auto settings = std::dynamic_pointer_cast<SettingsStandIn>(nav->topViewController());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->scene, "settings");
    EXPECT_EQ(settings->tableView()->style(), ui::TableViewStyle::InsetGrouped);
    EXPECT_EQ(application->visibleViewController(), settings);

    auto file = application->mainMenu().menuForIdentifier(ui::MenuIdentifierFile);
    ASSERT_TRUE(file);
    ASSERT_FALSE(file->children().empty());
    EXPECT_EQ(std::get<std::shared_ptr<ui::Menu>>(file->children().front())->identifier(), "homeMenu");

    // Attaches a headless backend to the application's window so key presses can be sent to it.
    auto backend = ui::WindowBackendHeadless::attach(window);
    journal->clear();
    backend->pressKey("h", ui::KeyModifierFlags::Command);
    settle();
    // The Home Folder entry from buildMenuWithBuilder ran, and its URL reached the opener.
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///home/Documents/"})) << "Command-H runs the menu entry";
    EXPECT_TRUE(journal->empty()) << "a shortcut is not also a key press";
    // A plain "f" matches no shortcut, so it arrives as a key press at the visible controller.
    backend->pressKey("f");
    EXPECT_EQ(*journal, (Journal{"settings.key f"})) << "to the visible controller, once, though it passes it on";

    // A presented controller is the visible one.
    auto presented = std::make_shared<SettingsStandIn>(ui::Coder("sheet", ns::Json::object()));
    ASSERT_TRUE(settings->presentViewController(presented, false));
    EXPECT_EQ(application->visibleViewController(), presented);
    presented->dismissViewControllerAnimated(false);

    journal->clear();
    // The second call, made while already in the background, adds no journal entry, so the
    // delegate hears of each change once.
    application->enterBackground();
    application->enterBackground();
    application->enterForeground();
    EXPECT_EQ(*journal, (Journal{"background", "foreground"}));
    // After the foreground call the state itself is active again, not just the journal.
    EXPECT_EQ(application->applicationState(), ui::ApplicationState::Active);
}

TEST(ApplicationTests, StoryboardErrorsAreTexts)
{
    struct Case {
        const char* json;
        const char* error;
    };
    // The directory name carries the process id, so separate test processes do not share it.
    auto dir = std::filesystem::temp_directory_path() / ("storyboard-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Each case writes a storyboard that loads but fails when its initial controller is built, and
    // the exact message comes back as text. The four cases are an unregistered class, a missing
    // child scene, a scene listing itself as a child, and no initial controller named.
    for (auto [json, error] : {
             Case{R"({"initialViewController": "a", "scenes": {"a": {"class": "Nope"}}})", "the storyboard's class Nope is not registered"},
             Case{R"({"initialViewController": "a", "scenes": {"a": {"children": ["b"]}}})", "the storyboard has no scene b"},
             Case{R"({"initialViewController": "a", "scenes": {"a": {"children": ["a"]}}})", "the storyboard's scene a contains itself"},
             Case{R"({"scenes": {}})", "the storyboard names no initial view controller"},
         }) {
        auto path = (dir / "s.storyboard.json").string();
        // The temporary ofstream closes at the end of this statement, so the file is complete
        // before the storyboard reads it. The same path is overwritten on each round.
        std::ofstream(path) << json;
        std::string problem;
        auto storyboard = ui::Storyboard::storyboardWithPath(path, &problem);
        // Loading succeeds for all four cases. The problem is found only at instantiation, which
        // then returns null.
        ASSERT_TRUE(storyboard) << problem;
        EXPECT_EQ(storyboard->instantiateInitialViewController(&problem), nullptr);
        EXPECT_EQ(problem, error);
    }
    std::string problem;
    // A name with no storyboard fails at loading already, and the message names it.
    EXPECT_EQ(ui::Storyboard::storyboardWithName("Missing", &problem), nullptr);
    EXPECT_EQ(problem, "no storyboard named Missing in the main bundle");
    std::filesystem::remove_all(dir);
}

TEST(ApplicationTests, StandardEntriesEditTheFirstResponderAndCloseEndsTheProgram)
{
    auto application = ui::Application::sharedApplication();
    std::vector<std::string> opened;
    auto delegate = launchApplication(opened);
    auto window = delegate->window();
    auto backend = ui::WindowBackendHeadless::attach(window);

    // The desktop's Control stands for Command in the menu's shortcuts.
    backend->pressKey("h", ui::KeyModifierFlags::Control);
    settle();
    // `opened` is a fresh vector, so one URL means the Control press ran the Command-H entry
    // exactly once.
    EXPECT_EQ(opened.size(), 1u) << "Control-H runs the Command-H entry";

    // Edit: Cut, Copy, Paste, Select All, for whatever holds the focus.
    auto edit = application->mainMenu().menuForIdentifier(ui::MenuIdentifierEdit);
    ASSERT_TRUE(edit);
    std::vector<std::shared_ptr<ui::KeyCommand>> entries;
    // The standard edit entries sit in an inner menu of their own. std::get throws if any child is
    // a menu rather than a key command.
    auto inner = application->mainMenu().menuForIdentifier("ui.menu.standardEdit");
    ASSERT_TRUE(inner);
    for (auto& child : inner->children())
        entries.push_back(std::get<std::shared_ptr<ui::KeyCommand>>(child));
    ASSERT_EQ(entries.size(), 4u);
    std::vector<std::string> titles;
    for (auto& entry : entries)
        titles.push_back(entry->title() + " " + entry->input());
    EXPECT_EQ(titles, (std::vector<std::string>{"Cut X", "Copy C", "Paste V", "Select All A"}));
    // Builds one character per entry, in the order Cut, Copy, Paste, Select All, with '1' where
    // the entry is enabled.
    auto enabled = [&] {
        std::string flags;
        for (auto& entry : entries)
            flags += entry->isEnabled() ? '1' : '0';
        return flags;
    };
    EXPECT_EQ(enabled(), "0000") << "nothing focused";
    auto field = ui::TextField::make(cg::Rect(10, 80, 200, 40));
    window->addSubview(field);
    field->setText("copy me");
    ASSERT_TRUE(field->becomeFirstResponder());
    ui::Pasteboard::generalPasteboard().setString("pasted");
    // With the field focused but nothing selected, only Paste and Select All are on, since the
    // pasteboard holds "pasted".
    EXPECT_EQ(enabled(), "0011") << "no selection yet";
    // entries[3] is Select All, and selecting the whole text turns Cut and Copy on as well.
    entries[3]->perform();
    EXPECT_EQ(enabled(), "1111");
    // entries[1] is Copy, which puts the selected "copy me" on the pasteboard.
    entries[1]->perform();
    EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), "copy me");
    field->setSecureTextEntry(true);
    EXPECT_EQ(enabled(), "0011") << "a password is not cut or copied";
    // Set again because Copy overwrote the pasteboard. The selection from Select All is still
    // there for the paste to replace.
    ui::Pasteboard::generalPasteboard().setString("pasted");
    backend->pressKey("v", ui::KeyModifierFlags::Control);
    EXPECT_EQ(field->text(), "pasted") << "the entry follows the focused field, and pastes over its selection";
    field->removeFromSuperview();

    // Close Window and Quit end the program as the close button does: background, then the loop stops.
    auto file = application->mainMenu().menuForIdentifier(ui::MenuIdentifierFile);
    auto last = std::get<std::shared_ptr<ui::Menu>>(file->children().back());
    ASSERT_EQ(last->children().size(), 2u);
    EXPECT_EQ(std::get<std::shared_ptr<ui::KeyCommand>>(last->children()[0])->title(), "Close Window");
    EXPECT_EQ(std::get<std::shared_ptr<ui::KeyCommand>>(last->children()[1])->title(), "Quit");
    // Each letter runs in its own round of the main loop. The key press is posted so that it
    // happens once run() has started, and a watchdog queued with dispatchMainAfter(5, ...) stops
    // the loop if the shortcut did not.
    for (auto* letter : {"q", "w"}) {
        SCOPED_TRACE(letter);
        journal->clear();
        // These are shared pointers captured by value, so the watchdog can outlive this round.
        // `over` is set once run() returns, so a watchdog that fires during a later round does
        // nothing.
        auto late = std::make_shared<bool>(false), over = std::make_shared<bool>(false);
        ns::RunLoop::main().post([&] { backend->pressKey(letter, ui::KeyModifierFlags::Control); });
        ns::dispatchMainAfter(5, [late, over] {
            if (*over)
                return;
            *late = true;
            ns::RunLoop::main().stop();
        });
        ns::RunLoop::main().run();
        *over = true;
        EXPECT_FALSE(*late) << "the main loop went on";
        // Only "background" is logged before the loop stops. enterForeground then brings the
        // application back for the next letter.
        EXPECT_EQ(*journal, (Journal{"background"}));
        application->enterForeground();
    }
}
