// The account model: reading the user JSON, the account kinds, and the setters that send each
// change to a loopback site at once.
#include "AccountTestSupport.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include <set>

namespace {

TEST(PelkServerUserObject, ReadsEveryMemberOfTheUserJSON)
{
    // The numeric accountID comes back as the text "42", and mobile_verified given as the string
    // "YES" still reads as true. The face text has a line break inside and decodes once that break
    // is skipped.
    const auto user = PelkServerUserObject::initWithDictionary(ns::Json::parse(R"({
        "accountID": 42, "username": "bob@example.com", "firstName": "Bob", "lastName": "Stone",
        "email": "bob@example.com", "nickName": "bobby", "whatup": "hi\nthere", "mobile": "555",
        "email_verified": true, "mobile_verified": "YES", "error": "",
        "devices": [{"model": "desk", "name": "one"}, {"model": "pad", "name": "two"}],
        "face": "aGVs\nbG8=" })"));
    // A non-empty error refuses the account, as the next test shows; an empty one does not.
    ASSERT_TRUE(user) << "an empty \"error\" still names an account";
    EXPECT_EQ(user->accountID(), "42");
    EXPECT_EQ(user->username(), "bob@example.com");
    EXPECT_EQ(user->firstName(), "Bob");
    EXPECT_EQ(user->lastName(), "Stone");
    EXPECT_EQ(user->email(), "bob@example.com");
    EXPECT_EQ(user->nickName(), "bobby");
    EXPECT_EQ(user->whatup(), "hi\nthere");
    EXPECT_EQ(user->mobile(), "555");
    EXPECT_TRUE(user->email_verify());
    EXPECT_TRUE(user->mobile_verify());
    ASSERT_EQ(user->devicesArray().size(), 2u);
    EXPECT_EQ(user->devicesArray()[1]["model"], "pad");
    EXPECT_EQ(user->face(), ns::bytesFromString("hello")) << "characters outside Base64 are skipped";
}

TEST(PelkServerUserObject, AbsentMembersStayEmptyAndARefusalMakesNoAccount)
{
    // Only username is present, so the optional members stay nullopt, devices stays empty and
    // email_verify is false.
    const auto bare = PelkServerUserObject::initWithDictionary(ns::Json::parse(R"({"username": "x"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->accountID(), std::nullopt);
    EXPECT_EQ(bare->firstName(), std::nullopt);
    EXPECT_TRUE(bare->devicesArray().empty());
    EXPECT_FALSE(bare->email_verify());
    EXPECT_EQ(bare->face(), std::nullopt);

    // The account is still made; only the face stays empty.
    const auto badFace = PelkServerUserObject::initWithDictionary(ns::Json::parse(R"({"face": "abc"})"));
    ASSERT_TRUE(badFace);
    EXPECT_EQ(badFace->face(), std::nullopt) << "text that does not decode leaves the face empty";

    EXPECT_EQ(PelkServerUserObject::initWithDictionary(ns::Json::parse(R"({"error": "not login"})")), nullptr);
    // A JSON list gives no account, even when it holds a valid user object.
    EXPECT_EQ(PelkServerUserObject::initWithDictionary(ns::Json::parse(R"([{"username": "x"}])")), nullptr)
        << "a list names no account";
}

TEST(PelkServerUserObject, TheUsernameTellsTheAccountKind)
{
    struct Case {
        std::optional<std::string> username;
        bool site;
    };
    // The last two cases use million-character texts, and both must return a result. Only the site
    // kind depends on the username; the other two checks always give its opposite. A text of
    // digits and full stops with no @ is not the site kind, and neither is a missing or empty
    // username.
    const Case cases[] = {
        {"alice@example.com", true},
        {"first.last+tag@mail.example.org", true},
        {"a@b.co", true},
        {"001234.5f3a9c0d2e7b4a1c8e6f90ab12cd34ef.0042", false},
        {std::nullopt, false},
        {"", false},
        {"alice@example.museum", false}, // five letters after the last full stop
        {"alice@example.com ", false},   // the whole text must match
        {"al ice@example.com", false},
        {std::string(1000000, 'a') + "@example.com", true}, // long texts must not end the program
        {std::string(1000000, '1'), false},
    };
    for (const auto& c : cases) {
        ns::Json json = ns::Json::object();
        if (c.username)
            json["username"] = *c.username;
        const auto user = PelkServerUserObject::initWithDictionary(json);
        ASSERT_TRUE(user);
        // Long usernames are cut to 40 characters so a failure message stays readable.
        const std::string shown = c.username ? c.username->substr(0, 40) : "<none>";
        EXPECT_EQ(user->isDjangoUser(), c.site) << shown;
        // Exactly one of isDjangoUser and isAppleIDUser holds for each username, and
        // isRegularAppleID always agrees with isAppleIDUser.
        EXPECT_EQ(user->isAppleIDUser(), !c.site) << shown;
        EXPECT_EQ(user->isRegularAppleID(), !c.site);
    }
}

class PelkServerUserObjectSetters : public AccountTest {};

TEST_F(PelkServerUserObjectSetters, EverySetterSendsItsFieldAlsoWhenUnchanged)
{
    signIn();
    auto user = server().currentUser();
    ASSERT_TRUE(user);
    using Setter = void (PelkServerUserObject::*)(std::optional<std::string>);
    const std::pair<Setter, std::string> setters[] = {
        {&PelkServerUserObject::setFirstName, "firstName"}, {&PelkServerUserObject::setLastName, "lastName"},
        {&PelkServerUserObject::setEmail, "email"},         {&PelkServerUserObject::setMobile, "mobile"},
        {&PelkServerUserObject::setNickName, "nickName"},   {&PelkServerUserObject::setWhatup, "whatup"},
    };
    ns::LogCapture log;
    for (const auto& [setter, key] : setters)
        (user.get()->*setter)("two\nlines & a@b");
    // A second call with the value already set still sends, which gives seven requests for six
    // setters.
    user->setNickName("two\nlines & a@b"); // the same value again still sends
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return m_site.requestsFor("/pelk/update").size() == 7; }, 5));
    EXPECT_EQ(user->nickName(), "two\nlines & a@b");
    EXPECT_EQ(user->whatup(), "two\nlines & a@b");
    // Seven requests in flight at once arrive in any order.
    std::multiset<std::string> targets, expected;
    for (const auto& update : m_site.requestsFor("/pelk/update"))
        targets.insert(update.target);
    for (const auto& [setter, key] : setters)
        expected.insert("/pelk/update?" + key + "=two%0Alines%20%26%20a%40b");
    expected.insert("/pelk/update?nickName=two%0Alines%20%26%20a%40b");
    EXPECT_EQ(targets, expected);
    // Success lines are logged as replies arrive, which can be after the requests were recorded,
    // so the test waits a second time for all seven.
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] {
        size_t successes = 0;
        for (const auto& line : log.lines())
            successes += ns::hasPrefix(line, "Update user info success:");
        return successes == 7;
    }, 5));
}

