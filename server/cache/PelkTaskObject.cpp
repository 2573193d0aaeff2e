#include "server/cache/PelkTaskObject.h"

#include "server/cache/PelkCache.h"
#include "server/cache/PelkRequestManager.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/TextNumbers.h"
#include "platform/net/URLSession.h"

namespace {

// How long a fresh copy waits before its handlers hear of it: never inside the request call.
constexpr double kFreshHitDelay = 0.01;

struct Answer {
    std::optional<ns::Bytes> data;
    bool updated = false;
    std::optional<std::string> error;
};

std::optional<std::string> weakPrefixRemoved(std::optional<std::string> etag)
{
    if (etag && etag->size() >= 2 && etag->compare(0, 2, "W/") == 0)
        etag->erase(0, 2);
    return etag;
}

// The number after the first "=" of Cache-Control ("s-maxage=100, max-age=5" gives 100).
std::int64_t lifetimeOf(const std::optional<std::string>& cacheControl)
{
    if (!cacheControl)
        return 0;
    auto equals = cacheControl->find('=');
    if (equals == std::string::npos)
        return 0;
    return ns::integerValue(std::string_view(*cacheControl).substr(equals + 1));
}

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    return a && b && *a == *b;
}

// The outcome of a finished download; runs on the session's queue and writes the cache there.
Answer answerFor(const PelkRequestManager& manager, const std::string& address,
    const std::optional<std::string>& storedEtag, const std::optional<std::string>& storedModified,
    std::optional<ns::Bytes> data, const std::optional<ns::HTTPURLResponse>& response,
    const std::optional<ns::URLError>& error)
{
    if (!response && error)
        return {std::nullopt, false, error->description()};
    const int status = response ? response->statusCode() : 0;
    if (status == 304)
        return {};
    if (status == 200) {
        if (!data)
            data.emplace();
        auto etag = weakPrefixRemoved(response->valueForHTTPHeaderField("Etag"));
        auto modified = response->valueForHTTPHeaderField("Last-Modified");
        const std::int64_t lifetime = lifetimeOf(response->valueForHTTPHeaderField("Cache-Control"));
        auto& cache = PelkCache::sharePelkCache();
        if (sameText(etag, storedEtag) && sameText(modified, storedModified)) {
            if (lifetime > 0) {
                if (manager.printLog())
                    ns::log("Expired:%ld for %s.", static_cast<long>(lifetime), address.c_str());
                cache.refreshExpire(lifetime, address);
            }
            return {std::move(data), false, std::nullopt};
        }
        if (manager.printLog())
            ns::log("Update caches for %s.", address.c_str());
        cache.saveDataForKey(address, data, std::move(etag), std::move(modified), lifetime);
        return {std::move(data), true, std::nullopt};
    }
    if (manager.printLog())
        ns::log("Request Failed for for %s.", address.c_str());
    return {std::nullopt, false, ns::format("Return Error:%ld", static_cast<long>(status))};
}

} // namespace

PelkTaskObject::PelkTaskObject(const PelkRequestManager& manager)
    : m_manager(manager)
{
}

void PelkTaskObject::completedHandlers(std::optional<ns::Bytes> data, bool updated,
    std::optional<std::string> error)
{
    PelkRequestManager::assertMainThread("PelkTaskObject::completedHandlers");
    m_fanningOut = true;
    m_servingFreshCopy = false;
    m_currentReturnData = data;
    // Handlers may join while it runs, so the length is read again after each call; each one
    // is copied out because a join may move the list.
    for (size_t i = 0; i < m_handlerArray.size(); ++i) {
        PelkCacheHandler handler = m_handlerArray[i];
        if (handler)
            handler(data, updated, error);
    }
    m_fanningOut = false;
    becomeFree();
}

std::optional<ns::Bytes> PelkTaskObject::currentReturnData() const
{
    if (m_servingFreshCopy)
        return PelkCache::sharePelkCache().loadDataForKey(m_urlString).data();
    return m_currentReturnData;
}

void PelkTaskObject::keepFreshCopy()
{
    if (!m_servingFreshCopy)
        return;
    m_currentReturnData = currentReturnData();
    m_servingFreshCopy = false;
}

