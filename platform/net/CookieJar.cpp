/*
 * Shares one libcurl cookie store among easy handles through a share handle, and mirrors the
 * cookies that carry an expiry to a Netscape-format file. A private control handle loads the file
 * at construction, and later lists and erases cookies. save writes only when the persistent set
 * changed, through a temporary file renamed over the old one. m_saved holds the text last loaded
 * or written.
 */
#include "platform/net/CookieJar.h"

#include "platform/foundation/Log.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ns::detail {

namespace {

const char* const kHeader = "# Netscape HTTP Cookie File\n";

// Field 5 (0-based 4) of a cookie line is its expiry in seconds since 1970; 0 for a session cookie.
long long expiryOf(const std::string& line)
{
    // Skips four tab-separated fields, and a line with fewer tabs counts as a session cookie.
    // atoll stops at the next tab, so a fifth field of 0 gives 0.
    size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        at = line.find('\t', at);
        if (at == std::string::npos)
            return 0;
        ++at;
    }
    return std::atoll(line.c_str() + at);
}

bool writeAtomically(const std::string& path, const std::string& text)
{
    std::error_code ignored;
    // Errors here are ignored. A missing folder then makes mkstemp fail.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // The temporary file sits beside the target, so rename stays within one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data()); // created 0600
    if (fd < 0)
        return false;
    fchmod(fd, 0600);
    const char* data = text.data();
    size_t left = text.size();
    bool ok = true;
    while (left > 0 && ok) {
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes ends the loop as a failure instead of repeating forever.
        ok = n > 0;
        if (ok) {
            data += n;
            left -= size_t(n);
        }
    }
    // The data is flushed to disk before the rename replaces the old file.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0)
        return true;
    // On any failure the temporary file is removed and the old file is left in place.
    unlink(temp.c_str());
    return false;
}

} // namespace

CookieJar::CookieJar(std::string file)
    : m_file(std::move(file))
    , m_share(curl_share_init())
    , m_control(curl_easy_init())
{
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    attach(m_control);

    std::ifstream in(m_file);
    std::string line;
    while (std::getline(in, line)) {
        // Comment lines are skipped, but lines starting with #HttpOnly_ are HTTP-only cookies in
        // this format and are loaded.
        if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0))
            continue;
        curl_easy_setopt(m_control, CURLOPT_COOKIELIST, line.c_str());
    }
    // m_saved starts as the loaded set, so a save with no changes writes nothing.
    m_saved = persistentCookies();
}

CookieJar::~CookieJar()
{
    // The easy handle goes first because it still uses the share, and libcurl does not release a
    // share that is in use.
    curl_easy_cleanup(m_control);
    curl_share_cleanup(m_share);
}

void CookieJar::attach(CURL* easy) const
{
    curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // turns the engine on, reads no file
}

std::string CookieJar::persistentCookies() const
{
    struct curl_slist* cookies = nullptr;
    curl_easy_getinfo(m_control, CURLINFO_COOKIELIST, &cookies);
    std::string text;
    const long long now = std::time(nullptr);
    for (auto* item = cookies; item; item = item->next) {
        const std::string line = item->data;
        const long long expiry = expiryOf(line);
        // Session cookies (expiry 0) and expired ones are left out.
        if (expiry > now) {
            text += line;
            text += '\n';
        }
    }
    curl_slist_free_all(cookies);
    return text;
}

void CookieJar::save(bool force)
{
    std::string text = persistentCookies();
    if (text == m_saved && !force)
        return;
    if (writeAtomically(m_file, kHeader + text))
        m_saved = std::move(text);
    else
        ns::log("Cookies could not be written to %s: %s", m_file.c_str(), std::strerror(errno));
}

std::optional<std::string> CookieJar::clear()
{
    // A missing file already counts as removed.
    if (unlink(m_file.c_str()) != 0 && errno != ENOENT) {
        // errno is kept before open can overwrite it, so the message gives the reason removal
        // failed.
        const int removing = errno;
        // O_NOFOLLOW refuses a symbolic link at the path, and O_TRUNC empties the file.
        const int fd = open(m_file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            std::string error = "Cookies could not be removed from " + m_file + ": " + std::strerror(removing);
            ns::logLine(error);
            return error;
        }
        close(fd);
    }
    // Memory is cleared only once the file is gone or empty.
    curl_easy_setopt(m_control, CURLOPT_COOKIELIST, "ALL");
    m_saved.clear();
    return std::nullopt;
}

} // namespace ns::detail
