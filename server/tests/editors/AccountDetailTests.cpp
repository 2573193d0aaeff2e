// The account details screen on a navigation controller inside a tab bar controller, headless,
// with the shared PelkServer talking to a loopback stand-in for the site: its rows, the text
// editors it opens and what they send, and the face picked, cropped and uploaded.
#include "server/account/PelkAccountDetailTableViewController.h"
#include "server/account/PelkLineStringEditViewController.h"
#include "server/account/PelkManyLineStringEditViewController.h"
#include "server/account/UIAccountFieldEditTableViewCell.h"

#include "../AccountTestSupport.h"
#include "CropTestSupport.h"
#include "EditorTestSupport.h"

#include "platform/foundation/Base64.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <fstream>

using croptest::ScreenSize;

namespace {

// Builds the account JSON that PelkServerUserObject::initWithDictionary reads. The "face" key is
// added only when bytes are given, base64-encoded, so "no face" means a missing key and not an
// empty string. The two devices become the two rows of section 1, and emailVerified picks the
// email row's colour: green when true, red when false.
ns::Json userJSON(bool emailVerified, std::optional<ns::Bytes> face = std::nullopt)
{
    ns::Json user = {
        {"accountID", 7}, {"username", "alice@example.com"}, {"firstName", "Alice"}, {"lastName", "Liddell"},
        {"email", "alice@example.com"}, {"mobile", "0123"}, {"nickName", "Al"}, {"whatup", "Down the hole"},
        {"email_verified", emailVerified},
        {"devices", ns::Json::array({{{"model", "PC"}, {"name", "desk"}}, {{"model", "Phone"}, {"name", "pocket"}}})},
    };
    if (face)
        user["face"] = ns::base64Encode(*face);
    return user;
}

// A 64 x 64 PNG of croptest's coordinates picture. The dereference takes it that PNG encoding of a
// picture made here succeeds.
ns::Bytes facePicture()
{
    return *cg::ImagePNGRepresentation(croptest::picture(64, 64));
}

// Holds a tab bar controller whose only tab is a navigation controller with a plain root screen,
// shown in a headless window. Tests push the account screen onto it as the settings table would.
class AccountDetailTest : public AccountTest {
protected:
    // The main screen is sized before the window is made, because the crop hole's geometry follows
    // the main screen. windowSize() is virtual so the desktop fixture can make a larger window;
    // calling it here, after construction, reaches the override.
    void SetUp() override
    {
        AccountTest::SetUp();
        ui::Screen::mainScreen().setBounds({0, 0, 390, 844});
        m_shown.emplace(windowSize());
        m_navigation->navigationBar()->setTranslucent(false);
        m_tabs->setViewControllers({m_navigation});
        m_shown->window->setRootViewController(m_tabs);
        uitest::settle();
    }
    virtual cg::Size windowSize() const { return {390, 844}; }
    // Clearing the chooser keeps a later test from being answered with this test's file. The
    // window goes before the screen bounds are put back, so nothing is laid out against the
    // restored screen while it still shows.
    void TearDown() override
    {
        ui::FileChooser::setChooser(nullptr);
        m_shown.reset();
        ui::Screen::mainScreen().setBounds(m_savedScreen);
    }

