#pragma once
// The development site on loopback for one test: `scripts/site.sh start --port 0` with a data
// folder of its own (a fresh database with the demo content), stopped again at the end.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class SiteProcess {
public:
    explicit SiteProcess(const std::string& folder) : m_data(folder + "/site")
    {
        const std::string command = script() + " start --port 0 --data '" + m_data + "' 2>&1";
        if (FILE* out = popen(command.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, out))
                m_lastLine = line;
            m_started = pclose(out) == 0;
        }
        while (!m_lastLine.empty() && (m_lastLine.back() == '\n' || m_lastLine.back() == '\r'))
            m_lastLine.pop_back();
        const auto colon = m_lastLine.rfind(':');
        if (m_started && m_lastLine.rfind("http://127.0.0.1:", 0) == 0 && colon != std::string::npos)
            m_port = std::atoi(m_lastLine.c_str() + colon + 1);
    }
    ~SiteProcess()
    {
        const std::string command = script() + " stop --data '" + m_data + "' >/dev/null 2>&1";
        [[maybe_unused]] int status = std::system(command.c_str());
    }
    // 0 when the site did not start; `output` then says why.
    int port() const { return m_port; }
    const std::string& output() const { return m_lastLine; }

private:
    static std::string script() { return std::string(PELK_SOURCE_DIR) + "/scripts/site.sh"; }
    std::string m_data;
    std::string m_lastLine;
    bool m_started = false;
    int m_port = 0;
};
