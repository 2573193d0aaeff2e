/*
 * Drives the real application in its GTK window on an X display for the desktop tests, sending
 * input through xdotool and reading the result back from the view tree, GTK and the X server.
 * launch() must come first: every other helper reaches the window through the key window and its
 * GTK backend, and a process-wide flag lets only one case launch per process. Input helpers turn
 * window points into X coordinates via areaOrigin() and xPoint(), run xdotool, then wait until the
 * backend's input counters show the window received the input. Higher-level helpers chain these
 * into steps through the settings, list, login and article screens.
 */
#include "DesktopHarness.h"

#include "server/client/PelkServer.h"

#include "app/AppDelegate.h"
#include "app/UIAccountTableViewController.h"
#include "article/list/UIArticleListTableViewController.h"
#include "article/view/UIArticleViewController.h"
#include "app/MarlowenScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/notify/NotificationSettings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendGtk.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkLoginViewController.h"
#include "tests/support/Wait.h"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A function-local static flag, so the "already launched" state lives for the whole process and
// has no initialisation-order issue. launch() sets it and SetUp() reads it.
bool& launchedOnce()
{
    static bool launched = false;
    return launched;
}

}

void DesktopTest::SetUp()
{
    // The base SetUp may already have skipped or failed the case; continuing would launch into a
    // broken fixture.
    E2ETest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // getenv is checked for both null and the empty string, because an empty DISPLAY gives no
    // usable X connection either.
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: run the desktop tests through desktop-run.sh (ctest -L desktop)";
    // A second case in the same process would find the flag set by the first case's launch(), so
    // it is skipped instead of launching the application again.
    if (launchedOnce())
        GTEST_SKIP() << "the application launches once per process: run one case at a time (--gtest_filter), as CTest does";
}

void DesktopTest::launchSignedIn()
{
    // Wrapped so that a fatal failure inside launch() also stops this method, since ASSERT only
    // returns from the function it is in.
    ASSERT_NO_FATAL_FAILURE(launch());
    // Polls the server client's current user, which is null until sign-in completes.
    ASSERT_TRUE(waitFor([&] { return PelkServer::shareServer()->currentUser() != nullptr; })) << "not signed in";
}

void DesktopTest::launch()
{
    // Set before any assertion below, so even a failed launch blocks a second attempt in this
    // process.
    launchedOnce() = true;
    // Put in the environment before the application starts, overwriting any value already there
    // (the third argument is 1).
    setenv("MARLOWEN_SERVER", E2ESite::address().c_str(), 1);
    // Decided already, so no permission prompt waits for an answer.
    auto& notifications = ns::UserDefaults::suite("UserNotifications");
    // Written and synchronized before launch so the stored status is already on disk when the
    // application first looks at notification settings.
    notifications.setInteger(int(un::AuthorizationStatus::authorized), "AuthorizationStatus");
    notifications.synchronize();
    // Screens are registered and the GTK backend selected before launch("Main"), which builds the
    // first window.
    registerMarlowenScreens();
    ui::WindowBackendGtk::useForApplication();
    auto application = ui::Application::sharedApplication();
    application->setDelegate(std::make_shared<AppDelegate>());
    ASSERT_TRUE(application->launch("Main"));
    // backend() static_casts to the GTK backend, so this check is what makes that cast valid for
    // the rest of the case.
    ASSERT_TRUE(ui::Window::keyWindow() && dynamic_cast<ui::WindowBackendGtk*>(ui::Window::keyWindow()->backend()))
        << "the application's window has no GTK backend";
    // Waits until the drawing area is mapped and has a width, and nothing is left to draw.
    ASSERT_TRUE(waitFor([&] {
        return gtk_widget_get_mapped(backend().drawingArea()) && gtk_widget_get_width(backend().drawingArea()) > 0
            && !window().needsDisplay();
    })) << "the window never showed";
    // xdotool aims input at the X server's window: it must be viewable there, with GTK's first
    // frame through to it, or the first click lands on the root window behind it.
    auto display = gtk_widget_get_display(backend().gtkWindow());
    // The X window id of GTK's surface, which xdotool needs as its --window target.
    auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(backend().gtkWindow())));
    ASSERT_TRUE(waitFor([&] {
        // Before GTK's first frame, the X server may not yet show the window as viewable.
        if (backend().framesDrawn() == 0)
            return false;
        gdk_display_sync(display); // the frame's requests have reached the X server
        // Filled in by Xlib only when XGetWindowAttributes succeeds; the && keeps map_state from
        // being read otherwise.
        XWindowAttributes attributes;
        return XGetWindowAttributes(gdk_x11_display_get_xdisplay(display), xid, &attributes)
            && attributes.map_state == IsViewable;
    })) << "the X server never showed the window";
}

