#include "article/media/NSArticleFileObject.h"

#include "article/NSStringForSize.h"
#include "article/media/NSArticleFileURL.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"

#include <filesystem>

#include <unistd.h>

NSArticleFileObject::NSArticleFileObject(const std::string& fileURL)
{
    // The answer is not looked at: a plain file address reads the same way.
    NSArticleFileURL::startAccessingSecurityScopedResource(fileURL);
    std::string path = NSArticleFileURL::pathForURL(fileURL);
    if (auto attributes = ns::FileManager::attributesOfItem(path)) {
        m_fileCreate = attributes->creationDate;
        m_fileModifie = attributes->modificationDate;
    }
    // Readable now, or it has no content: the tile and the save tell the two apart by this.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0) {
        const auto size = std::filesystem::file_size(path, error);
        if (!error) {
            m_filePath = path;
            m_fileSize = size;
        }
    }
    m_fileName = ns::lastPathComponent(path);
    NSArticleFileURL::stopAccessingSecurityScopedResource(fileURL);
}

std::optional<ns::Bytes> NSArticleFileObject::fileContent() const
{
    if (m_fileContent || !m_filePath)
        return m_fileContent;
    return ns::FileManager::contentsOfFile(*m_filePath);
}

std::optional<std::uint64_t> NSArticleFileObject::fileSize() const
{
    if (m_fileContent)
        return m_fileContent->size();
    return m_fileSize;
}

std::string NSArticleFileObject::stringForSize(std::uint64_t size)
{
    return NSStringForSize::stringForSize(size);
}
