// The information page against a loopback web server: which address loads, the titles while
// loading and after, where the web view goes, failures that leave the page loading, the share
// sheet's address and anchor, and a later appearance or navigation.

#include "ScreenTestSupport.h"

#include "tests/support/HttpServer.h"
#include "platform/foundation/Device.h"
#include "platform/net/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/web/WebView.h"
#include "server/account/PelkInformationViewController.h"
#include "server/client/PelkServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The HTML body served for every path that loads successfully; only the web view reads it.
const char* page = "<html><body><p>Terms of this site.</p></body></html>";

// Points the shared PelkServer at a loopback site for each test: three paths answer with the page,
// /missing answers 404 and /slow answers late, all over plain HTTP, so the controller's
// server-relative paths resolve to this site.
class InformationPage : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* path : {"/static/PrivacyPolicy.pdf", "/web", "/other"})
            m_site.get(path, [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
                response.setContent(page, "text/html");
            });
        // No body and a 404 status, so the load fails and the web view is never added to the view.
        m_site.get("/missing", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) { response.status = 404; });
        m_site.get("/slow", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent(page, "text/html");
            // 0.4 s is long enough for the leaving test to push another screen while the load
            // still runs, and shorter than that test's 0.6 s wait.
            response.delay = 0.4;
        });
        // The host, port and scheme must be set before any page is presented, because the
        // controller builds its address from them; a test that clears the host is undone here at
        // the next test's setup.
        server().setServer("127.0.0.1");
        server().setPort(m_site.port());
        server().setRequestHttps(false);
    }
    // The idiom belongs to the process-wide device, so a test that changes it must not leak it
    // into the next one.
    void TearDown() override { ns::Device::currentDevice().resetUserInterfaceIdiom(); }

    static PelkServer& server() { return *PelkServer::shareServer(); }
    std::string address(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_site.port()) + path;
    }
    // Request targets in arrival order, so a repeated load shows up as a repeated entry.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const auto& request : m_site.received())
            out.push_back(request.target);
        return out;
    }
    // Shows the page and waits until its web view has joined the view (or the time is up).
    bool showAndLoad(const std::shared_ptr<PelkInformationViewController>& info, double seconds = 5)
    {
        m_stage.present(info);
        // A web view with a superview is the sign of a finished load; on timeout this returns
        // false rather than failing, so a test can expect that no load finishes.
        return screentest::waitFor([&] { return info->webView()->superview() != nullptr; }, seconds);
    }

    // Declared before m_stage, so the stage and its controllers are destroyed before the site
    // stops.
    testsupport::HttpServer m_site;
    screentest::Stage m_stage;
};

