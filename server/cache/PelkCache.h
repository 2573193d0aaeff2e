#pragma once
// The process-wide store of downloaded replies under "Documents/Cache" of the home folder. Each
// key (the request manager passes the full address) names one entry of up to four files, at a
// path taken from the key's MD5 digest; the layout is kept from build to build.
// Thread: no locks. Entries are loaded and removed on the main thread and saved from the URL
// session's queue; every file is replaced atomically, an entry's four files not as one unit.
// Failures: file-system errors are swallowed (a missing file reads as an absent field), except
// that `clean` reports whether the folder went and `refreshExpire` refuses a missing key.

#include "server/cache/PelkCacheResult.h"

#include <cstdint>
#include <optional>
#include <string>

class PelkCache {
public:
    // Flushes the shared URL session, then removes the cache folder with all under it; true when
    // the folder was removed (false also when it did not exist).
    bool clean();
    // True when no file of the key's entry is left.
    bool removeCacheForKey(const std::optional<std::string>& key);
    // Bytes of every file under the cache folder.
    std::int64_t cacheSize() const;
    // `cacheSize` as "%lld bytes", "%.1f Kb", "%.0f Mb", "%.2f Gb" and so on.
    std::string cacheSizeString() const;
    // The entry as it is on disk; never fails, missing files give absent fields.
    PelkCacheResult loadDataForKey(const std::optional<std::string>& key) const;
    // The body alone when the entry is fresh, the cheap path of a fresh hit; none otherwise.
    std::optional<ns::Bytes> loadFreshDataForKey(const std::optional<std::string>& key) const;
    // The same two readings with the body held open instead of read: for bodies of any size.
    std::shared_ptr<const PelkCacheFile> loadFreshFileForKey(const std::optional<std::string>& key) const;
    PelkCacheResult loadHeadersForKey(const std::optional<std::string>& key,
        std::shared_ptr<const PelkCacheFile>* body) const;
    // `expire` is a lifetime in seconds; below 1 the entry is saved without expiry. True when
    // the body and its validators are in place; false when the disk refused them (the entry
    // then has no validators, so the next request downloads again).
    bool saveDataForKey(const std::optional<std::string>& key, std::optional<ns::Bytes> data,
        std::optional<std::string> etag, std::optional<std::string> modified, std::int64_t expire);
    // `saveDataForKey` with a download's temporary file moved in as the body.
    bool saveFileForKey(const std::optional<std::string>& key, PelkCacheFile& body,
        std::optional<std::string> etag, std::optional<std::string> modified, std::int64_t expire);
    // Rewrites only the entry's expiry; false (with a log line) for a missing key.
    bool refreshExpire(std::int64_t seconds, const std::optional<std::string>& key);
    // 32 lower-case hex digits of MD5 over the key; a missing or empty key counts as "Pelk".
    std::string hashForKey(const std::optional<std::string>& key) const;
    // rootPath/d0d1/d2d3/d4..d15 of `hash`; with `createDir` the two folders are made first.
    std::string getFileForHash(const std::string& hash, bool createDir) const;

    // Removes the temporary files that a killed process left while writing entries: those an
    // atomic write names after an entry's file (".<12 digits><suffix>.Ab12Cd"), in the two
    // folder levels of the layout. Nothing else is touched. At a start, before the first save.
    // Returns how many went.
    int removeLeftovers() const;

    // Sets the root and makes its folder.
    PelkCache();

    // Sum of the sizes of the non-folder items at or below `path`; 0 when nothing is there.
    static std::int64_t folderSizeAtPath(const std::string& path);
    // The shared instance, made on first use (on the main thread in practice) and never freed.
    static PelkCache& sharePelkCache();

    const std::string& rootPath() const { return m_rootPath; }

    PelkCache(const PelkCache&) = delete;
    PelkCache& operator=(const PelkCache&) = delete;

private:
    std::string m_rootPath;
};

// The shared instance; null until the first `PelkCache::sharePelkCache`.
extern PelkCache* sharePelkCacheObject;