std::optional<ns::Bytes> PelkTaskObject::resume()
{
    PelkRequestManager::assertMainThread("PelkTaskObject::resume");
    if (!m_urlString || ns::utf16Length(*m_urlString) <= 2) {
        ns::log("urlString error:%s", m_urlString ? m_urlString->c_str() : "(null)");
        becomeFree();
        return std::nullopt;
    }
    m_isBusy = true;
    auto& cache = PelkCache::sharePelkCache();
    // A fresh hit needs neither validator, so it reads only the expiry and the body.
    if (auto fresh = cache.loadFreshDataForKey(m_urlString)) {
        m_servingFreshCopy = true;
        postAnswer(kFreshHitDelay, std::nullopt, false, std::nullopt);
        return fresh;
    }
    PelkCacheResult entry = cache.loadDataForKey(m_urlString);
    startDownload(entry.etag(), entry.modified());
    if (entry.data() && m_manager.printLog())
        ns::log("return cached data (%ld) for request \"%s\".",
            static_cast<long>(entry.data()->size()), m_urlString->c_str());
    m_currentReturnData = std::move(entry.data());
    return m_currentReturnData;
}

void PelkTaskObject::startDownload(std::optional<std::string> etag, std::optional<std::string> modified)
{
    auto url = ns::URL::parse(*m_urlString);
    if (!url) {
        // What the session answers for a text that is no address, without a trip through it.
        postAnswer(0, std::nullopt, false,
            ns::URLError(ns::URLError::Code::BadURL, "not an address", *m_urlString).description());
        return;
    }
    ns::URLRequest request(*url, ns::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    if (const auto& agent = m_manager.userAgent())
        request.setValue(*agent, "User-Agent");
    if (etag)
        request.setValue(*etag, "If-None-Match");
    if (modified)
        request.setValue(*modified, "If-Modified-Since");

    std::weak_ptr<PelkTaskObject> weakSelf = weak_from_this();
    m_task = ns::URLSession::shared().dataTask(std::move(request),
        [weakSelf, generation = m_generation, address = *m_urlString, etag = std::move(etag),
            modified = std::move(modified), &manager = m_manager](std::optional<ns::Bytes> data,
            std::optional<ns::HTTPURLResponse> response, std::optional<ns::URLError> error) mutable {
            auto answer = answerFor(manager, address, etag, modified, std::move(data), response, error);
            ns::dispatchMain([weakSelf, generation, answer = std::move(answer)]() mutable {
                if (auto self = weakSelf.lock())
                    self->deliver(generation, std::move(answer.data), answer.updated, std::move(answer.error));
            });
        });
    m_task->resume();
}

bool PelkTaskObject::cancel()
{
    PelkRequestManager::assertMainThread("PelkTaskObject::cancel");
    if (m_task)
        m_task->cancel();
    // While its handlers are being called the task is finishing anyway; freeing it there would
    // let a handler's new request land in the list being walked.
    if (!m_isBusy || m_fanningOut)
        return true;
    // Those already waiting still hear how their download ended; later requests never do.
    m_cancelled.push_back({m_generation, std::move(m_handlerArray)});
    becomeFree();
    return true;
}

void PelkTaskObject::postAnswer(double delaySeconds, std::optional<ns::Bytes> data, bool updated,
    std::optional<std::string> error)
{
    std::weak_ptr<PelkTaskObject> weakSelf = weak_from_this();
    ns::dispatchMainAfter(delaySeconds,
        [weakSelf, generation = m_generation, data = std::move(data), updated, error = std::move(error)]() mutable {
            if (auto self = weakSelf.lock())
                self->deliver(generation, std::move(data), updated, std::move(error));
        });
}

void PelkTaskObject::deliver(std::uint64_t generation, std::optional<ns::Bytes> data, bool updated,
    std::optional<std::string> error)
{
    if (generation == m_generation && m_isBusy) {
        completedHandlers(std::move(data), updated, std::move(error));
        return;
    }
    for (auto it = m_cancelled.begin(); it != m_cancelled.end(); ++it) {
        if (it->generation != generation)
            continue;
        auto handlers = std::move(it->handlers);
        m_cancelled.erase(it);
        for (auto& handler : handlers)
            if (handler)
                handler(data, updated, error);
        return;
    }
}

void PelkTaskObject::becomeFree()
{
    m_handlerArray.clear();
    m_currentReturnData.reset();
    m_servingFreshCopy = false;
    m_urlString.reset();
    m_isBusy = false;
    ++m_generation;
}
