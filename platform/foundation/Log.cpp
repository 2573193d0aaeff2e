/*
 * Formats log lines with GLib's printf and sends each line to every live LogCapture, then to
 * standard error, and also to the system journal when the journald socket is writable. log and
 * logv format their text and pass it to logLine, which is the only path to these outputs. Captures
 * add themselves to a global list under gCapturesMutex when built and leave it in their
 * destructor. Each capture keeps its lines behind its own mutex, so a test can read them while
 * other threads log.
 */
#include "platform/foundation/Log.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace ns {

struct LogCapture::State {
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

namespace {
std::mutex gCapturesMutex;
std::vector<LogCapture*>& captures()
{
    // Never freed, so a log call made while static objects are being destroyed at exit still finds
    // a live list.
    static auto* list = new std::vector<LogCapture*>;
    return *list;
}

bool journalAvailable()
{
    // Checked once per process; a journal that appears or goes away later is not noticed.
    static const bool available = access("/run/systemd/journal/socket", W_OK) == 0;
    return available;
}

void toJournal(const std::string& line)
{
    // Priority 6 is the syslog info level, matching G_LOG_LEVEL_INFO; a length of -1 marks each
    // value as NUL-terminated.
    const GLogField fields[] = {
        {"MESSAGE", line.c_str(), -1},
        {"PRIORITY", "6", -1},
        {"SYSLOG_IDENTIFIER", g_get_prgname() ? g_get_prgname() : "marlowen", -1},
    };
    g_log_writer_journald(G_LOG_LEVEL_INFO, fields, G_N_ELEMENTS(fields), nullptr);
}
}

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char* text = g_strdup_vprintf(fmt, args);
    va_end(args);
    std::string result(text);
    g_free(text);
    return result;
}

void logLine(const std::string& line)
{
    {
        // Appending under the list lock means a capture's destructor, which takes the same lock,
        // cannot free its state in the middle of an append.
        std::lock_guard lock(gCapturesMutex);
        for (auto* capture : captures())
            capture->append(line);
    }
    std::string out = line;
    out.push_back('\n');
    // The line and its line feed go out in one fwrite call, so lines from different threads are
    // not split into each other.
    fwrite(out.data(), 1, out.size(), stderr);
    if (journalAvailable())
        toJournal(line);
}

void logv(const char* fmt, va_list args)
{
    char* text = g_strdup_vprintf(fmt, args);
    logLine(text);
    g_free(text);
}

void log(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    logv(fmt, args);
    va_end(args);
}

LogCapture::LogCapture() : m_state(new State)
{
    std::lock_guard lock(gCapturesMutex);
    captures().push_back(this);
}

LogCapture::~LogCapture()
{
    {
        // A capture leaves the list before its state is deleted, so no later logLine can append to
        // freed state.
        std::lock_guard lock(gCapturesMutex);
        auto& list = captures();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    delete m_state;
}

void LogCapture::append(const std::string& line)
{
    std::lock_guard lock(m_state->mutex);
    m_state->lines.push_back(line);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard lock(m_state->mutex);
    // Returns a copy, so the caller may read it after the lock is released while logging goes on.
    return m_state->lines;
}

bool LogCapture::contains(const std::string& fragment) const
{
    std::lock_guard lock(m_state->mutex);
    return std::any_of(m_state->lines.begin(), m_state->lines.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

size_t LogCapture::count(const std::string& line) const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<size_t>(std::count(m_state->lines.begin(), m_state->lines.end(), line));
}

} // namespace ns
