/*
 * These tests cover the mp3 and file attachment rows, which share UIArticleAttachmentTableViewCell
 * and its download button. They drive each row against a local PelkCacheTestServer: the name and
 * size shown, a single fetch into the PelkRequestManager cache, a copy written to Documents, and a
 * share sheet presented on it. They also cover retry after a failed download, reuse with a new
 * dictionary, and names that must never become a copy. Further parameterised suites check the
 * popover anchoring per device idiom, the static escapedAddress and copyName helpers, and how the
 * labels are laid out against the button. Every row is put in a RowWindow and given its frame
 * before its dictionary is set.
 */
#include "article/view/UIArticleFileTableViewCell.h"
#include "article/view/UIArticleMP3TableViewCell.h"
#include "article/tests/rows/RowsTestSupport.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverPresentationController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace rowstest;
using Idiom = ns::UserInterfaceIdiom;

namespace {

// Registered with gtest before any test runs; the pointer is kept only so the call happens during
// static initialisation.
const auto* const home = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

// Reads the whole file as bytes; a file that cannot be opened reads as empty text, so a comparison
// fails instead of throwing.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The twins behind one face: make a row and give it its dictionary.
struct Twin {
    // Used both as the printed row kind and as the test-name suffix.
    const char* name;
    // The dictionary key that holds the attachment's address.
    const char* addressKey;
    std::function<std::shared_ptr<UIArticleAttachmentTableViewCell>()> make;
    // Must cast to the concrete type that make builds; the two lambdas of one Twin belong
    // together.
    std::function<void(UIArticleAttachmentTableViewCell&, const ns::Json&)> set;
};

const Twin mp3Row{"mp3", "mp3",
    [] { return UIArticleMP3TableViewCell::make(ui::TableViewCellStyle::Subtitle, "ArticleViewMp3Cell"); },
    [](UIArticleAttachmentTableViewCell& row, const ns::Json& d) { static_cast<UIArticleMP3TableViewCell&>(row).setMp3Dictionary(d); }};
const Twin fileRow{"file", "file",
    [] { return UIArticleFileTableViewCell::make(ui::TableViewCellStyle::Subtitle, "ArticleViewFileCell"); },
    [](UIArticleAttachmentTableViewCell& row, const ns::Json& d) { static_cast<UIArticleFileTableViewCell&>(row).setFileDictionary(d); }};

// Lets gtest print the parameter readably in failure messages.
std::ostream& operator<<(std::ostream& out, const Twin& twin) { return out << twin.name << " row"; }

class AttachmentRowTest : public ::testing::TestWithParam<Twin> {
protected:
    std::shared_ptr<UIArticleAttachmentTableViewCell> makeRow(const ns::Json& dictionary)
    {
        // Frame and window come before the dictionary, so the setter lays out at the real width
        // and can present sheets.
        auto row = GetParam().make();
        row->setFrame(cg::Rect(0, 0, 1010, 54)); // what the article screen gives it
        window.show(row);
        GetParam().set(*row, dictionary);
        return row;
    }
    // The default 2048 bytes shows as "2 KB".
    ns::Json attachment(const std::string& path, const std::string& filename, long long size = 2048)
    {
        return {{GetParam().addressKey, server.url(path)}, {"filename", filename}, {"size", size}};
    }
    void press(const std::shared_ptr<UIArticleAttachmentTableViewCell>& row)
    {
        auto button = row->downloadButton();
        // A real tap at the button's centre in window coordinates (nullptr target), so hit testing
        // and action dispatch run as they would on screen.
        window.headless.backend->tap(button->convertPointTo(button->bounds().center(), nullptr));
    }
    std::shared_ptr<ui::ActivityViewController> sheet() const
    {
        // Null when nothing is presented or when the presented controller is not an activity
        // sheet.
        return std::dynamic_pointer_cast<ui::ActivityViewController>(window.root->presentedViewController());
    }
    static std::string title(const std::shared_ptr<UIArticleAttachmentTableViewCell>& row)
    {
        // Empty text when no title is set for the normal state.
        return row->downloadButton()->titleForState(ui::ControlState::Normal).value_or("");
    }

