/*
 * Wraps an open descriptor as a cache body. open gives a read-only view of an entry's body;
 * createTemporary gives a writable file that a download fills with append and then renames into
 * the entry with moveTo. read and copyTo use explicit offsets, so the descriptor's position never
 * moves. The object closes its descriptor when destroyed, deleting a temporary that was never
 * moved.
 */
#include "server/cache/PelkCacheFile.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Partial writes resume where they stopped and EINTR retries; a zero-byte write counts as failure,
// so the loop cannot spin.
bool writeAll(int fd, const std::uint8_t* bytes, size_t count)
{
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= size_t(n);
    }
    return true;
}

bool copyAll(int from, int to, std::uint64_t size)
{
    off_t offset = 0;
    while (std::uint64_t(offset) < size) {
        // The kernel advances `offset`, so each call asks only for what remains.
        ssize_t n = ::copy_file_range(from, &offset, to, nullptr, size_t(size - std::uint64_t(offset)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            continue;
        if (n == 0)
            return false; // the file shrank under us
        // Across file systems older kernels refuse: copy through a small buffer.
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            return false;
        // The fallback resumes at the current `offset`, so bytes already copied are not written
        // twice.
        std::uint8_t buffer[1 << 16];
        while (std::uint64_t(offset) < size) {
            ssize_t got = ::pread(from, buffer, sizeof buffer, offset);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || !writeAll(to, buffer, size_t(got)))
                return false;
            offset += got;
        }
    }
    return true;
}

bool fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

} // namespace

PelkCacheFile::PelkCacheFile(int descriptor, std::uint64_t size, std::optional<std::string> temporaryPath)
    : m_descriptor(descriptor), m_size(size), m_temporaryPath(std::move(temporaryPath))
{
}

PelkCacheFile::~PelkCacheFile()
{
    // A temporary that was never moved still has its name and is deleted; after moveTo the name is
    // cleared and the entry stays.
    if (m_temporaryPath)
        ::unlink(m_temporaryPath->c_str());
    ::close(m_descriptor);
}

std::shared_ptr<const PelkCacheFile> PelkCacheFile::open(const std::string& path)
{
    // Looked at before it is opened: even a reader that does not wait counts as one to a FIFO's
    // writer. The check after the open covers a file swapped in between.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
        return nullptr;
    // O_NONBLOCK keeps the open from waiting if a FIFO replaced the file after the stat; the fstat
    // below then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // The size is fixed here; read and copyTo go by it even if the file changes later.
    return std::shared_ptr<const PelkCacheFile>(new PelkCacheFile(fd, std::uint64_t(info.st_size), std::nullopt));
}

std::shared_ptr<PelkCacheFile> PelkCacheFile::createTemporary(const std::string& basePath)
{
    // For basePath ".../01/23/456789abcdef" this is ".../01/23/.456789abcdef.dat.XXXXXX", the
    // shape removeLeftovers looks for.
    std::string name = ns::deletingLastPathComponent(basePath) + "/." + ns::lastPathComponent(basePath) + ".dat.XXXXXX";
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, 0644);
        return std::shared_ptr<PelkCacheFile>(new PelkCacheFile(fd, 0, name));
    }
    const char* folder = std::getenv("TMPDIR");
    std::string anonymous = std::string(folder && *folder ? folder : "/tmp") + "/.marlowen-download.XXXXXX";
    fd = ::mkostemp(anonymous.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    ::unlink(anonymous.c_str());
    return std::shared_ptr<PelkCacheFile>(new PelkCacheFile(fd, 0, std::nullopt));
}

std::optional<ns::Bytes> PelkCacheFile::read(std::uint64_t maxBytes) const
{
    if (m_size > maxBytes)
        return std::nullopt;
    ns::Bytes bytes(static_cast<size_t>(m_size));
    size_t done = 0;
    while (done < bytes.size()) {
        // A zero read means the file shrank, which gives none.
        ssize_t n = ::pread(m_descriptor, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        done += size_t(n);
    }
    return bytes;
}

bool PelkCacheFile::copyTo(const std::string& path, std::string* error) const
{
    std::string folder = ns::deletingLastPathComponent(path);
    // The temporary sits in the target's folder so that the rename stays on one file system and
    // replaces `path` in one step.
    std::string temporary = (folder.empty() ? std::string(".") : folder) + "/." + ns::lastPathComponent(path) + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(error, "cannot write " + path);
    bool ok = ::fchmod(fd, 0644) == 0 && copyAll(m_descriptor, fd, m_size);
    // close always runs, and its failure counts, since a write error can show up only at close.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // fail runs before unlink, so errno still describes the failed step.
        fail(error, "cannot write " + path);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool PelkCacheFile::append(const std::uint8_t* bytes, size_t count)
{
    if (m_failed || !writeAll(m_descriptor, bytes, count)) {
        // Failure sticks: later appends write nothing, so the file never holds a body with a gap,
        // and moveTo refuses it.
        m_failed = true;
        return false;
    }
    m_size += count;
    return true;
}

bool PelkCacheFile::moveTo(const std::string& path)
{
    if (!m_temporaryPath || m_failed)
        return false;
    // The body reaches the disk before its name does, so a crash never leaves a short body
    // under the entry's name.
    if (::fdatasync(m_descriptor) != 0 || ::rename(m_temporaryPath->c_str(), path.c_str()) != 0)
        return false;
    // Clearing the name keeps the destructor from unlinking what is now the entry's body.
    m_temporaryPath.reset();
    return true;
}
