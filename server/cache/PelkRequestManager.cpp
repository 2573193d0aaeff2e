/*
 * Runs the pool of ten tasks, each made up front and bound to this manager, and routes each
 * request to one of them. A request first looks for a busy task with the same address and joins
 * it, getting what that task holds now; otherwise the first free task takes the address, checks
 * the cache and may start a download. The cache-only reads and the removal go straight to the
 * shared cache and leave the tasks alone.
 */
#include "server/cache/PelkRequestManager.h"

#include "server/cache/PelkCache.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <cstdlib>

PelkRequestManager* shareRequestManager = nullptr;

PelkRequestManager::PelkRequestManager()
    : m_userAgent("Pelk WebKit")
{
    // Each task keeps a reference to this manager for its User-Agent and log switch, so the
    // manager must outlive every task.
    m_existTaskArray.reserve(kTaskCount);
    for (size_t i = 0; i < kTaskCount; ++i)
        m_existTaskArray.push_back(std::make_shared<PelkTaskObject>(*this));
}

PelkRequestManager& PelkRequestManager::defaultPelkRequestManager()
{
    if (!shareRequestManager)
        shareRequestManager = new PelkRequestManager;
    return *shareRequestManager;
}

void PelkRequestManager::assertMainThread(const char* operation)
{
    if (ns::isMainThread())
        return;
    ns::log("%s called off the main thread: the request pool belongs to the main thread; "
            "hand the call over with ns::dispatchMain.", operation);
    std::abort();
}

std::shared_ptr<PelkTaskObject> PelkRequestManager::getFreeTask() const
{
    assertMainThread("PelkRequestManager::getFreeTask");
    for (const auto& task : m_existTaskArray)
        if (!task->isBusy())
            return task;
    return nullptr;
}

std::shared_ptr<PelkTaskObject> PelkRequestManager::taskFor(const std::optional<std::string>& address, bool* joined)
{
    *joined = false;
    // A missing address never joins: it takes a free task, whose resume then refuses it and frees
    // it again.
    if (address) {
        for (const auto& task : m_existTaskArray) {
            // Only a busy task has an address, because freeing clears it, so a match is a request
            // still in flight.
            if (task->urlString() == address) {
                *joined = true;
                return task;
            }
        }
    }
    auto task = getFreeTask();
    if (!task) {
        ns::logLine("//TODO thread is busy.");
        return nullptr;
    }
    task->setUrlString(address);
    return task;
}

std::optional<ns::Bytes> PelkRequestManager::request(const std::optional<std::string>& address,
    PelkCacheHandler handler, std::uint64_t maxBytes)
{
    assertMainThread("PelkRequestManager::request");
    bool joined = false;
    auto task = taskFor(address, &joined);
    if (!task)
        return std::nullopt;
    task->addHandler(std::move(handler));
    // A joiner's handler runs with the others' when the task finishes; only a new task checks the
    // cache and may start a download.
    return joined ? task->currentReturnData() : task->resume(maxBytes);
}

std::shared_ptr<const PelkCacheFile> PelkRequestManager::requestFile(const std::optional<std::string>& address,
    PelkCacheFileHandler handler)
{
    assertMainThread("PelkRequestManager::requestFile");
    bool joined = false;
    auto task = taskFor(address, &joined);
    if (!task)
        return nullptr;
    task->addFileHandler(std::move(handler));
    return joined ? task->currentReturnFile() : task->resumeFile();
}

std::optional<ns::Bytes> PelkRequestManager::cached(const std::optional<std::string>& address) const
{
    // The entry is a temporary, so its body is moved out, not copied.
    return std::move(PelkCache::sharePelkCache().loadDataForKey(address).data());
}

std::shared_ptr<const PelkCacheFile> PelkRequestManager::cachedFile(const std::optional<std::string>& address) const
{
    std::shared_ptr<const PelkCacheFile> body;
    // Only the open body is wanted here; the validators read along with it are dropped.
    PelkCache::sharePelkCache().loadHeadersForKey(address, &body);
    return body;
}

bool PelkRequestManager::removeCacheForUrl(const std::optional<std::string>& address)
{
    assertMainThread("PelkRequestManager::removeCacheForUrl");
    // A copy handed out stays readable for its joiners: the task holds its file open.
    return PelkCache::sharePelkCache().removeCacheForKey(address);
}

bool PelkRequestManager::cancelRequestForUrl(const std::optional<std::string>& address)
{
    assertMainThread("PelkRequestManager::cancelRequestForUrl");
    for (const auto& task : m_existTaskArray)
        task->cancel();
    return true;
}
