/*
 * Implements the shared test helpers. Completions records each completion's arguments and thread
 * under a mutex and wakes any waiter; run wraps one task in a shared Completions with a watchdog.
 * The file also builds requests from URL strings and makes a unique temporary folder that is
 * removed with its contents.
 */
#include "NetTestSupport.h"

#include "platform/foundation/RunLoop.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace nettest {

ns::DataTaskCompletion Completions::handler()
{
    // The handler captures this, so the Completions must outlive every task that uses its handler.
    // run keeps it alive through a shared_ptr.
    return [this](std::optional<ns::Bytes> data, std::optional<ns::HTTPURLResponse> response,
               std::optional<ns::URLError> error) {
        Outcome outcome {std::move(data), std::move(response), std::move(error), ns::isMainThread(),
            std::this_thread::get_id()};
        std::lock_guard lock(m_mutex);
        m_outcomes.push_back(std::move(outcome));
        m_arrived.notify_all();
    };
}

bool Completions::waitFor(size_t count, double seconds)
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked again after every wake-up. At the timeout the result is whether the
    // count was reached.
    return m_arrived.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_outcomes.size() >= count; });
}

std::vector<Outcome> Completions::outcomes()
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so callers can read it without holding the lock while more completions
    // arrive.
    return m_outcomes;
}

size_t Completions::count()
{
    std::lock_guard lock(m_mutex);
    return m_outcomes.size();
}

Outcome run(ns::URLSession& session, const ns::URLRequest& request)
{
    // Shared with the handler: a late completion after the watchdog must find it alive.
    auto completions = std::make_shared<Completions>();
    session.dataTask(request, [completions, handler = completions->handler()](auto data, auto response, auto error) {
        handler(std::move(data), std::move(response), std::move(error));
    })->resume();
    if (!completions->waitFor(1))
        return Outcome {std::nullopt, std::nullopt, ns::URLError(ns::URLError::Code::Unknown, "test watchdog fired"), false, {}};
    return completions->outcomes().front();
}

ns::URLRequest request(const std::string& url, const std::string& method)
{
    auto parsed = ns::URL::parse(url);
    ns::URLRequest request(*parsed);
    request.setHTTPMethod(method);
    return request;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "nettest-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why it is given the string's own
    // writable buffer.
    m_path = mkdtemp(pattern.data());
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload reports failure instead of throwing, so the destructor never throws.
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace nettest
