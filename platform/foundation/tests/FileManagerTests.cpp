/*
 * Exercises the file helpers inside a TemporaryHome: folder creation with and without intermediate
 * folders, item attributes, recursive listing, copying and removal. It also covers reads that keep
 * missing, unreadable and invalid-UTF-8 content apart from empty content, and a failed write that
 * leaves nothing behind. It ends with a table for the path-string helpers. Failing calls return
 * false or an empty optional, and fill the error string with a readable message when one is given.
 */
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace ns;

TEST(FileManager, HomeAndDocumentsFollowTheEnvironment)
{
    TemporaryHome home;
    // homeDirectory follows the environment TemporaryHome sets up, and fileExists reports the
    // Documents folder inside it as a directory.
    EXPECT_EQ(homeDirectory(), home.path() + "/home");
    EXPECT_EQ(documentsDirectory(), home.path() + "/home/Documents");
    bool isDirectory = false;
    EXPECT_TRUE(FileManager::fileExists(documentsDirectory(), &isDirectory));
    EXPECT_TRUE(isDirectory);
}

TEST(FileManager, FoldersWalkSizesAndRemoval)
{
    TemporaryHome home;
    const std::string root = home.path() + "/Cache";
    std::string error;
    // Without the intermediate flag, creating ab/cd fails because ab does not exist yet, and the
    // error text says so.
    EXPECT_FALSE(FileManager::createDirectory(root + "/ab/cd", false, &error));
    EXPECT_NE(error.find("cannot create folder"), std::string::npos);
    ASSERT_TRUE(FileManager::createDirectory(root + "/ab/cd", true));
    // Creating an existing folder with the flag set still succeeds.
    ASSERT_TRUE(FileManager::createDirectory(root + "/ab/cd", true)); // exists: still fine
    ASSERT_TRUE(FileManager::writeString(root + "/ab/cd/0123.dat", "12345", true));
    ASSERT_TRUE(FileManager::writeData(root + "/ab/x.tag", Bytes{1, 2}, false));

    auto attributes = FileManager::attributesOfItem(root + "/ab/cd/0123.dat");
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->type, FileManager::FileType::Regular);
    EXPECT_EQ(attributes->size, 5u);
    // The modification time must be a real, recent time, not zero.
    EXPECT_GT(attributes->modificationDate.timeIntervalSince1970(), 1.7e9);
    EXPECT_EQ(FileManager::attributesOfItem(root + "/ab")->type, FileManager::FileType::Directory);
    EXPECT_FALSE(FileManager::attributesOfItem(root + "/missing"));

    auto walk = FileManager::subpaths(root);
    ASSERT_TRUE(walk);
    // subpaths gives no fixed order, so the list is sorted before comparing. Entries are relative
    // to root and include folders.
    std::sort(walk->begin(), walk->end());
    EXPECT_EQ(*walk, (std::vector<std::string>{"ab", "ab/cd", "ab/cd/0123.dat", "ab/x.tag"}));
    EXPECT_FALSE(FileManager::subpaths(root + "/missing"));

    std::string copyError;
    // copyItem copies the whole tree, so the nested file's text arrives in the copy.
    ASSERT_TRUE(FileManager::copyItem(root, home.path() + "/Copy", &copyError)) << copyError;
    EXPECT_EQ(FileManager::stringWithContentsOfFile(home.path() + "/Copy/ab/cd/0123.dat"),
              std::optional<std::string>("12345"));
    EXPECT_FALSE(FileManager::copyItem(root + "/ab/x.tag", home.path() + "/Copy/ab/x.tag")); // exists

    EXPECT_TRUE(FileManager::removeItem(root));
    EXPECT_FALSE(FileManager::fileExists(root));
    EXPECT_FALSE(FileManager::removeItem(root, &error)); // a missing item is a failure
    EXPECT_NE(error.find("No such file"), std::string::npos);
}

TEST(FileManager, ReadsGiveNoneForMissingUnreadableAndInvalidText)
{
    TemporaryHome home;
    const std::string file = home.path() + "/f";
    EXPECT_FALSE(FileManager::contentsOfFile(file));
    // 0xC3 starts a two-byte UTF-8 sequence, so a file ending there is invalid text: the raw bytes
    // read back, but the string read gives none.
    ASSERT_TRUE(FileManager::writeData(file, Bytes{'o', 'k', 0xC3}, true));
    EXPECT_EQ(FileManager::contentsOfFile(file), (Bytes{'o', 'k', 0xC3}));
    EXPECT_FALSE(FileManager::stringWithContentsOfFile(file)); // cut UTF-8
    EXPECT_FALSE(FileManager::contentsOfFile(home.path())); // a folder
    ASSERT_TRUE(FileManager::writeString(file, "", true));
    EXPECT_EQ(FileManager::stringWithContentsOfFile(file), std::optional<std::string>("")); // empty, not none
    if (geteuid() != 0) { // root reads anything
        // Mode 0 removes every permission bit, so opening fails for a user other than root.
        chmod(file.c_str(), 0);
        EXPECT_FALSE(FileManager::contentsOfFile(file));
    }
}

TEST(FileManager, AtomicWriteLeavesTheOldFileWhenItCannotFinish)
{
    TemporaryHome home;
    const std::string file = home.path() + "/error.html";
    ASSERT_TRUE(FileManager::writeString(file, "old", true));
    // The target's place is taken by a folder: the rename fails, the old content of the folder
    // stays and no temporary file is left.
    const std::string blocked = home.path() + "/blocked";
    ASSERT_TRUE(FileManager::createDirectory(blocked + "/inside", true));
    std::string error;
    // Writing to a path where a folder stands must fail and fill the error text.
    EXPECT_FALSE(FileManager::writeString(blocked, "new", true, &error));
    EXPECT_FALSE(error.empty());
    auto entries = FileManager::subpaths(home.path());
    std::sort(entries->begin(), entries->end());
    // The listing is compared in full, so any leftover temporary file would make it differ. The
    // unrelated file also keeps its old text.
    EXPECT_EQ(*entries, (std::vector<std::string>{"blocked", "blocked/inside", "error.html"}));
    EXPECT_EQ(FileManager::stringWithContentsOfFile(file), std::optional<std::string>("old"));
}

TEST(Path, Components)
{
    // Each row gives a path, its last component, its parent and its extension. A trailing slash is
    // ignored, the root is its own last component and parent, and a name without a slash has an
    // empty parent. A leading dot starts no extension, and only the part after the final dot
    // counts.
    struct Case {
        const char* path;
        const char* last;
        const char* parent;
        const char* extension;
    } cases[] = {
        {"/a/b.txt", "b.txt", "/a", "txt"},
        {"/a/b/", "b", "/a", ""},
        {"/", "/", "/", ""},
        {"b", "b", "", ""},
        {"/a", "a", "/", ""},
        {"x/.profile", ".profile", "x", ""},
        {"v.tar.gz", "v.tar.gz", "", "gz"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(deletingLastPathComponent(c.path), c.parent) << c.path;
        EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
    }
    // Parts are joined with exactly one slash whatever slashes they bring, and an empty part
    // leaves the other unchanged.
    EXPECT_EQ(appendingPathComponent("/a", "b"), "/a/b");
    EXPECT_EQ(appendingPathComponent("/a/", "/b"), "/a/b");
    EXPECT_EQ(appendingPathComponent("/a", ""), "/a");
    EXPECT_EQ(appendingPathComponent("", "b"), "b");
    EXPECT_EQ(fileURLWithPath("/home/a b/Documents"), "file:///home/a%20b/Documents");
}
