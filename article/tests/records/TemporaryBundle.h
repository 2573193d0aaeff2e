#pragma once
// A main bundle of the test's own in a fresh temporary folder, made the process's main bundle
// through MARLOWEN_BUNDLE while it lives. Bundles are cached per folder, so each one is new.

#include "article/PelkArticleResources.h"
#include "platform/foundation/FileManager.h"

#include <cstdlib>
#include <string>

class TemporaryBundle {
public:
    TemporaryBundle()
    {
        char pattern[] = "/tmp/pelk-article-bundle-XXXXXX";
        m_path = mkdtemp(pattern);
        const char* old = std::getenv("MARLOWEN_BUNDLE");
        m_old = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("MARLOWEN_BUNDLE", m_path.c_str(), 1);
        PelkArticleBundle.reset();
    }
    ~TemporaryBundle()
    {
        if (m_old)
            setenv("MARLOWEN_BUNDLE", m_old->c_str(), 1);
        else
            unsetenv("MARLOWEN_BUNDLE");
        PelkArticleBundle.reset();
        ns::FileManager::removeItem(m_path);
    }
    const std::string& path() const { return m_path; }

    // Writes "PelkArticle.bundle/en.lproj/PelkArticle.strings".
    void addStringsTable(const std::string& entries) const
    {
        std::string folder = m_path + "/PelkArticle.bundle/en.lproj";
        ns::FileManager::createDirectory(folder, true);
        ns::FileManager::writeString(folder + "/PelkArticle.strings", entries, true);
    }

private:
    std::string m_path;
    std::optional<std::string> m_old;
};