ui::Window& DesktopTest::window() const
{
    return *ui::Window::keyWindow();
}

ui::WindowBackendGtk& DesktopTest::backend() const
{
    // Valid only because launch() asserted that the key window's backend is a WindowBackendGtk.
    return *static_cast<ui::WindowBackendGtk*>(window().backend());
}

std::shared_ptr<ui::ViewController> DesktopTest::visibleController() const
{
    return ui::Application::sharedApplication()->visibleViewController();
}

void DesktopTest::walk(const std::function<bool(const std::shared_ptr<ui::View>&)>& visit) const
{
    // Pre-order depth-first search: a view is offered to visit before its subviews, and the first
    // true ends the whole walk. A hidden view is skipped together with all its subviews, so find()
    // never returns something inside a hidden branch.
    std::function<bool(const std::shared_ptr<ui::View>&)> go = [&](const std::shared_ptr<ui::View>& view) {
        if (view->isHidden())
            return false;
        if (visit(view))
            return true;
        for (auto& subview : view->subviews())
            if (go(subview))
                return true;
        return false;
    };
    go(ui::Window::keyWindow());
}

cg::Point DesktopTest::pointOf(const ui::View& view)
{
    // Calls the two-argument form with the centre of the view's own bounds, e.g. bounds 100×40
    // gives (50, 20) before conversion.
    return pointOf(view, {view.bounds().midX(), view.bounds().midY()});
}

cg::Point DesktopTest::pointOf(const ui::View& view, cg::Point at)
{
    // Passing nullptr as the target converts into the window's coordinate space.
    return view.convertPointTo(at, nullptr);
}

cg::Point DesktopTest::areaOrigin() const
{
    // Window points are the drawing area's pixels; the X window is GTK's surface around it.
    auto native = GTK_NATIVE(backend().gtkWindow());
    double surfaceX = 0, surfaceY = 0, areaX = 0, areaY = 0;
    // The surface transform is the offset of GTK's widget origin inside the X surface (for
    // example, space around a client-side decorated window); the drawing area's offset in the GTK
    // window is added to it.
    gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
    gtk_widget_translate_coordinates(backend().drawingArea(), backend().gtkWindow(), 0, 0, &areaX, &areaY);
    return {surfaceX + areaX, surfaceY + areaY};
}

std::string DesktopTest::xPoint(cg::Point at) const
{
    const cg::Point origin = areaOrigin();
    // Each coordinate is rounded to a whole X pixel; e.g. origin (0, 24) and at (10.4, 20.6) give
    // "--window <xid> 10 45".
    return "--window " + std::to_string(xWindow()) + " " + std::to_string(long(std::lround(origin.x + at.x))) + " "
        + std::to_string(long(std::lround(origin.y + at.y)));
}

void DesktopTest::xdotool(const std::vector<std::string>& arguments)
{
    // argv points into the caller's strings, which stay alive because g_spawn_sync is synchronous.
    // The array ends with nullptr, as exec-style argv requires.
    std::vector<char*> argv {const_cast<char*>("xdotool")};
    std::string shown = "xdotool";
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
        shown += " " + argument;
    }
    argv.push_back(nullptr);
    // Stays -1 if the spawn fails before the child runs; the first assertion catches that case.
    int status = -1;
    GError* error = nullptr;
    // Descriptors left open let GLib start it with posix_spawn: a fork of the test program
    // copied its page tables on the main thread, a hold of 80-120 ms with a few hundred MB
    // mapped, which the holds the tests bound then counted as the program's.
    const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_LEAVE_DESCRIPTORS_OPEN), nullptr, nullptr,
                                  nullptr, nullptr, &status, &error);
    // The message is copied into a std::string before g_clear_error frees the GError and resets
    // the pointer to null.
    const std::string why = error ? error->message : "";
    g_clear_error(&error);
    ASSERT_TRUE(ran) << shown << ": " << why;
    // Succeeds only when xdotool exited normally with status 0; a signal or a nonzero exit fails
    // the case with the raw status.
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << shown << " ended with status " << status;
}

