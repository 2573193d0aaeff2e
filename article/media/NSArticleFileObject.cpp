#include "article/media/NSArticleFileObject.h"

#include "article/media/NSArticleFileURL.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"

NSArticleFileObject::NSArticleFileObject(const std::string& fileURL)
{
    // The answer is not looked at: a plain file address reads the same way.
    NSArticleFileURL::startAccessingSecurityScopedResource(fileURL);
    std::string path = NSArticleFileURL::pathForURL(fileURL);
    if (auto attributes = ns::FileManager::attributesOfItem(path)) {
        m_fileCreate = attributes->creationDate;
        m_fileModifie = attributes->modificationDate;
    }
    m_fileContent = ns::FileManager::contentsOfFile(path);
    m_fileName = ns::lastPathComponent(path);
    NSArticleFileURL::stopAccessingSecurityScopedResource(fileURL);
}

std::string NSArticleFileObject::stringForSize(std::uint64_t size)
{
    if (size == 0)
        return "0 byte";
    if (size < 1024)
        return ns::format("%lu bytes", (unsigned long)size);
    if (size < 1048576)
        return ns::format("%lu KB", (unsigned long)(size >> 10));
    return ns::format("%lu MB", (unsigned long)(size >> 20));
}
