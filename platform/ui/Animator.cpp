/*
 * Keeps the layers that have running animations as weak references, plus a repeating timer that
 * calls tick while that list is non-empty. track adds a layer once and starts the timer if none is
 * valid. tick marks each live layer for a presentation update and advances it to now(). It keeps
 * the layers that still animate, plus any tracked during the walk, and stops the timer when none
 * are left.
 */
#include "platform/ui/Animator.h"

#include "platform/foundation/Timer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MainThread.h"

#include <algorithm>
#include <chrono>

namespace ui {

Animator& Animator::shared()
{
    static Animator* animator = new Animator; // lives as long as the process, like the run loop
    return *animator;
}

double Animator::now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Animator::setClockForTesting(std::function<double()> clock)
{
    m_clock = std::move(clock);
}

void Animator::track(const std::shared_ptr<Layer>& layer)
{
    UI_ASSERT_MAIN_THREAD();
    // Locked pointers are compared, so an expired entry never matches a live layer, and a layer is
    // listed at most once.
    bool known = std::any_of(m_layers.begin(), m_layers.end(),
        [&](const std::weak_ptr<Layer>& w) { return w.lock() == layer; });
    if (!known)
        m_layers.push_back(layer);
    if (!m_timer || !m_timer->isValid())
        m_timer = ns::Timer::scheduled(1.0 / 60, true, [this](ns::Timer&) { tick(); });
}

void Animator::tick()
{
    UI_ASSERT_MAIN_THREAD();
    double time = now();
    // A completion handler may add animations, so walk a copy.
    auto layers = m_layers;
    std::vector<std::weak_ptr<Layer>> keep;
    for (auto& weak : layers) {
        auto layer = weak.lock();
        if (!layer)
            continue;
        layer->setNeedsPresentationUpdate();
        // A false result drops the layer; only a later track call brings it back.
        if (layer->advanceAnimations(time))
            keep.push_back(layer);
    }
    // Layers tracked during the walk stay tracked.
    for (auto& weak : m_layers) {
        auto layer = weak.lock();
        if (layer && std::find_if(layers.begin(), layers.end(), [&](auto& w) { return w.lock() == layer; }) == layers.end())
            keep.push_back(layer);
    }
    m_layers = std::move(keep);
    if (m_layers.empty() && m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

bool Animator::isRunning() const
{
    return m_timer && m_timer->isValid();
}

}
