/*
 * File-system helpers built on POSIX calls and GLib: creating folders, querying existence and
 * attributes, listing recursively, removing, copying, and reading or writing whole files. Failures
 * give false or none. Functions returning bool take an optional error string, which fail fills
 * with the action, the path and the strerror text. Writes can go through a hidden temporary in the
 * same folder that is then renamed into place, and atomicWriteTarget maps such a temporary name
 * back to its target.
 */
#include "platform/foundation/FileManager.h"

#include "platform/foundation/Path.h"
#include "platform/foundation/Text.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ns {

std::string homeDirectory()
{
    std::string home;
    // A non-empty MARLOWEN_HOME wins; otherwise the path is GLib's user data folder plus
    // "/Marlowen". The folder is created with mode 0700 at each call, and a failure to create it
    // is ignored.
    if (const char* env = std::getenv("MARLOWEN_HOME"); env && *env)
        home = env;
    else
        home = std::string(g_get_user_data_dir()) + "/Marlowen";
    g_mkdir_with_parents(home.c_str(), 0700);
    return home;
}

std::string documentsDirectory()
{
    std::string documents = homeDirectory() + "/Documents";
    g_mkdir_with_parents(documents.c_str(), 0700);
    return documents;
}

namespace {

// The code defaults to errno as it is at the call, so callers that close files first must save
// errno and pass it in.
bool fail(std::string* error, const std::string& what, const std::string& path, int code = errno)
{
    if (error)
        *error = what + " \"" + path + "\": " + std::strerror(code);
    return false;
}

// Entries of a folder without "." and "..", or none when it cannot be read.
std::optional<std::vector<std::string>> entriesOf(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    // Names come in readdir order, unsorted.
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        // EINTR is retried, and a write of zero bytes counts as a failure so the loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool copyFile(const std::string& from, const std::string& to, mode_t mode, std::string* error)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(error, "cannot read", from);
    // O_EXCL makes an existing destination fail instead of being overwritten. The permission bits
    // come from the source, as filtered by the umask.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        int code = errno;
        ::close(in);
        return fail(error, "cannot create", to, code);
    }
    char buffer[64 * 1024];
    bool ok = true;
    // The loop ends when read returns 0 at end of file, or after a failed read or write.
    for (ssize_t n; ok && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0 && writeAll(out, buffer, static_cast<size_t>(n));
    }
    // Saved before close, which may change errno; it is used only on failure.
    int code = errno;
    ::close(in);
    // Closing the written file can report a delayed write error, so its result counts.
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        ::unlink(to.c_str());
        return fail(error, "cannot copy to", to, code);
    }
    return true;
}

} // namespace

bool FileManager::createDirectory(const std::string& path, bool intermediates, std::string* error)
{
    if (intermediates) {
        // Each created folder gets 0755, and a folder that already exists succeeds.
        if (g_mkdir_with_parents(path.c_str(), 0755) != 0)
            return fail(error, "cannot create folder", path);
        return true;
    }
    // Fails when the parent is missing or the path already exists.
    if (::mkdir(path.c_str(), 0755) != 0)
        return fail(error, "cannot create folder", path);
    return true;
}

bool FileManager::fileExists(const std::string& path, bool* isDirectory)
{
    struct stat info {};
    // stat follows links, so a dangling link reports false. isDirectory is left untouched on
    // failure.
    if (::stat(path.c_str(), &info) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(info.st_mode);
    return true;
}

std::optional<FileManager::Attributes> FileManager::attributesOfItem(const std::string& path, std::string* error)
{
    struct statx info {};
    // AT_SYMLINK_NOFOLLOW describes a link itself. The creation time may not be filled in, so
    // stx_mask is checked before it is used.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        fail(error, "cannot read attributes of", path);
        return std::nullopt;
    }
    Attributes attributes;
    // Other kinds, such as FIFOs or devices, keep Attributes' default type.
    if (S_ISREG(info.stx_mode))
        attributes.type = FileType::Regular;
    else if (S_ISDIR(info.stx_mode))
        attributes.type = FileType::Directory;
    else if (S_ISLNK(info.stx_mode))
        attributes.type = FileType::SymbolicLink;
    attributes.size = info.stx_size;
    // tv_sec 10 with tv_nsec 500000000 gives 10.5.
    attributes.modificationDate = Date(static_cast<double>(info.stx_mtime.tv_sec) + info.stx_mtime.tv_nsec / 1e9);
    if (info.stx_mask & STATX_BTIME)
        attributes.creationDate = Date(static_cast<double>(info.stx_btime.tv_sec) + info.stx_btime.tv_nsec / 1e9);
    return attributes;
}

std::optional<std::vector<std::string>> FileManager::subpaths(const std::string& path)
{
    auto top = entriesOf(path);
    if (!top)
        return std::nullopt;
    std::vector<std::string> result;
    // Depth first; each folder is listed before what it holds.
    std::vector<std::string> pending(top->rbegin(), top->rend());
    while (!pending.empty()) {
        std::string relative = std::move(pending.back());
        pending.pop_back();
        result.push_back(relative);
        std::string full = appendingPathComponent(path, relative);
        struct stat info {};
        // lstat means a linked folder is listed but not entered, so link cycles cannot loop. A
        // subfolder that cannot be read is listed without its contents and without an error.
        if (::lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            if (auto children = entriesOf(full))
                for (auto it = children->rbegin(); it != children->rend(); ++it)
                    pending.push_back(relative + "/" + *it);
        }
    }
    return result;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path)
{
    return entriesOf(path);
}