    // The screen as the settings table opens it.
    std::shared_ptr<PelkAccountDetailTableViewController> open(std::shared_ptr<PelkServerUserObject> user)
    {
        auto screen = std::make_shared<PelkAccountDetailTableViewController>();
        screen->setUser(std::move(user));
        m_navigation->pushViewController(screen, true);
        uitest::settle();
        return screen;
    }
    // Returns only a cell the table has laid out, so tap() asserts on it. The ASSERT there returns
    // from the helper only, not from the test.
    std::shared_ptr<ui::TableViewCell> cell(PelkAccountDetailTableViewController& screen, long row, long section = 0)
    {
        return screen.tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, section));
    }
    // A real press through the backend at the cell's centre, converted from table to window
    // coordinates, so hit testing and the table's selection handling both take part.
    void tap(PelkAccountDetailTableViewController& screen, long row, long section = 0)
    {
        auto table = screen.tableView();
        auto c = cell(screen, row, section);
        ASSERT_TRUE(c) << "row " << row << " is not shown";
        m_shown->backend->tap(table->convertPointTo(c->frame().center(), m_shown->window.get()));
        uitest::settle();
    }
    // The face sheet is looked up on the tab bar controller, which is where these tests find what
    // the account screen presents.
    std::shared_ptr<ui::AlertController> sheet() const
    {
        return std::dynamic_pointer_cast<ui::AlertController>(m_tabs->presentedViewController());
    }
    // Empty when nothing is presented.
    std::vector<std::string> sheetTitles() const
    {
        std::vector<std::string> titles;
        if (auto s = sheet())
            for (auto& action : s->actions())
                titles.push_back(action->title());
        return titles;
    }
    // Picks the first action with that title and lets the run loop settle. It fails the test when
    // no action has that title.
    void choose(const std::string& title)
    {
        auto s = sheet();
        ASSERT_TRUE(s);
        for (auto& action : s->actions())
            if (action->title() == title) {
                s->chooseAction(action);
                uitest::settle();
                return;
            }
        FAIL() << "no action " << title;
    }
    // The photo library answers with this file (or cancels without one).
    void libraryAnswers(std::optional<std::string> path)
    {
        ui::FileChooser::setChooser([path](const ui::FileChooserRequest&, ui::FileChooser::Result result) {
            ns::RunLoop::main().post([result, path] {
                result(path ? std::optional(std::vector<std::string>{*path}) : std::nullopt);
            });
        });
    }
    // A 660 x 660 picture. In the 330-point hole at the layout's zoom of 0.5 it fills the hole
    // exactly. It is written into the fixture's scratch place as a PNG file.
    std::string writeFacePicture()
    {
        auto png = *cg::ImagePNGRepresentation(croptest::picture(660, 660));
        auto path = m_place.path() + "/face.png";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return path;
    }
    // The face row, "Select Photo", a picture from the library: the crop once it has settled.
    std::shared_ptr<UISelectImageView> pickFace(PelkAccountDetailTableViewController& screen)
    {
        libraryAnswers(writeFacePicture());
        tap(screen, 6);
        choose("Select Photo");
        auto selector = screen.imageselector();
        EXPECT_TRUE(selector);
        if (!selector)
            return nullptr;
        EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return selector->demo_view() && selector->demo_view()->superview(); }, 5));
        EXPECT_TRUE(selector->demo_view() && croptest::waitForSlide(*selector->demo_view()));
        return selector;
    }
    // The two are not opposites: each needs both bars in the same state, so a half-restored state
    // fails both checks.
    bool barsHidden() const { return m_navigation->isNavigationBarHidden() && m_tabs->tabBar()->isHidden(); }
    bool barsShown() const { return !m_navigation->isNavigationBarHidden() && !m_tabs->tabBar()->isHidden(); }

    // Member initialisers run when the fixture is constructed, before SetUp changes the main
    // screen, so this holds the bounds from before the test.
    cg::Rect m_savedScreen = ui::Screen::mainScreen().bounds();
    // Optional so that it is made in SetUp, with the virtual windowSize(), and destroyed in
    // TearDown before the screen bounds are restored.
    std::optional<uitest::HeadlessWindow> m_shown;
    std::shared_ptr<ui::ViewController> m_settings = std::make_shared<ui::ViewController>();
    // Depends on m_settings, which is declared above it and so initialised first.
    std::shared_ptr<ui::NavigationController> m_navigation = ui::NavigationController::make(m_settings);
    std::shared_ptr<ui::TabBarController> m_tabs = std::make_shared<ui::TabBarController>();
};

}