TEST_F(PelkServerUserObjectSetters, AnUpdateFailureIsOnlyLoggedAndTheValueStays)
{
    signIn();
    auto user = server().currentUser();
    // From here on, every update request gets status 500 with the body "boom".
    m_site.answer("/pelk/update", 500, "boom");
    ns::LogCapture log;
    user->setMobile("123");
    // The failure shows up only as a log line holding the status; the setter gives the caller
    // nothing back.
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return log.count("Update user info error:500") == 1; }, 5));
    // The local value was set before the request failed and is not rolled back.
    EXPECT_EQ(user->mobile(), "123");
}

// Draws a width by height picture with a blue left half and a red right half and returns its PNG
// data. The dereference assumes the encoding succeeds.
std::vector<std::uint8_t> pictureOf(int width, int height)
{
    auto context = cg::Context::makeBitmap(width, height);
    context->setFillColor(cg::Color(0.9, 0.2, 0.1, 1));
    context->fillRect(cg::Rect(0, 0, width, height));
    context->setFillColor(cg::Color(0.1, 0.3, 0.9, 1));
    context->fillRect(cg::Rect(0, 0, width / 2.0, height));
    return *cg::ImagePNGRepresentation(cg::Image::imageWithCGImage(context->makeImage()));
}

TEST_F(PelkServerUserObjectSetters, TheFaceIsUploadedAsA128PixelSquarePNG)
{
    signIn();
    auto user = server().currentUser();
    ns::LogCapture log;
    // A 400 by 300 picture goes in, and the stored face comes out 128 by 128 whatever the input's
    // aspect.
    user->setFace(pictureOf(400, 300));
    ASSERT_TRUE(user->face());
    const auto stored = cg::Image::imageWithData(*user->face());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->CGImage()->width(), 128);
    EXPECT_EQ(stored->CGImage()->height(), 128);
    EXPECT_EQ(std::string(user->face()->begin(), user->face()->begin() + 4), "\x89PNG");
    // Drawn stretched over the square: the left half blue, the right half red.
    EXPECT_GT(stored->CGImage()->pixelAt(10, 64).blue, 0.8);
    EXPECT_GT(stored->CGImage()->pixelAt(118, 64).red, 0.8);

    // The face is readable as soon as setFace returns, while the upload's success line is logged
    // later, when its reply arrives.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return log.count("post face image success.") == 1; }, 5));
    const auto uploads = m_site.requestsFor("/pelk/updateface");
    ASSERT_EQ(uploads.size(), 1u);
    const auto part = m_site.lastFaceUpload();
    EXPECT_EQ(part.filename, "face.png");
    // The uploaded part holds exactly the stored face bytes, so what is kept locally is what was
    // sent.
    EXPECT_EQ(part.content, std::string(user->face()->begin(), user->face()->end()));
    EXPECT_FALSE(uploads[0].has("PELKSERVERVERIFY"));
}

TEST_F(PelkServerUserObjectSetters, AFaceThatCannotBeReadSendsNothingAndKeepsTheOldFace)
{
    signIn();
    auto user = server().currentUser();
    const auto before = user->face();
    ns::LogCapture log;
    // Bytes that are not a picture are rejected at once: the error line is logged before setFace
    // returns.
    user->setFace(ns::bytesFromString("not a picture"));
    EXPECT_EQ(log.count("Face error."), 1u);
    // settle gives any stray upload time to arrive before the test checks that none did.
    settle();
    EXPECT_TRUE(m_site.requestsFor("/pelk/updateface").empty());
    EXPECT_EQ(user->face(), before);
}

} // namespace
