#pragma once
// The development site on loopback for one test: the run's shared site when CTest's fixture
// started one (PELK_E2E_SITE), else `scripts/site.sh start --port 0` with a data folder of its
// own (a fresh database with the demo content), stopped again at the end. Without Django there
// is no site: `skipReason` says so.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class SiteProcess {
public:
    explicit SiteProcess(const std::string& folder) : m_data(folder + "/site")
    {
        const char* python = std::getenv("PELK_SITE_PYTHON");
        const std::string interpreter = python && *python ? python : "/usr/bin/python3";
        if (std::system(("'" + interpreter + "' -c 'import django' 2>/dev/null").c_str()) != 0) {
            m_skipReason = interpreter + " has no Django (python3-django): no development site to test against.";
            return;
        }
        if (const char* shared = std::getenv("PELK_E2E_SITE"); shared && *shared && joined(shared))
            return;
        const std::string command = script() + " start --port 0 --data '" + m_data + "' 2>&1";
        if (FILE* out = popen(command.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, out))
                m_lastLine = line;
            m_started = pclose(out) == 0;
        }
        m_port = portOf(m_lastLine);
    }
    ~SiteProcess()
    {
        if (!m_started)
            return;
        const std::string command = script() + " stop --data '" + m_data + "' >/dev/null 2>&1";
        [[maybe_unused]] int status = std::system(command.c_str());
    }
    // 0 when the site did not start; `output` then says why.
    int port() const { return m_port; }
    const std::string& output() const { return m_lastLine; }
    const std::string& skipReason() const { return m_skipReason; }
    // The site's data folder (its "site.log" among others): the shared site's when joined.
    const std::string& dataFolder() const { return m_data; }

private:
    static std::string script() { return std::string(PELK_SOURCE_DIR) + "/scripts/site.sh"; }
    static std::string firstLine(const std::string& path)
    {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        return line;
    }
    int portOf(std::string line)
    {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        m_lastLine = line;
        const auto colon = line.rfind(':');
        if (line.rfind("http://127.0.0.1:", 0) != 0 || colon == std::string::npos)
            return 0;
        return std::atoi(line.c_str() + colon + 1);
    }
    bool joined(const std::string& folder)
    {
        const long pid = std::atol(firstLine(folder + "/site.pid").c_str());
        if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) != 0)
            return false;
        m_port = portOf(firstLine(folder + "/address"));
        if (m_port != 0)
            m_data = folder;
        return m_port != 0;
    }

    std::string m_data;
    std::string m_lastLine;
    std::string m_skipReason;
    bool m_started = false;
    int m_port = 0;
};
