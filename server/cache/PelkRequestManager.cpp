#include "server/cache/PelkRequestManager.h"

#include "server/cache/PelkCache.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <cstdlib>

PelkRequestManager* shareRequestManager = nullptr;

PelkRequestManager::PelkRequestManager()
    : m_userAgent("Pelk WebKit")
{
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

std::optional<ns::Bytes> PelkRequestManager::request(const std::optional<std::string>& address,
    PelkCacheHandler handler)
{
    assertMainThread("PelkRequestManager::request");
    if (address) {
        for (const auto& task : m_existTaskArray) {
            if (task->urlString() == address) {
                task->handlerArray().push_back(std::move(handler));
                return task->currentReturnData();
            }
        }
    }
    auto task = getFreeTask();
    if (!task) {
        ns::logLine("//TODO thread is busy.");
        return std::nullopt;
    }
    task->setUrlString(address);
    task->handlerArray().push_back(std::move(handler));
    return task->resume();
}

std::optional<ns::Bytes> PelkRequestManager::cached(const std::optional<std::string>& address) const
{
    return std::move(PelkCache::sharePelkCache().loadDataForKey(address).data());
}

bool PelkRequestManager::removeCacheForUrl(const std::optional<std::string>& address)
{
    assertMainThread("PelkRequestManager::removeCacheForUrl");
    for (const auto& task : m_existTaskArray)
        if (task->urlString() == address)
            task->keepFreshCopy();
    return PelkCache::sharePelkCache().removeCacheForKey(address);
}

bool PelkRequestManager::cancelRequestForUrl(const std::optional<std::string>& address)
{
    assertMainThread("PelkRequestManager::cancelRequestForUrl");
    for (const auto& task : m_existTaskArray)
        task->cancel();
    return true;
}
