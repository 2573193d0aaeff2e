// Logout in a read-only home: where the stored login can be emptied the logout holds at the
// next start too; where it cannot, the logout says so and the account stays signed in.
#include "AccountTestSupport.h"

#include "platform/foundation/FileManager.h"
#include "platform/net/URLSession.h"

#include <cstring>
#include <fstream>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder read-only for the span of a case, with or without one file in it left writable. A
// user is stopped by the modes; root, whom modes do not stop, by a read-only bind mount, made
// only inside the mount namespace of the test's own that its wrapper (own-mounts.sh) gives it.
class ReadOnlyFolder {
public:
    static bool possible(std::string* why)
    {
        if (geteuid() != 0)
            return true;
        struct stat mine {};
        const char* outer = std::getenv("PELK_OUTER_MOUNT_NAMESPACE");
        if (outer && *outer && stat("/proc/self/ns/mnt", &mine) == 0 && std::to_string(mine.st_ino) != outer)
            return true;
        *why = "root, and no mount namespace of the test's own to make a folder read-only in";
        return false;
    }

    ReadOnlyFolder(std::string folder, std::string writableFile, bool fileWritable)
        : m_folder(std::move(folder)), m_file(std::move(writableFile)), m_fileWritable(fileWritable)
    {
        if (geteuid() != 0) {
            chmod(m_folder.c_str(), 0555);
            if (!m_fileWritable)
                chmod(m_file.c_str(), 0400);
            return;
        }
        // The file's own mount stays writable inside the read-only folder's.
        auto made = [this](int result) {
            if (result != 0)
                m_error = std::strerror(errno);
            return result == 0;
        };
        if (m_fileWritable && !made(mount(m_file.c_str(), m_file.c_str(), nullptr, MS_BIND, nullptr)))
            return;
        made(mount(m_folder.c_str(), m_folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr))
            && made(mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr));
    }
    // Why the folder could not be made read-only; empty when it is.
    const std::string& error() const { return m_error; }
    ~ReadOnlyFolder()
    {
        if (geteuid() != 0) {
            chmod(m_folder.c_str(), 0700);
            chmod(m_file.c_str(), 0600);
            return;
        }
        umount2(m_folder.c_str(), MNT_DETACH);
        if (m_fileWritable)
            umount2(m_file.c_str(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::string m_folder, m_file;
    bool m_fileWritable;
    std::string m_error;
};

// The login cookies the file holds, as the next start reads them.
int storedLogins(const std::string& file)
{
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find("\tsessionid\t") != std::string::npos;
    return count;
}

class PelkServerLogout : public AccountTest {};

TEST_F(PelkServerLogout, InAReadOnlyHomeItHoldsAtTheNextStartOrSaysItFailed)
{
    std::string why;
    if (!ReadOnlyFolder::possible(&why))
        GTEST_SKIP() << why;
    struct Case {
        const char* name;
        bool fileWritable; // the folder is read-only either way
        bool loggedOut;
    };
    for (const auto& c : std::vector<Case> {
             {"the cookie file can be emptied", true, true},
             {"the cookie file can be neither removed nor emptied", false, false},
         }) {
        SCOPED_TRACE(c.name);
        signIn();
        ASSERT_TRUE(server().currentUser());
        const std::string file = ns::URLSession::shared().cookieFile();
        ASSERT_EQ(storedLogins(file), 1) << "the sign-in stored no login in " << file;
        const auto signedIn = server().currentUser();

        UserChanges changes;
        int calls = 0;
        bool success = true;
        std::optional<std::string> error;
        {
            ReadOnlyFolder readOnly(ns::homeDirectory(), file, c.fileWritable);
            ASSERT_EQ(readOnly.error(), "");
            server().logoutWithHandler([&](bool ok, std::optional<std::string> text) {
                ++calls;
                success = ok;
                error = text;
            });
            ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return calls > 0; }, 5));
            settle(0.2);
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(server().currentUser(), c.loggedOut ? nullptr : signedIn);
        EXPECT_EQ(changes.posts.size(), c.loggedOut ? 1u : 0u);
        std::shared_ptr<PelkServerUserObject> whoAfter;
        bool answered = false;
        server().who([&](auto user, auto) {
            whoAfter = user;
            answered = true;
        });
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return answered; }, 5));
        if (c.loggedOut) {
            EXPECT_TRUE(success);
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(storedLogins(file), 0) << "the next start would be signed in again";
            EXPECT_EQ(whoAfter, nullptr);
            EXPECT_EQ(changes.posts.at(0), nullptr);
        } else {
            EXPECT_FALSE(success) << "the logout claimed what did not happen";
            ASSERT_TRUE(error);
            EXPECT_NE(error->find(file), std::string::npos) << *error;
            EXPECT_EQ(storedLogins(file), 1);
            // Still signed in, here as at the next start: the table keeps "Details" and "Log Out".
            ASSERT_TRUE(whoAfter);
            EXPECT_EQ(whoAfter->username(), signedIn->username());
        }
    }
}

} // namespace
