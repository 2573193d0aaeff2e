// Site sign-in end to end, by the credentials given (the account calls themselves, the restart,
// faces and tokens are in account/).
#include "E2EClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSession.h"
#include "server/client/NSDjangoStringEncoder.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Ends the login the way logout does: the shared session's cookies (and their file) go.
void endLogin()
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    ns::URLSession::shared().reset([done](std::optional<std::string>) { *done = true; });
    ASSERT_TRUE(ns::RunLoop::main().runUntil([done] { return done->load(); }, kE2ETimeout));
}

class E2EAccount : public E2ETest {};

TEST_F(E2EAccount, SignInAnswersByTheCredentials)
{
    const auto email = e2eUniqueEmail("signin");
    const auto user = e2eSignUp(email, "secret-456");
    ASSERT_TRUE(user.contains("accountID"));
    struct Case {
        std::string email, password;
        bool signsIn;
    } cases[] = {
        {email, "secret-456", true},
        {"E2E" + email.substr(3), "secret-456", true}, // e-mail names ignore letter case
        {email, "secret-455", false},
        {e2eUniqueEmail("nobody"), "secret-456", false},
        {"alice@example.com", E2ESite::demoPassword(), true},
    };
    for (const auto& c : cases) {
        endLogin();
        auto reply = e2eGet("pelk/load?user=" + NSDjangoStringEncoder::formEncoder(c.email) + "&password="
                            + NSDjangoStringEncoder::formEncoder(c.password) + "&create=false");
        ASSERT_TRUE(reply.answered) << c.email;
        auto json = reply.json();
        ASSERT_TRUE(json && json->is_object()) << c.email << ": " << reply.result.value_or("(none)");
        EXPECT_EQ(!json->contains("error"), c.signsIn) << c.email << ": " << json->dump();
        auto who = e2eWhoAmI();
        EXPECT_EQ(who.has_value(), c.signsIn) << c.email;
        if (c.signsIn && who) {
            EXPECT_EQ(lowered(who->value("email", "")), lowered(c.email));
        }
    }
}

} // namespace
