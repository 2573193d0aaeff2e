/*
 * Saves both environment variables before overwriting them, and in the destructor puts each one
 * back, or unsets it if it was absent, before deleting the folder; nothing here creates the home
 * and data folders under the new paths.
 */
#pragma once
// A fresh folder for one test, made the home folder and the user's data folder while it lives,
// and removed afterwards.

#include "platform/foundation/FileManager.h"

#include <glib.h>

#include <cstdlib>
#include <optional>
#include <string>

class TemporaryHome {
public:
    TemporaryHome()
    {
        // g_dir_make_tmp creates the folder under the system temporary directory and replaces
        // XXXXXX with unique characters; the returned string belongs to the caller, so it is
        // copied and then freed.
        char* folder = g_dir_make_tmp("marlowen-test-XXXXXX", nullptr);
        m_path = folder;
        g_free(folder);
        keep("MARLOWEN_HOME", m_oldHome);
        keep("XDG_DATA_HOME", m_oldData);
        setenv("MARLOWEN_HOME", (m_path + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_path + "/data").c_str(), 1);
    }
    ~TemporaryHome()
    {
        restore("MARLOWEN_HOME", m_oldHome);
        restore("XDG_DATA_HOME", m_oldData);
        ns::FileManager::removeItem(m_path);
    }
    const std::string& path() const { return m_path; }

private:
    static void keep(const char* name, std::optional<std::string>& slot)
    {
        if (const char* value = getenv(name))
            slot = value;
    }
    static void restore(const char* name, const std::optional<std::string>& slot)
    {
        if (slot)
            setenv(name, slot->c_str(), 1);
        else
            unsetenv(name);
    }
    std::string m_path;
    std::optional<std::string> m_oldHome, m_oldData;
};
