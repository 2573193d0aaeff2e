// Media items: local file and MP3 items read from real files, and their texts.
#include "article/media/NSArticleFileObject.h"
#include "article/media/NSArticleMP3Object.h"
#include "platform/foundation/Path.h"
#include "platform/media/tests/TestMovie.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// Makes a temporary folder and removes it with all its contents on destruction. write() creates or
// overwrites a file in binary mode, so bytes such as \0 and \xff are kept.
struct TempFolder {
    std::string path = av::test::makeTemporaryFolder();
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string write(const std::string& name, const std::string& content) const
    {
        std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
};

std::string asText(const std::optional<ns::Bytes>& bytes)
{
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

TEST(MediaItems, Mp3DurationTextTruncatesToWholeSecondsAndNeverCapsMinutes)
{
    struct Case {
        float duration;
        const char* text;
    } cases[] = {{0, "0"}, {0.5f, "00:00"}, {59.9f, "00:59"}, {60, "01:00"}, {75, "01:15"}, {3600, "60:00"}, {3661, "61:01"}};
    for (const auto& c : cases) {
        NSArticleMP3Object item;
        item.setDuration(c.duration);
        EXPECT_EQ(item.durationString(), c.text) << c.duration;
    }
}

TEST(MediaItems, SizeTextUsesWholeUnitsAndTheSameRuleForFilesAndMp3s)
{
    struct Case {
        std::uint64_t size;
        const char* text;
    } cases[] = {{0, "0 byte"}, {1, "1 bytes"}, {1023, "1023 bytes"}, {1024, "1 KB"}, {1048575, "1023 KB"},
                 {1048576, "1 MB"}, {5ull << 30, "5120 MB"}};
    for (const auto& c : cases) {
        EXPECT_EQ(NSArticleFileObject::stringForSize(c.size), c.text) << c.size;
        EXPECT_EQ(NSArticleMP3Object::stringForSize(c.size), c.text) << c.size;
    }
}

TEST(MediaItems, FileItemReadsThePickedFileWholeWithItsNameAndDates)
{
    TempFolder folder;
    // The length 18 is passed so the embedded \0 and the bytes after it are written too.
    std::string path = folder.write("notes and plans.txt", std::string("line one\n\0binary\xff", 18));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);

    // The pickers hand over the path unescaped; other senders escape it.
    for (const std::string& url : {"file://" + path, ns::fileURLWithPath(path), path}) {
        NSArticleFileObject item(url);
        EXPECT_FALSE(item.textChanged());
        EXPECT_FALSE(item.fileDictionary());
        EXPECT_EQ(asText(item.fileContent()), std::string("line one\n\0binary\xff", 18)) << url;
        EXPECT_EQ(item.fileName(), "notes and plans.txt") << url;
        ASSERT_TRUE(item.file_modifie()) << url;
        // Within one second of the modification time that stat reports.
        EXPECT_NEAR(item.file_modifie()->timeIntervalSince1970(), double(info.st_mtim.tv_sec), 1.0);
    }
}

TEST(MediaItems, FileItemKeepsThePathAndSizeAndReadsTheFileWhenAsked)
{
    // The pick looks at the file; its bytes are read only where the upload asks for them, as
    // they are then, and held by no one.
    TempFolder folder;
    std::string path = folder.write("big.bin", std::string(5000, 'a'));
    NSArticleFileObject item("file://" + path);
    EXPECT_EQ(item.filePath(), path);
    EXPECT_EQ(item.fileSize(), 5000u);
    // Overwriting after the item exists shows that the content is read when asked for, not when
    // the item is made.
    folder.write("big.bin", "changed");
    EXPECT_EQ(asText(item.fileContent()), "changed");
    std::filesystem::remove(path);
    // Once the file is removed, no content comes back.
    EXPECT_FALSE(item.fileContent());

    // Content held in memory is handed out as it is, with its own size.
    item.setFileContent(ns::Bytes{1, 2, 3});
    EXPECT_EQ(item.fileSize(), 3u);
    EXPECT_EQ(item.fileContent(), (ns::Bytes{1, 2, 3}));

    // A folder or a file without read permission gives no size: the strip refuses it.
    std::string locked = folder.write("locked.bin", "secret");
    ::chmod(locked.c_str(), 0);
    // A root user can still read a file with mode 0, so the locked case is skipped there.
    const bool rootReads = std::ifstream(locked).good();
    for (const std::string& unreadable : {folder.path, locked}) {
        if (unreadable == locked && rootReads)
            continue;
        NSArticleFileObject refused("file://" + unreadable);
        EXPECT_FALSE(refused.fileSize()) << unreadable;
        EXPECT_FALSE(refused.fileContent()) << unreadable;
    }
}

TEST(MediaItems, UnreadableFileGivesAnItemWithoutContentOrDates)
{
    TempFolder folder;
    // Even for a missing file the name still comes from the path.
    NSArticleFileObject missing("file://" + folder.path + "/gone.pdf");
    EXPECT_FALSE(missing.fileContent());
    EXPECT_FALSE(missing.file_create());
    EXPECT_FALSE(missing.file_modifie());
    EXPECT_EQ(missing.fileName(), "gone.pdf");

    NSArticleMP3Object missingMp3("file://" + folder.path + "/gone.mp3");
    EXPECT_FALSE(missingMp3.mp3Content());
    EXPECT_EQ(missingMp3.duration(), 0);
    EXPECT_EQ(missingMp3.durationString(), "0");
}

TEST(MediaItems, Mp3ItemTakesTheRecordingsLengthInWholeSeconds)
{
    TempFolder folder;
    struct Case {
        double seconds;
        float duration;
    } cases[] = {{2.9, 2}, {0.6, 0}, {61.2, 61}};
    for (const auto& c : cases) {
        std::string path = folder.path + "/take " + std::to_string(c.seconds) + ".mp3";
        av::test::MovieSpec spec;
        spec.video = false;
        spec.container = "mp3";
        spec.seconds = c.seconds;
        av::test::makeMovie(path, spec);

        NSArticleMP3Object item("file://" + path);
        EXPECT_FALSE(item.textChanged());
        EXPECT_EQ(item.duration(), c.duration) << c.seconds;
        EXPECT_EQ(item.fileName(), ns::lastPathComponent(path));
        ASSERT_TRUE(item.mp3Content());
        // The content is the whole file, byte for byte the file's size.
        EXPECT_EQ(item.mp3Content()->size(), std::filesystem::file_size(path));
    }
}

TEST(MediaItems, Mp3ItemOfAFileWithoutSoundHasNoLength)
{
    TempFolder folder;
    std::string path = folder.write("not really.mp3", "ID3 but nothing after it");
    // A bare path is accepted. A file with no audio gives a duration of 0, but its bytes are still
    // handed out as they are.
    NSArticleMP3Object item(path);
    EXPECT_EQ(item.duration(), 0);
    EXPECT_EQ(asText(item.mp3Content()), "ID3 but nothing after it");
}

} // namespace
