/*
 * Drives one pooled request from the cache check to its handlers. resume or resumeFile first tries
 * a fresh entry and posts an empty answer a moment later; otherwise it hands back any stale body
 * and starts a GET carrying the entry's validators, with the body streaming into a temporary file
 * beside the entry. When the GET ends, answerFor decides the outcome and updates the cache on a
 * worker, and the main queue delivers it, calling every waiting handler and then freeing the task.
 * A generation number, bumped on each free, ties each posted answer to its request: an answer for
 * a freed generation goes only to handlers stashed by cancel, or is dropped.
 */
#include "server/cache/PelkTaskObject.h"

#include "server/cache/PelkCache.h"
#include "server/cache/PelkCacheFile.h"
#include "server/cache/PelkRequestManager.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/TextNumbers.h"
#include "platform/net/URLSession.h"

namespace {

// How long a fresh copy waits before its handlers hear of it: never inside the request call.
constexpr double kFreshHitDelay = 0.01;

// A weak tag such as W/"x" is kept as "x", so it can match the stored tag of the same body.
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

// Two absent values do not count as the same, so an entry without validators is always rewritten
// by a 200.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    return a && b && *a == *b;
}

} // namespace

// A file beside the entry, made with the first byte.
struct PelkTaskObject::BodySink {
    std::string entry; // the entry's base path
    std::shared_ptr<PelkCacheFile> file;

    // Each piece of the body lands here; the file is made on the first call only, so a reply with
    // no body makes none unless answerFor asks for one. False when the temporary could not be made
    // or the append failed.
    bool take(const std::uint8_t* bytes, size_t count)
    {
        if (!file) {
            ns::FileManager::createDirectory(ns::deletingLastPathComponent(entry), true);
            file = PelkCacheFile::createTemporary(entry);
        }
        return file && file->append(bytes, count);
    }
};

// The outcome of a finished download; runs on a worker and writes the cache there.
PelkTaskObject::Answer PelkTaskObject::answerFor(const PelkRequestManager& manager, const std::string& address,
    const std::optional<std::string>& storedEtag, const std::optional<std::string>& storedModified,
    BodySink& body, const std::optional<ns::HTTPURLResponse>& response, const std::optional<ns::URLError>& error,
    bool wantsBytes, std::uint64_t maxBytes)
{
    // The download's file goes with this answer: a failed one's part is removed now.
    if (response && response->statusCode() == 200 && !body.file && !body.take(nullptr, 0))
        return {std::nullopt, nullptr, false, ns::URLError(ns::URLError::Code::CannotWriteToFile, {}, address).description()};
    std::shared_ptr<PelkCacheFile> received = std::move(body.file);
    // Only a transport error with no response ends here; an error that came with a response is
    // judged by its status, and no response with no error ends as "Return Error:0".
    if (!response && error)
        return {std::nullopt, nullptr, false, error->description()};
    const int status = response ? response->statusCode() : 0;
    // The empty answer tells handlers nothing changed: the stale body was already returned by the
    // request call itself.
    if (status == 304)
        return {};
    if (status == 200) {
        auto etag = weakPrefixRemoved(response->valueForHTTPHeaderField("Etag"));
        auto modified = response->valueForHTTPHeaderField("Last-Modified");
        const std::int64_t lifetime = lifetimeOf(response->valueForHTTPHeaderField("Cache-Control"));
        auto& cache = PelkCache::sharePelkCache();
        bool updated = false;
        // Only when both validators came back and equal the stored ones is the download taken as
        // the cached body: the entry's files stay and just the expiry is renewed, and only for a
        // positive lifetime. Any other 200 replaces the entry.
        if (sameText(etag, storedEtag) && sameText(modified, storedModified)) {
            if (lifetime > 0) {
                if (manager.printLog())
                    ns::log("Expired:%ld for %s.", static_cast<long>(lifetime), address.c_str());
                cache.refreshExpire(lifetime, address);
            }
        } else {
            if (manager.printLog())
                ns::log("Update caches for %s.", address.c_str());
            cache.saveFileForKey(address, *received, std::move(etag), std::move(modified), lifetime);
            updated = true;
        }
        std::shared_ptr<const PelkCacheFile> file = std::move(received);
        // The body is read only when a handler wants bytes; one larger than maxBytes reads as
        // none, which completedHandlers reports as DataLengthExceedsMaximum.
        std::optional<ns::Bytes> data = wantsBytes ? file->read(maxBytes) : std::nullopt;
        return {std::move(data), std::move(file), updated, std::nullopt};
    }
    if (manager.printLog())
        ns::log("Request Failed for for %s.", address.c_str());
    // Any other status, such as 404, becomes "Return Error:404" and leaves the cache as it was.
    return {std::nullopt, nullptr, false, ns::format("Return Error:%ld", static_cast<long>(status))};
}

