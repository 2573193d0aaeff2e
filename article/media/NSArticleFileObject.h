#pragma once
// One attached file of an article being edited: a server item (it holds the file's dictionary)
// or a local item read whole from a picked file, with its name and dates. The dictionary alone
// decides which. Main thread. Reading never fails the item: an unreadable file gives no
// content, dates the file system does not tell stay none.

#include "platform/foundation/Date.h"
#include "article/media/NSArticleMediaObject.h"
#include "platform/foundation/Forward.h"
#include "platform/foundation/Json.h"

#include <cstdint>
#include <optional>
#include <string>

class NSArticleFileObject : public NSArticleMediaObject {
public:
    // An empty item; a server item then gets its dictionary.
    NSArticleFileObject() = default;
    // A local item read from a picked file ("file://" address or path).
    explicit NSArticleFileObject(const std::string& fileURL);

    // Size text of a byte count ("0 byte", "12 bytes", "3 KB", "5120 MB").
    static std::string stringForSize(std::uint64_t size);

    // None for a local item.
    const std::optional<ns::Json>& fileDictionary() const { return m_fileDictionary; }
    void setFileDictionary(std::optional<ns::Json> dictionary) { m_fileDictionary = std::move(dictionary); }
    const std::optional<std::string>& fileName() const { return m_fileName; }
    void setFileName(std::optional<std::string> name) { m_fileName = std::move(name); }
    const std::optional<ns::Bytes>& fileContent() const { return m_fileContent; }
    void setFileContent(std::optional<ns::Bytes> content) { m_fileContent = std::move(content); }
    // Recorded, never sent.
    const std::optional<ns::Date>& file_create() const { return m_fileCreate; }
    void setFile_create(std::optional<ns::Date> date) { m_fileCreate = date; }
    const std::optional<ns::Date>& file_modifie() const { return m_fileModifie; }
    void setFile_modifie(std::optional<ns::Date> date) { m_fileModifie = date; }

private:
    std::optional<ns::Json> m_fileDictionary;
    std::optional<std::string> m_fileName;
    std::optional<ns::Bytes> m_fileContent;
    std::optional<ns::Date> m_fileCreate;
    std::optional<ns::Date> m_fileModifie;
};
