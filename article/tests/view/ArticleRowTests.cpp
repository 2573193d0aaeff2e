// The title, text and comment rows of the article screen, headless.
#include "ArticleViewTestSupport.h"
#include "article/view/UIArticleCommentViewTableViewCell.h"
#include "article/view/UIArticleViewTextTableViewCell.h"
#include "article/view/UIArticleViewTitleTableViewCell.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using ui::TableViewCellStyle;

namespace {

// An unbounded height, so the measurement only wraps lines at the given width.
constexpr double infinite = std::numeric_limits<double>::infinity();

// Measures multi-line text at a fixed width, counting line fragments and the font's leading. This
// predicts the comment label's height without going through the row.
double measuredHeight(const std::string& text, const cg::Font& font, double width)
{
    cg::TextAttributes attributes;
    attributes.font = font;
    return cg::boundingRectWithSize(text, cg::Size(width, infinite),
        cg::usesLineFragmentOrigin | cg::usesFontLeading, attributes).size.height;
}

// The single-line width of a name in the given font. The row places the time label after this
// width.
double nameWidth(const std::string& text, const cg::Font& font)
{
    cg::TextAttributes attributes;
    attributes.font = font;
    return cg::sizeWithAttributes(text, attributes).width;
}

// The row is 400 points wide. Every press lands at its middle, (200, 15).
TEST(UIArticleViewTitleTableViewCell, ALongPressCallsTheHandlerAtEveryStage)
{
    uitest::HeadlessWindow w({400, 200});
    auto row = UIArticleViewTitleTableViewCell::make(TableViewCellStyle::Default, "titleCellIdentifier");
    row->setFrame(cg::Rect(0, 0, 400, 30));
    w.window->addSubview(row);
    row->setTitle("Spring walk");
    EXPECT_EQ(row->titleLabel()->text(), "Spring walk");
    EXPECT_EQ(row->titleLabel()->frame(), cg::Rect(0, 0, 400, 30)) << "the label follows the row's width";

    // Without a handler a press does nothing.
    w.backend->pointerDown({200, 15});
    // Holding for 0.7 seconds gives the press time to be recognised as a long press. With no
    // handler set, nothing may happen.
    ns::RunLoop::main().runFor(0.7);
    w.backend->pointerUp({200, 15});

    int calls = 0;
    row->setLongPressHandler([&] { ++calls; });
    w.backend->pointerDown({200, 15});
    // Calls are counted from the moment the press is recognised, with up to 3 seconds for that to
    // happen.
    ASSERT_TRUE(articletest::runUntil([&] { return calls > 0; }, 3));
    w.backend->pointerUp({200, 15});
    // Two stages reach the handler, recognition and the pointer coming up, so at least 2 calls are
    // expected.
    EXPECT_GE(calls, 2) << "recognised and ended both call the handler";

    // A tap is no long press.
    calls = 0;
    // A quick tap never reaches a recognised long press, so the count stays at zero.
    w.backend->tap({200, 15});
    EXPECT_EQ(calls, 0);
}

TEST(UIArticleViewTextTableViewCell, GrowsToTheWholeLaidOutBodyPlusFivePoints)
{
    uitest::HeadlessWindow w({360, 400});
    auto row = UIArticleViewTextTableViewCell::make(TableViewCellStyle::Default, "textCellIdentifier");
    row->setFrame(cg::Rect(0, 0, 360, 44));
    w.window->addSubview(row);
    // The body mixes "\r\n" with a blank "\n\n" line, so layout has to handle both kinds of break.
    const std::string body =
        "The first paragraph walks along the river and keeps going for a good while.\r\n"
        "The second one turns back towards the town.\n\nThe third ends the day.";
    row->setText(body);
    EXPECT_EQ(row->text(), body);

    const auto& textView = *row->textTextView();
    const cg::Rect frame = textView.frame();
    // The text view sits 5 points in from each side, 360 − 10 = 350, and 2 points down.
    EXPECT_EQ(frame.origin, cg::Point(5, 2));
    EXPECT_EQ(frame.size.width, 350);
    const double textHeight = textView.textLayout()->size().height;
    EXPECT_GT(textHeight, 3 * UIArticleViewTextTableViewCell::textFont().lineHeight()) << "three paragraphs";
    // Every line shows: the text's bottom lies inside the view, with no more than the
    // container's bottom inset left over.
    const double textBottom = textView.textOrigin().y - textView.contentOffset().y + textHeight;
    EXPECT_LE(textBottom, frame.size.height);
    EXPECT_GE(textBottom, frame.size.height - textView.textContainerInset().bottom - 1);
    ASSERT_TRUE(row->heightFromConstraints());
    // The row's height is the text view's height plus 5, so an empty body leaves exactly 5.
    EXPECT_DOUBLE_EQ(*row->heightFromConstraints(), frame.size.height + 5);
    EXPECT_FALSE(textView.isEditable());
    w.backend->saveSnapshot(uitest::snapshotPath("article-text-row"));

    // An empty body takes no room.
    row->setText("");
    EXPECT_DOUBLE_EQ(*row->heightFromConstraints(), 5);

    // Every text row shows the one text font (face and size), the one its heights are measured in.
    auto other = UIArticleViewTextTableViewCell::make(TableViewCellStyle::Default, "textCellIdentifier");
    EXPECT_TRUE(other->textTextView()->font() == row->textTextView()->font());
    EXPECT_TRUE(other->textTextView()->font() == UIArticleViewTextTableViewCell::textFont());
    EXPECT_EQ(other->textTextView()->font().pointSize(), 18);
    // One line, however long the text.
    EXPECT_DOUBLE_EQ(UIArticleViewTextTableViewCell::heightForText(body.substr(0, 70)),
        UIArticleViewTextTableViewCell::heightForText("one"));
}

// Each comment test pins the clock at 1,750,000,000 seconds and points face requests at the
// loopback address. TearDown puts the real clock back for later tests.
class CommentRow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ns::Clock::setForTesting([] { return 1'750'000'000.0; }); // 2025-06-15 15:06:40 UTC
        // Face requests go to a server that answers nothing useful unless a test says so.
        articletest::useLoopback(1);
    }
    void TearDown() override { ns::Clock::reset(); }

    std::shared_ptr<UIArticleCommentViewTableViewCell> makeRow()
    {
        // The rows are 375 points wide in Subtitle style. The layout numbers in the tests below
        // assume these values.
        auto row = UIArticleCommentViewTableViewCell::make(TableViewCellStyle::Subtitle, "commentCellIdentifier");
        row->setFrame(cg::Rect(0, 0, 375, 44));
        return row;
    }
    // Ann (id 8) has a red face; any other writer answers an account without one.
    void serveOnlyAnnsFace(const std::string& facelessUsername)
    {
        // Writer id 8 gets the red 4-pixel face. Any other id gets an account with id 9 and the
        // given username, which carries no face.
        site.get("/pelk/userface", [this, facelessUsername](const testsupport::HttpRequest& request,
                                                          testsupport::HttpReply& response) {
            if (request.param("id") == "8")
                response.setContent(articletest::faceReply(red), "application/json");
            else
                response.setContent(ns::format(R"({"accountID": 9, "username": "%s"})", facelessUsername.c_str()),
                                    "application/json");
        });
        // Face requests are redirected to this server only after its route exists, so no request
        // can arrive first and find the route missing.
        articletest::useLoopback(site.port());
    }
    TemporaryHome home;
    const std::vector<std::uint8_t> red = articletest::pngOfColour(4, 255, 0, 0);
    testsupport::HttpServer site;
};

// A one-line comment gets a 30-point label and a row of 30 + 37 = 67. Longer text grows the label
// to its height measured at 281 points, and the row stays 37 points taller than the label.
TEST_F(CommentRow, HeightFollowsTheCommentWithAFloorOfOneLine)
{
    auto row = makeRow();
    EXPECT_EQ(row->textLabel()->frame(), cg::Rect(84, 32, 281, 36)) << "as built";
    EXPECT_NE(row->authFaceImageView()->image(), nullptr) << "the anonymous face from PelkArticle.bundle";

    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Ann", "text": "Nice", "auth_id": 8})"));
    EXPECT_EQ(row->textLabel()->text(), "Nice");
    EXPECT_EQ(row->textLabel()->frame(), cg::Rect(84, 32, 281, 30));
    EXPECT_DOUBLE_EQ(*row->heightFromConstraints(), 67);

    std::string longText;
    for (int i = 0; i < 30; ++i)
        longText += "a comment that goes on ";
    row->setCommentDictionary(ns::Json{{"auth_name", "Ann"}, {"text", longText}, {"auth_id", 8}});
    const double expected = measuredHeight(longText, row->textLabel()->font(), 281);
    EXPECT_GT(expected, 60);
    EXPECT_DOUBLE_EQ(row->textLabel()->frame().size.height, expected);
    EXPECT_DOUBLE_EQ(*row->heightFromConstraints(), expected + 37);
}

