// Who-am-I, the sign-ins, logout and the password and user-name calls against a loopback site.
#include "AccountTestSupport.h"

#include "platform/foundation/Log.h"

namespace {

// Device token stored under the notification key before a call, so a test can see whether a
// fresh-token request goes out and which account it names. Only its presence matters here.
const ns::Bytes storedToken = {0x00, 0x0f, 0xab, 0x10};

// Fixture that adds a blocking who-am-I helper on top of the server, defaults and loopback site
// that AccountTest supplies.
class PelkServerAccount : public AccountTest {
protected:
    // One who-am-I reply: how many times the handler ran, the user it gave, and the error text if
    // there was one.
    struct WhoAnswer {
        int calls = 0;
        std::shared_ptr<PelkServerUserObject> user;
        std::optional<std::string> error;
    };
    // Starts who-am-I and pumps the main run loop for up to five seconds until the handler runs.
    // It then settles so that later effects, such as posts, extra handler calls or token requests,
    // happen before the caller checks them. It returns a copy of the answer.
    WhoAnswer who()
    {
        // Held through a shared_ptr so that the handler can still write to it if it fires after
        // this helper has returned, for example after a timeout.
        auto answer = std::make_shared<WhoAnswer>();
        server().who([answer](auto user, auto error) {
            ++answer->calls;
            answer->user = user;
            answer->error = error;
        });
        // EXPECT rather than ASSERT because the helper returns a value; on a timeout the caller
        // sees calls == 0.
        EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return answer->calls > 0; }, 5));
        settle();
        return *answer;
    }
};

// Records one sign-in reply. handler() captures this, so each LoginAnswer stays on the test's
// stack until its request has answered or is known never to answer.
struct LoginAnswer {
    int calls = 0;
    bool success = false;
    std::shared_ptr<PelkServerUserObject> user;
    std::optional<std::string> error;
    PelkLoginHandler handler()
    {
        return [this](bool ok, auto account, auto text) {
            ++calls;
            success = ok;
            user = account;
            error = text;
        };
    }
    // True once the handler has run, and false after five seconds without a call.
    bool wait() { return ns::RunLoop::main().runUntil([this] { return calls > 0; }, 5); }
};

// signIn leaves a session at the site. Clearing the current user and the stored id shows that
// who-am-I alone restores the account from the reply.
TEST_F(PelkServerAccount, WhoAmIWithAnAccountSetsItPostsItAndRegistersTheToken)
{
    signIn();
    defaults().setData(storedToken, "KEY_REMOTE_NOTIFICATION_DEVICETOKEN");
    // Removed so that the later check proves who-am-I does not write the id itself.
    defaults().removeObjectForKey("DJANGO_USER_ID");
    server().setCurrentUser(nullptr);
    // Created before the call so that it records the change posted during it.
    UserChanges changes;
    const auto answer = who();
    EXPECT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.user);
    EXPECT_EQ(answer.user->username(), "alice@example.com");
    EXPECT_EQ(answer.error, std::nullopt);
    EXPECT_EQ(server().currentUser(), answer.user);
    ASSERT_EQ(changes.posts.size(), 1u);
    EXPECT_EQ(changes.posts[0], answer.user);
    EXPECT_TRUE(changes.onMainThread);
    EXPECT_EQ(defaults().stringForKey("DJANGO_USER_ID"), std::nullopt) << "who-am-I never writes the id";
    // The token request follows the handler, so it is waited for on its own. Its accountID of 7 is
    // the id of the account that the reply named.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return m_site.requestsFor("/pelk/freshNotificationToken").size() == 1; }, 5));
    EXPECT_EQ(FakeSite::queryValue(m_site.requestsFor("/pelk/freshNotificationToken")[0].target, "accountID"), "7");
}

