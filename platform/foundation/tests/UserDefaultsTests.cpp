#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ns;

namespace {

// Runs the probe program as a second process of the same user; gives its output.
std::string probe(std::initializer_list<std::string> args)
{
    std::vector<std::string> list{PELK_BINARY_DIR "/bin/foundation_defaults_probe"};
    list.insert(list.end(), args);
    std::vector<char*> argv;
    for (auto& a : list)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    char* out = nullptr;
    int status = 0;
    GError* error = nullptr;
    bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, nullptr,
                            &status, &error);
    EXPECT_TRUE(ran) << (error ? error->message : "");
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
    std::string text = out ? out : "";
    g_free(out);
    g_clear_error(&error);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

TEST(UserDefaults, KeepsEachKindOfValueAcrossAReload)
{
    TemporaryHome home;
    auto& defaults = UserDefaults::suite("kinds");
    defaults.setString("42", "text");
    defaults.setData(Bytes{0, 0xff, 7}, "token");
    defaults.setInteger(8443, "port");
    defaults.setBool(true, "https");
    defaults.setDouble(2.5, "ratio");
    defaults.setString("", "empty");
    ASSERT_TRUE(defaults.synchronize());

    // Another process sees exactly what was stored, each kind apart.
    EXPECT_EQ(probe({"get", "kinds", "text"}), "42");
    EXPECT_EQ(probe({"get", "kinds", "port"}), "8443");
    EXPECT_EQ(probe({"get", "kinds", "https"}), "1");
    EXPECT_EQ(probe({"get", "kinds", "missing"}), "<none>");

    EXPECT_EQ(defaults.dataForKey("token"), (Bytes{0, 0xff, 7}));
    EXPECT_EQ(defaults.stringForKey("token"), std::nullopt); // bytes are not a text
    EXPECT_EQ(defaults.stringForKey("port"), std::optional<std::string>("8443"));
    EXPECT_EQ(defaults.integerForKey("text"), 42);
    EXPECT_TRUE(defaults.boolForKey("https"));
    EXPECT_FALSE(defaults.boolForKey("missing"));
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("ratio"), 2.5);
    EXPECT_EQ(defaults.stringForKey("empty"), std::optional<std::string>("")); // empty, not none
    EXPECT_TRUE(defaults.objectForKey("https")->is_boolean());
    EXPECT_TRUE(defaults.objectForKey("port")->is_number_integer());

    defaults.removeObjectForKey("text");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(probe({"get", "kinds", "text"}), "<none>");
    EXPECT_EQ(defaults.objectForKey("text"), std::nullopt);
}

TEST(UserDefaults, TheAppGroupSuiteIsSharedOutsideTheAppsHomeFolder)
{
    TemporaryHome home;
    auto& group = UserDefaults::suite("group.velmoraHub");
    EXPECT_EQ(group.path(), home.path() + "/data/app-groups/group.velmoraHub/Preferences/group.velmoraHub.json");
    EXPECT_EQ(UserDefaults::standardUserDefaults().path(), home.path() + "/home/Preferences/standard.json");

    group.setString("ann@example.com", "username");
    group.setInteger(443, "port");
    ASSERT_TRUE(group.synchronize());
    // The reader is another program, with another home folder: only the group is common.
    setenv("MARLOWEN_HOME", (home.path() + "/extension").c_str(), 1);
    EXPECT_EQ(probe({"get", "group.velmoraHub", "username"}), "ann@example.com");
    EXPECT_EQ(probe({"get", "group.velmoraHub", "port"}), "443");

    // The other process writes; this one picks the change up and merges its own pending one.
    group.setBool(true, "https");
    EXPECT_EQ(probe({"set", "group.velmoraHub", "username", ""}), "");
    EXPECT_EQ(group.stringForKey("username"), std::optional<std::string>(""));
    ASSERT_TRUE(group.synchronize());
    EXPECT_EQ(probe({"get", "group.velmoraHub", "https"}), "1");
    EXPECT_EQ(probe({"get", "group.velmoraHub", "port"}), "443");
}

TEST(UserDefaults, ChangesAreWrittenSoonWithoutSynchronize)
{
    TemporaryHome home;
    auto& defaults = UserDefaults::suite("soon");
    defaults.setString("later", "key");
    EXPECT_EQ(probe({"get", "soon", "key"}), "<none>");
    bool written = RunLoop::main().runUntil(
        [&] { return FileManager::fileExists(defaults.path()); }, 3);
    ASSERT_TRUE(written);
    EXPECT_EQ(probe({"get", "soon", "key"}), "later");

    // A process that exits before its write is due still saves its changes.
    EXPECT_EQ(probe({"set-late", "soon", "other", "at exit"}), "");
    EXPECT_EQ(defaults.stringForKey("other"), std::optional<std::string>("at exit"));
}

TEST(UserDefaults, ADamagedFileIsLoggedReadAsEmptyAndKeptAside)
{
    TemporaryHome home;
    const std::string path = UserDefaults::pathForSuite("damaged");
    FileManager::createDirectory(home.path() + "/home/Preferences", true);
    ASSERT_TRUE(FileManager::writeString(path, "{\"key\": \"val", false));
    LogCapture capture;
    auto& defaults = UserDefaults::suite("damaged");
    EXPECT_EQ(defaults.objectForKey("key"), std::nullopt);
    EXPECT_TRUE(capture.contains("is damaged"));
    EXPECT_EQ(FileManager::stringWithContentsOfFile(path + ".damaged"), std::optional<std::string>("{\"key\": \"val"));

    defaults.setString("fresh", "key");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(probe({"get", "damaged", "key"}), "fresh");

    // A file that parses but is not an object is damaged too.
    ASSERT_TRUE(FileManager::writeString(path, "[1, 2]", true));
    EXPECT_EQ(defaults.objectForKey("key"), std::nullopt);
}

TEST(UserDefaults, WritesReplaceTheFileAtomically)
{
    TemporaryHome home;
    auto& defaults = UserDefaults::suite("atomic");
    defaults.setString("first", "key");
    ASSERT_TRUE(defaults.synchronize());
    auto before = FileManager::contentsOfFile(defaults.path());
    struct stat oldInfo {};
    ASSERT_EQ(stat(defaults.path().c_str(), &oldInfo), 0);
    // A reader holding the old file keeps reading the whole old file: the new one is a new
    // inode renamed over it, never the old one rewritten in place.
    int reader = open(defaults.path().c_str(), O_RDONLY);
    defaults.setString(std::string(100000, 'x'), "key");
    ASSERT_TRUE(defaults.synchronize());
    struct stat newInfo {};
    ASSERT_EQ(stat(defaults.path().c_str(), &newInfo), 0);
    EXPECT_NE(oldInfo.st_ino, newInfo.st_ino);
    std::string old(static_cast<size_t>(oldInfo.st_size), '\0');
    EXPECT_EQ(read(reader, old.data(), old.size()), oldInfo.st_size);
    close(reader);
    EXPECT_EQ(Bytes(old.begin(), old.end()), *before);
    EXPECT_EQ(newInfo.st_mode & 0777, 0600u); // tokens live here: the user's eyes only
    // No temporary file is left beside it.
    auto entries = FileManager::subpaths(home.path() + "/home/Preferences");
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, std::vector<std::string>{"atomic.json"});
}
