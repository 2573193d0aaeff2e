/*
 * Tests the shared PelkCache disk cache by reading and writing its files directly. An entry lives
 * under rootPath at a stem derived from the MD5 of its key, with four files: ".dat" for the body,
 * "mod" for Last-Modified, ".tag" for the ETag and ".cache" for the expiry in whole seconds. The
 * tests pin that layout, how expiry text is read and when an entry counts as fresh, the size
 * texts, the removal log lines, clean, and what happens when the folder cannot be written or a
 * write runs out of room. SetUp empties the root because the singleton outlives each test, and
 * TearDown undoes any pinned clock.
 */
#include "server/cache/PelkCache.h"
#include "server/tests/ServerTestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace fs = std::filesystem;

// A home folder of its own for this program, in place before any test runs.
static TemporaryHome home;

namespace {

// The example of the layout: this key's MD5 is 2a9682567c03377427c1ae576eec38f3.
const std::string kKey = "https://example.org/pelk/userface?id=42";
// The first two hex pairs of the digest become two folder levels, and the next twelve hex digits
// name the files. From "2a9682567c033774…" that gives "2a/96/82567c033774"; the rest of the digest
// is not used.
const std::string kStem = "2a/96/82567c033774";

// Copies the characters of the text into bytes; NULs are kept when the string was built with an
// explicit length.
ns::Bytes bytes(const std::string& text) { return ns::Bytes(text.begin(), text.end()); }

// Gives nullopt when the file cannot be opened, so a missing file is told apart from an empty one.
// Binary mode keeps the bytes as they are.
std::optional<std::string> fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent folders are made first because the entry's two folder levels may not exist yet. The
// stream is a temporary, so it is flushed and closed by the end of the statement.
void writeFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

class PelkCacheTest : public ::testing::Test {
protected:
    void SetUp() override { fs::remove_all(cache().rootPath()); }
    void TearDown() override { ns::Clock::reset(); }

    static PelkCache& cache() { return PelkCache::sharePelkCache(); }
    // The stem that each entry file name extends with its suffix.
    static std::string base(const std::optional<std::string>& key)
    {
        return cache().getFileForHash(cache().hashForKey(key), false);
    }
    // Pins the cache's clock to one instant, so the expiry numbers in these tests are exact.
    static void setNow(double seconds) { ns::Clock::setForTesting([seconds] { return seconds; }); }
};

TEST_F(PelkCacheTest, EntryFilesFollowTheDigestLayout)
{
    EXPECT_EQ(cache().rootPath(), ns::documentsDirectory() + "/Cache");
    EXPECT_EQ(cache().hashForKey(kKey), "2a9682567c03377427c1ae576eec38f3");
    EXPECT_EQ(base(kKey), cache().rootPath() + "/" + kStem);

    // With now at 1700000000.75 and a lifetime of 600, the expiry is written as "1700000600"; the
    // fraction is dropped before the addition.
    setNow(1700000000.75);
    ASSERT_TRUE(cache().saveDataForKey(kKey, bytes(std::string("\0\x01body", 6)), "\"v1\"",
        "Wed, 21 Oct 2015 07:28:00 GMT", 600));
    const std::string stem = cache().rootPath() + "/" + kStem;
    EXPECT_EQ(fileText(stem + ".dat"), std::string("\0\x01body", 6));
    EXPECT_EQ(fileText(stem + "mod"), "Wed, 21 Oct 2015 07:28:00 GMT");
    EXPECT_EQ(fileText(stem + ".tag"), "\"v1\"");
    EXPECT_EQ(fileText(stem + ".cache"), "1700000600");
    EXPECT_FALSE(fs::exists(stem + ".mod")); // the Last-Modified file has no dot
    // Exactly four regular files means the save left no temporaries behind; folders are not
    // counted.
    size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(cache().rootPath()))
        files += item.is_regular_file();
    EXPECT_EQ(files, 4u);
}

