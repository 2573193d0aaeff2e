#pragma once
// One finger (here: the pointer) on the screen, from the press to the release. The window makes
// it, keeps its phase and location current, and hands the same object to every call of one
// gesture. Main thread only.

#include "platform/graphics/Point.h"

#include <memory>
#include <vector>

namespace ui {

class View;
class Window;

class Touch {
public:
    enum class Phase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

    Phase phase() const { return m_phase; }
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }
    // The view the touch began in (the hit-test result); it keeps it to the end.
    std::shared_ptr<View> view() const { return m_view.lock(); }
    std::shared_ptr<Window> window() const { return m_window.lock(); }

    // In the coordinates of `view`; the window's own coordinates when `view` is null.
    cg::Point locationInView(const View* view) const;
    cg::Point previousLocationInView(const View* view) const;
    cg::Point locationInWindow() const { return m_location; }

    // Used by the window as it tracks the pointer.
    Touch(std::shared_ptr<Window> window, std::shared_ptr<View> view, cg::Point location, double timestamp, int tapCount);
    void moveTo(cg::Point location, double timestamp, Phase phase);

private:
    std::weak_ptr<Window> m_window;
    std::weak_ptr<View> m_view;
    cg::Point m_location;
    cg::Point m_previousLocation;
    double m_timestamp;
    int m_tapCount;
    Phase m_phase = Phase::Began;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

}
