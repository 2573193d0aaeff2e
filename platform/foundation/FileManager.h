#pragma once
// Files and folders. The home folder is $MARLOWEN_HOME when set, else the user's data folder
// plus "/Marlowen"; it is made on first use, with its Documents folder inside.
// Every call is a plain system call on the calling thread. Failures are values: false or none,
// with the system's reason in `error` when one is asked for. Writes that say "atomically" go to
// a temporary file in the same folder that is flushed and renamed over the target, so a reader
// or a crash sees the old file or the new one, never half of one.

#include "platform/foundation/Date.h"
#include "platform/foundation/Forward.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ns {

std::string homeDirectory();
std::string documentsDirectory(); // homeDirectory() + "/Documents"

class FileManager {
public:
    enum class FileType { Regular, Directory, SymbolicLink, Other };
    struct Attributes {
        FileType type = FileType::Other;
        std::uint64_t size = 0;
        Date modificationDate;
        std::optional<Date> creationDate; // none where the file system keeps no birth time
    };

    // Makes the folder; with `intermediates`, every missing parent too, and an existing folder
    // counts as success.
    static bool createDirectory(const std::string& path, bool intermediates, std::string* error = nullptr);
    static bool fileExists(const std::string& path, bool* isDirectory = nullptr);
    // Of the item itself (a link is not followed).
    static std::optional<Attributes> attributesOfItem(const std::string& path, std::string* error = nullptr);
    // Every item below `path`, relative to it, folders before their contents; links are listed
    // but not followed. None when `path` is not a readable folder.
    static std::optional<std::vector<std::string>> subpaths(const std::string& path);
    // The names of the items directly in `path`, in no set order; none when it is not a
    // readable folder.
    static std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path);
    // Removes a file, a link or a whole tree. A missing item is a failure.
    static bool removeItem(const std::string& path, std::string* error = nullptr);
    // Copies a file or a tree; fails when `to` exists already, and for a FIFO, a device or a
    // socket, which is never opened.
    static bool copyItem(const std::string& from, const std::string& to, std::string* error = nullptr);

    static bool writeData(const std::string& path, const Bytes& data, bool atomically,
                          std::string* error = nullptr);
    static bool writeString(const std::string& path, const std::string& text, bool atomically,
                            std::string* error = nullptr);
    // Atomic write with the given permission bits (0600 for private files). The temporary is
    // "." + the file's name + "." + six letters or digits, in the file's folder.
    static bool writeAtomically(const std::string& path, const void* data, size_t size, unsigned mode,
                                std::string* error = nullptr);
    // For the name of an atomic write's temporary (".name.Ab12Cd"), the name it was to
    // replace ("name"); none for any other name. What a killed process left is told by this.
    static std::optional<std::string> atomicWriteTarget(const std::string& temporaryName);
    // Whether `text` is what a unique temporary name has in place of "XXXXXX": six ASCII
    // letters or digits.
    static bool isTemporarySuffix(std::string_view text);
    // None for a missing, unreadable or non-regular file; a non-regular one (a folder, a FIFO,
    // a device) is never opened, so the call never waits on it.
    static std::optional<Bytes> contentsOfFile(const std::string& path);
    // None also when the contents are not valid UTF-8.
    static std::optional<std::string> stringWithContentsOfFile(const std::string& path);
};

} // namespace ns