TEST_F(CommentRow, TheTimeStandsFivePointsAfterTheName)
{
    // The long, short, null and missing names all place the time label at 84 plus the name's width
    // plus 5. With an empty name that is 89, at y 13, 120 by 14.
    struct Case {
        const char* comment;
        std::string name;
    } cases[] = {
        {R"({"auth_name": "Maximilian Alexander von Richthofen-Weissenberg", "text": "x"})",
         "Maximilian Alexander von Richthofen-Weissenberg"},
        {R"({"auth_name": "Ann", "text": "x"})", "Ann"},
        {R"({"auth_name": null, "text": "x"})", ""},
        {R"({"text": "x"})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        auto row = makeRow();
        row->setCommentDictionary(ns::Json::parse(c.comment));
        EXPECT_EQ(row->authNameLabel()->text(), c.name);
        const double x = 84 + nameWidth(c.name, row->authNameLabel()->font()) + 5;
        EXPECT_EQ(row->timeLabel()->frame(), cg::Rect(x, 13, 120, 14));
    }
}

// The pinned clock and the server date are 300 seconds apart, which gives "5 min ago".
TEST_F(CommentRow, TheRelativeTimeComesFromTheServerDate)
{
    auto row = makeRow();
    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Ann", "text": "x", "date": "2025-06-15 15:01:40"})"));
    EXPECT_EQ(row->timeLabel()->text(), "5 min ago");

    // Reused for a comment without a date, the row keeps the time it showed.
    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Bo", "text": "y"})"));
    EXPECT_EQ(row->timeLabel()->text(), "5 min ago");

    // A date the server could not have sent gives no text.
    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Bo", "text": "y", "date": "2025-06-15T15:01:40"})"));
    EXPECT_EQ(row->timeLabel()->text(), "");
}

