// The article list row: composed text and heights, buttons, layout, likes, sharing, comments
// and the editor's update notification.
#include "article/list/UIArticleListOwnerTableViewCell.h"

#include "ListTestSupport.h"
#include "article/tests/view/ArticleViewTestSupport.h"
#include "server/cache/PelkRequestManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Screen.h"
#include "tests/support/MainThreadHolds.h"
#include "tests/support/TimeScale.h"
#include "article/view/UICommentViewController.h"
#include "server/account/PelkLoginViewController.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TextView.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using listtest::article;
using listtest::expectFrame;

// Allows 2/255 on each channel, so a value one 8-bit step away still counts as the same colour.
bool nearColour(const cg::Color& a, const cg::Color& b)
{
    const double e = 2.0 / 255;
    return std::abs(a.red - b.red) < e && std::abs(a.green - b.green) < e && std::abs(a.blue - b.blue) < e
        && std::abs(a.alpha - b.alpha) < e;
}

// Rows here are built outside any table. The plain root controller is what a row presents its
// share sheet, alert or composer from.
class ListRow : public listtest::ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        m_root = std::make_shared<ui::ViewController>();
        m_window.window->setRootViewController(m_root);
        settle();
    }

    // Sets the dictionary right after making the row, because that call fills the labels, buttons
    // and heights that the tests read.
    static std::shared_ptr<UIArticleListTableViewCell> row(const ns::Json& dictionary)
    {
        auto cell = UIArticleListTableViewCell::make(ui::TableViewCellStyle::Subtitle, "article_cell_identifier0_0");
        cell->setArticleDictionary(dictionary);
        return cell;
    }

    std::shared_ptr<ui::ViewController> m_root;
};

TEST_F(ListRow, ComposesTitleAndTextWithLineBreaksFlattened)
{
    struct Case {
        const char* name;
        ns::Json title; // null: no "title" key
        ns::Json text;
        std::string shown;
    };
    // A title that isn't empty is followed by a line break and the text, with each "\r\n" and "\n"
    // in the text made a space: "one\r\ntwo\nthree" becomes "one two three". With no title the
    // text is shown unchanged.
    const Case cases[] = {
        {"title and three lines", "Trip", "one\r\ntwo\nthree", "Trip\none two three"},
        {"empty title keeps the breaks", "", "one\r\ntwo\nthree", "one\r\ntwo\nthree"},
        {"missing title keeps the breaks", nullptr, "one\r\ntwo\nthree", "one\r\ntwo\nthree"},
        {"title without text", "Trip", "", "Trip"},
        {"title with missing text", "Trip", nullptr, "Trip"},
        {"neither", "", "", ""},
    };
    for (const auto& c : cases) {
        ns::Json dictionary = {{"id", 1}};
        if (!c.title.is_null())
            dictionary["title"] = c.title;
        if (!c.text.is_null())
            dictionary["text"] = c.text;
        EXPECT_EQ(row(dictionary)->detailTextLabel()->text(), c.shown) << c.name;
    }
}

TEST_F(ListRow, TextHeightIsClampedAndTheRowFollowsIt)
{
    auto empty = row({{"id", 1}, {"title", ""}, {"text", ""}});
    EXPECT_DOUBLE_EQ(empty->detailTextLabel()->frame().height(), 24);
    // The row is always 67 points taller than its text: 24 + 67 = 91 here and 120 + 67 = 187
    // below, so 24 and 120 are the text's limits.
    EXPECT_EQ(empty->heightFromConstraints(), 91);

    std::string longText;
    for (int i = 0; i < 200; ++i)
        longText += "many words to wrap ";
    auto tall = row({{"id", 1}, {"title", "T"}, {"text", longText}});
    EXPECT_DOUBLE_EQ(tall->detailTextLabel()->frame().height(), 120);
    EXPECT_EQ(tall->heightFromConstraints(), 187);

    // Between the limits the text, as the text view lays it out (inside its 5-point line
    // padding, 2 points below its top once the content inset lifts it), is stretched by 4 per
    // cent; a new row measures from the name's left edge, a framed one at its text column.
    const std::string twoLines = "First line\nsecond";
    cg::TextAttributes attributes;
    attributes.font = cg::Font::fontWithName("PingFangSC-Thin", 12);
    // The first width is 320 − 84 − 30 = 206 for a row without a frame. The second is 600 − 76 −
    // 30 = 494 for a row framed 600 wide. The 10 subtracted in the measure is the two 5-point
    // paddings.
    for (double width : {320.0 - 84 - 30, 600.0 - 76 - 30}) {
        const double measured = (cg::boundingRectWithSize(twoLines, cg::Size(width - 10, 1e9),
            cg::usesLineFragmentOrigin | cg::usesFontLeading, attributes).height() + 2) * 1.04;
        ASSERT_GT(measured, 24);
        auto middle = row({{"id", 1}, {"title", "First line"}, {"text", "second"}});
        // Only the 494 case gets the 600-point frame that moves the text to its column at 76.
        if (width > 300)
            middle->setFrame(cg::Rect(0, 0, 600, 88));
        EXPECT_NEAR(middle->detailTextLabel()->frame().height(), measured, 0.01) << width;
        EXPECT_NEAR(*middle->heightFromConstraints(), measured + 67, 0.01) << width;
    }
}

