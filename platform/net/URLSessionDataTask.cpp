/*
 * Runs one data task on a libcurl easy handle. resume and cancel move the task's atomic state and
 * post start or cancel commands to the session's worker. The worker calls openTransfer to build a
 * Transfer whose callbacks collect the answer's headers and body and set flags when a limit is
 * broken. Once libcurl reports the transfer done, transferError turns its result code and those
 * flags into a URLError, and complete hands data, response and error to the completion at most
 * once; after that, closeTransfer frees the handle. If the session is gone or stopping, resume and
 * cancel report cancellation on the shared work queue instead.
 */
#include "platform/net/URLSessionDataTask.h"

#include "platform/foundation/WorkQueue.h"
#include "platform/net/CookieJar.h"
#include "platform/net/CurlError.h"
#include "platform/net/HeaderFields.h"
#include "platform/net/URLSessionCore.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace ns {

namespace {
// Bodies are grown as they arrive; an announced length only sizes the first allocation, so a
// server cannot make us reserve more than this up front.
constexpr curl_off_t kMaxReserve = 64 << 20;
// Passed as CURLOPT_MAXREDIRS: libcurl follows at most this many redirects before it ends the
// transfer with an error.
constexpr long kMaxRedirects = 16;

// The back is also stripped of CR and LF because header lines reach onHeader with their line
// ending still attached.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The length a "Content-Length" field announces, or none when it cannot be read: decimal digits
// only (a list of equal values is allowed) and no more than 63 bits hold. libcurl ignores a
// value that overflows and would take a short body ended by a close as complete.
std::optional<std::uint64_t> announcedLength(std::string_view value)
{
    // Each comma-separated piece is parsed in turn, and all pieces must agree: "12, 12" gives 12,
    // while "12, 13" gives none.
    std::optional<std::uint64_t> length;
    while (true) {
        const size_t comma = value.find(',');
        const std::string_view piece = trim(value.substr(0, comma));
        std::uint64_t number = 0;
        // An empty piece, as in "12," or ",12", makes the whole value unreadable.
        if (piece.empty())
            return std::nullopt;
        for (char c : piece) {
            // The check keeps number * 10 + digit within INT64_MAX. "9223372036854775807" passes,
            // because (INT64_MAX - 7) / 10 equals the 922337203685477580 held so far. Its
            // successor "…808" fails, because (INT64_MAX - 8) / 10 is one less.
            if (c < '0' || c > '9' || number > (std::uint64_t(INT64_MAX) - std::uint64_t(c - '0')) / 10)
                return std::nullopt;
            number = number * 10 + std::uint64_t(c - '0');
        }
        if (length && *length != number)
            return std::nullopt;
        length = number;
        if (comma == std::string_view::npos)
            return length;
        value.remove_prefix(comma + 1);
    }
}

// A field line may not break the request apart: line breaks and NULs become spaces.
std::string headerLine(const std::string& name, const std::string& value)
{
    // The name is cleaned too, so a value such as "a\r\nX-Other: 1" is sent as the single line "a
    // X-Other: 1".
    std::string line = name + ": " + value;
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return line;
}
} // namespace

// Per-transfer state, owned by the task from openTransfer until closeTransfer. Its heap address
// stays fixed, which matters because libcurl holds pointers to it and to its error buffer for the
// handle's whole life.
struct URLSessionDataTask::Transfer {
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    Bytes body;
    // Set on the first body piece, so the announced length is checked and the buffer sized only
    // once per transfer.
    bool reserved = false;
    bool setsCookies = false; // some answer on the way (a redirect too) sent Set-Cookie
    HTTPURLResponse::HeaderFields responseHeaders;
    std::optional<std::uint64_t> announced; // the current answer's Content-Length
    bool unreadableLength = false;
    std::optional<std::uint64_t> limit; // the request's maximumResponseLength
    bool tooLarge = false;
    std::optional<double> ratio; // the request's maximumCompressionRatio
    bool inflatesTooMuch = false;
    bool encoded = false; // the answer carries a Content-Encoding
    URLRequest::BodySink sink;
    std::uint64_t delivered = 0; // decoded body bytes taken so far
    bool sinkFailed = false;
    bool outOfMemory = false;

