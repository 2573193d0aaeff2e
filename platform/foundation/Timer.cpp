#include "platform/foundation/Timer.h"

#include "platform/foundation/RunLoop.h"

#include <glib.h>

namespace ns {

Timer::Timer(double interval, bool repeats, Action action)
    : m_interval(interval), m_repeats(repeats), m_action(std::move(action))
{
}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduled(double intervalSeconds, bool repeats, Action action)
{
    std::shared_ptr<Timer> timer(new Timer(intervalSeconds, repeats, std::move(action)));
    auto* context = RunLoop::current().context();
    auto ms = static_cast<guint>(intervalSeconds > 0 ? intervalSeconds * 1000.0 + 0.5 : 0);
    GSource* source = g_timeout_source_new(ms);
    g_source_set_callback(source, reinterpret_cast<GSourceFunc>(&Timer::fire), timer.get(), nullptr);
    timer->m_sourceId = g_source_attach(source, context);
    timer->m_context = context;
    g_source_unref(source);
    timer->m_keepAlive = timer;
    return timer;
}

int Timer::fire(void* data)
{
    auto* timer = static_cast<Timer*>(data);
    std::shared_ptr<Timer> self = timer->shared_from_this();
    if (!timer->m_repeats) {
        // One-shot: no longer valid once it has fired; the source goes when we return.
        timer->m_sourceId = 0;
        timer->m_keepAlive.reset();
    }
    timer->m_firing = true;
    timer->m_action(*timer);
    timer->m_firing = false;
    if (timer->m_sourceId == 0) {
        // Fired for the last time or invalidated by its own action: let go of the captures.
        timer->m_action = nullptr;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void Timer::invalidate()
{
    if (m_sourceId == 0)
        return;
    GSource* source = g_main_context_find_source_by_id(static_cast<GMainContext*>(m_context), m_sourceId);
    m_sourceId = 0;
    if (source && !g_source_is_destroyed(source))
        g_source_destroy(source);
    if (!m_firing)
        m_action = nullptr; // breaks cycles through the captures; fire() drops it otherwise
    m_keepAlive.reset(); // may free this timer when nobody else holds it
}

} // namespace ns
