#pragma once
// One entry of the disk cache in memory, and the only code that touches an entry's files: the
// body (base + ".dat"), the Last-Modified text (base + "mod"), the ETag text (base + ".tag") and
// the absolute expiry in whole seconds since 1970 (base + ".cache").
// Any thread: it holds no shared state. File errors never reach the caller: a missing or
// unreadable file reads as an absent field, a file that is not a regular one (a folder, a FIFO)
// as missing and is never opened, and an entry without a readable body as no entry at all (no
// validators, no expiry). Every write is atomic, so a failed write leaves the previous file
// whole; a folder or FIFO in a file's place is removed before the write.

#include "platform/foundation/Forward.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class PelkCacheFile;

class PelkCacheResult {
public:
    PelkCacheResult() = default;
    // Reads the four files beside `file` (the entry's base path); the three beside the body only
    // when the body could be read.
    explicit PelkCacheResult(const std::string& file);

    // The body beside `file` when the entry is fresh, read without its header files; none when
    // it is stale or has no body (then read the whole entry).
    static std::optional<ns::Bytes> freshData(const std::string& file);
    // The same, with the body held open instead of read.
    static std::shared_ptr<const PelkCacheFile> freshFile(const std::string& file);
    // The entry beside `file` with its body held open in `body` instead of read: validators and
    // expiry only when there is a body.
    static PelkCacheResult withBodyFile(const std::string& file, std::shared_ptr<const PelkCacheFile>* body);

    // Writes body, Last-Modified and ETag (deleting the file of each absent one), then the
    // expiry from `cacheSeconds` taken as a lifetime. True when all four are in place; when one
    // cannot be written the validators and the expiry are removed, so the old body left by a
    // failed write reads as a stale copy without validators.
    bool saveInfoFile(const std::string& file) const;
    // The same with `body` (a download's temporary) moved in as the body instead of `data`.
    bool saveInfoFile(const std::string& file, PelkCacheFile& body) const;
    // Fresh: a non-zero expiry not earlier than now (with its fraction).
    bool available() const;

    // Writes now (whole seconds) plus `seconds` as the expiry; below 1 deletes it. Always true.
    static bool refreshExpire(std::int64_t seconds, const std::string& file);
    // Deletes the four files, logging each one that could not be deleted; true when none of
    // them is left (a file that was missing counts as gone).
    static bool removeCacheforFile(const std::string& file);
    // Whether `suffix` is that of one of the four files (".dat", "mod", ".tag", ".cache").
    static bool isFileSuffix(std::string_view suffix);

    const std::optional<ns::Bytes>& data() const { return m_data; }
    std::optional<ns::Bytes>& data() { return m_data; }
    void setData(std::optional<ns::Bytes> data) { m_data = std::move(data); }
    const std::optional<std::string>& modified() const { return m_modified; }
    void setModified(std::optional<std::string> modified) { m_modified = std::move(modified); }
    const std::optional<std::string>& etag() const { return m_etag; }
    void setEtag(std::optional<std::string> etag) { m_etag = std::move(etag); }
    // A lifetime on an entry about to be saved; the absolute expiry (0: none) on one read back.
    std::int64_t cacheSeconds() const { return m_cacheSeconds; }
    void setCacheSeconds(std::int64_t seconds) { m_cacheSeconds = seconds; }

private:
    void readHeaders(const std::string& file);
    bool saveHeaders(const std::string& file, bool bodyWritten) const;
    // The expiry write itself: true when the file says what it should.
    static bool writeExpiry(std::int64_t seconds, const std::string& file);

    std::optional<ns::Bytes> m_data;
    std::optional<std::string> m_modified;
    std::optional<std::string> m_etag;
    std::int64_t m_cacheSeconds = 0;
};
