#pragma once
// The URL session: every HTTP request of the process goes through `shared()`.
// It owns a libcurl multi handle (sockets, timers, kept-alive connections) and one worker
// thread, the session's queue: every completion, reset and flush handler runs there, never on
// the main thread; receivers hand over to the main queue themselves.
// One cookie store per session, shared by all its tasks and kept in a file readable by the
// user alone, so a login survives a restart. The session keeps no HTTP cache.
// Failures arrive as URLError values in the completion; nothing throws.

#include "platform/net/Forward.h"
#include "platform/net/URLSessionDataTask.h"

#include <functional>
#include <memory>
#include <string>

namespace ns {

struct URLSessionCore;

class URLSession {
public:
    // The process-wide session; its cookies live in homeDirectory() + "/Cookies.txt".
    // Created on first use, never destroyed.
    static URLSession& shared();

    // A session of its own with its cookies in `cookieFile` (read now if it exists). For tests
    // (a second session on the same file is the application after a restart).
    explicit URLSession(std::string cookieFile);
    // Ends unfinished tasks with a cancellation error, then stops the worker.
    ~URLSession();

    // A suspended task; call `resume` on it. Any thread.
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, DataTaskCompletion completion);

    // Empties the cookie store and removes its file (ends the login); `completion` runs on the
    // worker once done, with why the stored cookies could not be removed (then they all stay).
    // Any thread.
    void reset(std::function<void(std::optional<std::string> error)> completion);
    // Writes the cookies to their file; `completion` runs on the worker once done. Any thread.
    void flush(std::function<void()> completion);

    const std::string& cookieFile() const;

    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

private:
    std::shared_ptr<URLSessionCore> m_core;
};

} // namespace ns