void DesktopTest::xdotool(const std::string& arguments)
{
    std::vector<std::string> split;
    for (size_t at = 0; at < arguments.size();) {
        // find returns npos when no space remains, and min clamps it to the end of the string.
        // Empty pieces are dropped, so "a  b" gives {"a", "b"}.
        const size_t end = std::min(arguments.find(' ', at), arguments.size());
        if (end > at)
            split.push_back(arguments.substr(at, end - at));
        at = end + 1;
    }
    xdotool(split);
}

unsigned long DesktopTest::xWindow() const
{
    return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(backend().gtkWindow())));
}

void DesktopTest::click(cg::Point at)
{
    // Recorded before sending, so the wait targets exactly one more release than the window had
    // already counted.
    const int before = backend().inputCounts().buttonsReleased;
    xdotool("mousemove " + xPoint(at) + " click 1");
    waitForInput(&Counts::buttonsReleased, before + 1, "a click");
}

void DesktopTest::clicks(cg::Point at, int count)
{
    const int before = backend().inputCounts().buttonsReleased;
    // --repeat sends all the clicks within a single xdotool run, 60 ms apart.
    xdotool("mousemove " + xPoint(at) + " click --repeat " + std::to_string(count) + " --delay 60 1");
    waitForInput(&Counts::buttonsReleased, before + count, std::to_string(count) + " clicks");
}

void DesktopTest::clicksWhileRunning(cg::Point at, int count, int apartMs, cg::Point then)
{
    // The trailing & makes the shell run xdotool in the background, so std::system returns at once
    // and waitFor keeps the main loop running while the clicks arrive.
    std::string command = "xdotool mousemove " + xPoint(at) + " click --repeat " + std::to_string(count) + " --delay "
        + std::to_string(apartMs) + " 1 mousemove " + xPoint(then) + " &";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Completion is detected by the pointer arriving at `then`, the last move in the command. The
    // 1.5-point tolerance covers rounding to whole X pixels in xPoint.
    ASSERT_TRUE(waitFor([&] {
        auto seen = window().pointerLocation();
        return seen && std::abs(seen->x - then.x) < 1.5 && std::abs(seen->y - then.y) < 1.5;
    })) << "the clicks never came";
}

void DesktopTest::rightClick(cg::Point at)
{
    const int before = backend().inputCounts().buttonsReleased;
    xdotool("mousemove " + xPoint(at) + " click 3");
    waitForInput(&Counts::buttonsReleased, before + 1, "a right-click");
}

void DesktopTest::hover(cg::Point at)
{
    xdotool("mousemove " + xPoint(at));
    // EXPECT rather than ASSERT: a missed hover is recorded as a failure but does not end the
    // case.
    EXPECT_TRUE(waitFor([&] {
        auto seen = window().pointerLocation();
        return seen && std::abs(seen->x - at.x) < 1.5 && std::abs(seen->y - at.y) < 1.5;
    })) << "the window never had the pointer at " << at.x << ", " << at.y;
}

void DesktopTest::wheel(cg::Point at, int clicks)
{
    // Zero clicks would send nothing and wait for no count change, so the method returns right
    // away.
    if (clicks == 0)
        return;
    const int before = backend().inputCounts().scrolls;
    // The sign selects the X button, and the magnitude gives the repeat count: -3 sends three
    // clicks of button 4.
    xdotool("mousemove " + xPoint(at) + " click --repeat " + std::to_string(std::abs(clicks)) + " --delay 30 "
        + (clicks > 0 ? "5" : "4"));
    waitForInput(&Counts::scrolls, before + std::abs(clicks), std::to_string(clicks) + " wheel clicks");
}

void DesktopTest::drag(cg::Point from, cg::Point to, int steps)
{
    const int before = backend().inputCounts().buttonsReleased;
    // The 50 ms pause after the press comes before the first move.
    xdotool("mousemove " + xPoint(from) + " mousedown 1 sleep 0.05" + moves(from, to, steps) + " mouseup 1");
    waitForInput(&Counts::buttonsReleased, before + 1, "a drag");
}

