#pragma once
// One pooled download of the request manager: it serves one address at a time, from the cache
// alone (a fresh copy, answered 0.01 s later) or with a conditional GET, and answers every
// handler that joined it in one fan-out on the main thread, after which it is free again.
// Thread: main only, like its manager; the download's completion runs on the URL session's
// queue, writes the cache there and hands the answer to the main queue.
// Failures reach the handlers as texts; a cancelled download answers the handlers it had, and
// never those of a request that took the task since (each serving has its own generation).

#include "server/cache/PelkCacheHandler.h"

#include "platform/net/Forward.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PelkRequestManager;

class PelkTaskObject : public std::enable_shared_from_this<PelkTaskObject> {
public:
    // Calls every waiting handler in order, including those that join while it runs, then
    // frees the task.
    void completedHandlers(std::optional<ns::Bytes> data, bool updated, std::optional<std::string> error);
    // Starts serving `urlString`: the cached body (fresh or stale) or none.
    std::optional<ns::Bytes> resume();
    // Frees the task at once and cancels its download; always true.
    bool cancel();

    // `manager` gives the User-Agent and the log switch, and must outlive the task's downloads.
    explicit PelkTaskObject(const PelkRequestManager& manager);

    bool isBusy() const { return m_isBusy; }
    const std::shared_ptr<ns::URLSessionDataTask>& task() const { return m_task; }
    const std::optional<std::string>& urlString() const { return m_urlString; }
    void setUrlString(std::optional<std::string> urlString) { m_urlString = std::move(urlString); }
    std::vector<PelkCacheHandler>& handlerArray() { return m_handlerArray; }
    const std::vector<PelkCacheHandler>& handlerArray() const { return m_handlerArray; }
    // What a request that joins now gets back at once. A fresh copy is handed out whole by
    // `resume` and read again from the cache for the rare joiner, so it is never held twice
    // (unless the entry is removed meanwhile: see `keepFreshCopy`).
    std::optional<ns::Bytes> currentReturnData() const;
    // Before the entry goes away: a fresh copy handed out keeps serving its joiners until the
    // fan-out, read now into memory.
    void keepFreshCopy();

    PelkTaskObject(const PelkTaskObject&) = delete;
    PelkTaskObject& operator=(const PelkTaskObject&) = delete;

private:
    struct Stale {
        std::uint64_t generation;
        std::vector<PelkCacheHandler> handlers;
    };

    void startDownload(std::optional<std::string> etag, std::optional<std::string> modified);
    // An answer for serving `generation`: the current one fans out, a cancelled one answers
    // only the handlers it had, anything else is dropped.
    void deliver(std::uint64_t generation, std::optional<ns::Bytes> data, bool updated,
        std::optional<std::string> error);
    void postAnswer(double delaySeconds, std::optional<ns::Bytes> data, bool updated,
        std::optional<std::string> error);
    void becomeFree();

    const PelkRequestManager& m_manager;
    bool m_isBusy = false;
    bool m_fanningOut = false;
    bool m_servingFreshCopy = false;
    std::uint64_t m_generation = 0;
    std::shared_ptr<ns::URLSessionDataTask> m_task;
    std::optional<std::string> m_urlString;
    std::vector<PelkCacheHandler> m_handlerArray;
    std::optional<ns::Bytes> m_currentReturnData;
    std::vector<Stale> m_cancelled;
};
