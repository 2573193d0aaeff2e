#include "server/cache/PelkCacheResult.h"

#include "server/cache/PelkCacheFile.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/TextNumbers.h"

#include <algorithm>
#include <cctype>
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

bool isGone(const std::string& path)
{
    return !ns::FileManager::attributesOfItem(path);
}

// Writes `bytes`, or deletes the file when there are none; true when the file now says what
// it should.
bool writeOrRemove(const std::string& path, const std::optional<ns::Bytes>& bytes)
{
    if (!bytes)
        return ns::FileManager::removeItem(path) || isGone(path);
    clearNonRegular(path);
    return ns::FileManager::writeData(path, *bytes, true);
}

bool writeOrRemove(const std::string& path, const std::optional<std::string>& text)
{
    return writeOrRemove(path, text ? std::optional<ns::Bytes>(ns::bytesFromString(*text)) : std::nullopt);
}

// Without its validators and expiry an entry's body is a stale copy that the next request
// downloads whole again.
void removeValidators(const std::string& file)
{
    for (const char* suffix : {kModifiedSuffix, kEtagSuffix, kExpirySuffix})
        ns::FileManager::removeItem(file + suffix);
}

// The expiry file as a number; garbage or no file reads as 0, no expiry. A number too large for
// 64 bits is garbage too: read saturated, it made the entry fresh for good.
std::int64_t expiryAt(const std::string& file)
{
    auto text = ns::FileManager::stringWithContentsOfFile(file + kExpirySuffix);
    if (!text)
        return 0;
    std::string_view digits = *text;
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front())))
        digits.remove_prefix(1);
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    const size_t count = std::find_if(digits.begin(), digits.end(), [](char c) { return c < '0' || c > '9'; }) - digits.begin();
    std::int64_t value = 0;
    for (char c : digits.substr(0, count))
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value))
            return 0;
    return ns::integerValue(*text);
}

} // namespace

PelkCacheResult::PelkCacheResult(const std::string& file)
    : m_data(ns::FileManager::contentsOfFile(file + kBodySuffix))
{
    // Validators without a body would turn every later answer into a 304 for bytes that are
    // not there: such an entry reads as none, so the next download is whole and saved afresh.
    if (m_data)
        readHeaders(file);
}

void PelkCacheResult::readHeaders(const std::string& file)
{
    m_modified = ns::FileManager::stringWithContentsOfFile(file + kModifiedSuffix);
    m_etag = ns::FileManager::stringWithContentsOfFile(file + kEtagSuffix);
    m_cacheSeconds = expiryAt(file);
}

PelkCacheResult PelkCacheResult::withBodyFile(const std::string& file, std::shared_ptr<const PelkCacheFile>* body)
{
    PelkCacheResult entry;
    *body = PelkCacheFile::open(file + kBodySuffix);
    if (*body)
        entry.readHeaders(file);
    return entry;
}

std::shared_ptr<const PelkCacheFile> PelkCacheResult::freshFile(const std::string& file)
{
    PelkCacheResult expiry;
    expiry.m_cacheSeconds = expiryAt(file);
    if (!expiry.available())
        return nullptr;
    return PelkCacheFile::open(file + kBodySuffix);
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
    // The validators describe the body: they are written only once the body is in place, and
    // removed when it is not, so a failed save (a full disk) never pairs the old body with the
    // new ETag, which would earn a 304 for the old bytes for good.
    return saveHeaders(file, writeOrRemove(file + kBodySuffix, m_data));
}

bool PelkCacheResult::saveInfoFile(const std::string& file, PelkCacheFile& body) const
{
    clearNonRegular(file + kBodySuffix);
    return saveHeaders(file, body.moveTo(file + kBodySuffix));
}

bool PelkCacheResult::saveHeaders(const std::string& file, bool bodyWritten) const
{
    if (bodyWritten && writeOrRemove(file + kModifiedSuffix, m_modified)
        && writeOrRemove(file + kEtagSuffix, m_etag) && writeExpiry(m_cacheSeconds, file))
        return true;
    removeValidators(file);
    return false;
}

bool PelkCacheResult::available() const
{
    if (m_cacheSeconds == 0)
        return false;
    return ns::Clock::now() <= static_cast<double>(m_cacheSeconds);
}

bool PelkCacheResult::refreshExpire(std::int64_t seconds, const std::string& file)
{
    writeExpiry(seconds, file);
    return true;
}

bool PelkCacheResult::writeExpiry(std::int64_t seconds, const std::string& file)
{
    if (seconds < 1)
        return ns::FileManager::removeItem(file + kExpirySuffix) || isGone(file + kExpirySuffix);
    auto now = static_cast<std::int64_t>(std::floor(ns::Clock::now()));
    // A server's huge max-age must not wrap round into the past.
    std::int64_t expiry = seconds > std::numeric_limits<std::int64_t>::max() - now
        ? std::numeric_limits<std::int64_t>::max()
        : now + seconds;
    clearNonRegular(file + kExpirySuffix);
    return ns::FileManager::writeString(file + kExpirySuffix, ns::format("%ld", static_cast<long>(expiry)), true);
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
    bool gone = true;
    const std::pair<const char*, const char*> files[] = {
        {kBodySuffix, "remove cache data failed."},
        {kEtagSuffix, "remove cache etag failed."},
        {kModifiedSuffix, "remove cache modified failed."},
        {kExpirySuffix, "remove cache failed."},
    };
    for (const auto& [suffix, failure] : files) {
        if (!ns::FileManager::removeItem(file + suffix)) {
            ns::logLine(failure);
            gone = isGone(file + suffix) && gone;
        }
    }
    return gone;
}