// The four files are written by hand in the layout, which proves that loading depends only on the
// file names and their text.
TEST_F(PelkCacheTest, EntryWrittenByAnEarlierBuildReadsBack)
{
    const std::string stem = cache().rootPath() + "/" + kStem;
    writeFile(stem + ".dat", "picture bytes");
    writeFile(stem + "mod", "Thu, 01 Jan 2015 00:00:00 GMT");
    writeFile(stem + ".tag", "abc");
    writeFile(stem + ".cache", "1700000600");

    setNow(1700000000);
    PelkCacheResult entry = cache().loadDataForKey(kKey);
    EXPECT_EQ(entry.data(), bytes("picture bytes"));
    EXPECT_EQ(entry.modified(), "Thu, 01 Jan 2015 00:00:00 GMT");
    EXPECT_EQ(entry.etag(), "abc");
    // cacheSeconds is the expiry instant, not a lifetime; 1700000600 is later than the pinned now,
    // so the entry is available.
    EXPECT_EQ(entry.cacheSeconds(), 1700000600);
    EXPECT_TRUE(entry.available());
}

TEST_F(PelkCacheTest, MissingEmptyAndPelkKeysNameOneEntry)
{
    // A missing key, an empty key and "Pelk" all name one entry: whichever one saves, loading with
    // any of the three gives that body.
    const std::optional<std::string> keys[] = {std::nullopt, std::string(), std::string("Pelk")};
    for (const auto& saved : keys) {
        // Each round starts empty, so a body saved in an earlier round cannot satisfy a load.
        fs::remove_all(cache().rootPath());
        cache().saveDataForKey(saved, bytes(saved ? "text:" + *saved : "none"), std::nullopt, std::nullopt, 0);
        for (const auto& loaded : keys)
            EXPECT_EQ(cache().loadDataForKey(loaded).data(), bytes(saved ? "text:" + *saved : "none"));
    }
    EXPECT_EQ(base(std::nullopt), base("Pelk"));
}

TEST_F(PelkCacheTest, MissingEntryReadsAsEmptyWithoutMakingFolders)
{
    PelkCacheResult entry = cache().loadDataForKey(kKey);
    // With no files, every field is absent and the expiry reads as 0.
    EXPECT_FALSE(entry.data());
    EXPECT_FALSE(entry.etag());
    EXPECT_FALSE(entry.modified());
    EXPECT_EQ(entry.cacheSeconds(), 0);
    EXPECT_FALSE(entry.available());
    // Loading only reads; it makes no folders on the way.
    EXPECT_FALSE(fs::exists(cache().rootPath()));
}

// Saving without an ETag, a Last-Modified or a lifetime deletes the files left by the earlier
// save, so no stale validator stays beside the new body.
TEST_F(PelkCacheTest, SavingWithoutAFieldDeletesItsFile)
{
    const std::string stem = base(kKey);
    cache().saveDataForKey(kKey, bytes("v1"), "\"e1\"", "M1", 60);
    cache().saveDataForKey(kKey, bytes("v2"), std::nullopt, std::nullopt, 0);
    EXPECT_FALSE(fs::exists(stem + ".tag"));
    EXPECT_FALSE(fs::exists(stem + "mod"));
    EXPECT_FALSE(fs::exists(stem + ".cache"));
    PelkCacheResult entry = cache().loadDataForKey(kKey);
    EXPECT_EQ(entry.data(), bytes("v2")); // a stale copy still serves
    EXPECT_EQ(entry.cacheSeconds(), 0);
    EXPECT_FALSE(entry.available());

    // A missing body deletes ".dat" as well.
    cache().saveDataForKey(kKey, std::nullopt, std::nullopt, std::nullopt, 0);
    EXPECT_FALSE(fs::exists(stem + ".dat"));
}

