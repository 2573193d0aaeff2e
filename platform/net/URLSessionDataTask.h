#pragma once
// One request of a URLSession, from creation to its one completion. Made by
// URLSession::dataTask in the suspended state; `resume` starts it. `state`, `fractionCompleted`
// and `cancel` may be used from any thread; the transfer itself belongs to the session's
// worker thread, which runs the completion exactly once: with the answer, with a transport
// error, or with a cancellation error after `cancel`.

#include "platform/net/Forward.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ns {

namespace detail { class CookieJar; }
struct URLSessionCore;

// The platform's values.
enum class URLSessionTaskState : int { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };

// (body, response, error): body and response are set together, or error alone. A response
// with any status (304, 500, ...) is not an error.
using DataTaskCompletion = std::function<void(std::optional<Bytes> data,
    std::optional<HTTPURLResponse> response, std::optional<URLError> error)>;

class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
public:
    // Starts a suspended task; does nothing otherwise.
    void resume();
    // Ends the task with a cancellation error unless it has completed already.
    void cancel();

    URLSessionTaskState state() const { return m_state.load(); }
    // Fraction of the request body sent so far, 0 to 1; 1 once completed with an answer.
    double fractionCompleted() const;
    std::int64_t countOfBytesSent() const { return m_bytesSent.load(); }
    std::int64_t countOfBytesExpectedToSend() const { return m_bytesExpectedToSend.load(); }

    const URLRequest& originalRequest() const { return m_request; }
    std::uint64_t taskIdentifier() const { return m_identifier; }

    ~URLSessionDataTask();
    URLSessionDataTask(const URLSessionDataTask&) = delete;
    URLSessionDataTask& operator=(const URLSessionDataTask&) = delete;

    struct Transfer; // the easy handle and what it gathers; worker thread only

private:
    friend class URLSession;
    struct Private {};
public:
    URLSessionDataTask(Private, std::weak_ptr<URLSessionCore> session, URLRequest request,
        DataTaskCompletion completion, std::uint64_t identifier);

private:
    friend struct URLSessionCore;
    // Worker thread: makes the easy handle of the transfer.
    void* openTransfer(const detail::CookieJar& cookies);
    void* easyHandle() const;
    bool transferSetCookies() const;
    // The error a transfer that ended with libcurl's `curlCode` reports; none for success.
    std::optional<URLError> transferError(int curlCode) const;
    void closeTransfer();
    // Runs the completion unless it ran already: with the answer gathered by the transfer when
    // `error` is none, else with the error; a task being cancelled reports the cancellation.
    void complete(std::optional<URLError> error);

    std::weak_ptr<URLSessionCore> m_session;
    URLRequest m_request;
    DataTaskCompletion m_completion; // worker thread only, cleared once called
    std::uint64_t m_identifier;
    std::atomic<URLSessionTaskState> m_state {URLSessionTaskState::Suspended};
    std::atomic<std::int64_t> m_bytesSent {0};
    std::atomic<std::int64_t> m_bytesExpectedToSend {0};
    std::atomic<bool> m_delivered {false};
    std::atomic<bool> m_answered {false};
    std::unique_ptr<Transfer> m_transfer;
};

} // namespace ns
