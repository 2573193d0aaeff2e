#pragma once
// Internal: the cookie store of one session. libcurl's cookie engine, shared by every easy
// handle of the session through a share handle, and a file in the Netscape cookie format that
// holds the cookies with an expiry date. The file is readable by the user alone and replaced
// atomically; cookies without an expiry (session cookies) stay in memory, as on the platform.
// Owned by the session's worker thread; no locks, since no other thread touches the handles.

#include <optional>
#include <string>

typedef void CURL;
typedef void CURLSH;

namespace ns::detail {

class CookieJar {
public:
    explicit CookieJar(std::string file); // reads the file when it exists
    ~CookieJar();

    // Makes `easy` use this store.
    void attach(CURL* easy) const;
    // Writes the file when the cookies to keep differ from what it holds; `force` writes anyway.
    void save(bool force = false);
    // Forgets every cookie and removes the file, or empties it where it cannot be removed (a
    // read-only folder). Where neither can be done the cookies stay, in memory too, and the
    // answer says why: forgotten only here, the login would come back at the next start.
    std::optional<std::string> clear();

    const std::string& file() const { return m_file; }

    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

private:
    std::string persistentCookies() const; // file text of the cookies that outlive the process
    std::string m_file;
    CURLSH* m_share;
    CURL* m_control; // reads and edits the shared store
    std::string m_saved; // what the file holds
};

} // namespace ns::detail