    RowWindow window;
    PelkCacheTestServer server;
};

TEST_P(AttachmentRowTest, ShowsNameSizeAndADownloadButton)
{
    auto row = makeRow(attachment("/a.bin", "Notes.pdf"));
    EXPECT_EQ(row->textLabel()->text(), "Notes.pdf");
    EXPECT_EQ(row->detailTextLabel()->text(), "2 KB");
    EXPECT_EQ(title(row), "Download");
    EXPECT_EQ(row->downloadButton()->superview().get(), row.get());
    // Made at 320 x 44, then given 54 points: still 20 points from the right, still centred.
    EXPECT_EQ(row->downloadButton()->frame(), cg::Rect(910, 12, 80, 30));
    // Setting the dictionary alone never contacts the server.
    EXPECT_EQ(server.totalRequests(), 0);
}

TEST_P(AttachmentRowTest, DownloadFetchesOnceThenSharesACopyInDocuments)
{
    // The reply is registered under the raw path, with its space, "#" and accented letter
    // unescaped.
    server.setReply("/media/a b#é.bin", reply(200, "attachment bytes"));
    auto row = makeRow(attachment("/media/a b#é.bin", "uploads/2024/Lecture notes.pdf"));
    // Cached under the escaped address: the space and "#" encoded, the accented letter kept.
    EXPECT_EQ(row->fileURL(), server.url("/media/a%20b%23é.bin"));

    press(row);
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    // Exactly one request was made, even though the sheet appeared only after the copy was
    // written.
    EXPECT_EQ(server.requestCount("/media/a b#é.bin"), 1);
    EXPECT_EQ(title(row), "Share");
    // Only the filename's last component is used, so "uploads/2024/" is dropped and the copy sits
    // directly in Documents.
    auto copy = ns::documentsDirectory() + "/Lecture notes.pdf";
    EXPECT_EQ(fileText(copy), "attachment bytes");
    // The sheet shares the copy as a file URL, not the cached file or the remote address.
    EXPECT_EQ(sheet()->activityItems(), std::vector<std::string>{ns::fileURLWithPath(copy)});
    EXPECT_TRUE(PelkRequestManager::defaultPelkRequestManager().cached(row->fileURL()));
    // Saves one snapshot per twin, named after it.
    window.headless.backend->saveSnapshot(uitest::snapshotPath(std::string("article-attachment-share-") + GetParam().name));
}

TEST_P(AttachmentRowTest, CachedAttachmentSharesWithoutARequest)
{
    auto address = server.url("/cached.bin");
    primeCache(server, "/cached.bin", address, "cached bytes", true);
    auto copy = ns::documentsDirectory() + "/song.mp3";
    ASSERT_TRUE(ns::FileManager::writeString(copy, "an older copy of the same name", true));
    auto row = makeRow(attachment("/cached.bin", "song.mp3"));
    EXPECT_EQ(title(row), "Share");

    press(row);
    // The copy is written on a worker; the sheet opens on it, without a request.
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    EXPECT_EQ(fileText(copy), "cached bytes");
    settle();
    EXPECT_EQ(server.requestCount("/cached.bin"), 1); // the priming only
}

TEST_P(AttachmentRowTest, FailedDownloadIsLoggedAndPressingAgainRetries)
{
    server.setReply("/gone.bin", reply(404, "not here"));
    auto row = makeRow(attachment("/gone.bin", "gone.pdf"));
    ns::LogCapture log;
    press(row);
    // The failure shows only in the log, so the test waits on the log text.
    ASSERT_TRUE(waitFor([&] { return log.contains("Return Error:404"); }));
    // The button returns to "Download" and no sheet opens, so the row can be pressed again.
    EXPECT_EQ(title(row), "Download");
    EXPECT_FALSE(sheet());

    server.setReply("/gone.bin", reply(200, "back again"));
    press(row);
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    // Two requests in total: the 404 was not cached, so the retry went to the server.
    EXPECT_EQ(server.requestCount("/gone.bin"), 2);
    EXPECT_EQ(fileText(ns::documentsDirectory() + "/gone.pdf"), "back again");
}

TEST_P(AttachmentRowTest, ReusedRowShowsTheStateOfItsNewAttachment)
{
    primeCache(server, "/kept.bin", server.url("/kept.bin"), "kept", true);
    auto row = makeRow(attachment("/kept.bin", "kept.pdf"));
    EXPECT_EQ(title(row), "Share");
    // Reuse goes through the setter alone; 5 × 1048576 bytes shows as "5 MB".
    GetParam().set(*row, attachment("/other.bin", "other.pdf", 5 * 1048576));
    EXPECT_EQ(title(row), "Download");
    EXPECT_EQ(row->textLabel()->text(), "other.pdf");
    EXPECT_EQ(row->detailTextLabel()->text(), "5 MB");
}

TEST_P(AttachmentRowTest, NameThatIsAFolderRemovesAndWritesNothing)
{
    primeCache(server, "/evil.bin", server.url("/evil.bin"), "payload", true);
    auto cacheFolder = ns::documentsDirectory() + "/Cache";
    ASSERT_TRUE(std::filesystem::is_directory(cacheFolder));
    // "../Cache" reduces to "Cache", the HTTP cache folder inside Documents. The others reduce to
    // no name at all, so none of them may produce a copy.
    for (const char* name : {"../Cache", "Cache", "", ".", ".."}) {
        SCOPED_TRACE(name);
        auto row = makeRow(attachment("/evil.bin", name));
        press(row);
        // Nothing is expected to happen, so there is no condition to wait on; a short settle gives
        // any worker time to act.
        settle(0.05);
        EXPECT_FALSE(sheet());
        EXPECT_TRUE(std::filesystem::is_directory(cacheFolder)) << "the HTTP cache must survive";
        EXPECT_TRUE(PelkRequestManager::defaultPelkRequestManager().cached(server.url("/evil.bin")));
    }
    // The ".." in a name must not reach outside Documents and create a Cache folder in the home
    // folder.
    EXPECT_FALSE(std::filesystem::exists(ns::homeDirectory() + "/Cache"));
}

INSTANTIATE_TEST_SUITE_P(Twins, AttachmentRowTest, ::testing::Values(mp3Row, fileRow),
    [](const auto& info) { return std::string(info.param.name); });

struct PopoverCase {
    Idiom idiom;
    // Whether the sheet is expected to appear as a popover for this idiom.
    bool popover;
};

std::ostream& operator<<(std::ostream& out, const PopoverCase& c) { return out << rowstest::idiomName(c.idiom); }

class AttachmentSheetTest : public ::testing::TestWithParam<PopoverCase> {};

TEST_P(AttachmentSheetTest, OpensAsAPopoverAtTheButtonOnMacAndPad)
{
    RowWindow window;
    PelkCacheTestServer server;
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(GetParam().idiom);
    primeCache(server, "/p.bin", server.url("/p.bin"), "bytes", true);
    auto row = UIArticleFileTableViewCell::make(ui::TableViewCellStyle::Subtitle, "ArticleViewFileCell");
    row->setFrame(cg::Rect(0, 100, 1010, 54));
    window.show(row);
    row->setFileDictionary({{"file", server.url("/p.bin")}, {"filename", "p.txt"}, {"size", 5}});

    // Called directly rather than tapped, so only the presentation is tested.
    row->downloadAction();
    ASSERT_TRUE(waitFor([&] { return window.root->presentedViewController() != nullptr; }));
    auto sheet = window.root->presentedViewController();
    EXPECT_EQ(sheet->modalPresentationStyle() == ui::ModalPresentationStyle::Popover, GetParam().popover);
    if (GetParam().popover) {
        auto popover = sheet->popoverPresentationController();
        EXPECT_EQ(popover->sourceView(), row);
        // The anchor is the button's frame, which is in the row's own coordinates because the
        // button is a direct subview.
        EXPECT_EQ(popover->sourceRect(), row->downloadButton()->frame());
    }
}

INSTANTIATE_TEST_SUITE_P(Idioms, AttachmentSheetTest, ::testing::Values(
    PopoverCase{Idiom::Mac, true}, PopoverCase{Idiom::Pad, true}, PopoverCase{Idiom::Phone, false}),
    rowstest::PrintedCaseName());

struct EscapeCase {
    const char* address;
    const char* escaped;
};

std::ostream& operator<<(std::ostream& out, const EscapeCase& c) { return out << '"' << c.address << '"'; }

class AttachmentAddressTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(AttachmentAddressTest, EscapesExactlyTheFourteenCharacters)
{
    EXPECT_EQ(UIArticleAttachmentTableViewCell::escapedAddress(GetParam().address), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AttachmentAddressTest, ::testing::Values(
    EscapeCase{"http://h/a b#c", "http://h/a%20b%23c"},
    EscapeCase{"http://h/`#%^{}\"[]|\\<> ", "http://h/%60%23%25%5E%7B%7D%22%5B%5D%7C%5C%3C%3E%20"},
    EscapeCase{"http://h/already%20escaped", "http://h/already%2520escaped"},
    EscapeCase{"http://h/café/日本.mp3", "http://h/café/日本.mp3"},
    EscapeCase{"http://h/p?q=1&r=a+b;c:d@e'f(g)h*i!j~k$l,m", "http://h/p?q=1&r=a+b;c:d@e'f(g)h*i!j~k$l,m"},
    EscapeCase{"", ""}),
    rowstest::PrintedCaseName());

struct NameCase {
    const char* filename;
    std::optional<std::string> copy;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << '"' << c.filename << '"'; }

class AttachmentNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(AttachmentNameTest, CopyLandsDirectlyInDocuments)
{
    // Only the last path component is kept, with any trailing slash dropped. An empty component,
    // "." or ".." gives no name, so "a/.." and "/" yield nothing.
    EXPECT_EQ(UIArticleAttachmentTableViewCell::copyName(GetParam().filename), GetParam().copy) << GetParam().filename;
}

INSTANTIATE_TEST_SUITE_P(Names, AttachmentNameTest, ::testing::Values(
    NameCase{"song.mp3", "song.mp3"},
    NameCase{"uploads/2024/song.mp3", "song.mp3"},
    NameCase{"/etc/passwd", "passwd"},
    NameCase{"../../outside.txt", "outside.txt"},
    NameCase{"folder/", "folder"},
    NameCase{"", std::nullopt},
    NameCase{".", std::nullopt},
    NameCase{"..", std::nullopt},
    NameCase{"a/..", std::nullopt},
    NameCase{"/", std::nullopt}),
    rowstest::PrintedCaseName());

}

// A long name ran under the "Download" button: the name and the size end before it.
TEST(AttachmentRowLayoutTest, ALongNameEndsBeforeTheButton)
{
    RowWindow window;
    auto row = UIArticleFileTableViewCell::make(ui::TableViewCellStyle::Subtitle, "ArticleViewFileCell");
    // 600 points wide with the 80-point button 20 points from the right edge, so the button starts
    // at x = 500.
    row->setFrame(cg::Rect(0, 100, 600, 54));
    window.show(row);
    row->setFileDictionary({{"file", "http://127.0.0.1:9/x.bin"},
        {"filename", "A very long name of a recording made on a holiday that goes on and on and on.pdf"}, {"size", 5}});
    row->layoutIfNeeded();
    const double buttonStart = row->downloadButton()->frame().minX();
    for (const auto& label : {row->textLabel(), row->detailTextLabel()}) {
        EXPECT_LE(label->frame().maxX(), buttonStart);
        // Besides ending before the button, a label cuts its text at the end rather than wrapping.
        EXPECT_EQ(label->lineBreakMode(), cg::LineBreakMode::byTruncatingTail);
    }
    // A narrow window keeps the labels whole in width, never negative.
    row->setFrame(cg::Rect(0, 100, 60, 54));
    row->layoutIfNeeded();
    // At 60 points the button would start at 60 − 20 − 80 = −40, so label widths must be clamped
    // at zero.
    EXPECT_GE(row->textLabel()->frame().width(), 0);
}