    // Inactivity time-out: the clock starts at the first progress call, so time spent waiting
    // for a free connection does not count.
    URLSessionDataTask* task = nullptr;
    std::chrono::steady_clock::duration timeout {};
    std::chrono::steady_clock::time_point lastActivity {};
    // Starting at -1 makes the first progress call always count as activity, since no real counter
    // is negative.
    curl_off_t lastSent = -1, lastReceived = -1;
    bool timedOut = false;

    void touch() { lastActivity = std::chrono::steady_clock::now(); }

    // The handle is cleaned up before the header list it points to is freed.
    ~Transfer()
    {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    // Returning anything but `count` makes libcurl end the transfer with CURLE_WRITE_ERROR, which
    // transferError reads together with the flags set here.
    static size_t onHeader(char* data, size_t, size_t count, void* context)
    {
        auto* self = static_cast<Transfer*>(context);
        self->touch();
        std::string_view line(data, count);
        // An exception must not cross libcurl's frames: a failed allocation ends the transfer.
        try {
            return self->takeHeader(line, count);
        } catch (...) {
            self->outOfMemory = true;
            return 0;
        }
    }

    size_t takeHeader(std::string_view line, size_t count)
    {
        Transfer* self = this;
        // Only the last answer's fields reach the response: after a 301 and a 200, only the 200's
        // fields remain. setsCookies is deliberately not reset.
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line: an interim or redirect answer came before this one.
            self->responseHeaders.clear();
            self->announced.reset();
            self->encoded = false;
        } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            if (!self->responseHeaders.empty() && !trim(line).empty())
                self->responseHeaders.back().second += " " + std::string(trim(line));
        } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
            self->responseHeaders.emplace_back(std::string(trim(line.substr(0, colon))),
                std::string(trim(line.substr(colon + 1))));
            const auto& [name, value] = self->responseHeaders.back();
            self->setsCookies |= detail::equalsIgnoringCase(name, "Set-Cookie");
            if (detail::equalsIgnoringCase(name, "Content-Encoding") && !detail::equalsIgnoringCase(value, "identity"))
                self->encoded = true;
            if (detail::equalsIgnoringCase(name, "Content-Length")) {
                const auto length = announcedLength(value);
                // A second Content-Length in the same answer is accepted only when it announces
                // the same number.
                if (!length || (self->announced && *self->announced != *length)) {
                    self->unreadableLength = true;
                    return 0; // ends the transfer
                }
                self->announced = length;
            }
        }
        return count;
    }

    // Checks run in a fixed order, and any failure returns 0 before the piece is stored: the
    // announced length against the limit, the decoded total against the limit, the compression
    // ratio, and then the sink or memory.
    static size_t onBody(char* data, size_t, size_t count, void* context)
    {
        auto* self = static_cast<Transfer*>(context);
        self->touch();
        if (!self->reserved) {
            self->reserved = true;
            curl_off_t length = -1;
            // libcurl reports -1 when no length was announced. With a limit of 1000 and an
            // announced 5000, the transfer fails before any byte is kept.
            curl_easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (self->limit && length > 0 && std::uint64_t(length) > *self->limit) {
                self->tooLarge = true;
                return 0;
            }
            if (length > 0 && !self->sink) {
                try {
                    // The reservation is capped, so an announced 1 GiB reserves only 64 MiB.
                    // Nothing is reserved when a sink takes the body.
                    self->body.reserve(size_t(std::min(length, kMaxReserve)));
                } catch (...) {
                    // grown piece by piece instead
                }
            }
        }
        // With a limit of 100, 90 bytes already delivered and a 20-byte piece, the transfer fails,
        // and the 10 bytes that would still fit are not kept either.
        if (self->limit && self->delivered + count > *self->limit) {
            self->tooLarge = true; // checked on the decoded bytes, so a compressed bomb stops too
            return 0;
        }
        self->delivered += count;
        // Example with ratio 10 and the 16 MiB allowance: 26 MiB decoded from 1 MiB on the wire
        // gives 10 MiB, which is not above 10 MiB, so the transfer goes on. At 27 MiB, 11 MiB is
        // above the limit and the transfer fails.
        if (self->ratio && self->encoded && self->delivered > URLRequest::kCompressionAllowance) {
            curl_off_t wire = 0; // counted before the content is decoded
            curl_easy_getinfo(self->easy, CURLINFO_SIZE_DOWNLOAD_T, &wire);
            if (double(self->delivered - URLRequest::kCompressionAllowance) > *self->ratio * double(wire)) {
                self->inflatesTooMuch = true;
                return 0;
            }
        }
        if (self->sink) {
            bool written = false;
            // A sink that throws counts as one that returned false.
            try {
                written = self->sink(reinterpret_cast<const std::uint8_t*>(data), count);
            } catch (...) {
            }
            if (!written) {
                self->sinkFailed = true;
                return 0;
            }
            return count;
        }
        try {
            self->body.insert(self->body.end(), data, data + count);
        } catch (...) {
            self->outOfMemory = true; // a bad_alloc thrown through libcurl aborted the program
            return 0;
        }
        return count;
    }

    // Called at least once a second while the transfer runs, also when nothing moves.
    static int onProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
    {
        auto* self = static_cast<Transfer*>(context);
        self->task->m_bytesSent.store(sent);
        const auto now = std::chrono::steady_clock::now();
        if (sent != self->lastSent || received != self->lastReceived) { // the first call too
            self->lastSent = sent;
            self->lastReceived = received;
            self->lastActivity = now;
            return 0;
        }
        if (now - self->lastActivity > self->timeout) {
            self->timedOut = true;
            return 1;
        }
        return 0;
    }
};