PelkTaskObject::PelkTaskObject(const PelkRequestManager& manager)
    : m_manager(manager)
{
}

void PelkTaskObject::addHandler(PelkCacheHandler handler)
{
    // The flag exists only while the task is busy; a bytes handler joining a file request sets it
    // so the worker reads the body too, if it has not yet looked.
    if (m_wantsBytes)
        m_wantsBytes->store(true);
    m_handlerArray.push_back({std::move(handler), nullptr});
}

void PelkTaskObject::addFileHandler(PelkCacheFileHandler handler)
{
    m_handlerArray.push_back({nullptr, std::move(handler)});
}

void PelkTaskObject::completedHandlers(std::optional<ns::Bytes> data, bool updated,
    std::optional<std::string> error, std::shared_ptr<const PelkCacheFile> file)
{
    PelkRequestManager::assertMainThread("PelkTaskObject::completedHandlers");
    // Keeps cancel from freeing the task while this loop walks its handlers.
    m_fanningOut = true;
    m_currentFile = std::move(file);
    m_currentReturnData = std::move(data);
    // Handlers may join while it runs, so the length is read again after each call; each one
    // is copied out because a join may move the list.
    for (size_t i = 0; i < m_handlerArray.size(); ++i) {
        Waiter waiter = m_handlerArray[i];
        if (waiter.bytes) {
            // Read here only when a bytes handler joined after the body was read on the worker.
            if (!m_currentReturnData && m_currentFile)
                m_currentReturnData = m_currentFile->read(m_maxBytes);
            // A body that exists but could not be read within m_maxBytes reaches bytes handlers as
            // an error, not as a mere absence.
            if (m_currentFile && !m_currentReturnData)
                waiter.bytes(std::nullopt, false,
                    ns::URLError(ns::URLError::Code::DataLengthExceedsMaximum, {}, m_urlString.value_or("")).description());
            else
                waiter.bytes(m_currentReturnData, updated, error);
        } else if (waiter.file) {
            waiter.file(m_currentFile, updated, error);
        }
    }
    m_fanningOut = false;
    // Freeing bumps the generation, so nothing posted for this request can reach these handlers
    // again.
    becomeFree();
}

std::optional<ns::Bytes> PelkTaskObject::currentReturnData() const
{
    if (m_currentReturnData)
        return m_currentReturnData;
    return m_currentFile ? m_currentFile->read(m_maxBytes) : std::nullopt;
}

std::shared_ptr<const PelkCacheFile> PelkTaskObject::currentReturnFile() const
{
    return m_currentFile;
}

bool PelkTaskObject::refused()
{
    // A missing address, or one of two UTF-16 units or fewer, is refused: the task is freed at
    // once, which clears its handlers, so none of them is ever called.
    if (m_urlString && ns::utf16Length(*m_urlString) > 2)
        return false;
    ns::log("urlString error:%s", m_urlString ? m_urlString->c_str() : "(null)");
    becomeFree();
    return true;
}

