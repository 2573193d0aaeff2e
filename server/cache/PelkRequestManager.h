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
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PelkRequestManager {
public:
    static constexpr size_t kTaskCount = 10;
    // What a reply of each kind can need. Pictures and faces are held in memory; a face is a
    // small picture in a user's JSON (the site takes faces of up to 2 MB). Movies and attachments
    // go to files (the site takes uploads of 200 MB unless told otherwise). A compressed reply
    // of media that inflates more than this ratio is no media.
    static constexpr std::uint64_t kPictureReplyLimit = 64ull << 20;
    static constexpr std::uint64_t kFaceReplyLimit = 4ull << 20;
    static constexpr std::uint64_t kMediaReplyLimit = 8ull << 30;
    static constexpr double kCompressionRatio = 100;

    // The first task that is not busy, or null.
    std::shared_ptr<PelkTaskObject> getFreeTask() const;
    // `address` is a full URL and the cache key, used exactly as given.
    // A cached body or reply larger than `maxBytes` counts as none: it is never read and the
    // download of one fails like any other.
    std::optional<ns::Bytes> request(const std::optional<std::string>& address, PelkCacheHandler handler,
        std::uint64_t maxBytes = kPictureReplyLimit);
    // The same for a body used as a file (a movie, an attachment), of any size up to the media
    // limit: it streams to the cache as it arrives and is handed out held open, never read.
    std::shared_ptr<const PelkCacheFile> requestFile(const std::optional<std::string>& address,
        PelkCacheFileHandler handler);
    // The cached body, fresh or not; sends nothing.
    std::optional<ns::Bytes> cached(const std::optional<std::string>& address) const;
    // The same held open, not read: whether there is a copy costs one open.
    std::shared_ptr<const PelkCacheFile> cachedFile(const std::optional<std::string>& address) const;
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
    // The task serving `address` (`joined`), else a free one now given the address, else none.
    std::shared_ptr<PelkTaskObject> taskFor(const std::optional<std::string>& address, bool* joined);

    std::vector<std::shared_ptr<PelkTaskObject>> m_existTaskArray;
    std::optional<std::string> m_userAgent;
    std::atomic<bool> m_printLog {false};
};

// The shared instance; null until the first `PelkRequestManager::defaultPelkRequestManager`.
extern PelkRequestManager* shareRequestManager;
