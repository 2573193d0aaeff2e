/*
 * Keeps observations as shared pointers in one vector under m_mutex. Adding appends to the vector,
 * and removing moves the matching observations out and marks them removed. Posting copies the
 * matching pointers under the lock and calls their handlers after the lock is released. Because a
 * post holds its own shared copies, an observation removed during the post stays valid, and its
 * removed flag makes the post skip it. A weak observation keeps a weak_ptr to its observer and
 * locks it for the length of each call.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace ns {

struct NotificationCenter::Observation {
    const void* observer;
    std::string name;
    Handler handler;
    bool weak = false;
    std::weak_ptr<void> guard;
    // Atomic because a remover sets it under the mutex while a posting thread reads it without the
    // mutex.
    std::atomic<bool> removed{false};
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    static auto* center = new NotificationCenter; // never freed: observers may outlive statics
    return *center;
}

void NotificationCenter::add(std::shared_ptr<Observation> observation)
{
    std::lock_guard lock(m_mutex);
    m_observations.push_back(std::move(observation));
}

void NotificationCenter::addObserver(const void* observer, std::string name, Handler handler)
{
    auto observation = std::make_shared<Observation>();
    observation->observer = observer;
    observation->name = std::move(name);
    observation->handler = std::move(handler);
    add(std::move(observation));
}

void NotificationCenter::addObserver(const std::shared_ptr<void>& observer, std::string name, Handler handler)
{
    auto observation = std::make_shared<Observation>();
    observation->observer = observer.get();
    observation->name = std::move(name);
    observation->handler = std::move(handler);
    observation->weak = true;
    observation->guard = observer;
    add(std::move(observation));
}

void NotificationCenter::removeObserver(const void* observer)
{
    // Declared before the lock guard, so it is destroyed after the lock is released: if it holds
    // the last copy of an observation, that handler and what it captured are freed without m_mutex
    // held.
    std::vector<std::shared_ptr<Observation>> gone; // handlers die outside the lock
    std::lock_guard lock(m_mutex);
    // stable_partition keeps the remaining observations in the order they were added, which posts
    // rely on for delivery order.
    auto keep = std::stable_partition(m_observations.begin(), m_observations.end(),
                                      [&](const auto& o) { return o->observer != observer; });
    for (auto it = keep; it != m_observations.end(); ++it) {
        (*it)->removed = true;
        gone.push_back(*it);
    }
    m_observations.erase(keep, m_observations.end());
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    std::vector<std::shared_ptr<Observation>> gone;
    std::lock_guard lock(m_mutex);
    auto keep = std::stable_partition(m_observations.begin(), m_observations.end(), [&](const auto& o) {
        // Only observations matching both observer and name leave; the observer's other names
        // stay.
        return o->observer != observer || o->name != name;
    });
    for (auto it = keep; it != m_observations.end(); ++it) {
        (*it)->removed = true;
        gone.push_back(*it);
    }
    m_observations.erase(keep, m_observations.end());
}

void NotificationCenter::postNotificationName(const std::string& name, std::any object, UserInfo userInfo)
{
    postNotification(Notification(name, std::move(object), std::move(userInfo)));
}

void NotificationCenter::postNotification(const Notification& notification)
{
    std::vector<std::shared_ptr<Observation>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& o : m_observations)
            if (o->name == notification.name())
                targets.push_back(o);
    }
    for (const auto& o : targets) {
        // Checked right before each call, so a handler that removes a later target of this same
        // post keeps it from being called.
        if (o->removed)
            continue;
        std::shared_ptr<void> alive;
        // alive holds the observer until the handler returns; once the owner is gone, lock gives
        // empty and the observation is skipped, though it stays in the list until removed.
        if (o->weak && !(alive = o->guard.lock()))
            continue;
        // No lock is held here, so a handler may post, add or remove without deadlocking.
        o->handler(notification);
    }
}

} // namespace ns
