/*
 * Turns each key into a path from its MD5 digest and hands loads, saves, expiry updates and
 * removals to PelkCacheResult, which handles the files of one entry. Every operation goes through
 * hashForKey and then getFileForHash, so a key always reaches the same entry; only saves pass
 * createDir, so reads never build folders. Beside the entry operations it measures the cache
 * folder, formats that size for display, removes the whole folder, and sweeps temporaries left by
 * interrupted atomic writes. The shared instance is made on first request and kept for the life of
 * the process.
 */
#include "server/cache/PelkCache.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MD5.h"
#include "platform/net/URLSession.h"

#include <algorithm>
#include <cassert>
#include <string_view>
#include <vector>

// Stays null until the first sharePelkCache call sets it; nothing here deletes it.
PelkCache* sharePelkCacheObject = nullptr;

namespace {

// Two keys whose digests agree in these first 16 digits share one entry; the layout is fixed.
constexpr std::size_t kDigitsUsed = 16;

// Errors are ignored: a cache that cannot be written only loses its saves.
void createFolderIfMissing(const std::string& path)
{
    // A path that exists but is no folder also leads to the create call; its result is not
    // checked.
    bool isDirectory = false;
    if (!ns::FileManager::fileExists(path, &isDirectory) || !isDirectory)
        ns::FileManager::createDirectory(path, true);
}

} // namespace

PelkCache::PelkCache()
    : m_rootPath(ns::documentsDirectory() + "/Cache")
{
    // Saves make the root again in getFileForHash, since clean can remove it after this.
    createFolderIfMissing(m_rootPath);
}

PelkCache& PelkCache::sharePelkCache()
{
    // No lock guards the lazy creation, so the first call is expected on one thread.
    if (!sharePelkCacheObject)
        sharePelkCacheObject = new PelkCache;
    return *sharePelkCacheObject;
}

bool PelkCache::clean()
{
    // The completion only writes a log line; the result is that of the folder removal alone.
    ns::URLSession::shared().flush([] { ns::logLine("URLSession cleaned."); });
    return ns::FileManager::removeItem(m_rootPath);
}

bool PelkCache::removeCacheForKey(const std::optional<std::string>& key)
{
    return PelkCacheResult::removeCacheforFile(getFileForHash(hashForKey(key), false));
}

std::int64_t PelkCache::cacheSize() const { return folderSizeAtPath(m_rootPath); }

std::string PelkCache::cacheSizeString() const
{
    // Single precision on purpose: the texts are those of a float computation.
    const std::int64_t n = cacheSize();
    constexpr float step = 1.0f / 1024.0f;
    // Worked values: 1023 gives "1023 bytes"; 1536 gives k = 1.5, "1.5 Kb"; 20480 gives "20 Kb";
    // 1048576 gives k = 1024, so m = 1.0 and "1.0 Mb".
    if (n <= 1023)
        return ns::format("%lld bytes", static_cast<long long>(n));
    const float k = static_cast<float>(n) * step;
    if (k < 10)
        return ns::format("%.1f Kb", k);
    if (k < 1024)
        return ns::format("%.0f Kb", k);
    const float m = k * step;
    if (m < 10)
        return ns::format("%.1f Mb", m);
    if (m < 1024)
        return ns::format("%.0f Mb", m);
    const float g = m * step;
    if (g < 10)
        return ns::format("%.2f Gb", g);
    return ns::format("%.0f Gb", g);
}

PelkCacheResult PelkCache::loadDataForKey(const std::optional<std::string>& key) const
{
    return PelkCacheResult(getFileForHash(hashForKey(key), false));
}

std::optional<ns::Bytes> PelkCache::loadFreshDataForKey(const std::optional<std::string>& key) const
{
    // Only the expiry is read first; the body is read only when that expiry is still ahead, so a
    // stale hit costs one small read.
    return PelkCacheResult::freshData(getFileForHash(hashForKey(key), false));
}

std::shared_ptr<const PelkCacheFile> PelkCache::loadFreshFileForKey(const std::optional<std::string>& key) const
{
    return PelkCacheResult::freshFile(getFileForHash(hashForKey(key), false));
}

PelkCacheResult PelkCache::loadHeadersForKey(const std::optional<std::string>& key,
    std::shared_ptr<const PelkCacheFile>* body) const
{
    // `body` must not be null: the opened body file is written through it, and the headers are
    // read only when it opened.
    return PelkCacheResult::withBodyFile(getFileForHash(hashForKey(key), false), body);
}

bool PelkCache::saveFileForKey(const std::optional<std::string>& key, PelkCacheFile& body,
    std::optional<std::string> etag, std::optional<std::string> modified, std::int64_t expire)
{
    PelkCacheResult entry;
    entry.setEtag(std::move(etag));
    entry.setModified(std::move(modified));
    entry.setCacheSeconds(expire);
    // The body is moved in rather than copied, and validators follow only when that move
    // succeeded.
    return entry.saveInfoFile(getFileForHash(hashForKey(key), true), body);
}