TEST_F(ListRow, CountsAndCommentButtonState)
{
    struct Case {
        const char* name;
        ns::Json comment; // null: key missing
        bool open;
        std::string title;
    };
    // The comment title is blank for zero, missing or negative counts, and shows the count
    // otherwise. Whether the button is enabled follows open_comment alone, whatever the count.
    const Case cases[] = {
        {"zero", 0, true, ""}, {"missing", nullptr, true, ""}, {"negative", -4, true, ""},
        {"five", 5, true, "5"}, {"closed", 5, false, "5"},
    };
    for (const auto& c : cases) {
        ns::Json dictionary = {{"id", 1}, {"liked", 12}, {"open_comment", c.open}};
        if (!c.comment.is_null())
            dictionary["comment"] = c.comment;
        auto cell = row(dictionary);
        EXPECT_EQ(cell->commentButton()->currentTitle().value_or(""), c.title) << c.name;
        EXPECT_EQ(cell->commentButton()->isEnabled(), c.open) << c.name;
        EXPECT_EQ(cell->likeButton()->currentTitle(), "12") << c.name;
    }
    // A row that was never given a dictionary shows "--" as its like count.
    auto fresh = UIArticleListTableViewCell::make(ui::TableViewCellStyle::Subtitle, "x");
    EXPECT_EQ(fresh->likeButton()->currentTitle(), "--");
}

TEST_F(ListRow, NameAndTimeShareALine)
{
    auto unnamed = row({{"id", 1}, {"auth_name", nullptr}, {"modifie_date", "2020-01-01 10:00:00"}});
    EXPECT_EQ(unnamed->authNameLabel()->text(), "");
    // With no name the time starts just after an empty name: 84 + 5 = 89.
    EXPECT_DOUBLE_EQ(unnamed->timeLabel()->frame().minX(), 84 + 5);
    EXPECT_DOUBLE_EQ(unnamed->timeLabel()->frame().minY(), 12);
    EXPECT_FALSE(unnamed->timeLabel()->text().empty()) << "an old date shows as a date and time";

    auto named = row({{"id", 1}, {"auth_name", "Bob"}, {"modifie_date", "not a date"}});
    EXPECT_EQ(named->timeLabel()->text(), "") << "an unreadable date shows no time";
    cg::TextAttributes attributes;
    attributes.font = cg::Font::fontWithName("PingFangSC-Medium", 16);
    // The time starts 5 points after "Bob" as drawn in the name's font and runs to the row's right
    // edge.
    EXPECT_NEAR(named->timeLabel()->frame().minX(), 84 + cg::sizeWithAttributes("Bob", attributes).width + 5, 0.01);
    EXPECT_NEAR(named->timeLabel()->frame().maxX(), named->bounds().width(), 0.01);
}