// There is no signIn here, so the site's who-am-I reply names no account. The stale current user
// must be cleared and posted as null.
TEST_F(PelkServerAccount, WhoAmIThatNamesNoAccountSignsOutAndRegistersWithoutAccount)
{
    defaults().setData(storedToken, "KEY_REMOTE_NOTIFICATION_DEVICETOKEN");
    server().setCurrentUser(PelkServerUserObject::initWithDictionary({{"username", "old@example.com"}}));
    UserChanges changes;
    const auto answer = who();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.user, nullptr);
    EXPECT_EQ(answer.error, std::nullopt) << "a refusal is no error for who-am-I";
    EXPECT_EQ(server().currentUser(), nullptr);
    ASSERT_EQ(changes.posts.size(), 1u);
    EXPECT_EQ(changes.posts[0], nullptr);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return m_site.requestsFor("/pelk/freshNotificationToken").size() == 1; }, 5));
    // The token is still registered, but the query carries no accountID.
    EXPECT_EQ(FakeSite::queryValue(m_site.requestsFor("/pelk/freshNotificationToken")[0].target, "accountID"), std::nullopt);
}

// A name of a million '7's must count as an Apple ID user. The same length of 'a's with a mail
// domain must count as a Django user. Both names must arrive whole.
TEST_F(PelkServerAccount, WhoAmIWithAMillionCharacterUserNameTellsItsKind)
{
    struct Case {
        std::string username;
        bool apple;
    } cases[] = {
        {std::string(1000000, '7'), true},
        {std::string(1000000, 'a') + "@example.com", false},
    };
    for (const auto& c : cases) {
        // Each case overrides the who-am-I reply before asking.
        m_site.answer("/pelk/iam", 200, FakeSite::userJSON({9, c.username, "", "Long", ""}));
        const auto answer = who();
        ASSERT_TRUE(answer.user);
        // Comparing sizes keeps a failure message short instead of printing both names.
        EXPECT_EQ(answer.user->username()->size(), c.username.size());
        EXPECT_EQ(answer.user->isAppleIDUser(), c.apple);
        EXPECT_EQ(answer.user->isDjangoUser(), !c.apple);
    }
}

// Every failing reply must leave the current user, the stored id and the token registration as
// they were, and must post nothing.
TEST_F(PelkServerAccount, WhoAmIThatFailsChangesNothing)
{
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> error; // none: the parser's description
    };
    // Devices nested a million lists deep overflowed the stack when they were copied into the
    // account; such a reply does not parse.
    const std::string deepDevices = R"({"accountID":7,"username":"new@example.com","devices":)"
        + std::string(1000000, '[') + std::string(1000000, ']') + "}";
    // A 500 reports the text "500". HTML, a JSON array in place of an object, and the deeply
    // nested body each report a nonempty parser error whose wording is not fixed.
    for (const auto& c : {Case {500, "{}", "500"}, Case {200, "<html>", std::nullopt}, Case {200, "[1]", std::nullopt},
             Case {200, deepDevices, std::nullopt}}) {
        // The state is reset on each pass so that a pass which wrongly changed it cannot hide a
        // change in the next one.
        defaults().setData(storedToken, "KEY_REMOTE_NOTIFICATION_DEVICETOKEN");
        defaults().setString("7", "DJANGO_USER_ID");
        auto before = PelkServerUserObject::initWithDictionary({{"username", "old@example.com"}});
        server().setCurrentUser(before);
        m_site.answer("/pelk/iam", c.status, c.body);
        UserChanges changes;
        const auto answer = who();
        // Only the first 80 characters go into the message, because the deep body is two million
        // characters long.
        EXPECT_EQ(answer.calls, 1) << c.body.substr(0, 80);
        EXPECT_EQ(answer.user, nullptr);
        if (c.error) {
            EXPECT_EQ(answer.error, c.error);
        } else {
            EXPECT_TRUE(answer.error && !answer.error->empty()) << c.body;
        }
        EXPECT_EQ(server().currentUser(), before) << c.body;
        EXPECT_TRUE(changes.posts.empty()) << c.body;
        EXPECT_EQ(defaults().stringForKey("DJANGO_USER_ID"), "7");
    }
    // Checked once after all cases: no failure may register the token.
    EXPECT_TRUE(m_site.requestsFor("/pelk/freshNotificationToken").empty());
}

