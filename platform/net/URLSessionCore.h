#pragma once
// Internal: the state behind a URLSession. The command queue may be used from any thread; the
// multi handle, the cookie jar and the tasks in flight belong to the worker thread.

#include "platform/net/CookieJar.h"
#include "platform/net/URLSessionDataTask.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

typedef void CURLM;

namespace ns {

struct URLSessionCore {
    explicit URLSessionCore(std::string cookieFile);
    ~URLSessionCore();

    // Queues `command` for the worker; false once the session is stopping. Any thread.
    bool post(std::function<void()> command);
    // Stops the worker after ending every unfinished task with a cancellation error.
    void stop();

    // Worker thread only.
    void start(const std::shared_ptr<URLSessionDataTask>& task);
    void cancel(const std::shared_ptr<URLSessionDataTask>& task);
    // Takes `task` out of the multi handle, saves changed cookies and runs its completion.
    void finish(const std::shared_ptr<URLSessionDataTask>& task, std::optional<URLError> error);

    detail::CookieJar cookies;
    std::atomic<std::uint64_t> nextIdentifier {1};

private:
    void run();
    void runCommands();
    void collectFinished();

    std::mutex mutex;
    std::deque<std::function<void()>> commands; // guarded by `mutex`
    bool stopping = false; // guarded by `mutex`
    CURLM* multi;
    std::unordered_map<URLSessionDataTask*, std::shared_ptr<URLSessionDataTask>> inFlight;
    std::thread worker;
    friend class URLSession;
};

} // namespace ns
