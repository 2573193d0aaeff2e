#pragma once
// Free-text logging without levels: each line goes to standard error and, where one runs, the
// system journal. Tests can watch the lines with a LogCapture.

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace ns {

// printf-style; a trailing line feed is not needed.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logv(const char* format, va_list args);
// A ready-made line, written as it stands (no format characters are read).
void logLine(const std::string& line);
// printf-style formatting into a std::string.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Collects every line logged by any thread while it lives; captures may nest.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;
    size_t count(const std::string& line) const; // lines equal to `line`
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    friend void logLine(const std::string&);
    void append(const std::string& line);
    struct State;
    State* m_state;
};

} // namespace ns