// An entry is available while now is at most the expiry, so 1000.0 is fresh and 1000.001 is not.
// An expiry of 0 counts as none: at now 0 it is not fresh, even though 0 ≤ 0. Reading accepts
// leading spaces and '+' and stops at the first non-digit. A negative value is kept but is never
// fresh, and a value beyond the 64-bit range reads as 0.
TEST_F(PelkCacheTest, FreshUpToAndIncludingTheExpiryInstant)
{
    struct Case {
        const char* expiryFile; // nullptr: no file
        double now;
        std::int64_t cacheSeconds;
        bool fresh;
    };
    const Case cases[] = {
        {"1000", 1000.0, 1000, true},
        {"1000", 1000.001, 1000, false},
        {"1000", 999.999, 1000, true},
        {"1000", 1001.0, 1000, false},
        {nullptr, 0, 0, false},
        {"0", 0, 0, false},
        {"soon", 0, 0, false},        // garbage reads as no expiry
        {"", 0, 0, false},
        {"  1000 sec", 1000, 1000, true}, // the number reading skips spaces, stops at the first non-digit
        {"+1000", 999, 1000, true},
        {"-5", 0, -5, false},
        {"9223372036854775807", 1e18, std::numeric_limits<std::int64_t>::max(), true}, // what a huge max-age writes
        {"99999999999999999999999999", 1e18, 0, false}, // too large for any time: garbage
        {"-99999999999999999999999999", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiryFile ? c.expiryFile : "(no file)");
        // Each row starts from an empty root, so an expiry file from the previous row cannot
        // remain.
        fs::remove_all(cache().rootPath());
        writeFile(base(kKey) + ".dat", "x");
        if (c.expiryFile)
            writeFile(base(kKey) + ".cache", c.expiryFile);
        setNow(c.now);
        PelkCacheResult entry = cache().loadDataForKey(kKey);
        EXPECT_EQ(entry.cacheSeconds(), c.cacheSeconds);
        EXPECT_EQ(entry.available(), c.fresh);
    }
}

// Text files that are not valid UTF-8 read as absent; the body is unaffected.
TEST_F(PelkCacheTest, TextFilesThatAreNotUTF8ReadAsAbsent)
{
    writeFile(base(kKey) + ".dat", "x");
    writeFile(base(kKey) + ".tag", "\xff\xfe");
    writeFile(base(kKey) + "mod", "caf\xe9");
    PelkCacheResult entry = cache().loadDataForKey(kKey);
    EXPECT_FALSE(entry.etag());
    EXPECT_FALSE(entry.modified());
    EXPECT_EQ(entry.data(), bytes("x"));
}

// Now is truncated before the lifetime is added: 1000.9 plus 60 writes "1060" rather than a
// rounded 1061.
TEST_F(PelkCacheTest, ExpiryIsWholeSecondsOfNowPlusTheLifetime)
{
    cache().saveDataForKey(kKey, bytes("x"), std::nullopt, std::nullopt, 0);
    const std::string expiryFile = base(kKey) + ".cache";

    setNow(1000.9);
    EXPECT_TRUE(cache().refreshExpire(60, kKey));
    EXPECT_EQ(fileText(expiryFile), "1060");

    // A negative lifetime removes the expiry file, and the call still reports success.
    EXPECT_TRUE(cache().refreshExpire(-3, kKey));
    EXPECT_FALSE(fs::exists(expiryFile));

    // A huge max-age stays in the future instead of wrapping into the past.
    EXPECT_TRUE(cache().refreshExpire(std::numeric_limits<std::int64_t>::max(), kKey));
    // The sum of now and the largest lifetime would overflow, so the largest value is written
    // instead and the entry stays fresh.
    EXPECT_EQ(fileText(expiryFile), std::to_string(std::numeric_limits<std::int64_t>::max()));
    EXPECT_TRUE(cache().loadDataForKey(kKey).available());
}