bool FileManager::removeItem(const std::string& path, std::string* error)
{
    struct stat info {};
    // lstat removes a link to a folder as the link itself, not the folder's contents.
    if (::lstat(path.c_str(), &info) != 0)
        return fail(error, "cannot remove", path);
    if (S_ISDIR(info.st_mode)) {
        auto children = entriesOf(path);
        if (!children)
            return fail(error, "cannot read folder", path);
        // Stops at the first failure; children already removed stay removed.
        for (const auto& child : *children)
            if (!removeItem(appendingPathComponent(path, child), error))
                return false;
        if (::rmdir(path.c_str()) != 0)
            return fail(error, "cannot remove", path);
        return true;
    }
    if (::unlink(path.c_str()) != 0)
        return fail(error, "cannot remove", path);
    return true;
}

bool FileManager::copyItem(const std::string& from, const std::string& to, std::string* error)
{
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0)
        return fail(error, "cannot copy", from);
    // A link is recreated with the same target text. A relative target then resolves from the new
    // location.
    if (S_ISLNK(info.st_mode)) {
        char target[4096];
        ssize_t n = ::readlink(from.c_str(), target, sizeof target - 1);
        if (n < 0)
            return fail(error, "cannot read link", from);
        target[n] = 0;
        if (::symlink(target, to.c_str()) != 0)
            return fail(error, "cannot create", to);
        return true;
    }
    // Reading a FIFO or a device would wait or never end: only files, folders and links copy.
    if (S_ISREG(info.st_mode))
        return copyFile(from, to, info.st_mode, error);
    if (!S_ISDIR(info.st_mode))
        return fail(error, "cannot copy", from, EINVAL);
    // Takes the source's permission bits and fails if `to` exists. A failing child stops the copy
    // and leaves the partial copy in place.
    if (::mkdir(to.c_str(), info.st_mode & 07777) != 0)
        return fail(error, "cannot create folder", to);
    auto children = entriesOf(from);
    if (!children)
        return fail(error, "cannot read folder", from);
    for (const auto& child : *children)
        if (!copyItem(appendingPathComponent(from, child), appendingPathComponent(to, child), error))
            return false;
    return true;
}

bool FileManager::writeAtomically(const std::string& path, const void* data, size_t size, unsigned mode,
                                  std::string* error)
{
    std::string folder = deletingLastPathComponent(path);
    // The temporary sits in the same folder so the rename stays on one file system: "/a/b.txt"
    // gives "/a/.b.txt.XXXXXX", and mkstemp replaces the X's.
    std::string temporary = appendingPathComponent(folder.empty() ? "." : folder,
                                                   "." + lastPathComponent(path) + ".XXXXXX");
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return fail(error, "cannot write", path);
    // fchmod sets `mode` on the temporary, which mkstemp creates as 0600. fsync comes before the
    // rename so that after a crash the name does not point at unwritten data. Once a step fails,
    // the later steps are skipped.
    bool ok = writeAll(fd, static_cast<const char*>(data), size) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int code = errno;
    ok = ::close(fd) == 0 && ok;
    // rename replaces any existing file at `path` in one step.
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(error, "cannot write", path, code);
    }
    return true;
}

bool FileManager::isTemporarySuffix(std::string_view text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

std::optional<std::string> FileManager::atomicWriteTarget(const std::string& temporaryName)
{
    // "." + at least one character + "." + six.
    constexpr size_t kTail = 7;
    // ".b.txt.a1B2c3" (13 characters) gives "b.txt"; ".x.abcdef" is the shortest name accepted and
    // gives "x"; "..abcdef" is too short and gives none.
    if (temporaryName.size() < 2 + kTail || temporaryName.front() != '.'
        || temporaryName[temporaryName.size() - kTail] != '.'
        || !isTemporarySuffix(std::string_view(temporaryName).substr(temporaryName.size() - 6)))
        return std::nullopt;
    return temporaryName.substr(1, temporaryName.size() - 1 - kTail);
}

bool FileManager::writeData(const std::string& path, const Bytes& data, bool atomically, std::string* error)
{
    if (atomically)
        return writeAtomically(path, data.data(), data.size(), 0644, error);
    // Truncates the file in place, so a failure midway leaves a partial file. The mode 0644
    // applies only when the file is created.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(error, "cannot write", path);
    bool ok = writeAll(fd, reinterpret_cast<const char*>(data.data()), data.size());
    int code = errno;
    ok = ::close(fd) == 0 && ok;
    // When ok is true, fail is not called.
    return ok || fail(error, "cannot write", path, code);
}

bool FileManager::writeString(const std::string& path, const std::string& text, bool atomically, std::string* error)
{
    return writeData(path, bytesFromString(text), atomically, error);
}

std::optional<Bytes> FileManager::contentsOfFile(const std::string& path)
{
    // Opening a FIFO for reading waits for a writer, a device may act on being opened: only a
    // regular file is opened at all, and without waiting should it be swapped in between.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
        return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    Bytes data;
    // st_size only sizes the reserve; the loop reads until end of file even if the file grows or
    // shrinks meanwhile.
    data.reserve(static_cast<size_t>(info.st_size));
    std::uint8_t buffer[64 * 1024];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

std::optional<std::string> FileManager::stringWithContentsOfFile(const std::string& path)
{
    auto data = contentsOfFile(path);
    if (!data)
        return std::nullopt;
    return stringFromUTF8(*data);
}

} // namespace ns