// While a sign-in is in flight, the password, sign-up and Apple calls all return false and send
// nothing. Once a failed sign-in has finished, a new one is accepted.
TEST_F(PelkServerAccount, ASignInIsRefusedWhileOneRunsAndAcceptedAfterAFailedOne)
{
    LoginAnswer first, refused;
    ASSERT_TRUE(server().loginUserName("alice@example.com", "pass word&1", first.handler()));
    EXPECT_FALSE(server().loginUserName("alice@example.com", "pass word&1", refused.handler()));
    EXPECT_FALSE(server().signupUserName("new@example.com", "secret12", refused.handler()));
    EXPECT_FALSE(server().pelkiOSUserLoad("001.a", std::nullopt, std::nullopt, "A", "B", "c@d.ef", refused.handler()));
    ASSERT_TRUE(first.wait());
    settle();
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(first.success);
    // Refused handlers never run, not even during settle.
    EXPECT_EQ(refused.calls, 0);
    EXPECT_EQ(m_site.requestsFor("/pelk/load").size(), 1u) << "refused sign-ins send nothing";

    struct Failure {
        int status;
        std::string body;
        std::string errorStart;
    };
    // A 500 gives an error that starts with the status, and an unparseable 200 body gives one that
    // starts with "Received json error:". rfind(prefix, 0) == 0 is a starts-with test.
    for (const auto& f : {Failure {500, "", "500"}, Failure {200, "not json", "Received json error:"}}) {
        m_site.answer("/pelk/load", f.status, f.body);
        LoginAnswer failed;
        ASSERT_TRUE(server().loginUserName("alice@example.com", "pass word&1", failed.handler()));
        ASSERT_TRUE(failed.wait());
        EXPECT_FALSE(failed.success);
        EXPECT_EQ(failed.user, nullptr);
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(failed.error->rfind(f.errorStart, 0), 0u) << *failed.error;
        // The account from the first sign-in survives both failures.
        EXPECT_TRUE(server().currentUser()) << "a failed sign-in leaves the account";
    }
    // The failures must also clear the in-flight state, or this sign-up would be refused.
    LoginAnswer after;
    EXPECT_TRUE(server().signupUserName("new@example.com", "secret12", after.handler()));
    ASSERT_TRUE(after.wait());
}

// A successful sign-in stores id 7 and registers the token with it. A refusal clears the user and
// the id and then registers the token without an account.
TEST_F(PelkServerAccount, ASignInAnswerKeepsTheAccountIdAndARefusalRemovesIt)
{
    defaults().setData(storedToken, "KEY_REMOTE_NOTIFICATION_DEVICETOKEN");
    UserChanges changes;
    LoginAnswer ok;
    ASSERT_TRUE(server().loginUserName("alice@example.com", "pass word&1", ok.handler()));
    ASSERT_TRUE(ok.wait());
    EXPECT_TRUE(ok.success);
    ASSERT_TRUE(ok.user);
    EXPECT_EQ(ok.user->accountID(), "7");
    EXPECT_EQ(server().currentUser(), ok.user);
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().stringForKey("DJANGO_USER_ID"), "7");
    const auto load = m_site.requestsFor("/pelk/load");
    ASSERT_EQ(load.size(), 1u);
    // Values are percent-encoded: '@' as %40, space as %20 and '&' as %26, so the password's
    // ampersand cannot split the query. create=false marks a sign-in.
    EXPECT_EQ(load[0].target, "/pelk/load?user=alice%40example.com&password=pass%20word%261&create=false");

    LoginAnswer wrong;
    ASSERT_TRUE(server().loginUserName("alice@example.com", "nope", wrong.handler()));
    ASSERT_TRUE(wrong.wait());
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.user, nullptr);
    // The refusal reaches the handler as this error text, with success false and no user.
    EXPECT_EQ(wrong.error, "Wrong password.");
    EXPECT_EQ(server().currentUser(), nullptr);
    EXPECT_EQ(defaults().stringForKey("DJANGO_USER_ID"), std::nullopt);
    // Exactly two posts in order: the account after the first sign-in, then null after the
    // refusal.
    ASSERT_EQ(changes.posts.size(), 2u);
    EXPECT_EQ(changes.posts[0], ok.user);
    EXPECT_EQ(changes.posts[1], nullptr);

    // Both registrations are asynchronous, so the wait covers both. The first carries 7 and the
    // second carries none.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return m_site.requestsFor("/pelk/freshNotificationToken").size() == 2; }, 5));
    const auto tokens = m_site.requestsFor("/pelk/freshNotificationToken");
    EXPECT_EQ(FakeSite::queryValue(tokens[0].target, "accountID"), "7");
    EXPECT_EQ(FakeSite::queryValue(tokens[1].target, "accountID"), std::nullopt);
}