// The session is held weakly, so a task kept by the caller does not keep the session's core alive.
URLSessionDataTask::URLSessionDataTask(Private, std::weak_ptr<URLSessionCore> session, URLRequest request,
    DataTaskCompletion completion, std::uint64_t identifier)
    : m_session(std::move(session))
    , m_request(std::move(request))
    , m_completion(std::move(completion))
    , m_identifier(identifier)
{
}

URLSessionDataTask::~URLSessionDataTask() = default;

// Only a suspended task starts, so a second resume does nothing. The captured `self` keeps the
// task alive until the worker runs start.
void URLSessionDataTask::resume()
{
    auto expected = URLSessionTaskState::Suspended;
    if (!m_state.compare_exchange_strong(expected, URLSessionTaskState::Running))
        return;
    auto self = shared_from_this();
    auto core = m_session.lock();
    URLSessionCore* raw = core.get();
    if (!core || !core->post([raw, self] { raw->start(self); }))
        WorkQueue::shared().async([self] { self->complete(URLError(URLError::Code::Cancelled)); });
}

// compare_exchange_weak may fail spuriously; the loop retries with the reloaded state. Only the
// first cancel of a suspended or running task goes on, and later calls return.
void URLSessionDataTask::cancel()
{
    auto state = m_state.load();
    while (state == URLSessionTaskState::Running || state == URLSessionTaskState::Suspended) {
        if (m_state.compare_exchange_weak(state, URLSessionTaskState::Canceling))
            break;
    }
    if (state != URLSessionTaskState::Running && state != URLSessionTaskState::Suspended)
        return;
    auto self = shared_from_this();
    auto core = m_session.lock();
    URLSessionCore* raw = core.get();
    // A running task whose start has not yet run is completed as cancelled by start, which sees
    // Canceling; this later cancel command then finds the completion already delivered.
    if (!core || !core->post([raw, self] { raw->cancel(self); }))
        WorkQueue::shared().async([self] { self->complete(URLError(URLError::Code::Cancelled)); });
}

