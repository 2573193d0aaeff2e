/*
 * Checks the device description against the host's own gethostname and uname results, the default
 * Mac idiom and its test override, the range and spread of the random helpers, and openURL. The
 * URL test registers a desktop handler in a temporary home, so a real launch runs and its effect
 * can be seen. openURL's callbacks arrive later on the main run loop, so that test pumps
 * RunLoop::main until all three answers are in.
 */
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OpenURL.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sys/utsname.h>
#include <unistd.h>

using namespace ns;

TEST(Device, DescribesThisMachineAndTheMacIdiom)
{
    Device& device = Device::currentDevice();
    char host[256] = {};
    // One byte is held back so the buffer stays NUL-terminated even if the host name is cut off.
    gethostname(host, sizeof host - 1);
    struct utsname info {};
    uname(&info);
    EXPECT_EQ(device.name(), host);
    EXPECT_EQ(device.systemName(), "Linux");
    EXPECT_EQ(device.systemVersion(), info.release);
    EXPECT_FALSE(device.model().empty());

    EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::Mac);
    // The idiom's numeric value is pinned at 5, so the enumerators must keep their values.
    EXPECT_EQ(static_cast<int>(UserInterfaceIdiom::Mac), 5);
    // The override is set through one reference and read back through currentDevice, so both must
    // reach the same object. resetUserInterfaceIdiom brings back Mac.
    device.setUserInterfaceIdiomForTesting(UserInterfaceIdiom::Pad);
    EXPECT_EQ(Device::currentDevice().userInterfaceIdiom(), UserInterfaceIdiom::Pad);
    device.resetUserInterfaceIdiom();
    EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::Mac);
}

TEST(Random, UniformWithinItsBound)
{
    std::set<std::uint32_t> seen;
    // With 5000 draws below 6, a uniform source is all but certain to produce each of the six
    // values, so seen must reach six.
    for (int i = 0; i < 5000; ++i) {
        auto value = randomUniform(6);
        ASSERT_LT(value, 6u);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 6u);
    // A bound of zero yields 0 instead of failing.
    EXPECT_EQ(randomUniform(0), 0u);
    EXPECT_EQ(randomBytes(32).size(), 32u);
    // Two independent 32-byte draws match with probability 2^-256, so they are expected to differ.
    EXPECT_NE(randomBytes(32), randomBytes(32));
}

// A handler of our own for a private scheme, registered the way desktop applications are, so
// the real GIO launch path runs and its effect can be seen.
TEST(OpenURL, StartsTheDefaultHandlerAndReportsFailures)
{
    TemporaryHome home;
    const std::string data = home.path() + "/data", config = home.path() + "/config",
                      out = home.path() + "/opened";
    // XDG_CONFIG_HOME points the default-handler lookup at the temporary mimeapps.list.
    // XDG_DATA_DIRS names a folder that does not exist, so no system handler can answer.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_DIRS", (home.path() + "/none").c_str(), 1);
    FileManager::createDirectory(data + "/applications", true);
    FileManager::createDirectory(config, true);
    FileManager::createDirectory(out, true);
    // The handler runs touch on a file named after the URL (%u), so a successful launch shows up
    // as a new file in the out folder.
    ASSERT_TRUE(FileManager::writeString(data + "/applications/marlowen-test-opener.desktop",
                                         "[Desktop Entry]\nType=Application\nName=Opener\nNoDisplay=true\n"
                                         "Exec=/usr/bin/touch " + out + "/%u\n"
                                         "MimeType=x-scheme-handler/marlowentest;\n",
                                         true));
    ASSERT_TRUE(FileManager::writeString(config + "/mimeapps.list",
                                         "[Default Applications]\n"
                                         "x-scheme-handler/marlowentest=marlowen-test-opener.desktop\n",
                                         true));

    // Each answer comes when its launch ends, in no fixed order.
    std::map<std::string, bool> results;
    bool onMain = true;
    auto open = [&](const std::string& url) {
        // url is captured by value because the callback runs after open has returned.
        openURL(url, [&, url](bool ok) {
            // onMain turns false if any callback runs off the main thread.
            onMain &= isMainThread();
            results[url] = ok;
        });
    };
    // The capture collects log lines so the message for the malformed address can be checked.
    LogCapture capture;
    open("marlowentest:article-42");
    open("marlowen-unhandled:x");
    open("not an address");
    EXPECT_TRUE(results.empty()); // never on the caller's stack
    // Callbacks only run while the main loop turns; runUntil gives up after 10 seconds.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return results.size() == 3; }, 10));
    EXPECT_EQ(results, (std::map<std::string, bool>{
                           {"marlowentest:article-42", true}, {"marlowen-unhandled:x", false}, {"not an address", false}}));
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(capture.contains("Cannot open \"not an address\""));
    // The handler process may still be running when its callback comes, so the file is polled for
    // up to 5 seconds.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return FileManager::fileExists(out + "/marlowentest:article-42"); }, 5));
}