std::optional<ns::Bytes> PelkTaskObject::resume(std::uint64_t maxBytes)
{
    PelkRequestManager::assertMainThread("PelkTaskObject::resume");
    if (refused())
        return std::nullopt;
    m_isBusy = true;
    m_maxBytes = maxBytes;
    // A new flag for each request, so a cancelled request's worker keeps reading its own.
    m_wantsBytes = std::make_shared<std::atomic<bool>>(true);
    auto& cache = PelkCache::sharePelkCache();
    // A fresh hit needs neither validator, so it reads only the expiry and the body. A body
    // larger than the caller can take is no copy at all: it is never read.
    if (auto fresh = cache.loadFreshFileForKey(m_urlString)) {
        // A fresh body too large for maxBytes falls through to the stale path, where it fails the
        // same read.
        if (auto bytes = fresh->read(maxBytes)) {
            m_currentFile = std::move(fresh);
            postAnswer(kFreshHitDelay, {});
            return bytes;
        }
    }
    std::shared_ptr<const PelkCacheFile> body;
    PelkCacheResult entry = cache.loadHeadersForKey(m_urlString, &body);
    std::optional<ns::Bytes> bytes = body ? body->read(maxBytes) : std::nullopt;
    // An unreadable body counts as no entry, so the GET goes without validators: a 304 would
    // otherwise leave the caller with no body at all.
    if (!bytes) {
        body.reset();
        entry = PelkCacheResult();
    }
    startDownload(entry.etag(), entry.modified(), maxBytes);
    if (bytes && m_manager.printLog())
        ns::log("return cached data (%ld) for request \"%s\".", static_cast<long>(bytes->size()), m_urlString->c_str());
    m_currentFile = std::move(body);
    return bytes;
}

std::shared_ptr<const PelkCacheFile> PelkTaskObject::resumeFile()
{
    PelkRequestManager::assertMainThread("PelkTaskObject::resumeFile");
    if (refused())
        return nullptr;
    m_isBusy = true;
    // Bytes handlers joining a file request read at most the picture limit, while the download
    // itself may reach the media limit.
    m_maxBytes = PelkRequestManager::kPictureReplyLimit;
    m_wantsBytes = std::make_shared<std::atomic<bool>>(false);
    auto& cache = PelkCache::sharePelkCache();
    if (auto fresh = cache.loadFreshFileForKey(m_urlString)) {
        m_currentFile = fresh;
        postAnswer(kFreshHitDelay, {});
        return fresh;
    }
    std::shared_ptr<const PelkCacheFile> body;
    PelkCacheResult entry = cache.loadHeadersForKey(m_urlString, &body);
    // Unlike resume, a stale body is returned whatever its size, since it is only held open and
    // never read.
    startDownload(entry.etag(), entry.modified(), PelkRequestManager::kMediaReplyLimit);
    if (body && m_manager.printLog())
        ns::log("return cached data (%ld) for request \"%s\".", static_cast<long>(body->size()), m_urlString->c_str());
    m_currentFile = body;
    return body;
}

