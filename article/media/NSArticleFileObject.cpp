#include "article/media/NSArticleFileObject.h"

#include "article/NSStringForSize.h"
#include "article/media/NSArticleFileURL.h"
#include "platform/foundation/FileManager.h"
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
    return NSStringForSize::stringForSize(size);
}
