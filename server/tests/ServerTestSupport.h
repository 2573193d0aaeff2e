#pragma once
// What the loopback tests of the server client share: a fresh home folder per test and a
// recorder for reply handlers that notes how often, where and with what they were called.

#include "platform/foundation/RunLoop.h"
#include "server/client/PelkServerHandlers.h"
#include "tests/support/Wait.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/resource.h>

// The session may still be saving its cookie jar on a worker thread when the program ends, so
// a file can vanish or appear mid-walk: try again rather than throw at exit.
inline void removeTestFolder(const std::string& path)
{
    std::error_code ignored;
    for (int attempt = 0; attempt < 5 && std::filesystem::exists(path, ignored); ++attempt)
        std::filesystem::remove_all(path, ignored);
}

// A disk that is full for files over `bytes`: the process may not grow any file past it (a
// write beyond fails with EFBIG instead of raising SIGXFSZ) until the limit goes out of scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_before); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before {};
};

class TemporaryHome {
public:
    TemporaryHome()
    {
        char pattern[] = "/tmp/pelk-server-test-XXXXXX";
        m_path = mkdtemp(pattern);
        setenv("MARLOWEN_HOME", m_path.c_str(), 1);
    }
    ~TemporaryHome() { removeTestFolder(m_path); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

struct ReplyRecord {
    int calls = 0;
    bool onMainThread = true;
    std::optional<std::string> result;
    std::optional<std::string> error;

    static std::pair<std::shared_ptr<ReplyRecord>, PelkServerReplyHandler> make()
    {
        auto record = std::make_shared<ReplyRecord>();
        return {record, [record](std::optional<std::string> result, std::optional<std::string> error) {
                    ++record->calls;
                    record->onMainThread = record->onMainThread && ns::isMainThread();
                    record->result = std::move(result);
                    record->error = std::move(error);
                }};
    }

    // Runs the main loop until the reply came, then a little longer to catch a second call.
    bool wait(double timeout = 20)
    {
        const bool came = testsupport::waitUntil([this] { return calls > 0; }, timeout);
        ns::RunLoop::main().runFor(0.05);
        return came;
    }
};