// Face and device rows keep the same cell type, style and disclosure indicator as the text rows. A
// device row shows the model as its title and the name as its detail. The default (desktop) idiom
// gives 70-point rows.
TEST_F(AccountDetailTest, RowsShowTheAccountByTheirIdentifiers)
{
    struct Row {
        long section, row;
        const char* identifier;
        const char* title;
        const char* detail;
    } const rows[] = {
        {0, 0, "FirstNameCellIdentifier", "First Name", "Alice"},
        {0, 1, "LastNameCellIdentifier", "Last Name", "Liddell"},
        {0, 2, "EmailNameCellIdentifier", "Email", "alice@example.com"},
        {0, 3, "MobileCellIdentifier", "Mobile", "0123"},
        {0, 4, "NickNameCellIdentifier", "Nick Name", "Al"},
        {0, 5, "WhatUpCellIdentifier", "What Up", "Down the hole"},
        {0, 6, "FaceCellIdentifier", "Face", ""},
        {1, 0, "DeviceCellIdentifier", "PC", "desk"},
        {1, 1, "DeviceCellIdentifier", "Phone", "pocket"},
    };
    auto screen = open(PelkServerUserObject::initWithDictionary(userJSON(true, facePicture())));
    auto table = screen->tableView();
    EXPECT_EQ(table->style(), ui::TableViewStyle::InsetGrouped);
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::SingleLine);
    EXPECT_EQ(screen->title(), "Al");
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 7);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2);
    EXPECT_EQ(screen->titleForFooterInSection(*table, 0), "User:alice@example.com");
    EXPECT_EQ(screen->titleForFooterInSection(*table, 1), "");
    // A row past the end of section 0, and a section that does not exist, both give an empty
    // identifier.
    EXPECT_EQ(screen->cellIdentifierFor({0, 7}), "");
    EXPECT_EQ(screen->cellIdentifierFor({2, 0}), "");
    m_shown->backend->saveSnapshot(uitest::snapshotPath("account-details"));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.identifier);
        EXPECT_EQ(screen->cellIdentifierFor({r.section, r.row}), r.identifier);
        EXPECT_EQ(screen->heightForRowAtIndexPath(*table, {r.section, r.row}), 70);
        auto c = cell(*screen, r.row, r.section);
        ASSERT_TRUE(c);
        EXPECT_TRUE(std::dynamic_pointer_cast<UIAccountFieldEditTableViewCell>(c));
        EXPECT_EQ(c->style(), ui::TableViewCellStyle::Value1);
        EXPECT_EQ(c->reuseIdentifier(), r.identifier);
        EXPECT_EQ(c->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
        EXPECT_EQ(c->textLabel()->text(), r.title);
        EXPECT_EQ(c->detailTextLabel()->text(), r.detail);
    }
    // The face image is the stored 64 x 64 picture, clipped round with a corner radius of 15.
    auto face = cell(*screen, 6)->imageView();
    ASSERT_TRUE(face->image());
    EXPECT_EQ(face->image()->size(), cg::Size(64, 64));
    EXPECT_TRUE(face->clipsToBounds());
    EXPECT_EQ(face->layer()->cornerRadius(), 15);

    // Tapping a device row does nothing.
    tap(*screen, 0, 1);
    EXPECT_EQ(m_navigation->topViewController(), screen);
    EXPECT_FALSE(m_tabs->presentedViewController());
}

// Phone and Pad both give 54-point rows, against the desktop's 70. Popping without animation
// before the next case returns the stack to the settings root.
TEST_F(AccountDetailTest, ColoursFollowTheVerificationAndOtherIdiomsKeepTheirHeights)
{
    struct Case {
        bool verified;
        ns::UserInterfaceIdiom idiom;
        cg::Color colour;
        double height;
    } const cases[] = {
        {true, ns::UserInterfaceIdiom::Phone, cg::Color::systemGreenColor(), 54},
        {false, ns::UserInterfaceIdiom::Pad, cg::Color::systemRedColor(), 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verified);
        editortest::Idiom idiom(c.idiom);
        auto user = PelkServerUserObject::initWithDictionary(userJSON(c.verified));
        auto screen = open(user);
        EXPECT_EQ(cell(*screen, 2)->detailTextLabel()->textColor(), c.colour);
        EXPECT_EQ(screen->heightForRowAtIndexPath(*screen->tableView(), {0, 0}), c.height);
        m_navigation->popViewControllerAnimated(false);
    }
}