TEST_F(ListRow, FrameLaysOutTheTextColumnAndTheFootButtons)
{
    // The owner row leaves 65 points on the right for its detail button, where the plain row
    // leaves 30.
    for (bool own : {false, true}) {
        std::shared_ptr<UIArticleListTableViewCell> cell = own
            ? UIArticleListOwnerTableViewCell::make(ui::TableViewCellStyle::Subtitle, "x")
            : UIArticleListTableViewCell::make(ui::TableViewCellStyle::Subtitle, "x");
        cell->setArticleDictionary(article(1, "Title"));
        const double height = cell->detailTextLabel()->frame().height();
        cell->setFrame(cg::Rect(0, 0, 600, 150));
        expectFrame(cell->detailTextLabel()->frame(), cg::Rect(76, 32, 600 - 76 - (own ? 65 : 30), height));
        expectFrame(cell->likeButton()->frame(), cg::Rect(76, 115, 50, 30));
        // The foot buttons sit at 0, 28 and 56 per cent of the 524 points after the text column: x
        // = 76, 222.72 and 369.44, all 35 points above the 150-point bottom.
        expectFrame(cell->commentButton()->frame(), cg::Rect(76 + 524 * 0.28, 115, 50, 30));
        expectFrame(cell->shareButton()->frame(), cg::Rect(76 + 524 * 0.56, 115, 50, 30));
        // The name label keeps its 84-point left edge even once the row is framed: 600 − 84 − 10 =
        // 506.
        EXPECT_EQ(cell->authNameLabel()->frame().width(), 600 - 84 - 10);
        EXPECT_EQ(cell->accessoryType(), own ? ui::TableViewCellAccessoryType::DetailDisclosureButton
                                             : ui::TableViewCellAccessoryType::DisclosureIndicator);
        EXPECT_FALSE(cell->detailTextLabel()->isUserInteractionEnabled()) << "taps on the text reach the row";
    }
}

TEST_F(ListRow, FollowsTheEditorsUpdateForItsOwnArticleOnly)
{
    auto cell = row(article(42, "Before"));
    auto& center = ns::NotificationCenter::defaultCenter();
    // An article with another id and an object that is not a dictionary both leave the row as it
    // was.
    center.postNotificationName("NOTIFICATION_KEY_UPDATE", ns::Json(article(43, "Other")));
    center.postNotificationName("NOTIFICATION_KEY_UPDATE", std::string("not a dictionary"));
    EXPECT_EQ(cell->detailTextLabel()->text(), "Before\ntext");

    // The same id as text names the same article.
    ns::Json edited = article(42, "After");
    edited["id"] = "42";
    center.postNotificationName("NOTIFICATION_KEY_UPDATE", edited);
    EXPECT_EQ(cell->detailTextLabel()->text(), "After\ntext");

    // A freed row is no longer told.
    std::weak_ptr<UIArticleListTableViewCell> gone = cell;
    cell.reset();
    EXPECT_TRUE(gone.expired());
    // Nothing is checked after this post; the case passes only if the post runs without touching
    // the freed row.
    center.postNotificationName("NOTIFICATION_KEY_UPDATE", ns::Json(article(42, "Again")));
}

TEST_F(ListRow, NeverShowsAnotherWritersFace)
{
    // Alice (3) has a face, Dana (9) has none; Alice's answer comes late when `slow` says so.
    struct Case {
        const char* name;
        bool slow;
    };
    const Case cases[] = {
        {"a reused row whose new writer has no face", false},
        {"the previous article's face arriving after the row moved on", true},
    };
    const auto face = articletest::pngOfColour(4, 255, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HttpServer faces; // a port of its own: nothing cached from the case before
        faces.get("/pelk/userface", [&](const testsupport::HttpRequest& request, testsupport::HttpReply& response) {
            // Every id but 3 gets a user without a face, which is Dana's case.
            if (request.param("id") != "3") {
                response.setContent(R"({"accountID": 9, "username": "dana@example.org"})", "application/json");
                return;
            }
            // The 0.3 s delay makes Alice's answer come back after the row has already been given
            // Dana's article.
            if (c.slow)
                response.delay = 0.3;
            response.setContent(articletest::faceReply(face), "application/json");
        });
        PelkServer::shareServer()->setPort(faces.port());

        auto cell = UIArticleListTableViewCell::make(ui::TableViewCellStyle::Subtitle, "article_cell_identifier0_0");
        auto placeholder = cell->authFaceImageView()->image();
        ASSERT_TRUE(placeholder);
        cell->setArticleDictionary(article(1, "Alice's"));
        // In the fast case the row first really shows Alice's face, so the reuse starts from a
        // face and not from the placeholder.
        if (!c.slow) {
            ASSERT_TRUE(articletest::runUntil([&] { return cell->authFaceImageView()->image() != placeholder; }));
        }

        ns::Json danas = article(2, "Dana's");
        danas["auth_id"] = 9;
        ns::LogCapture log;
        cell->setArticleDictionary(danas);
        // Changing the article puts the placeholder back at once, before any answer for Dana
        // comes.
        EXPECT_EQ(cell->authFaceImageView()->image(), placeholder);
        // Both answers have come once both are in the cache.
        auto& manager = PelkRequestManager::defaultPelkRequestManager();
        auto alicesFace = PelkServer::shareServer()->buildURL("pelk/userface?id=3");
        auto danasFace = PelkServer::shareServer()->buildURL("pelk/userface?id=9");
        // Both addresses being cached shows that both replies were handled. The extra 0.2 s leaves
        // time for a late completion to reach the image view if it were going to.
        ASSERT_TRUE(articletest::runUntil([&] { return manager.cached(alicesFace) && manager.cached(danasFace); }));
        settle(0.2);
        EXPECT_EQ(cell->authFaceImageView()->image(), placeholder) << "Dana's article shows Alice's face";
        EXPECT_TRUE(log.contains("User's face is nil"));
    }
}

