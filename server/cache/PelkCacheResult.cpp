#include "server/cache/PelkCacheResult.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextNumbers.h"

#include <cmath>
#include <limits>

namespace {

const char* const kBodySuffix = ".dat";
const char* const kModifiedSuffix = "mod"; // no dot: the stem and the suffix run together
const char* const kEtagSuffix = ".tag";
const char* const kExpirySuffix = ".cache";

// Writes `text`, or deletes the file when there is none; errors are dropped on purpose.
void writeOrRemove(const std::string& path, const std::optional<std::string>& text)
{
    if (text)
        ns::FileManager::writeString(path, *text, true);
    else
        ns::FileManager::removeItem(path);
}

// The expiry file as a number; garbage or no file reads as 0, no expiry.
std::int64_t expiryAt(const std::string& file)
{
    auto text = ns::FileManager::stringWithContentsOfFile(file + kExpirySuffix);
    return text ? ns::integerValue(*text) : 0;
}

} // namespace

PelkCacheResult::PelkCacheResult(const std::string& file)
    : m_data(ns::FileManager::contentsOfFile(file + kBodySuffix))
    , m_modified(ns::FileManager::stringWithContentsOfFile(file + kModifiedSuffix))
    , m_etag(ns::FileManager::stringWithContentsOfFile(file + kEtagSuffix))
    , m_cacheSeconds(expiryAt(file))
{
}

std::optional<ns::Bytes> PelkCacheResult::freshData(const std::string& file)
{
    PelkCacheResult expiry;
    expiry.m_cacheSeconds = expiryAt(file);
    if (!expiry.available())
        return std::nullopt;
    return ns::FileManager::contentsOfFile(file + kBodySuffix);
}

bool PelkCacheResult::saveInfoFile(const std::string& file) const
{
    if (m_data)
        ns::FileManager::writeData(file + kBodySuffix, *m_data, true);
    else
        ns::FileManager::removeItem(file + kBodySuffix);
    writeOrRemove(file + kModifiedSuffix, m_modified);
    writeOrRemove(file + kEtagSuffix, m_etag);
    refreshExpire(m_cacheSeconds, file);
    return true;
}

bool PelkCacheResult::available() const
{
    if (m_cacheSeconds == 0)
        return false;
    return ns::Clock::now() <= static_cast<double>(m_cacheSeconds);
}

bool PelkCacheResult::refreshExpire(std::int64_t seconds, const std::string& file)
{
    if (seconds < 1) {
        ns::FileManager::removeItem(file + kExpirySuffix);
        return true;
    }
    auto now = static_cast<std::int64_t>(std::floor(ns::Clock::now()));
    // A server's huge max-age must not wrap round into the past.
    std::int64_t expiry = seconds > std::numeric_limits<std::int64_t>::max() - now
        ? std::numeric_limits<std::int64_t>::max()
        : now + seconds;
    ns::FileManager::writeString(file + kExpirySuffix, ns::format("%ld", static_cast<long>(expiry)), true);
    return true;
}

bool PelkCacheResult::removeCacheforFile(const std::string& file)
{
    if (!ns::FileManager::removeItem(file + kBodySuffix))
        ns::logLine("remove cache data failed.");
    if (!ns::FileManager::removeItem(file + kEtagSuffix))
        ns::logLine("remove cache etag failed.");
    if (!ns::FileManager::removeItem(file + kModifiedSuffix))
        ns::logLine("remove cache modified failed.");
    if (!ns::FileManager::removeItem(file + kExpirySuffix))
        ns::logLine("remove cache failed.");
    return true;
}