// An empty nickname leaves the title empty, a missing "devices" key leaves section 1 with no rows,
// and bytes that do not decode leave the face cell without an image.
TEST_F(AccountDetailTest, WithoutNickNameDevicesOrAPictureTheScreenShowsLess)
{
    struct Case {
        const char* name;
        std::optional<ns::Bytes> face;
    } const cases[] = {{"no face", std::nullopt}, {"face not a picture", ns::Bytes{'n', 'o', 'p', 'e'}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ns::Json json = userJSON(false, c.face);
        json["nickName"] = "";
        json.erase("devices");
        auto screen = open(PelkServerUserObject::initWithDictionary(json));
        EXPECT_EQ(screen->title(), "");
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), 0);
        EXPECT_FALSE(cell(*screen, 6)->imageView()->image());
        m_navigation->popViewControllerAnimated(false);
    }
    // A controller with no user still names the device identifier for section 1.
    PelkAccountDetailTableViewController none;
    EXPECT_EQ(none.cellIdentifierFor({1, 0}), "DeviceCellIdentifier");
}

// Each editor opens holding the current value, and typed text is appended to it: "Al" plus "ice"
// sends "Alice". Done sends even when nothing was typed, and the row's detail shows the new value.
TEST_F(AccountDetailTest, EditorsSendTheirTextThroughTheAccountEvenWhenUnchanged)
{
    struct Case {
        long row;
        const char* key;
        bool manyLines;
        std::string typed;
        std::string sent;
    } const cases[] = {
        {0, "firstName", false, "", "Alice"},
        {1, "lastName", false, "s", "Liddells"},
        {2, "email", false, "", "alice@example.com"},
        {3, "mobile", false, "9", "01239"},
        {4, "nickName", false, "ice", "Alice"},
        {5, "whatup", true, "!", "Down the hole!"},
    };
    auto user = PelkServerUserObject::initWithDictionary(userJSON(true));
    auto screen = open(user);
    auto titleBefore = screen->title();
    // Counts the update requests seen so far, so that each case waits for exactly one more and
    // then checks it.
    size_t sentSoFar = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        tap(*screen, c.row);
        auto editor = m_navigation->topViewController();
        ASSERT_NE(editor, screen);
        EXPECT_EQ(editor->title(), cell(*screen, c.row)->textLabel()->text());
        if (c.manyLines) {
            auto many = std::dynamic_pointer_cast<PelkManyLineStringEditViewController>(editor);
            ASSERT_TRUE(many);
            EXPECT_EQ(many->defaultValue(), "Down the hole");
        } else {
            ASSERT_TRUE(std::dynamic_pointer_cast<PelkLineStringEditViewController>(editor));
        }
        if (!c.typed.empty())
            m_shown->backend->typeText(c.typed);
        // Triggered directly, without a press. Only the many-line editor's Done is checked to be
        // enabled first.
        ASSERT_TRUE(editor->navigationItem().rightBarButtonItem());
        if (c.manyLines) {
            ASSERT_TRUE(editor->navigationItem().rightBarButtonItem()->isEnabled());
        }
        editor->navigationItem().rightBarButtonItem()->trigger();
        uitest::settle();
        EXPECT_EQ(m_navigation->topViewController(), screen);
        EXPECT_EQ(cell(*screen, c.row)->detailTextLabel()->text(), c.sent);
        // The update reaches the loopback site asynchronously, so the test runs the main loop up
        // to 5 s until another request arrives.
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return m_site.requestsFor("/pelk/update").size() > sentSoFar; }, 5));
        auto requests = m_site.requestsFor("/pelk/update");
        ASSERT_EQ(requests.size(), ++sentSoFar);
        EXPECT_EQ(FakeSite::queryValue(requests.back().target, c.key), c.sent);
    }
    // The nickname edit changed the user object itself. The screen's title takes it up only when
    // setUser is called again.
    EXPECT_EQ(user->nickName(), "Alice");
    EXPECT_EQ(screen->title(), titleBefore) << "the title changes only with the next account";
    screen->setUser(user);
    EXPECT_EQ(screen->title(), "Alice");
}

