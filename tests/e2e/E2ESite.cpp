/*
 * Starts or joins the development site for one test program, keeping all state in one
 * function-local SiteState that the static E2ESite accessors read. setUp makes a fresh client home
 * and checks the configured Python for Django. It then either joins a live site named by
 * PELK_E2E_SITE or runs scripts/site.sh start in a new data folder. Either way it points the
 * shared PelkServer at the port of the site's address over plain HTTP. Only a site this process
 * started has data set; tearDown stops and deletes only that one, and the signal handlers set up
 * at start send it SIGTERM if the program dies.
 */
#include "E2ESite.h"

#include "server/client/PelkServer.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct SiteState {
    std::string skipReason;
    std::string startFailure;
    std::string address;
    std::string home;
    std::string data; // set only when this process started the site
    int port = 0;
    // volatile because the fatal-signal handler reads it; -1 means there is no site of this
    // process's own to stop.
    volatile pid_t sitePid = -1;
};

SiteState& state()
{
    static SiteState s;
    return s;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Standard output of a shell command, and its exit status.
std::string capture(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    // A command ended by a signal counts as -1, the same as a pipe that could not be opened.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// Wraps the text in single quotes and turns each quote inside into '\'', so it's becomes 'it'\''s'
// and the shell sees one word.
std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string python()
{
    const char* configured = std::getenv("PELK_SITE_PYTHON");
    return configured && *configured ? configured : "/usr/bin/python3";
}

std::string makeTemporaryFolder(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

bool processAlive(const std::string& pidText)
{
    const long pid = std::strtol(pidText.c_str(), nullptr, 10);
    // Signal 0 only checks that the process exists; empty or non-numeric text parses as 0 and
    // counts as not alive.
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) == 0;
}

int portOf(const std::string& address)
{
    const auto colon = address.rfind(':');
    // Takes the digits after the last colon, so an address ending in :8123 gives 8123; with no
    // colon the port is 0.
    return colon == std::string::npos ? 0 : std::atoi(address.c_str() + colon + 1);
}

// A site left running by a crashed test program would outlive the run: stop it on the way down.
void stopSiteOnFatalSignal(int signal)
{
    const pid_t pid = state().sitePid;
    if (pid > 0)
        kill(pid, SIGTERM);
    // Restoring the default action and raising the signal again lets the program still die of the
    // same signal once the site has been sent SIGTERM.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A running site in the folder CTest's fixture started, or none.
std::optional<std::string> sharedSite()
{
    const char* folder = std::getenv("PELK_E2E_SITE");
    if (!folder || !*folder)
        return std::nullopt;
    const std::string dir = folder;
    const std::string address = trimmed(readFile(dir + "/address"));
    // Needs both a non-empty address file and a live pid; a folder left by a stopped site leads
    // setUp to start a site of its own.
    if (address.empty() || !processAlive(readFile(dir + "/site.pid")))
        return std::nullopt;
    return address;
}

} // namespace

void E2ESite::setUp()
{
    auto& s = state();
    s.home = makeTemporaryFolder("pelk-e2e-home");
    setenv("MARLOWEN_HOME", s.home.c_str(), 1);

    int status = 0;
    capture(shellQuoted(python()) + " -c 'import django' 2>/dev/null", status);
    if (status != 0) {
        s.skipReason = python() + " has no Django (Debian package python3-django): the development "
            "site cannot run, so the end-to-end tests are skipped.";
        return;
    }

    if (auto address = sharedSite()) {
        s.address = *address;
        std::fprintf(stderr, "e2e: joined the site at %s\n", s.address.c_str());
    } else {
        s.data = makeTemporaryFolder("pelk-e2e-site");
        const std::string log = s.data + "-start.log";
        // Port 0 lets the script pick the port, which is read back from the printed address;
        // stderr goes to a log that is read only to explain a failed start.
        const std::string out = capture(shellQuoted(std::string(PELK_SOURCE_DIR) + "/scripts/site.sh")
            + " start --port 0 --data " + shellQuoted(s.data) + " 2>" + shellQuoted(log), status);
        // The address is the last line of the output.
        std::string last = trimmed(out);
        if (auto newline = last.rfind('\n'); newline != std::string::npos)
            last = last.substr(newline + 1);
        if (status != 0 || last.rfind("http://", 0) != 0) {
            s.startFailure = "scripts/site.sh start failed with status " + std::to_string(status)
                + ": " + out + readFile(log);
            std::filesystem::remove(log);
            return;
        }
        std::filesystem::remove(log);
        s.address = last;
        std::fprintf(stderr, "e2e: started a site of its own at %s\n", s.address.c_str());
        // Read from site.pid before the handlers are installed, so they find it set; text that
        // does not parse gives 0, which the handler skips.
        s.sitePid = static_cast<pid_t>(std::strtol(readFile(s.data + "/site.pid").c_str(), nullptr, 10));
        for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT})
            std::signal(signal, stopSiteOnFatalSignal);
    }
    s.port = portOf(s.address);

    auto server = PelkServer::shareServer();
    server->setServer("127.0.0.1");
    server->setPort(s.port);
    server->setRequestHttps(false);
}

std::string E2ESite::dataFolder()
{
    if (!state().data.empty())
        return state().data;
    // For a joined site this is the PELK_E2E_SITE folder, and only while that site is still alive;
    // otherwise it is empty.
    if (sharedSite())
        return std::getenv("PELK_E2E_SITE");
    return {};
}

void E2ESite::tearDown()
{
    auto& s = state();
    // data is empty for a joined site, so the shared one is left running for CTest's fixture to
    // stop.
    if (!s.data.empty()) {
        int status = 0;
        capture(shellQuoted(std::string(PELK_SOURCE_DIR) + "/scripts/site.sh") + " stop --data "
            + shellQuoted(s.data) + " >/dev/null 2>&1", status);
        // Cleared after the stop, so a later fatal signal sends nothing to a pid that may since
        // have been reused.
        s.sitePid = -1;
        std::error_code ignored;
        std::filesystem::remove_all(s.data, ignored);
        s.data.clear();
    }
    if (!s.home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(s.home, ignored);
    }
}

const std::string& E2ESite::skipReason() { return state().skipReason; }
const std::string& E2ESite::startFailure() { return state().startFailure; }
int E2ESite::port() { return state().port; }
const std::string& E2ESite::address() { return state().address; }
const std::string& E2ESite::home() { return state().home; }

std::string E2ESite::demoPassword()
{
    const char* configured = std::getenv("PELK_DEMO_PASSWORD");
    return configured && *configured ? configured : "demo-pass-1";
}