// Sign-up sends the address both as user and as email, with create=true. '+' is sent as %2B so
// that it is not read as a space.
TEST_F(PelkServerAccount, SignUpSendsTheAddressTwice)
{
    LoginAnswer answer;
    ASSERT_TRUE(server().signupUserName("new+1@example.com", "a b", answer.handler()));
    ASSERT_TRUE(answer.wait());
    EXPECT_TRUE(answer.success);
    const auto load = m_site.requestsFor("/pelk/load");
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(load[0].target,
              "/pelk/load?user=new%2B1%40example.com&password=a%20b&email=new%2B1%40example.com&create=true");
}

// Apple sign-in sends the id as user with makePassword(id) as the password. It adds names and
// email only when they are present and nonempty. The identity token and auth code never appear in
// the query.
TEST_F(PelkServerAccount, AppleSignInSendsOnlyTheNamesItIsGiven)
{
    const std::string id = "001234.5f3a9c.0042";
    // The expected password is built by calling makePassword again, so the test relies on it
    // giving the same result for the same id.
    const std::string base = "/pelk/load?user=" + id + "&password=" + server().makePassword(id);
    struct Case {
        std::optional<std::string> first, last, email;
        std::string query;
    };
    // Both nullopt and "" are left out. For example, the third case sends firstName with its space
    // as %20 and the email, but no lastName.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "&create=true"},
        {"", "Doe", std::nullopt, "&lastName=Doe&create=true"},
        {"Ann Marie", "", "a@b.cd", "&firstName=Ann%20Marie&email=a%40b.cd&create=true"},
        {"Ann", "Doe", "", "&firstName=Ann&lastName=Doe&create=true"},
    };
    for (const auto& c : cases) {
        LoginAnswer answer;
        ASSERT_TRUE(server().pelkiOSUserLoad(id, "identity-token", "auth-code", c.first, c.last, c.email,
                                             answer.handler()));
        ASSERT_TRUE(answer.wait());
        EXPECT_TRUE(answer.success);
        ASSERT_TRUE(answer.user);
        EXPECT_TRUE(answer.user->isAppleIDUser());
    }
    const auto load = m_site.requestsFor("/pelk/load");
    // One request per case, compared in order after all of them have finished.
    ASSERT_EQ(load.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(load[i].target, base + cases[i].query);
        EXPECT_EQ(load[i].target.find("identity-token"), std::string::npos);
        EXPECT_EQ(load[i].target.find("auth-code"), std::string::npos);
    }
}

// Logout is tried without and with a stored token. Each time it must end the session locally, post
// null, keep the stored id and send no logout request. It registers the token without an account
// only when a token is stored.
TEST_F(PelkServerAccount, LogoutResetsTheSessionAndSendsOnlyTheTokenWithoutAccount)
{
    for (const bool token : {false, true}) {
        signIn();
        if (token)
            defaults().setData(storedToken, "KEY_REMOTE_NOTIFICATION_DEVICETOKEN");
        else
            defaults().removeObjectForKey("KEY_REMOTE_NOTIFICATION_DEVICETOKEN");
        // Counted before the logout so that only the requests it causes are compared.
        const size_t before = m_site.received().size();
        UserChanges changes;
        int calls = 0;
        std::optional<bool> success;
        server().logoutWithHandler([&](bool ok, std::optional<std::string> error) {
            ++calls;
            // Success requires both ok and the absence of an error.
            success = ok && !error;
        });
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return calls > 0; }, 5));
        // A longer settle, so that a late request would still be counted.
        settle(0.3);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(success, true);
        EXPECT_EQ(server().currentUser(), nullptr);
        ASSERT_EQ(changes.posts.size(), 1u);
        EXPECT_EQ(changes.posts[0], nullptr);
        EXPECT_EQ(defaults().stringForKey("DJANGO_USER_ID"), "7") << "logout keeps the id";
        const auto received = m_site.received();
        // Exactly one extra request when a token is stored, and none otherwise.
        ASSERT_EQ(received.size(), before + (token ? 1 : 0)) << "no logout request at all";
        if (token) {
            EXPECT_EQ(received.back().target.rfind("/pelk/freshNotificationToken?", 0), 0u);
            EXPECT_EQ(FakeSite::queryValue(received.back().target, "accountID"), std::nullopt);
        }
        // Who-am-I afterwards names no account, so the site no longer sees the old session.
        EXPECT_EQ(who().user, nullptr) << "the login cookie went with the reset";
    }
}