TEST_F(ListRow, AHugeFaceIsDecodedAtTheSizeShownWithoutHoldingTheMainThread)
{
    // 14000 x 14000 pixels in well under a megabyte: decoded whole it took 8 s on the main
    // thread and 1.5 GB, for a picture drawn 56 points wide.
    auto dir = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "list";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "huge-face.png").string();
    // The picture is made once with ffmpeg under the build folder. It is written under a temporary
    // name and then renamed, so a failed run leaves no half-written file to be reused.
    if (!std::filesystem::exists(path)) {
        const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0xff0000:s=14000x14000 "
                                 "-frames:v 1 -pix_fmt rgb24 '" + path + ".tmp.png' && mv '" + path + ".tmp.png' '" + path + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // storedSize gives the dimensions without decoding the whole picture.
    ASSERT_EQ(cg::ImageCodec::storedSize(png), (std::pair<unsigned, unsigned>(14000, 14000)));

    testsupport::HttpServer faces;
    faces.get("/pelk/userface", [&](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
        response.setContent(articletest::faceReply(png), "application/json");
    });
    PelkServer::shareServer()->setPort(faces.port());

    auto cell = UIArticleListTableViewCell::make(ui::TableViewCellStyle::Subtitle, "article_cell_identifier0_0");
    const auto placeholder = cell->authFaceImageView()->image();
    // ru_maxrss is the process's peak resident size, in kilobytes on Linux, so the limit below,
    // 300 × 1024, is 300 MB.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const long peakBefore = usage.ru_maxrss;

    // `holds` records the longest stretch the main thread was busy. threadCpuSeconds times only
    // the configuring call itself, so the two limits test different things.
    testsupport::MainThreadHolds holds;
    const double started = testsupport::threadCpuSeconds();
    cell->setArticleDictionary(article(1, "Huge face"));
    const double configuring = testsupport::threadCpuSeconds() - started;
    ASSERT_TRUE(articletest::runUntil([&] { return cell->authFaceImageView()->image() != placeholder; }, 120))
        << "the face never showed";
    const double longest = holds.stop();
    // Both time limits are multiplied by testsupport::timeScale().
    EXPECT_LT(configuring, 0.1 * testsupport::timeScale()) << "the row was held while it was being configured";
    EXPECT_LT(longest, 0.5 * testsupport::timeScale()) << "the main thread was held " << longest << " s";

    // Holding the image object keeps it alive while its pixels are read through the reference
    // below.
    const auto shownHeld = cell->authFaceImageView()->image()->CGImage();

    const auto& shown = *shownHeld;
    // The face must be decoded at least as wide as it is drawn in pixels (bounds width times
    // screen scale) and at most twice that.
    const double pixels = cell->authFaceImageView()->bounds().width() * ui::Screen::mainScreen().scale();
    EXPECT_GE(shown.width(), pixels);
    EXPECT_LE(shown.width(), 2 * pixels) << "decoded far larger than it is drawn";
    EXPECT_EQ(shown.width(), shown.height());
    EXPECT_TRUE(nearColour(shown.pixelAt(shown.width() / 2, shown.height() / 2), cg::Color(1, 0, 0, 1)));
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss - peakBefore, 300L * 1024) << "peak memory grew by " << (usage.ru_maxrss - peakBefore) / 1024 << " MB";
}

