#include "server/cache/PelkCacheResult.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/TextNumbers.h"

#include <cmath>
#include <limits>

namespace {

const char* const kBodySuffix = ".dat";
const char* const kModifiedSuffix = "mod"; // no dot: the stem and the suffix run together
const char* const kEtagSuffix = ".tag";
const char* const kExpirySuffix = ".cache";

// A folder or a FIFO where an entry's file belongs reads as missing; it is cleared so that the
// atomic rename can put the new file there (a rename cannot replace a folder).
void clearNonRegular(const std::string& path)
{
    auto attributes = ns::FileManager::attributesOfItem(path);
    if (attributes && attributes->type != ns::FileManager::FileType::Regular)
        ns::FileManager::removeItem(path);
}

// Writes `bytes`, or deletes the file when there are none; errors are dropped on purpose.
void writeOrRemove(const std::string& path, const std::optional<ns::Bytes>& bytes)
{
    if (!bytes) {
        ns::FileManager::removeItem(path);
        return;
    }
    clearNonRegular(path);
    ns::FileManager::writeData(path, *bytes, true);
}

void writeOrRemove(const std::string& path, const std::optional<std::string>& text)
{
    writeOrRemove(path, text ? std::optional<ns::Bytes>(ns::bytesFromString(*text)) : std::nullopt);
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
{
    // Validators without a body would turn every later answer into a 304 for bytes that are
    // not there: such an entry reads as none, so the next download is whole and saved afresh.
    if (!m_data)
        return;
    m_modified = ns::FileManager::stringWithContentsOfFile(file + kModifiedSuffix);
    m_etag = ns::FileManager::stringWithContentsOfFile(file + kEtagSuffix);
    m_cacheSeconds = expiryAt(file);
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
    writeOrRemove(file + kBodySuffix, m_data);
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
    clearNonRegular(file + kExpirySuffix);
    ns::FileManager::writeString(file + kExpirySuffix, ns::format("%ld", static_cast<long>(expiry)), true);
    return true;
}

bool PelkCacheResult::isFileSuffix(std::string_view suffix)
{
    for (const char* known : {kBodySuffix, kModifiedSuffix, kEtagSuffix, kExpirySuffix})
        if (suffix == known)
            return true;
    return false;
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