// Reset returns false for a missing address, one shorter than three characters, or a null handler.
// Otherwise it hands the site's reply text to the handler.
TEST_F(PelkServerAccount, PasswordResetNeedsThreeCharactersAndAHandler)
{
    auto ignore = [](auto, auto) {};
    EXPECT_FALSE(server().resetPassowrd(std::nullopt, ignore));
    EXPECT_FALSE(server().resetPassowrd("ab", ignore));
    EXPECT_FALSE(server().resetPassowrd("a@b.cd", nullptr));
    std::optional<std::string> result;
    // value_or("?") turns a missing text into a wrong result rather than a timeout.
    EXPECT_TRUE(server().resetPassowrd("a+b@c.de", [&](auto text, auto) { result = text.value_or("?"); }));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return result.has_value(); }, 5));
    EXPECT_EQ(result, R"({"result":"ok"})") << "the reply reaches the caller unchanged";
    const auto sent = m_site.requestsFor("/pelk/json_reset_password");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/pelk/json_reset_password?email=a%2Bb%40c.de");
}

// An empty name is refused at once. The site answers taken or free, and a 503 is logged and
// reported as not free. Registration needs a password.
TEST_F(PelkServerAccount, UserNameCheckAndRegistration)
{
    EXPECT_FALSE(server().canRegisterUserName("", [](bool) {}));
    std::optional<bool> taken, free;
    ASSERT_TRUE(server().canRegisterUserName("alice@example.com", [&](bool available) { taken = available; }));
    ASSERT_TRUE(server().canRegisterUserName("free\nname", [&](bool available) { free = available; }));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return taken && free; }, 5));
    EXPECT_EQ(taken, false);
    EXPECT_EQ(free, true);
    const auto checks = m_site.requestsFor("/pelk/is_available_username");
    // The two checks run side by side, so the free name's request may be either of the two.
    EXPECT_TRUE(checks[0].target == "/pelk/is_available_username?username=free%0Aname"
                || checks[1].target == "/pelk/is_available_username?username=free%0Aname");

    m_site.answer("/pelk/is_available_username", 503, "");
    // Capture starts just before the failing check so that the count covers only that check.
    ns::LogCapture log;
    std::optional<bool> failed;
    ASSERT_TRUE(server().canRegisterUserName("x", [&](bool free) { failed = free; }));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return failed.has_value(); }, 5));
    EXPECT_EQ(failed, false);
    EXPECT_EQ(log.count("Check username failed with error:503"), 1u);

    // Without a password, registration returns false and sends nothing to wait for.
    EXPECT_FALSE(server().registerUserName("x", std::nullopt, [](auto) {}));
    bool done = false;
    std::shared_ptr<PelkServerUserObject> made;
    ASSERT_TRUE(server().registerUserName("reg@example.com", "p&w", [&](auto user) { made = user; done = true; }));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return done; }, 5));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->username(), "reg@example.com");
    // The '&' in the password is sent as %26.
    EXPECT_EQ(m_site.requestsFor("/pelk/register")[0].target, "/pelk/register?username=reg%40example.com&password=p%26w");
}

// Every log line written during sign-in, sign-up and registration is collected. None may contain
// any password, either raw or encoded.
TEST_F(PelkServerAccount, NoLogLineShowsAPassword)
{
    ns::LogCapture log;
    signIn("alice@example.com", "pass word&1");
    LoginAnswer signup;
    ASSERT_TRUE(server().signupUserName("zed@example.com", "Zsecret9", signup.handler()));
    ASSERT_TRUE(signup.wait());
    bool done = false;
    ASSERT_TRUE(server().registerUserName("reg@example.com", "Rsecret9", [&](auto) { done = true; }));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return done; }, 5));
    for (const auto& line : log.lines()) {
        for (const char* secret : {"pass%20word", "pass word", "Zsecret9", "Rsecret9", "Qz7m"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

} // namespace