// refreshExpire refuses only a missing key and logs the refusal once. An empty key is accepted and
// refreshes the "Pelk" entry.
TEST_F(PelkCacheTest, RefreshExpireRefusesOnlyAMissingKey)
{
    ns::LogCapture log;
    EXPECT_FALSE(cache().refreshExpire(60, std::nullopt));
    EXPECT_EQ(log.count("Error: refreshExpire Key is nil."), 1u);

    cache().saveDataForKey("Pelk", bytes("x"), std::nullopt, std::nullopt, 0);
    EXPECT_TRUE(cache().refreshExpire(60, std::string()));
    EXPECT_TRUE(cache().loadDataForKey("Pelk").available());

    // With the folders gone nothing is written, and none are made.
    fs::remove_all(cache().rootPath());
    // With no root folder, refreshExpire still reports success but writes nothing and makes no
    // folders.
    EXPECT_TRUE(cache().refreshExpire(60, kKey));
    EXPECT_FALSE(fs::exists(cache().rootPath()));
}

// Sizes below 1024 are shown in bytes. Each larger unit shows one decimal below 10 (two for Gb)
// and whole numbers from 10 up, rounded. For example, 10239 bytes is 9.999 Kb and shows "10.0 Kb".
// Likewise, 1048575 bytes is 1023.999 Kb and shows "1024 Kb" rather than switching to Mb.
TEST_F(PelkCacheTest, SizeTextsFollowTheUnitSteps)
{
    struct Case {
        std::int64_t size;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 Kb"},
        {10239, "10.0 Kb"},
        {10240, "10 Kb"},
        {1048575, "1024 Kb"},
        {1048576, "1.0 Mb"},
        {10 * 1048576LL, "10 Mb"},
        {1LL << 30, "1.00 Gb"},
        {10LL << 30, "10 Gb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        fs::remove_all(cache().rootPath());
        writeFile(cache().rootPath() + "/sized", "");
        fs::resize_file(cache().rootPath() + "/sized", c.size); // sparse: no disk space used
        // The size counts each file's length, so a sparse file of 10 GiB counts in full.
        EXPECT_EQ(cache().cacheSize(), c.size);
        EXPECT_EQ(cache().cacheSizeString(), c.text);
    }
}

// The body has 5 bytes, "etag" has 4 and "modified" has 8. The expiry file's length is measured
// instead of assumed because the clock is not pinned here.
TEST_F(PelkCacheTest, SizeIsTheSumOfTheFilesBelowTheRoot)
{
    EXPECT_EQ(cache().cacheSize(), 0); // no folder at all
    cache().saveDataForKey(kKey, bytes("12345"), "etag", "modified", 60);
    const std::int64_t expirySize = fileText(base(kKey) + ".cache")->size();
    EXPECT_EQ(cache().cacheSize(), 5 + 4 + 8 + expirySize);
    cache().saveDataForKey("another", bytes("123"), std::nullopt, std::nullopt, 0);
    EXPECT_EQ(cache().cacheSize(), 5 + 4 + 8 + expirySize + 3);
    // On a single file, folderSizeAtPath gives that file's size; on a missing path it gives 0.
    EXPECT_EQ(PelkCache::folderSizeAtPath(base(kKey) + ".dat"), 5);
    EXPECT_EQ(PelkCache::folderSizeAtPath(cache().rootPath() + "/nothing"), 0);
}

// The first removal logs only the ETag line because the entry was saved without an ETag. Once all
// four files are gone, each removal logs four lines, in the order body, ETag, Last-Modified,
// expiry. It still returns true.
TEST_F(PelkCacheTest, RemovingAnEntryLogsEachFileThatWasNotThere)
{
    cache().saveDataForKey(kKey, bytes("x"), std::nullopt, "M", 60);
    {
        ns::LogCapture log;
        EXPECT_TRUE(cache().removeCacheForKey(kKey));
        EXPECT_EQ(log.lines(), std::vector<std::string> {"remove cache etag failed."});
    }
    EXPECT_FALSE(cache().loadDataForKey(kKey).data());
    EXPECT_TRUE(fs::is_directory(fs::path(base(kKey)).parent_path())); // folders stay
    {
        ns::LogCapture log;
        EXPECT_TRUE(cache().removeCacheForKey(kKey));
        EXPECT_EQ(log.lines(), (std::vector<std::string> {"remove cache data failed.",
                                   "remove cache etag failed.", "remove cache modified failed.",
                                   "remove cache failed."}));
    }
}

TEST_F(PelkCacheTest, CleanRemovesTheFolderAndFlushesTheSession)
{
    cache().saveDataForKey(kKey, bytes("x"), std::nullopt, std::nullopt, 60);
    ns::LogCapture log;
    EXPECT_TRUE(cache().clean());
    EXPECT_FALSE(fs::exists(cache().rootPath()));
    // The session flush is reported later on the main run loop, so the loop runs until the log
    // line appears, for up to 5 s.
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return log.contains("URLSession cleaned."); }, 5));

    // clean reports false when the root is already gone. A later save makes the folders again.
    EXPECT_FALSE(cache().clean()); // nothing left to remove
    cache().saveDataForKey(kKey, bytes("y"), std::nullopt, std::nullopt, 60);
    EXPECT_EQ(cache().loadDataForKey(kKey).data(), bytes("y"));
}

