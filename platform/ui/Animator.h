#pragma once
// Drives every running layer animation from the main run loop: while any layer has one, a
// repeating timer ticks at about 60 Hz, advances the animations and asks the layers' windows to
// draw again; with none left the timer stops. Tests may put a clock of their own in place.
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

namespace ns {
class Timer;
}

namespace ui {

class Layer;

class Animator {
public:
    static Animator& shared();

    // Seconds on a steady clock (or the test clock).
    double now() const;
    void setClockForTesting(std::function<double()> clock);

    // Called by a layer when it gains an animation.
    void track(const std::shared_ptr<Layer>& layer);
    // Advances every tracked layer to now; the timer calls it, tests may too.
    void tick();
    bool isRunning() const;

private:
    Animator() = default;
    std::vector<std::weak_ptr<Layer>> m_layers;
    std::shared_ptr<ns::Timer> m_timer;
    std::function<double()> m_clock;
};

}