std::string DesktopTest::moves(cg::Point from, cg::Point to, int steps) const
{
    std::string moves;
    // Clamped to at least one step, so a non-positive count still ends with a move to `to`.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        double f = double(i) / steps;
        // Linear interpolation whose last step (f = 1) lands exactly on `to`; e.g. from (0,0) to
        // (10,20) in 2 steps gives (5,10), then (10,20). The string starts with a space so it can
        // be appended after another command.
        moves += " mousemove " + xPoint({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}) + " sleep 0.02";
    }
    return moves;
}

void DesktopTest::key(const std::string& keysym)
{
    const int before = backend().inputCounts().keysReleased;
    xdotool("windowfocus " + std::to_string(xWindow()) + " key " + keysym);
    // One key a word ("ctrl+a" is one, its modifier not counted).
    int keys = 0;
    // Counts words separated by runs of spaces: "ctrl+a Return" is 2 words, and trailing spaces
    // add nothing because find_first_not_of then returns npos.
    for (size_t at = 0; at < keysym.size(); at = keysym.find(' ', at)) {
        at = keysym.find_first_not_of(' ', at);
        if (at == std::string::npos)
            break;
        ++keys;
    }
    waitForInput(&Counts::keysReleased, before + keys, "the keys " + keysym);
}

bool DesktopTest::waitFor(const std::function<bool()>& condition, double seconds)
{
    // A static wrapper, so the header's template and lambdas can call waitFor without reaching
    // testsupport directly.
    return testsupport::waitUntil(condition, seconds);
}

namespace {

bool holdsText(GtkWidget* widget, const std::string& text)
{
    // Compares the whole text exactly, then recurses through all children, because the chooser's
    // location entry is nested inside the dialog's widget tree.
    if (GTK_IS_EDITABLE(widget)) {
        const char* shown = gtk_editable_get_text(GTK_EDITABLE(widget));
        if (shown && text == shown)
            return true;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (holdsText(child, text))
            return true;
    return false;
}

// Whether a text field of the dialog of that title shows `text`.
bool dialogEntryHolds(const std::string& title, const std::string& text)
{
    // GTK's live list of toplevel windows; only windows whose title matches exactly are searched.
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        // g_list_model_get_item returns a new reference, which is released on each pass, whether
        // or not the window matched.
        auto* window = GTK_WIDGET(g_list_model_get_item(toplevels, i));
        const char* named = gtk_window_get_title(GTK_WINDOW(window));
        const bool holds = named && title == named && holdsText(window, text);
        g_object_unref(window);
        if (holds)
            return true;
    }
    return false;
}

}

void DesktopTest::pickFile(const std::string& chooserTitle, const std::string& path)
{
    const std::string dialog = "xdotool search --onlyvisible --name '" + chooserTitle + "'";
    // Polls xdotool's search until a visible window matching the title exists; output is discarded
    // and only the exit status counts.
    ASSERT_TRUE(waitFor([&] { return std::system((dialog + " >/dev/null 2>&1").c_str()) == 0; })) << "no file chooser";
    // ctrl+l opens the chooser's location entry. timeout 20 keeps a stuck xdotool from hanging the
    // case.
    std::string typing = "timeout 20 " + dialog + " windowfocus --sync key --delay 50 ctrl+l type --delay 20 '" + path + "'";
    ASSERT_EQ(std::system(typing.c_str()), 0) << typing;
    // Typed keys arrive when GTK has handled them, so Return goes only after the text is there.
    ASSERT_TRUE(waitFor([&] { return dialogEntryHolds(chooserTitle, path); })) << "the location entry never held the path";
    ASSERT_EQ(std::system("timeout 20 xdotool key Return"), 0);
}