TEST_F(AccountDetailTest, FaceSheetOffersThePhotoEntriesByIdiom)
{
    struct Case {
        ns::UserInterfaceIdiom idiom;
        std::vector<std::string> titles;
        bool popover;
    } const cases[] = {
        // No camera here: "Take Photo" is left out rather than offered and failing.
        {ns::UserInterfaceIdiom::Mac, {"Select Photo", "Cancel"}, false},
        {ns::UserInterfaceIdiom::Phone, {"Select Photo", "Cancel"}, false},
        {ns::UserInterfaceIdiom::Pad, {"Select Photo"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.idiom));
        editortest::Idiom idiom(c.idiom);
        auto screen = open(PelkServerUserObject::initWithDictionary(userJSON(true)));
        // A press beside the row first: one where the last case's press was, so soon after it,
        // would be the second click of a double-click, which a screen that came since ignores.
        m_shown->backend->tap({2, 2});
        tap(*screen, 6);
        auto s = sheet();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->preferredStyle(), ui::AlertControllerStyle::ActionSheet);
        EXPECT_FALSE(s->title());
        EXPECT_FALSE(s->message());
        EXPECT_EQ(sheetTitles(), c.titles);
        // On Pad the sheet is a popover anchored to the face cell, across the cell's whole bounds,
        // and it has no Cancel entry.
        EXPECT_EQ(s->modalPresentationStyle() == ui::ModalPresentationStyle::Popover, c.popover);
        if (c.popover) {
            auto anchor = s->popoverPresentationController();
            EXPECT_EQ(anchor->sourceView(), cell(*screen, 6));
            EXPECT_EQ(anchor->sourceRect(), cell(*screen, 6)->bounds());
        } else {
            EXPECT_EQ(s->actions().back()->style(), ui::AlertActionStyle::Cancel);
            choose("Cancel");
            EXPECT_FALSE(m_tabs->presentedViewController());
            EXPECT_TRUE(barsShown());
        }
        // Closes whatever the case left presented, such as the Pad popover, before popping, so the
        // next case starts from the settings root.
        m_tabs->dismissViewControllerAnimated(false);
        uitest::settle();
        m_navigation->popViewControllerAnimated(false);
    }
}

// The crop is laid over the navigation controller's whole view with a round, square hole, and both
// bars are hidden while it shows. Done stores the cut as a 128 x 128 face, sends it to
// /pelk/updateface and shows it in the face row.
TEST_F(AccountDetailTest, ACroppedPhotoBecomesTheFaceAndIsUploaded)
{
    auto user = PelkServerUserObject::initWithDictionary(userJSON(true));
    auto screen = open(user);
    auto selector = pickFace(*screen);
    ASSERT_TRUE(selector && selector->demo_view());
    EXPECT_EQ(selector->superview(), m_navigation->view());
    EXPECT_EQ(selector->frame(), m_navigation->view()->bounds());
    EXPECT_TRUE(selector->rounded_mask());
    EXPECT_EQ(selector->target_aspect_ratio(), 1.0);
    EXPECT_TRUE(barsHidden());
    m_shown->backend->saveSnapshot(uitest::snapshotPath("account-details-face-crop"));
    m_shown->backend->tap(selector->demo_view()->done_button()->center());
    // A large cut is encoded on a worker before the report.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !selector->superview(); }, 30));

    EXPECT_TRUE(barsShown());
    EXPECT_FALSE(selector->superview());
    ASSERT_TRUE(user->face());
    auto face = cg::Image::imageWithData(*user->face());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->size(), cg::Size(128, 128));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !m_site.requestsFor("/pelk/updateface").empty(); }, 5));
    EXPECT_TRUE(cell(*screen, 6)->imageView()->image());

    // The next change reuses the selector and its crop view.
    auto demo = selector->demo_view();
    // The chooser set by pickFace still answers with the same file.
    tap(*screen, 6);
    choose("Select Photo");
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return demo->superview() != nullptr; }, 5));
    EXPECT_EQ(screen->imageselector(), selector);
    EXPECT_EQ(selector->demo_view(), demo);
    ASSERT_TRUE(croptest::waitForSlide(*demo));
    m_shown->backend->tap(demo->cancel_button()->center());
    EXPECT_TRUE(barsShown());
}

