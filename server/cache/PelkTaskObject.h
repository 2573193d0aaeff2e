#pragma once
// One pooled download of the request manager: it serves one address at a time, from the cache
// alone (a fresh copy, answered 0.01 s later) or with a conditional GET, and answers every
// handler that joined it in one fan-out on the main thread, after which it is free again.
// The body streams into a file beside the cache entry as it arrives, whatever its size, and
// becomes the entry's body on a worker; handlers that take bytes get it read back once,
// handlers that take files get the file held open. A reply larger than the first request's
// limit, or inflating far beyond what came over the wire, fails like any download.
// Thread: main only, like its manager; the download's completion runs on the URL session's
// queue and hands the cache's writes to a worker, which hands the answer to the main queue.
// Failures reach the handlers as texts; a cancelled download answers the handlers it had, and
// never those of a request that took the task since (each serving has its own generation).

#include "server/cache/PelkCacheHandler.h"

#include "platform/net/Forward.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PelkRequestManager;

class PelkTaskObject : public std::enable_shared_from_this<PelkTaskObject> {
public:
    // One waiting request: it takes bytes or a file.
    struct Waiter {
        PelkCacheHandler bytes;
        PelkCacheFileHandler file;
    };

    // Calls every waiting handler in order, including those that join while it runs, then
    // frees the task.
    void completedHandlers(std::optional<ns::Bytes> data, bool updated, std::optional<std::string> error,
        std::shared_ptr<const PelkCacheFile> file = nullptr);
    // Starts serving `urlString` for a first request that takes at most `maxBytes` (bytes
    // handlers) or any body up to the media limit (`asFile`): the cached body, fresh or stale, or
    // none. A cached body larger than `maxBytes` counts as none.
    std::optional<ns::Bytes> resume(std::uint64_t maxBytes);
    std::shared_ptr<const PelkCacheFile> resumeFile();
    // Frees the task at once and cancels its download; always true.
    bool cancel();

    // `manager` gives the User-Agent and the log switch, and must outlive the task's downloads.
    explicit PelkTaskObject(const PelkRequestManager& manager);

    bool isBusy() const { return m_isBusy; }
    const std::shared_ptr<ns::URLSessionDataTask>& task() const { return m_task; }
    const std::optional<std::string>& urlString() const { return m_urlString; }
    void setUrlString(std::optional<std::string> urlString) { m_urlString = std::move(urlString); }
    // Joins a request to the task.
    void addHandler(PelkCacheHandler handler);
    void addFileHandler(PelkCacheFileHandler handler);
    size_t handlerCount() const { return m_handlerArray.size(); }
    // What a request that joins now gets back at once: the body handed out by `resume`, read
    // again from its open file (so the task never holds a copy of its own), or during the
    // fan-out the answer's body.
    std::optional<ns::Bytes> currentReturnData() const;
    std::shared_ptr<const PelkCacheFile> currentReturnFile() const;

    PelkTaskObject(const PelkTaskObject&) = delete;
    PelkTaskObject& operator=(const PelkTaskObject&) = delete;

private:
    struct Stale {
        std::uint64_t generation;
        std::vector<Waiter> handlers;
    };
    struct Answer {
        std::optional<ns::Bytes> data;
        std::shared_ptr<const PelkCacheFile> file;
        bool updated = false;
        std::optional<std::string> error;
    };

    struct BodySink; // where a download's body goes as it arrives
    static Answer answerFor(const PelkRequestManager& manager, const std::string& address,
        const std::optional<std::string>& storedEtag, const std::optional<std::string>& storedModified,
        BodySink& body, const std::optional<ns::HTTPURLResponse>& response,
        const std::optional<ns::URLError>& error, bool wantsBytes, std::uint64_t maxBytes);
    bool refused();
    void startDownload(std::optional<std::string> etag, std::optional<std::string> modified, std::uint64_t maxBytes);
    // An answer for serving `generation`: the current one fans out, a cancelled one answers
    // only the handlers it had, anything else is dropped.
    void deliver(std::uint64_t generation, Answer answer);
    void postAnswer(double delaySeconds, Answer answer);
    static void call(const Waiter& waiter, const Answer& answer, std::uint64_t maxBytes);
    void becomeFree();

    const PelkRequestManager& m_manager;
    bool m_isBusy = false;
    bool m_fanningOut = false;
    std::uint64_t m_generation = 0;
    std::uint64_t m_maxBytes = 0; // what a bytes handler of this serving may be given
    std::shared_ptr<std::atomic<bool>> m_wantsBytes; // read by the download's completion
    std::shared_ptr<ns::URLSessionDataTask> m_task;
    std::optional<std::string> m_urlString;
    std::vector<Waiter> m_handlerArray;
    std::shared_ptr<const PelkCacheFile> m_currentFile;
    std::optional<ns::Bytes> m_currentReturnData; // during the fan-out only
    std::vector<Stale> m_cancelled;
};