// For writer 9 the server answers an account without a face, and the default face stays. The
// settle lets any late answer land before the image is checked.
TEST_F(CommentRow, TheWritersFaceReplacesTheDefaultAndAMissingFaceKeepsIt)
{
    serveOnlyAnnsFace("bo@example.org");

    auto row = makeRow();
    auto anonymous = row->authFaceImageView()->image();
    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Bo", "text": "x", "auth_id": 9})"));
    ASSERT_TRUE(articletest::runUntil([&] { return site.received().size() == 1; }));
    articletest::settle(0.2);
    EXPECT_EQ(row->authFaceImageView()->image(), anonymous) << "a writer without a face keeps the default";
    EXPECT_EQ(site.received()[0].target, "/pelk/userface?id=9");

    // Writer 8's answer replaces the default with the 4 by 4 red picture.
    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Ann", "text": "x", "auth_id": 8})"));
    ASSERT_TRUE(articletest::runUntil([&] { return row->authFaceImageView()->image() != anonymous; }));
    EXPECT_EQ(row->authFaceImageView()->image()->size(), cg::Size(4, 4));
}

TEST_F(CommentRow, AReusedRowShowsThePlaceholderForAWriterWithoutAFace)
{
    serveOnlyAnnsFace("dana@example.org");

    auto row = makeRow();
    auto anonymous = row->authFaceImageView()->image();
    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Ann", "text": "x", "auth_id": 8})"));
    ASSERT_TRUE(articletest::runUntil([&] { return row->authFaceImageView()->image() != anonymous; }));

    // Reused for Dana, who has no face: Ann's face must go at once and not come back.
    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Dana", "text": "y", "auth_id": 9})"));
    EXPECT_EQ(row->authFaceImageView()->image(), anonymous);
    // Two requests and a settle make sure writer 9's faceless answer has come back before the
    // placeholder is checked again.
    ASSERT_TRUE(articletest::runUntil([&] { return site.received().size() == 2; }));
    articletest::settle(0.2);
    EXPECT_EQ(row->authFaceImageView()->image(), anonymous) << "Dana's comment shows Ann's face";

    // Ann again: her face (now cached) comes back.
    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Ann", "text": "z", "auth_id": 8})"));
    ASSERT_TRUE(articletest::runUntil([&] { return row->authFaceImageView()->image() != anonymous; }));
    EXPECT_EQ(row->authFaceImageView()->image()->size(), cg::Size(4, 4));
}

TEST_F(CommentRow, AFaceThatArrivesAfterTheRowMovedOnIsDropped)
{
    // This local server, with a route of its own, serves this test. The lambda holds it by
    // reference, so it must outlive every request made here.
    testsupport::HttpServer site;
    const auto red = articletest::pngOfColour(4, 255, 0, 0);
    site.get("/pelk/userface", [&](const testsupport::HttpRequest& request, testsupport::HttpReply& response) {
        if (request.param("id") != "8") {
            response.setContent(R"({"accountID": 9, "username": "bo@example.org"})", "application/json");
            return;
        }
        response.setContent(articletest::faceReply(red), "application/json");
        // Writer 8's face comes 0.3 seconds late, by which time the row already shows another
        // writer.
        response.delay = 0.3;
    });
    articletest::useLoopback(site.port());

    auto row = makeRow();
    auto anonymous = row->authFaceImageView()->image();
    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Ann", "text": "x", "auth_id": 8})"));
    // Reused at once for a writer whose face is the default.
    row->setCommentDictionary(ns::Json::parse(R"({"auth_name": "Bo", "text": "y", "auth_id": 0})"));
    // Both sets send a request, even the one for writer 0. Settling for 0.6 seconds, twice the
    // delay, makes sure the late face has arrived, and it must not be shown.
    ASSERT_TRUE(articletest::runUntil([&] { return site.received().size() == 2; }));
    articletest::settle(0.6);
    EXPECT_EQ(row->authFaceImageView()->image(), anonymous) << "Ann's face must not land on Bo's comment";
}

} // namespace