void DesktopTest::pickAllFilesIn(const std::string& chooserTitle, const std::string& folder, const std::function<void()>& beforeOpen)
{
    // A trailing slash is ensured, so the entry holds a folder path and Return opens that folder
    // instead of choosing it.
    const std::string shown = folder.back() == '/' ? folder : folder + "/";
    ASSERT_NO_FATAL_FAILURE(pickFile(chooserTitle, shown));
    // Return in the location entry opens the folder, and the entry empties.
    ASSERT_TRUE(waitFor([&] { return !dialogEntryHolds(chooserTitle, shown); })) << "the chooser never opened " << folder;
    // Tab takes the focus to the list and selects its first file; Shift-End selects through the
    // last. Return would open the file under the cursor alone: the Open button's Alt-O opens all.
    const std::string dialog = "xdotool search --onlyvisible --name '" + chooserTitle + "'";
    std::string select = "timeout 20 " + dialog + " windowfocus --sync key Tab";
    ASSERT_EQ(std::system(select.c_str()), 0) << select;
    // The condition is always false, so this just runs the main loop for one second; the result is
    // ignored on purpose.
    waitFor([] { return false; }, 1); // the list takes the focus
    ASSERT_EQ(std::system("timeout 20 xdotool key shift+End"), 0);
    waitFor([] { return false; }, 1); // and the selection
    if (beforeOpen)
        beforeOpen();
    ASSERT_EQ(std::system("timeout 20 xdotool key alt+o"), 0);
}

bool DesktopTest::drawFrame()
{
    // Marks the whole window for drawing, so a frame comes even when nothing changed.
    window().setNeedsDisplayOfWindow();
    const int frames = backend().framesDrawn();
    if (!waitFor([&] { return backend().framesDrawn() > frames; }))
        return false;
    // Once the new frame is counted, a sync ensures its X requests have reached the server before
    // a caller reads pixels there.
    gdk_display_sync(gtk_widget_get_display(backend().gtkWindow()));
    return true;
}

std::shared_ptr<cg::Bitmap> DesktopTest::drawnPixels()
{
    // GTK's requests of the frames drawn so far have reached the X server.
    gdk_display_sync(gtk_widget_get_display(backend().gtkWindow()));
    const cg::Point origin = areaOrigin();
    const double scale = backend().scale();
    // The drawing area's size in points times the backend scale; e.g. 400 points at scale 2 give
    // 800 pixels. The crop offset is scaled the same way.
    const long width = std::lround(gtk_widget_get_width(backend().drawingArea()) * scale);
    const long height = std::lround(gtk_widget_get_height(backend().drawingArea()) * scale);
    const auto folder = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "desktop";
    std::filesystem::create_directories(folder);
    // The process id in the file name keeps concurrent test processes from overwriting each
    // other's captures; the file is removed once loaded.
    const auto path = (folder / ("drawn-" + std::to_string(getpid()) + ".png")).string();
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+"
        + std::to_string(std::lround(origin.x * scale)) + "+" + std::to_string(std::lround(origin.y * scale));
    const std::string command = "import -window " + std::to_string(xWindow()) + " -crop " + crop + " +repage '" + path + "'";
    if (std::system(command.c_str()) != 0)
        return nullptr;
    auto image = cg::Image::imageWithContentsOfFile(path);
    std::filesystem::remove(path);
    return image ? image->CGImage() : nullptr;
}