// A library reply with no file still makes the selector, which then leaves its superview. The face
// bytes stay as they were, no upload is made, and the account screen stays on top.
TEST_F(AccountDetailTest, CancellingLeavesTheFaceAloneAndRestoresTheBars)
{
    auto before = facePicture();
    auto user = PelkServerUserObject::initWithDictionary(userJSON(true, before));
    auto screen = open(user);
    libraryAnswers(std::nullopt);
    tap(*screen, 6);
    choose("Select Photo");
    ASSERT_TRUE(screen->imageselector());
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !screen->imageselector()->superview(); }, 5));
    // Runs the loop a little longer before checking the bars, which are checked only after the
    // selector has left.
    uitest::settle(0.2);
    EXPECT_TRUE(barsShown());
    EXPECT_EQ(user->face(), before);
    EXPECT_TRUE(m_site.requestsFor("/pelk/updateface").empty());
    EXPECT_EQ(m_navigation->topViewController(), screen);
}

namespace {

// The desktop application's window at its default size.
class AccountDetailDesktopTest : public AccountDetailTest {
protected:
    // The main screen stays at the 390 x 844 from SetUp; only the window is larger.
    cg::Size windowSize() const override { return {1024, 720}; }
};

}

TEST_F(AccountDetailDesktopTest, TheFaceCropFitsTheWindowAtItsDefaultSizeAndAfterAResize)
{
    auto user = PelkServerUserObject::initWithDictionary(userJSON(true));
    auto screen = open(user);
    auto selector = pickFace(*screen);
    ASSERT_TRUE(selector && selector->demo_view());
    auto demo = selector->demo_view();

    // Converting to nullptr gives window coordinates. Each button's frame and the hole must lie
    // inside the window. The rotate button has no title, hence the fallback name in the message.
    auto expectInside = [&](const char* when) {
        SCOPED_TRACE(when);
        const cg::Rect window = m_shown->window->bounds();
        for (auto& button : {demo->done_button(), demo->cancel_button(), demo->rotate_button()}) {
            cg::Rect frame = button->convertRectTo(button->bounds(), nullptr);
            EXPECT_TRUE(window.contains(frame)) << button->currentTitle().value_or("rotate") << " lies at "
                                                << frame.minX() << "," << frame.minY() << " of " << window.width()
                                                << "x" << window.height();
        }
        cg::Rect hole = demo->mask_view()->convertRectTo(demo->mask_view()->mask_rect(), nullptr);
        EXPECT_TRUE(window.contains(hole)) << "the hole";
    };
    expectInside("1024 x 720");
    m_shown->backend->saveSnapshot(uitest::snapshotPath("account-details-face-crop-1024x720"));
    // The resize lays the crop out again, so the test waits for the picture's slide once more
    // before checking.
    m_shown->backend->resize({800, 560});
    ASSERT_TRUE(croptest::waitForSlide(*demo));
    expectInside("resized to 800 x 560");
    m_shown->backend->saveSnapshot(uitest::snapshotPath("account-details-face-crop-800x560"));

    // Tapped at its centre in window coordinates, as the layout after the resize placed it. The
    // cut may be encoded on a worker, hence the 30 s wait.
    m_shown->backend->tap(demo->done_button()->convertPointTo(demo->done_button()->bounds().center(), nullptr));
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return !selector->superview(); }, 30)) << "Done closes the crop";
    EXPECT_TRUE(barsShown());
    EXPECT_TRUE(user->face());
}
