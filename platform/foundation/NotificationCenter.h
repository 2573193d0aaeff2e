#pragma once
// Named notifications delivered synchronously, on the posting thread, to every observation of
// the name (any sender), in the order the observations were added. An observer is known by its
// identity (its address); `removeObserver` removes all its observations and is safe to call
// from its destructor. An observer added with a weak reference is also skipped once it is gone,
// and is kept alive while its handler runs. Observations added during a post see the next post;
// one removed during a post is not called again, not even by that post. Any thread may post,
// add or remove.

#include "platform/foundation/Notification.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ns {

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();
    NotificationCenter() = default;

    // An observer that removes itself, at the latest in its destructor.
    void addObserver(const void* observer, std::string name, Handler handler);
    // An observer held by a shared pointer: skipped once it is gone even if never removed.
    void addObserver(const std::shared_ptr<void>& observer, std::string name, Handler handler);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);

    void postNotificationName(const std::string& name, std::any object = {}, UserInfo userInfo = {});
    void postNotification(const Notification& notification);

    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    struct Observation;
    void add(std::shared_ptr<Observation> observation);
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Observation>> m_observations;
};

} // namespace ns
