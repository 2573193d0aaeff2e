#pragma once
// The root of a view tree: it keeps the first responder, turns the backend's pointer, key and
// text events into touches and presses for the right views, and, once per run-loop turn in
// which something changed, lays the tree out and has its backend draw it. With one window the
// first window and the key window are the same. Main thread only.

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace ui {

class GestureRecognizer;
class ViewController;
class WindowBackend;

class Window : public View {
public:
    static std::shared_ptr<Window> make(const cg::Rect& frame);
    ~Window() override;

    // Every window alive, oldest first, and the key one.
    static std::vector<std::shared_ptr<Window>> windows();
    static std::shared_ptr<Window> keyWindow();
    void makeKeyWindow();
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    // The key window is the main screen: it hands the screen its size and its backend's scale
    // when it becomes key and when it changes size; a backend whose scale changed calls it too.
    void updateMainScreen();

    // A view that fills the window and follows its size (a controller's view, later).
    std::shared_ptr<View> rootView() const { return m_rootView; }
    void setRootView(const std::shared_ptr<View>& view);

    // The controller whose view fills the window; it appears once the window is key and
    // visible (at once when it already is).
    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(const std::shared_ptr<ViewController>& controller);

    std::shared_ptr<Responder> firstResponder() const { return m_firstResponder.lock(); }

    // The smallest size the user can give the window (zero: no limit); the desktop window keeps
    // its drawing area at least this large.
    cg::Size minimumSize() const { return m_minimumSize; }
    void setMinimumSize(cg::Size size);

    void setFrame(const cg::Rect& frame) override;
    void setBounds(const cg::Rect& bounds) override;
    std::shared_ptr<Responder> nextResponder() const override;
    std::shared_ptr<Window> responderWindow() const override;

    // Events from the backend, in window coordinates. One pointer: a press, moves, a release.
    // `eventTime` is when the input happened, in seconds on the backend's own clock: presses are
    // counted into a double-click by it, however late a busy program handles them. Without it,
    // the time the event is handled.
    void sendPointerDown(cg::Point location, std::optional<double> eventTime = std::nullopt);
    void sendPointerMoved(cg::Point location);
    void sendPointerUp(cg::Point location, std::optional<double> eventTime = std::nullopt);
    void sendPointerCancelled();
    // The pointer moving with no button held, so the keys that scroll know what is under it.
    void sendPointerHover(cg::Point location);
    // Where the pointer was last seen in the window; none before it came.
    std::optional<cg::Point> pointerLocation() const { return m_pointerLocation; }
    // The secondary button: the edit menu of the text field or text view under the pointer.
    void sendSecondaryClick(cg::Point location);
    // A key going down or up: to the first responder, else the window, along the chain.
    void sendKeyDown(const Key& key);
    void sendKeyUp(const Key& key);
    // Committed text from the keyboard or an input method, to the first responder.
    void sendText(const std::string& text);
    // What the pointer is over changed (a screen came or went, a table's rows were replaced): a
    // press that continues a multi-click begun before it lands on other content, so it is dropped.
    void contentDidChange() { ++m_contentGeneration; }
    // Moves the focus to the next (or previous) field after `from` of the front screen, in
    // reading order (KeyViewLoop); false when there is none.
    bool selectNextKeyView(const View* from, bool backwards);
    // A scroll wheel or touchpad scroll at `location` by (dx, dy) points.
    // With Control held the wheel zooms instead.
    void sendScroll(cg::Point location, double dx, double dy, KeyModifierFlags modifiers = KeyModifierFlags::None);

    // Drawing: the backend that shows the window, and the whole tree drawn into `cr`, whose
    // user space is the window's points.
    WindowBackend* backend() const { return m_backend.get(); }
    void setBackend(std::shared_ptr<WindowBackend> backend);
    void render(cairo_t* cr);
    // Lays out and draws now what was asked for; runs by itself at the end of a turn.
    void updateIfNeeded();
    bool needsDisplay() const { return m_needsDisplay; }

    // Used by views, layers and recognisers.
    void scheduleUpdate();
    void setNeedsDisplayOfWindow();
    void setFirstResponder(const std::shared_ptr<Responder>& responder);
    void viewWillLeave(View* view);
    // False while another recogniser of the touch recognises and the two do not go together.
    bool gestureMayBegin(GestureRecognizer& recognizer) const;
    // Fails the other waiting recognisers of the touch and cancels the view's touches.
    void gestureDidBegin(GestureRecognizer& recognizer);

protected:
    explicit Window(const cg::Rect& frame);

private:
    void resize(cg::Size size, const std::function<void()>& apply);
    double timestamp() const;
    void deliverTouches(Touch::Phase phase);
    void endGesture();
    void cancelViewTouches();
    void touchViewWillLeave(View* leaving);

    void showRootViewController();

    std::shared_ptr<View> m_rootView;
    std::shared_ptr<ViewController> m_rootViewController;
    std::weak_ptr<Responder> m_firstResponder;
    std::shared_ptr<WindowBackend> m_backend;
    bool m_updateScheduled = false;
    bool m_needsDisplay = true;
    cg::Size m_minimumSize;

    // The gesture in progress.
    std::shared_ptr<Touch> m_touch;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
    bool m_viewTouchesCancelled = false;
    std::optional<cg::Point> m_pointerLocation;
    cg::Point m_lastTapLocation;
    double m_lastTapTime = -1;
    int m_tapCount = 0;
    unsigned m_contentGeneration = 0;
    // The content generation as the last press ended; a later press of the same multi-click
    // under other content does nothing.
    unsigned m_lastTapGeneration = 0;
};

}
