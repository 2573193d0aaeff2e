#pragma once
// A reply body on disk, held open: a cache entry's body, or the file a download streams into.
// The descriptor keeps the bytes readable while the cache replaces or removes the entry (a
// rename or an unlink does not touch an open file), so a holder may copy it later on a worker.
// Any thread; the object is not changed after it is handed out. Failures are values: none or
// false.

#include "platform/foundation/Forward.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class PelkCacheFile {
public:
    // The regular file at `path`, opened for reading; none for a missing, unreadable or
    // non-regular one (a FIFO is never waited on).
    static std::shared_ptr<const PelkCacheFile> open(const std::string& path);
    // A new empty file beside `basePath` + ".dat", named as an atomic write's temporary of it
    // (so a killed run's leftover is found and removed at the next start). Where the entry's
    // folder cannot take it, a file of the system's temporary folder that no name reaches: the
    // download still works, only its save is lost.
    static std::shared_ptr<PelkCacheFile> createTemporary(const std::string& basePath);

    ~PelkCacheFile();
    PelkCacheFile(const PelkCacheFile&) = delete;
    PelkCacheFile& operator=(const PelkCacheFile&) = delete;

    std::uint64_t size() const { return m_size; }
    // The whole body; none when it is larger than `maxBytes` or cannot be read.
    std::optional<ns::Bytes> read(std::uint64_t maxBytes) const;
    // Replaces `path` atomically with a copy (the kernel copies; nothing passes through memory).
    bool copyTo(const std::string& path, std::string* error = nullptr) const;

    // For a temporary: appends the bytes; false once a write failed.
    bool append(const std::uint8_t* bytes, size_t count);
    // For a temporary: renames it over `path`; false when it has no name there or the rename
    // failed. The descriptor stays open on what is now `path`.
    bool moveTo(const std::string& path);
    // Its name, none once moved or for one without a name.
    const std::optional<std::string>& temporaryPath() const { return m_temporaryPath; }

private:
    PelkCacheFile(int descriptor, std::uint64_t size, std::optional<std::string> temporaryPath);

    int m_descriptor;
    std::uint64_t m_size;
    std::optional<std::string> m_temporaryPath; // removed with the object unless moved
    bool m_failed = false;
};
