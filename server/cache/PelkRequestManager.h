#pragma once
// The process-wide caching GET service for media, avatars and attachments. A request returns
// the cached body (fresh or stale) or none at once, and later calls its handler on the main
// queue: a fresh copy costs no request, a stale one a conditional GET. Ten pooled tasks serve at
// most ten addresses at a time; a request for an address in flight joins it; with all ten busy a
// request is dropped and its handler never called.
// Thread: main only (asserted); callers on other threads hand their calls to the main queue.
// Failures reach the handler as "Return Error:<status>" or the transport error's description,
// and leave the cache as it was.

#include "server/cache/PelkCacheHandler.h"
#include "server/cache/PelkTaskObject.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PelkRequestManager {
public:
    static constexpr size_t kTaskCount = 10;

    // The first task that is not busy, or null.
    std::shared_ptr<PelkTaskObject> getFreeTask() const;
    // `address` is a full URL and the cache key, used exactly as given.
    std::optional<ns::Bytes> request(const std::optional<std::string>& address, PelkCacheHandler handler);
    // The cached body, fresh or not; sends nothing.
    std::optional<ns::Bytes> cached(const std::optional<std::string>& address) const;
    // Removes the entry of the address; true when no file of it is left.
    bool removeCacheForUrl(const std::optional<std::string>& address);
    // Cancels every task, whatever the address; always true.
    bool cancelRequestForUrl(const std::optional<std::string>& address);

    // Ten free tasks, User-Agent "Pelk WebKit", logging off. Must outlive its downloads: the
    // shared instance is never freed.
    PelkRequestManager();

    const std::optional<std::string>& userAgent() const { return m_userAgent; }
    void setUserAgent(std::optional<std::string> userAgent) { m_userAgent = std::move(userAgent); }
    // Read by downloads on the session's queue as well.
    bool printLog() const { return m_printLog.load(std::memory_order_relaxed); }
    void setPrintLog(bool printLog) { m_printLog.store(printLog, std::memory_order_relaxed); }

    // The shared instance, made on first use and never freed.
    static PelkRequestManager& defaultPelkRequestManager();

    const std::vector<std::shared_ptr<PelkTaskObject>>& existTaskArray() const { return m_existTaskArray; }

    // Aborts, saying how to fix the call, when not on the main thread.
    static void assertMainThread(const char* operation);

    PelkRequestManager(const PelkRequestManager&) = delete;
    PelkRequestManager& operator=(const PelkRequestManager&) = delete;

private:
    std::vector<std::shared_ptr<PelkTaskObject>> m_existTaskArray;
    std::optional<std::string> m_userAgent;
    std::atomic<bool> m_printLog {false};
};

// The shared instance; null until the first `PelkRequestManager::defaultPelkRequestManager`.
extern PelkRequestManager* shareRequestManager;
