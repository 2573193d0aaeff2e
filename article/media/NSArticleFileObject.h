#pragma once
// One attached file of an article being edited: a server item (it holds the file's dictionary)
// or a local item made from a picked file, with its name and dates. The dictionary alone
// decides which. Main thread. Reading never fails the item: an unreadable file gives no
// content, dates the file system does not tell stay none.
//
// How a local item's content is reached: picking keeps the file's path and its size (a look
// at the file, no read), not its bytes, so a 200 MB file is neither read on the main thread
// nor held twice. `fileContent()` reads the file whole at each call: call it where the upload
// is built, off the main thread (copy the item's path or the item first; the item itself
// is not changed there). Content set with `setFileContent` is held and handed out instead.
// A file changed since the pick is sent as it is then; one gone by then gives no content.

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
    // The held content, else the picked file read now (see above); none when neither is had.
    std::optional<ns::Bytes> fileContent() const;
    void setFileContent(std::optional<ns::Bytes> content) { m_fileContent = std::move(content); }
    // The picked file of a local item that could be read when picked.
    const std::optional<std::string>& filePath() const { return m_filePath; }
    // The content's byte count (held, or the picked file's when picked); none without content.
    std::optional<std::uint64_t> fileSize() const;
    // Recorded, never sent.
    const std::optional<ns::Date>& file_create() const { return m_fileCreate; }
    void setFile_create(std::optional<ns::Date> date) { m_fileCreate = date; }
    const std::optional<ns::Date>& file_modifie() const { return m_fileModifie; }
    void setFile_modifie(std::optional<ns::Date> date) { m_fileModifie = date; }

private:
    std::optional<ns::Json> m_fileDictionary;
    std::optional<std::string> m_fileName;
    std::optional<ns::Bytes> m_fileContent;
    std::optional<std::string> m_filePath;
    std::optional<std::uint64_t> m_fileSize;
    std::optional<ns::Date> m_fileCreate;
    std::optional<ns::Date> m_fileModifie;
};