void PelkTaskObject::startDownload(std::optional<std::string> etag, std::optional<std::string> modified,
    std::uint64_t maxBytes)
{
    auto url = ns::URL::parse(*m_urlString);
    if (!url) {
        // What the session answers for a text that is no address, without a trip through it.
        postAnswer(0, {std::nullopt, nullptr, false,
            ns::URLError(ns::URLError::Code::BadURL, "not an address", *m_urlString).description()});
        return;
    }
    // The session's own cache is bypassed; validation happens only through the two headers set
    // below.
    ns::URLRequest request(*url, ns::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    if (const auto& agent = m_manager.userAgent())
        request.setValue(*agent, "User-Agent");
    if (etag)
        request.setValue(*etag, "If-None-Match");
    if (modified)
        request.setValue(*modified, "If-Modified-Since");
    request.setMaximumResponseLength(maxBytes);
    request.setMaximumCompressionRatio(PelkRequestManager::kCompressionRatio);
    auto body = std::make_shared<BodySink>();
    // The sink gets the entry's base path now, on the main thread; its file is made only with the
    // first byte.
    body->entry = PelkCache::sharePelkCache().getFileForHash(PelkCache::sharePelkCache().hashForKey(m_urlString), false);
    request.setResponseBodySink([body](const std::uint8_t* bytes, size_t count) { return body->take(bytes, count); });

    std::weak_ptr<PelkTaskObject> weakSelf = weak_from_this();
    // The closure holds copies and a weak pointer, not the task: the task may be freed, reused or
    // destroyed before the reply comes, and the captured generation tells deliver which request it
    // answers.
    m_task = ns::URLSession::shared().dataTask(std::move(request),
        [weakSelf, generation = m_generation, address = *m_urlString, etag = std::move(etag),
            modified = std::move(modified), manager = &m_manager, body, wantsBytes = m_wantsBytes,
            maxBytes = m_maxBytes](std::optional<ns::Bytes>, std::optional<ns::HTTPURLResponse> response,
            std::optional<ns::URLError> error) mutable {
            // Moving a body into the cache and reading it back take the time of its size: not on
            // the session's queue, where they would hold every other transfer.
            ns::WorkQueue::shared().async([=, response = std::move(response), error = std::move(error)]() mutable {
                // wantsBytes is read only now, so a bytes handler that joined during the transfer
                // still gets the body read on the worker.
                auto answer = answerFor(*manager, address, etag, modified, *body, response, error, wantsBytes->load(), maxBytes);
                ns::dispatchMain([weakSelf, generation, answer = std::move(answer)]() mutable {
                    if (auto self = weakSelf.lock())
                        self->deliver(generation, std::move(answer));
                });
            });
        });
    m_task->resume();
}

bool PelkTaskObject::cancel()
{
    PelkRequestManager::assertMainThread("PelkTaskObject::cancel");
    // The transfer is stopped; any answer that still arrives carries the old generation and finds
    // the stash below.
    if (m_task)
        m_task->cancel();
    // While its handlers are being called the task is finishing anyway; freeing it there would
    // let a handler's new request land in the list being walked.
    if (!m_isBusy || m_fanningOut)
        return true;
    // Those already waiting still hear how their download ended; later requests never do.
    m_cancelled.push_back({m_generation, std::move(m_handlerArray)});
    // The task can take a new address at once; the stashed handlers wait under the old generation.
    becomeFree();
    return true;
}

void PelkTaskObject::postAnswer(double delaySeconds, Answer answer)
{
    std::weak_ptr<PelkTaskObject> weakSelf = weak_from_this();
    ns::dispatchMainAfter(delaySeconds,
        [weakSelf, generation = m_generation, answer = std::move(answer)]() mutable {
            if (auto self = weakSelf.lock())
                self->deliver(generation, std::move(answer));
        });
}

void PelkTaskObject::deliver(std::uint64_t generation, Answer answer)
{
    // The current request's answer, taken only while the task is still busy with it.
    if (generation == m_generation && m_isBusy) {
        completedHandlers(std::move(answer.data), answer.updated, std::move(answer.error), std::move(answer.file));
        return;
    }
    // Otherwise the handlers stashed by cancel under that generation get it; with none the answer
    // is dropped.
    for (auto it = m_cancelled.begin(); it != m_cancelled.end(); ++it) {
        if (it->generation != generation)
            continue;
        auto handlers = std::move(it->handlers);
        m_cancelled.erase(it);
        std::optional<ns::Bytes> data = answer.data;
        for (auto& waiter : handlers) {
            if (waiter.bytes) {
                if (!data && answer.file)
                    data = answer.file->read(PelkRequestManager::kPictureReplyLimit);
                waiter.bytes(data, answer.updated, answer.error);
            } else if (waiter.file) {
                waiter.file(answer.file, answer.updated, answer.error);
            }
        }
        return;
    }
}

void PelkTaskObject::becomeFree()
{
    m_handlerArray.clear();
    m_currentReturnData.reset();
    m_currentFile.reset();
    m_wantsBytes.reset();
    // Clearing the address also stops taskFor from joining new requests to this task.
    m_urlString.reset();
    m_isBusy = false;
    ++m_generation;
}