// Returns 1 once an answer was delivered; before that, it returns the upload share, for example
// 250 of 1000 bytes sent gives 0.25, and 0 when nothing is to be sent.
double URLSessionDataTask::fractionCompleted() const
{
    if (m_answered.load())
        return 1;
    const auto expected = m_bytesExpectedToSend.load();
    if (expected <= 0)
        return 0;
    return std::min(1.0, double(m_bytesSent.load()) / double(expected));
}

// Each call builds a fresh Transfer. CURLOPT_PRIVATE stores the task so that collectFinished can
// map a finished easy handle back to its task.
void* URLSessionDataTask::openTransfer(const detail::CookieJar& cookies)
{
    m_transfer = std::make_unique<Transfer>();
    Transfer& t = *m_transfer;
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, m_request.url().absoluteString().c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    // Keeps libcurl from using signals, which the worker thread cannot rely on in a multithreaded
    // process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    // Redirects are limited to the same schemes, so a Location pointing to another scheme fails.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Because libcurl decodes the content, onBody sees decoded bytes, which is what the length
    // limit and the ratio check measure.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // every coding this libcurl decodes
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);

    // The platform's time-out counts inactivity, not the whole transfer.
    const double timeout = m_request.timeoutInterval() > 0 ? m_request.timeoutInterval() : 60;
    // A zero or negative interval means 60 s; 0.5 s gives a connect time-out of 500 ms.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(timeout * 1000));
    t.task = this;
    t.limit = m_request.maximumResponseLength();
    t.ratio = m_request.maximumCompressionRatio();
    t.sink = m_request.responseBodySink();
    t.timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeout));
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    cookies.attach(e);

    const std::string& method = m_request.httpMethod();
    // A GET or HEAD body is never sent; POST, PUT and PATCH always send one, empty if unset; other
    // methods such as DELETE send one only when a body was set.
    const bool sendsBody = (m_request.hasHTTPBody() && method != "GET" && method != "HEAD")
        || method == "POST" || method == "PUT" || method == "PATCH";
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        // Sent straight from the request's own bytes: no copy, whatever the size.
        const Bytes& body = m_request.httpBody();
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        // libcurl does not copy these bytes, so the request's body must stay alive and unchanged
        // until the transfer ends; the task owns the request, and the session keeps the task in
        // flight.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
        // Setting POSTFIELDS makes libcurl send a POST, so every other method overrides the verb.
        if (method != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        m_bytesExpectedToSend.store(curl_off_t(body.size()));
    } else if (method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    for (const auto& [name, value] : m_request.allHTTPHeaderFields())
        t.headers = curl_slist_append(t.headers, headerLine(name, value).c_str());
    // A caller's own Content-Type, in any case, is kept.
    if (sendsBody && !m_request.valueForHTTPHeaderField("Content-Type"))
        t.headers = curl_slist_append(t.headers, "Content-Type: application/x-www-form-urlencoded");
    // An empty "Expect:" line makes libcurl leave that field out; an Expect the caller set is
    // kept.
    if (!m_request.valueForHTTPHeaderField("Expect"))
        t.headers = curl_slist_append(t.headers, "Expect:"); // no 100-continue wait before a body
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    return e;
}

// Null before openTransfer and after closeTransfer.
void* URLSessionDataTask::easyHandle() const { return m_transfer ? m_transfer->easy : nullptr; }

bool URLSessionDataTask::transferSetCookies() const { return m_transfer && m_transfer->setsCookies; }