TEST_F(ListRow, LikeShowsTheServersCountAndIgnoresFailures)
{
    auto cell = row(article(42, "Liked"));
    const std::string like = "/article/like_article_json.html";
    struct Case {
        const char* name;
        listtest::FakeListSite::Reply reply;
        std::string title;
        bool logged;
    };
    // Only a 200 reply with a "result" updates the title. The result may be text or a number.
    // Failures keep the previous "7" and log nothing, and each success logs its count exactly
    // once.
    const Case cases[] = {
        {"count", {200, R"({"result":"7"})"}, "7", true},
        {"server error", {500, "{}"}, "7", false},
        {"refused", {200, R"({"error":"not login"})"}, "7", false},
        {"numeric count", {200, R"({"result":8})"}, "8", true},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        m_site.answer(like, c.reply);
        ns::LogCapture log;
        cell->likeButtonAction();
        ASSERT_TRUE(m_site.waitFor(like, ++sent)) << c.name;
        EXPECT_EQ(cell->likeButton()->currentTitle(), c.title) << c.name;
        EXPECT_EQ(log.count("Liked num: " + c.title), c.logged ? 1u : 0u) << c.name;
    }
    // The first like request names article 42 in its id parameter.
    EXPECT_EQ(m_site.targets(like).front(), like + "?id=42");
    // The dictionary keeps its own count for the next time it is shown.
    cell->setArticleDictionary(cell->articleDictionary());
    // The site's counts are not written back into the dictionary, so it still shows its own 2.
    EXPECT_EQ(cell->likeButton()->currentTitle(), "2");
}

TEST_F(ListRow, ShareOffersTheAddressAnchoredToTheButton)
{
    {
        ns::LogCapture log;
        // A missing key, an empty string and text that is not an address each log the message and
        // present nothing.
        for (ns::Json url : {ns::Json(nullptr), ns::Json(""), ns::Json("no address")}) {
            ns::Json dictionary = article(1, "T");
            if (url.is_null())
                dictionary.erase("url");
            else
                dictionary["url"] = url;
            row(dictionary)->shareButtonAction();
        }
        EXPECT_EQ(log.count("share url is nil"), 3u);
        EXPECT_EQ(m_root->presentedViewController(), nullptr);
    }

    auto cell = row(article(5, "T"));
    // The frame places the share button, whose frame then becomes the popover's source rectangle.
    cell->setFrame(cg::Rect(0, 0, 400, 120));
    cell->shareButtonAction();
    auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(m_root->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->activityItems(), std::vector<std::string> {"http://127.0.0.1/article/5.html"});
    ASSERT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::Popover) << "the desktop shows a popover";
    EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), cell);
    expectFrame(sheet->popoverPresentationController()->sourceRect(), cell->shareButton()->frame());
}

TEST_F(ListRow, CommentWithoutAccountAsksToSignInFirst)
{
    auto cell = row(article(5, "T"));
    cell->commentButtonAction();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(m_root->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Prohibit");
    EXPECT_EQ(alert->message(), "Can't comment before login.");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Login");
    EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Destructive);
    EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
    EXPECT_EQ(alert->actions()[1]->style(), ui::AlertActionStyle::Cancel);

    // Cancel dismisses the alert without making a login screen; the row's loginController stays
    // null.
    alert->chooseAction(alert->actions()[1]);
    settle();
    EXPECT_EQ(m_root->presentedViewController(), nullptr);
    EXPECT_EQ(cell->loginController(), nullptr) << "Cancel does nothing";
}

TEST_F(ListRow, CommentOpensTheComposerFullScreenForASignedInUser)
{
    signIn();
    auto cell = row(article(42, "T"));
    cell->commentButtonAction();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(m_root->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    auto composer = std::dynamic_pointer_cast<UICommentViewController>(navigation->topViewController());
    ASSERT_TRUE(composer);
    // The composer gets the article's id as text, "42" for the number 42.
    EXPECT_EQ(composer->article_id(), "42");
}

TEST_F(ListRow, LoginFromTheCommentAlertClosesOnASuccessfulSignIn)
{
    auto cell = row(article(5, "T"));
    cell->commentButtonAction();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(m_root->presentedViewController());
    ASSERT_TRUE(alert);
    // Action 0 is Login. It presents the login screen in a navigation controller over the full
    // screen, and the row keeps that screen in loginController.
    alert->chooseAction(alert->actions()[0]);
    settle();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(m_root->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->modalPresentationStyle(), ui::ModalPresentationStyle::OverFullScreen);
    auto login = std::dynamic_pointer_cast<PelkLoginViewController>(navigation->topViewController());
    ASSERT_TRUE(login);
    EXPECT_EQ(cell->loginController(), login);

    // A handler call reporting failure, here with "403", leaves the login screen presented.
    login->loginHandler()(false, nullptr, "403");
    settle();
    EXPECT_EQ(m_root->presentedViewController(), navigation) << "a failed sign-in leaves the screen up";
    // The user is signed in before the success call, so the handler gets a real current user.
    signIn();
    login->loginHandler()(true, PelkServer::shareServer()->currentUser(), std::nullopt);
    settle();
    EXPECT_EQ(m_root->presentedViewController(), nullptr);
}

}