bool PelkCache::saveDataForKey(const std::optional<std::string>& key, std::optional<ns::Bytes> data,
    std::optional<std::string> etag, std::optional<std::string> modified, std::int64_t expire)
{
    PelkCacheResult entry;
    entry.setData(std::move(data));
    entry.setEtag(std::move(etag));
    entry.setModified(std::move(modified));
    entry.setCacheSeconds(expire);
    // A missing `data` deletes the body file instead of writing an empty one.
    return entry.saveInfoFile(getFileForHash(hashForKey(key), true));
}

bool PelkCache::refreshExpire(std::int64_t seconds, const std::optional<std::string>& key)
{
    // Refused here, because hashForKey would turn a missing key into the "Pelk" digest and change
    // that entry's expiry.
    if (!key) {
        ns::logLine("Error: refreshExpire Key is nil.");
        return false;
    }
    return PelkCacheResult::refreshExpire(seconds, getFileForHash(hashForKey(key), false));
}

std::string PelkCache::hashForKey(const std::optional<std::string>& key) const
{
    // Missing and empty keys share one digest and so one entry.
    if (!key || key->empty())
        return ns::md5HexLower("Pelk");
    return ns::md5HexLower(*key);
}

std::string PelkCache::getFileForHash(const std::string& hash, bool createDir) const
{
    assert(hash.size() >= kDigitsUsed && "getFileForHash needs a digest from hashForKey");
    const std::string first = m_rootPath + "/" + hash.substr(0, 2);
    const std::string second = first + "/" + hash.substr(2, 2);
    if (createDir) {
        createFolderIfMissing(m_rootPath);
        createFolderIfMissing(first);
        createFolderIfMissing(second);
    }
    // Only 16 of the 32 digits are used: "0123456789abcdef..." gives root/01/23/456789abcdef.
    return second + "/" + hash.substr(4, kDigitsUsed - 4);
}

namespace {

// Lower-case only, like md5HexLower, so names with upper-case digits are left alone.
bool isLowerHex(std::string_view text, size_t count)
{
    return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// The folders of one level of the layout, two digits each. Not looked at one by one: what is
// no folder lists nothing below.
std::vector<std::string> digitFolders(const std::string& path)
{
    std::vector<std::string> folders;
    for (auto& name : ns::FileManager::contentsOfDirectory(path).value_or(std::vector<std::string>()))
        if (isLowerHex(name, 2))
            folders.push_back(path + "/" + name);
    return folders;
}

} // namespace

int PelkCache::removeLeftovers() const
{
    // An entry's file name is 12 digits (16 minus the 4 used by the folders), then a suffix.
    constexpr size_t kStemDigits = kDigitsUsed - 4;
    int removed = 0;
    for (const auto& first : digitFolders(m_rootPath))
        for (const auto& second : digitFolders(first))
            for (const auto& name : ns::FileManager::contentsOfDirectory(second).value_or(std::vector<std::string>())) {
                // Gives the name a temporary was writing, or none for any other name; a temporary
                // of "456789abcdef.dat" yields stem "456789abcdef" and suffix ".dat".
                auto target = ns::FileManager::atomicWriteTarget(name);
                if (!target || target->size() <= kStemDigits || !isLowerHex(target->substr(0, kStemDigits), kStemDigits)
                    || !PelkCacheResult::isFileSuffix(std::string_view(*target).substr(kStemDigits)))
                    continue;
                // Only regular files go, so a folder with such a name is kept.
                auto attributes = ns::FileManager::attributesOfItem(second + "/" + name);
                if (attributes && attributes->type == ns::FileManager::FileType::Regular
                    && ns::FileManager::removeItem(second + "/" + name))
                    ++removed;
            }
    return removed;
}

std::int64_t PelkCache::folderSizeAtPath(const std::string& path)
{
    using ns::FileManager;
    // A missing path, such as the root after clean, counts as 0.
    auto attributes = FileManager::attributesOfItem(path);
    if (!attributes)
        return 0;
    if (attributes->type != FileManager::FileType::Directory)
        return static_cast<std::int64_t>(attributes->size);
    std::int64_t total = 0;
    // Every item below `path` is visited; folders add nothing themselves, only the files inside
    // them count.
    for (const auto& item : FileManager::subpaths(path).value_or(std::vector<std::string>())) {
        auto inner = FileManager::attributesOfItem(path + "/" + item);
        if (inner && inner->type != FileManager::FileType::Directory)
            total += static_cast<std::int64_t>(inner->size);
    }
    return total;
}