std::string DesktopTest::screenshot(const std::string& name)
{
    auto folder = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "desktop";
    std::filesystem::create_directories(folder);
    auto path = (folder / (name + ".png")).string();
    // Non-fatal: if no frame came, the capture still runs and the path is still returned.
    EXPECT_TRUE(drawFrame()) << "GTK drew no frame";
    // The X server's pixels of the window, menu bar included.
    std::string command = "import -window " + std::to_string(xWindow()) + " '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

void DesktopTest::type(const std::string& text)
{
    const int before = backend().inputCounts().keysReleased;
    // Passed as separate arguments, so spaces in `text` survive intact; "--" stops xdotool from
    // reading text that starts with '-' as an option.
    xdotool({"windowfocus", std::to_string(xWindow()), "type", "--delay", "20", "--", text});
    int characters = 0;
    // Counts one key per UTF-8 character by skipping continuation bytes (10xxxxxx); e.g. "é" is
    // two bytes but counts once.
    for (unsigned char c : text)
        characters += (c & 0xC0) != 0x80;
    waitForInput(&Counts::keysReleased, before + characters, "the text " + text);
}

// `counted` is a pointer to a member of the backend's counters, so one wait serves button
// releases, scrolls and key releases alike.
void DesktopTest::waitForInput(int Counts::*counted, int total, const std::string& sent)
{
    // xdotool returns once the X server has the input; what it does (or does not do) shows only
    // after the window has had it, and a wait that holds already would look too soon, while the
    // input then lands in the next step.
    EXPECT_TRUE(waitFor([&] { return backend().inputCounts().*counted >= total; }))
        << "the window never had " << sent << " (" << backend().inputCounts().*counted << " of " << total << ")";
}

void DesktopTest::pressDown(cg::Point at)
{
    // Waits for nothing: the button stays down while the caller runs the main loop.
    xdotool("mousemove " + xPoint(at) + " mousedown 1");
}

void DesktopTest::moveHeld(cg::Point from, cg::Point to, int steps)
{
    // substr(1) strips the leading space that moves() puts before its first command.
    xdotool(moves(from, to, steps).substr(1));
}

void DesktopTest::release(cg::Point at)
{
    const int before = backend().inputCounts().buttonsReleased;
    xdotool("mousemove " + xPoint(at) + " mouseup 1");
    // Only the release is counted, so this wait is what confirms the whole press, move and release
    // sequence reached the window.
    waitForInput(&Counts::buttonsReleased, before + 1, "a release");
}

size_t DesktopTest::siteLogLines(const std::string& text)
{
    // A missing log leaves the stream failed, so getline never succeeds and the count is 0.
    std::ifstream log(E2ESite::dataFolder() + "/site.log");
    std::string line;
    size_t count = 0;
    while (std::getline(log, line))
        count += line.find(text) != std::string::npos;
    return count;
}

std::shared_ptr<UIAccountTableViewController> DesktopTest::settingsTable()
{
    std::shared_ptr<UIAccountTableViewController> found;
    EXPECT_TRUE(waitFor([&] {
        found = std::dynamic_pointer_cast<UIAccountTableViewController>(visibleController());
        // Its first row existing and nothing pending to draw show the table has laid out; the
        // returned pointer may still be null after a failed wait.
        return found && found->tableView()->cellForRowAtIndexPath({0, 0}) && !window().needsDisplay();
    })) << "the settings table never showed";
    EXPECT_TRUE(drawFrame()) << "GTK drew no frame of the settings table";
    return found;
}

void DesktopTest::clickRow(ui::TableView& table, const ui::IndexPath& path)
{
    // The row rect is in the table's coordinates; pointOf converts its centre into window points.
    auto rect = table.rectForRowAtIndexPath(path);
    click(pointOf(table, {rect.midX(), rect.midY()}));
}

std::shared_ptr<UIArticleListTableViewController> DesktopTest::openList(long row)
{
    auto settings = settingsTable();
    // settingsTable already recorded the failure, so this only avoids dereferencing null.
    if (!settings)
        return nullptr;
    clickRow(*settings->tableView(), {0, row});
    std::shared_ptr<UIArticleListTableViewController> list;
    EXPECT_TRUE(waitFor([&] {
        list = std::dynamic_pointer_cast<UIArticleListTableViewController>(visibleController());
        return list && !list->tableView()->visibleCells().empty() && !window().needsDisplay();
    })) << "the list never showed rows";
    return list;
}

void DesktopTest::clickFirstOwnArticleDetail()
{
    auto list = openList(1);
    ASSERT_TRUE(list);
    std::shared_ptr<ui::TableViewCell> row;
    ASSERT_TRUE(waitFor([&] {
        row = list->tableView()->cellForRowAtIndexPath({0, 0});
        // The detail button's frame is empty until the row lays out its accessory, so this waits
        // for a frame that has area.
        return row && !row->accessoryButtonFrame().isEmpty() && !window().needsDisplay();
    })) << "My articles shows no row with a detail button";
    click(pointOf(*row, row->accessoryButtonFrame().center()));
}

std::shared_ptr<PelkLoginViewController> DesktopTest::openLogin()
{
    auto settings = settingsTable();
    if (!settings)
        return nullptr;
    // Section 2, row 0 is the row this helper treats as "Log in".
    EXPECT_TRUE(waitFor([&] { return settings->tableView()->cellForRowAtIndexPath({2, 0}) != nullptr; }))
        << "the settings table shows no Log in row";
    clickRow(*settings->tableView(), {2, 0});
    std::shared_ptr<PelkLoginViewController> login;
    EXPECT_TRUE(waitFor([&] {
        login = std::dynamic_pointer_cast<PelkLoginViewController>(visibleController());
        // The email field belonging to a window shows the login view is actually in the tree, not
        // only created.
        return login && login->emailTextField() && login->emailTextField()->window() && !window().needsDisplay();
    })) << "no login screen";
    EXPECT_TRUE(drawFrame()) << "GTK drew no frame of the login screen";
    return login;
}

void DesktopTest::focus(ui::TextField& field)
{
    click(pointOf(field));
    EXPECT_TRUE(waitFor([&] { return field.isEditing(); })) << "the field did not take the focus";
}

std::shared_ptr<ui::AlertController> DesktopTest::shownAlert(const std::string& title)
{
    std::shared_ptr<ui::AlertController> alert;
    EXPECT_TRUE(waitFor([&] {
        alert = std::dynamic_pointer_cast<ui::AlertController>(visibleController());
        // The alert counts as shown once the button for its first action exists.
        return alert && alert->title() == title && alert->buttonForAction(alert->actions().front().get())
            && !window().needsDisplay();
    })) << "no alert " << title;
    return alert;
}

bool DesktopTest::typeInto(ui::TextField& field, const std::string& text)
{
    focus(field);
    type(text);
    // The field's text must equal `text` exactly, so any earlier content makes this return false.
    return waitFor([&] { return field.text() == text; });
}

std::shared_ptr<UIArticleViewController> DesktopTest::openTallArticle(UIArticleListTableViewController& list)
{
    auto table = list.tableView();
    // Tests sharing the site may have added newer articles above it, a page's worth or more:
    // "Load more articles" then brings it.
    long seeded = -1;
    // Each pass searches the loaded titles for one ending in " #36", then loads one more page. The
    // search stops when the article is found, no next page exists, or eight pages have been
    // searched.
    for (int page = 1; seeded < 0; ++page) {
        for (size_t i = 0; i < list.articlesArray().size() && seeded < 0; ++i) {
            auto title = list.articlesArray()[i].value("title", std::string());
            if (title.size() > 4 && title.compare(title.size() - 4, 4, " #36") == 0)
                seeded = long(i);
        }
        if (seeded >= 0 || !list.moreArticlesURLString() || page == 8)
            break;
        // The row just after the loaded articles is the one clicked to load more; it is scrolled
        // into view and clicked, then the loop waits for the array to grow past its old size.
        const long more = long(list.articlesArray().size());
        table->scrollToRowAtIndexPath({more, 0}, ui::TableViewScrollPosition::Bottom, false);
        EXPECT_TRUE(waitFor([&] { return table->cellForRowAtIndexPath({more, 0}) && !window().needsDisplay(); }));
        clickRow(*table, {more, 0});
        EXPECT_TRUE(waitFor([&] { return long(list.articlesArray().size()) > more && !window().needsDisplay(); }))
            << "page " << page + 1 << " never came";
    }
    EXPECT_GE(seeded, 0) << "the seeded article #36 is not in the list";
    if (seeded < 0)
        return nullptr;
    table->scrollToRowAtIndexPath({seeded, 0}, ui::TableViewScrollPosition::Top, false);
    // A row near the page's end cannot come to the top: the click goes to the middle of what
    // shows of it, clear of the bars.
    cg::Rect shown;
    EXPECT_TRUE(waitFor([&] {
        // The row's rect clipped to the area not covered by the content insets, e.g. a row partly
        // under a bottom bar keeps only its visible part.
        shown = table->rectForRowAtIndexPath({seeded, 0}).intersection(table->bounds().insetBy(table->adjustedContentInset()));
        return table->cellForRowAtIndexPath({seeded, 0}) && !shown.isEmpty() && !window().needsDisplay();
    })) << "the seeded article's row (" << seeded << ") never showed, the list at " << table->contentOffset().y;
    click(pointOf(*table, {shown.midX(), shown.midY()}));
    std::shared_ptr<UIArticleViewController> article;
    EXPECT_TRUE(waitFor([&] {
        article = std::dynamic_pointer_cast<UIArticleViewController>(visibleController());
        if (!article || !article->myTableView())
            return false;
        auto screen = article->myTableView();
        // The article screen counts as open once its content is more than 100 points taller than
        // its bounds, so it can scroll.
        return screen->contentSize().height > screen->bounds().height() + 100;
    })) << "no article screen taller than the window";
    return article;
}