// Each flag is trusted only together with the result code its callback causes. Example: a 30 s
// time-out gives the detail "no data moved for 30.000000 s". A ratio of 2.5 is reported as "2
// times".
std::optional<URLError> URLSessionDataTask::transferError(int curlCode) const
{
    if (curlCode == CURLE_OK)
        return std::nullopt;
    if (curlCode == CURLE_ABORTED_BY_CALLBACK && m_transfer && m_transfer->timedOut)
        return URLError(URLError::Code::TimedOut, "no data moved for " + std::to_string(m_request.timeoutInterval()) + " s",
            m_request.url().absoluteString());
    if (curlCode == CURLE_WRITE_ERROR && m_transfer && m_transfer->unreadableLength)
        return URLError(URLError::Code::BadServerResponse, "the Content-Length cannot be read", m_request.url().absoluteString());
    if (curlCode == CURLE_WRITE_ERROR && m_transfer && m_transfer->tooLarge)
        return URLError(URLError::Code::DataLengthExceedsMaximum,
            "more than " + std::to_string(*m_transfer->limit) + " bytes", m_request.url().absoluteString());
    if (curlCode == CURLE_WRITE_ERROR && m_transfer && m_transfer->inflatesTooMuch)
        return URLError(URLError::Code::DataLengthExceedsMaximum,
            "the compressed answer inflates more than " + std::to_string(int(*m_transfer->ratio)) + " times",
            m_request.url().absoluteString());
    // A failed allocation in onHeader or onBody lands here as well.
    if (curlCode == CURLE_WRITE_ERROR && m_transfer && m_transfer->outOfMemory)
        return URLError(URLError::Code::DataLengthExceedsMaximum, "no memory left for the answer", m_request.url().absoluteString());
    if (curlCode == CURLE_WRITE_ERROR && m_transfer && m_transfer->sinkFailed)
        return URLError(URLError::Code::CannotWriteToFile, {}, m_request.url().absoluteString());
    return detail::urlErrorFromCurl(curlCode, m_transfer ? m_transfer->error : "", m_request.url().absoluteString());
}

// Runs after complete, which still reads status and address from the easy handle.
void URLSessionDataTask::closeTransfer() { m_transfer.reset(); }

void URLSessionDataTask::complete(std::optional<URLError> error)
{
    // Only the first call goes on, so an answer that races a cancellation is never delivered
    // twice.
    if (m_delivered.exchange(true))
        return;
    auto expected = URLSessionTaskState::Running;
    // If cancel moved the state to Canceling before the answer arrived, the exchange fails and the
    // answer is replaced by a cancellation carrying the request's address.
    if (!m_state.compare_exchange_strong(expected, URLSessionTaskState::Completed) || (error && error->code() == URLError::Code::Cancelled)) {
        // `cancel` won the race with the answer, or came first.
        error = URLError(URLError::Code::Cancelled, {}, m_request.url().absoluteString());
        m_state.store(URLSessionTaskState::Completed);
    }

    std::optional<Bytes> data;
    std::optional<HTTPURLResponse> response;
    if (!error && m_transfer) {
        long status = 0;
        curl_easy_getinfo(m_transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        const char* effective = nullptr;
        curl_easy_getinfo(m_transfer->easy, CURLINFO_EFFECTIVE_URL, &effective);
        auto url = effective ? URL::parse(effective) : std::nullopt;
        // Even when libcurl reports success, a status outside 100 to 999 is turned into
        // BadServerResponse with no body.
        if (status < 100 || status > 999) {
            error = URLError(URLError::Code::BadServerResponse, "no valid status", m_request.url().absoluteString());
        } else {
            // The address is the one after redirects; if it cannot be parsed, the request's own
            // address is used instead.
            response.emplace(url.value_or(m_request.url()), int(status), std::move(m_transfer->responseHeaders));
            data = std::move(m_transfer->body);
            // Marks the upload as fully sent, so fractionCompleted reads 1 from now on.
            m_bytesSent.store(m_bytesExpectedToSend.load());
            m_answered.store(true);
        }
    }
    // Clearing the member ensures the completion runs only once, and its captures are released
    // when the local copy ends.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(std::move(data), std::move(response), std::move(error));
}

} // namespace ns