TEST_F(InformationPage, LoadsTheFullAddressElseTheServerPath)
{
    struct Case {
        std::optional<std::string> web;
        std::string expected;
    };
    const Case cases[] = {
        {address("/web"), "/web"},
        {std::string(), "/static/PrivacyPolicy.pdf"}, // an empty full address counts as none
        {std::nullopt, "/static/PrivacyPolicy.pdf"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh stage and controller, so an earlier case's presentation cannot
        // affect the next.
        screentest::Stage stage;
        auto info = std::make_shared<PelkInformationViewController>();
        info->setWebUrlString(c.web);
        info->setInfoURLString("/static/PrivacyPolicy.pdf");
        // Counting from here proves each presentation makes exactly one request, and that it went
        // to the expected path.
        const size_t before = m_site.received().size();
        stage.present(info);
        ASSERT_TRUE(screentest::waitFor([&] { return info->webView()->superview() != nullptr; }));
        ASSERT_EQ(m_site.received().size(), before + 1);
        EXPECT_EQ(m_site.received().back().target, c.expected);
        // The web view reports the absolute address even when only the server path was given.
        EXPECT_EQ(info->webView()->URL(), address(c.expected));
    }
}

TEST_F(InformationPage, TitleIsLoadingUntilTheDocumentShowsThenItsName)
{
    auto named = std::make_shared<PelkInformationViewController>();
    named->setInfoURLString("/static/PrivacyPolicy.pdf");
    named->setInfoName("Privacy Policy");
    // A title the caller sets beforehand is overwritten by "Loading" when the page is shown.
    named->setTitle("Set by the caller");
    // Presented without settling, so the loading state is checked before any answer can arrive.
    m_stage.present(named, false);
    EXPECT_EQ(named->title(), "Loading");
    EXPECT_TRUE(named->actView()->isAnimating());
    EXPECT_EQ(named->actLabel()->text(), "Loading...");
    // The spinner and label are placed from the view's centre; in a 400 by 700 view the spinner is
    // at (150, 350) and the label at (180, 350), side by side.
    const cg::Rect bounds = named->view()->bounds();
    const double w = bounds.width(), h = bounds.height();
    EXPECT_EQ(named->actView()->frame(), cg::Rect(w / 2 - 50, h / 2, 20, 20));
    EXPECT_EQ(named->actLabel()->frame(), cg::Rect(w / 2 - 20, h / 2, 100, 20));

    ASSERT_TRUE(screentest::waitFor([&] { return named->webView()->superview() != nullptr; }));
    EXPECT_EQ(named->title(), "Privacy Policy");
    EXPECT_FALSE(named->actView()->isAnimating());
    // Under the translucent bar: the page starts at its bottom and fills the rest.
    EXPECT_EQ(named->webView()->frame(), cg::Rect(0, 44, w, h - 44));
    // Gives the web view's fade-in time to bring its alpha to 1 before the check and the snapshot.
    screentest::settle(0.4);
    EXPECT_EQ(named->webView()->alpha(), 1);
    m_stage.snapshot("information-page");

    screentest::Stage stage;
    auto unnamed = std::make_shared<PelkInformationViewController>();
    unnamed->setInfoURLString("/static/PrivacyPolicy.pdf");
    stage.present(unnamed);
    ASSERT_TRUE(screentest::waitFor([&] { return unnamed->webView()->superview() != nullptr; }));
    // Without a name the "Loading" title is cleared rather than kept once the document shows.
    EXPECT_EQ(unnamed->title(), std::nullopt);
}

TEST_F(InformationPage, EveryFinishedNavigationShowsTheNameAgain)
{
    auto info = std::make_shared<PelkInformationViewController>();
    info->setInfoURLString("/web");
    info->setInfoName("Terms of service");
    ASSERT_TRUE(showAndLoad(info));

    // A different title, so the wait below passes only when a finished navigation sets the name
    // again.
    info->setTitle("Elsewhere");
    info->webView()->loadRequest(ns::URLRequest(*ns::URL::parse(address("/other")))); // as a followed link does
    ASSERT_TRUE(screentest::waitFor([&] { return info->title() == "Terms of service"; }));
    // The web view stays in place after the second navigation instead of being removed or added
    // twice.
    EXPECT_EQ(info->webView()->superview(), info->view());
}

TEST_F(InformationPage, FailuresLeaveThePageLoading)
{
    auto missing = std::make_shared<PelkInformationViewController>();
    missing->setInfoURLString("/missing");
    missing->setInfoName("Missing");
    // /missing never finishes, so the one-second wait runs out and reports false.
    EXPECT_FALSE(showAndLoad(missing, 1.0));
    EXPECT_EQ(missing->title(), "Loading");
    EXPECT_TRUE(missing->actView()->isAnimating());
    // The label stays in the view after the failure, next to the spinner that is still animating.
    EXPECT_EQ(missing->actLabel()->superview(), missing->view());

    // No address can be made without a host: nothing loads and the share button offers nothing.
    server().setServer(std::nullopt);
    screentest::Stage stage;
    auto nowhere = std::make_shared<PelkInformationViewController>();
    nowhere->setInfoURLString("/static/PrivacyPolicy.pdf");
    // Counted so that the check at the end proves no request reached the site.
    const size_t before = m_site.received().size();
    stage.present(nowhere);
    screentest::settle(0.3);
    EXPECT_FALSE(nowhere->webView()->isLoading());
    EXPECT_EQ(nowhere->title(), "Loading");
    // Share is triggered without a host, to show that no sheet is presented.
    nowhere->navigationItem().rightBarButtonItem()->trigger();
    screentest::settle();
    EXPECT_EQ(nowhere->presentedViewController(), nullptr);
    EXPECT_EQ(m_site.received().size(), before);
}

TEST_F(InformationPage, ShareOffersTheServerPathsAddress)
{
    const std::pair<ns::UserInterfaceIdiom, bool> idioms[] = {
        {ns::UserInterfaceIdiom::Mac, true}, {ns::UserInterfaceIdiom::Phone, false}};
    // Mac expects a popover anchored to the page and Phone expects a plain sheet; the idiom is set
    // before the controller is made.
    for (const auto& [idiom, popover] : idioms) {
        ns::Device::currentDevice().setUserInterfaceIdiomForTesting(idiom);
        screentest::Stage stage;
        auto info = std::make_shared<PelkInformationViewController>();
        // A full address is set, yet the sheet below offers the server path's address, so sharing
        // ignores the full address.
        info->setWebUrlString(address("/web"));
        info->setInfoURLString("/static/PrivacyPolicy.pdf");
        stage.present(info);
        info->navigationItem().rightBarButtonItem()->trigger();
        screentest::settle();
        // The sheet is looked up on the navigation controller, which does the presenting.
        auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(stage.nav->presentedViewController());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->activityItems(), (std::vector<std::string>{address("/static/PrivacyPolicy.pdf")}));
        EXPECT_EQ(sheet->modalPresentationStyle() == ui::ModalPresentationStyle::Popover, popover);
        if (popover) {
            EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), info->view());
            const double w = info->view()->bounds().width();
            // The anchor sits near the top right corner; in a 400-wide view it is (390, 20, 30,
            // 30).
            EXPECT_EQ(sheet->popoverPresentationController()->sourceRect(), cg::Rect(w - 10, 20, 30, 30));
        }
    }
}

TEST_F(InformationPage, LeavingStopsTheLoadAndComingBackLoadsAgain)
{
    auto info = std::make_shared<PelkInformationViewController>();
    info->setInfoURLString("/slow");
    m_stage.present(info);
    // Checked after the short default settle, well inside the 0.4 s delay of /slow.
    ASSERT_TRUE(info->webView()->isLoading());
    // Pushing without animation makes the page disappear at once, which stops its load.
    m_stage.nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_FALSE(info->webView()->isLoading());
    screentest::settle(0.6);
    EXPECT_EQ(info->webView()->superview(), nullptr) << "a stopped load never finishes";

    // Popping makes the page appear again; it goes back to "Loading" and starts a new request.
    m_stage.nav->popViewControllerAnimated(false);
    EXPECT_EQ(info->title(), "Loading");
    ASSERT_TRUE(screentest::waitFor([&] { return info->webView()->superview() != nullptr; }));
    // One request per appearance, so two entries for /slow.
    EXPECT_EQ(targets(), (std::vector<std::string>{"/slow", "/slow"}));
}

} // namespace