TEST_F(PelkCacheTest, UnwritableFolderLosesTheSaveAndSaysSo)
{
    // A file where the cache folder should be: nothing can be made below it, even by root.
    writeFile(cache().rootPath(), "in the way");
    // The save fails and says so. refreshExpire and removeCacheForKey still report success, and
    // nothing can be loaded.
    EXPECT_FALSE(cache().saveDataForKey(kKey, bytes("x"), "e", "m", 60));
    EXPECT_TRUE(cache().refreshExpire(60, kKey));
    EXPECT_FALSE(cache().loadDataForKey(kKey).data());
    EXPECT_TRUE(cache().removeCacheForKey(kKey));
    // The size is that of the stray file, which holds ten characters.
    EXPECT_EQ(cache().cacheSize(), 10); // the stray file itself
}

} // namespace

namespace {

// A full disk during a save: the body that does not fit leaves the old body with no ETag,
// Last-Modified or expiry beside it, and validators that do not fit are not left half-written
// beside the new body; either way the entry reads as a stale copy without validators, so the
// next request downloads again instead of earning a 304 for the wrong bytes.
TEST_F(PelkCacheTest, ASaveTheDiskRefusesLeavesNoValidators)
{
    // Each round first makes a complete entry, so the damage from the previous round does not
    // carry over. An 8192-byte body or ETag is larger than the 4096 allowed while the limit object
    // lives. The limit ends with its scope, before the entry is read back.
    struct Case {
        const char* name;
        std::string body;
        std::string etag;
        std::string keptBody;
    };
    const Case cases[] = {
        {"the body does not fit", std::string(8192, 'n'), "\"e2\"", "old"},
        {"the ETag does not fit", "new", std::string(8192, 'e'), "new"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(cache().saveDataForKey(kKey, bytes("old"), "\"e1\"", "M1", 60)) << c.name;
        {
            FileSizeLimit full(4096);
            EXPECT_FALSE(cache().saveDataForKey(kKey, bytes(c.body), c.etag, "M2", 60)) << c.name;
        }
        const PelkCacheResult entry = cache().loadDataForKey(kKey);
        EXPECT_EQ(entry.data(), bytes(c.keptBody)) << c.name;
        EXPECT_EQ(entry.etag(), std::nullopt) << c.name;
        EXPECT_EQ(entry.modified(), std::nullopt) << c.name;
        EXPECT_EQ(entry.cacheSeconds(), 0) << c.name;
        EXPECT_FALSE(entry.available()) << c.name;
    }
    // Once the limit has ended, a full save with validators works again.
    EXPECT_TRUE(cache().saveDataForKey(kKey, bytes("room again"), "\"e3\"", "M3", 60));
    EXPECT_EQ(cache().loadDataForKey(kKey).etag(), "\"e3\"");
}

} // namespace
