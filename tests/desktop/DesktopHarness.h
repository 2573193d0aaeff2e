#pragma once
// The application in its real GTK window, on the virtual X display that desktop-run.sh starts,
// against the development site, driven by real X input (xdotool): what the desktop tests share.
//
// A case derives its fixture from DesktopTest, calls launch(), finds views in the window's tree,
// sends input at window points (pointOf gives the point of a view) and waits for what is shown.
// The window's points are the view tree's; the harness turns them into X coordinates.
// Main thread only.

#include "E2EClient.h"

#include "platform/graphics/Point.h"
#include "platform/ui/View.h"
#include "platform/ui/backend/WindowBackendGtk.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PelkLoginViewController;
class UIAccountTableViewController;
class UIArticleListTableViewController;
class UIArticleViewController;

namespace cg {
class Bitmap;
}

namespace ui {
class AlertController;
struct IndexPath;
class TableView;
class TextField;
class ViewController;
class Window;
class WindowBackendGtk;
}

class DesktopTest : public E2ETest {
protected:
    void SetUp() override;

    // Launches the application (delegate, storyboard, menu bar) in this process with the GTK
    // window, pointed at the site, and waits until the window is mapped and drawn. Once per
    // process: CTest runs each case as a process of its own.
    void launch();
    // Launches, then waits until the account the case signed up with is the one signed in.
    void launchSignedIn();
    ui::Window& window() const;
    ui::WindowBackendGtk& backend() const;
    // The controller the user sees (through presented, navigation and tab containers).
    std::shared_ptr<ui::ViewController> visibleController() const;

    // The first view of type T in the window, in tree order, for which `accept` holds.
    template <class T>
    std::shared_ptr<T> find(const std::function<bool(T&)>& accept = {}) const
    {
        std::shared_ptr<T> found;
        walk([&](const std::shared_ptr<ui::View>& view) {
            auto typed = std::dynamic_pointer_cast<T>(view);
            if (typed && (!accept || accept(*typed)))
                found = typed;
            return bool(found);
        });
        return found;
    }

    // A point of `view` in window points: the centre of its bounds, or `at` in its bounds.
    static cg::Point pointOf(const ui::View& view);
    static cg::Point pointOf(const ui::View& view, cg::Point at);

    // Real X input at window points. Each returns once the window has had it (its releases and
    // wheel clicks counted, the pointer seen where it went); wait for the effect.
    void click(cg::Point at);
    // Wheel clicks over `at`: positive scrolls down (button 5), negative up (button 4).
    void wheel(cg::Point at, int clicks);
    // `count` clicks of button 1 in quick succession (a double- or triple-click).
    void clicks(cg::Point at, int count);
    // The same, `apartMs` apart, sent while the main loop runs (so what the first click does
    // can show before the second comes); the pointer then moves to `then`, which this waits for.
    void clicksWhileRunning(cg::Point at, int count, int apartMs, cg::Point then);
    // A click of button 3, the right button.
    void rightClick(cg::Point at);
    // The pointer moved over `at`, no button held.
    void hover(cg::Point at);
    // Button 1 pressed at `from`, moved in `steps` to `to`, released there.
    void drag(cg::Point from, cg::Point to, int steps = 12);
    // A key by its X name ("F", "Return", "ctrl+a"; several apart by spaces) to the window,
    // which gets the focus first. Returns once the window has had them.
    void key(const std::string& keysym);
    // Text typed as keystrokes to the window, which gets the focus first. Returns once the
    // window has had them.
    void type(const std::string& text);

    // Runs the main loop until `condition` holds; false after `seconds`, stretched in a slowed run.
    static bool waitFor(const std::function<bool()>& condition, double seconds = kE2ETimeout);
    // What the tree shows now, drawn by GTK in a frame of its own and through to the X server;
    // false when no frame came.
    bool drawFrame();
    // The drawing area's pixels as the X server shows them now, one a window point (at the
    // backend's scale); none when they cannot be read.
    std::shared_ptr<cg::Bitmap> drawnPixels();
    // Lines of the e2e site's request log that hold `text`.
    static size_t siteLogLines(const std::string& text);

    // The settings table, once its first row shows and a frame of it is on the screen.
    std::shared_ptr<UIAccountTableViewController> settingsTable();
    // A press in the middle of a row of a table.
    void clickRow(ui::TableView& table, const ui::IndexPath& path);
    // "Articles" (0) or "My articles" (1) from the settings table; the list once its rows show.
    std::shared_ptr<UIArticleListTableViewController> openList(long row);
    // Settings, "My articles", and a click on the first row's detail button, which opens the
    // editor of that article (wait for it).
    void clickFirstOwnArticleDetail();
    // The newest seeded article (pictures, a video, a recording, files and comments), clicked
    // in `list`; its screen once it is taller than the window.
    std::shared_ptr<UIArticleViewController> openTallArticle(UIArticleListTableViewController& list);
    // The login screen, opened from the settings table's "Log in" row, once a frame of it is on
    // the screen.
    std::shared_ptr<PelkLoginViewController> openLogin();
    // The alert of that title, once its first button shows and is drawn; none after the wait.
    std::shared_ptr<ui::AlertController> shownAlert(const std::string& title);
    // A click into a text field, waiting until it edits.
    void focus(ui::TextField& field);
    // `text` typed into the empty `field` after a click into it; whether the field then holds it.
    bool typeInto(ui::TextField& field, const std::string& text);
    // In the GTK file chooser of that title (in this process), once it shows: `path` typed into
    // its location entry with real keys and, once the entry holds it, Return.
    void pickFile(const std::string& chooserTitle, const std::string& path);
    // In a chooser that takes several files: the folder typed into its location entry, then,
    // once it shows, every file in it selected with real keys and opened; `beforeOpen` runs
    // just before the Open key is sent.
    void pickAllFilesIn(const std::string& chooserTitle, const std::string& folder, const std::function<void()>& beforeOpen = {});
    // The window as the X server shows it (ImageMagick's import), as
    // build/test-output/desktop/NAME.png; returns the path.
    std::string screenshot(const std::string& name);

private:
    void walk(const std::function<bool(const std::shared_ptr<ui::View>&)>& visit) const;
    // The drawing area's top left in the X window.
    cg::Point areaOrigin() const;
    std::string xPoint(cg::Point at) const;
    // xdotool's moves from `from` to `to` in `steps`, each followed by a short pause.
    std::string moves(cg::Point from, cg::Point to, int steps) const;
    // Each argument reaches xdotool as it is, with no shell between; the text form splits at
    // spaces.
    void xdotool(const std::vector<std::string>& arguments);
    void xdotool(const std::string& arguments);
    unsigned long xWindow() const;
    // Until the canvas's count of that input reaches `total`.
    using Counts = ui::WindowBackendGtk::InputCounts;
    void waitForInput(int Counts::*counted, int total, const std::string& sent);

protected:
    // A press held while the main loop runs (wait for what the hold does in between), then
    // moved and released: button 1 down at `at`; moved in `steps` from `from` to `to`; up.
    void pressDown(cg::Point at);
    void moveHeld(cg::Point from, cg::Point to, int steps = 12);
    void release(cg::Point at);
};
