/*
 * Tests the web view end to end against a loopback HTTP server and a headless window. The fixture
 * serves an HTML page linking to a second page, a PDF, and a deliberately slow page, and puts a
 * 316 x 400 web view in the window with a `Recorder` as delegate. Tests load through `load`, then
 * pump the main run loop with `waitForEvents` until the delegate has seen enough finishes and
 * failures, and flush the backend before reading pixels. The fixture checks colours, titles,
 * addresses and the recorded errors.
 */
#include "platform/web/WebView.h"

#include "platform/foundation/RunLoop.h"
#include "tests/support/HttpServer.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <cstdlib>

using namespace wk;

namespace {

// Records each finished navigation and each failure in arrival order.
struct Recorder : NavigationDelegate {
    std::vector<std::shared_ptr<Navigation>> finished;
    std::vector<WebError> failures;
    void didFinishNavigation(WebView&, std::shared_ptr<Navigation> navigation) override { finished.push_back(navigation); }
    void didFailNavigation(WebView&, std::shared_ptr<Navigation>, const WebError& error) override { failures.push_back(error); }
    // The total `waitForEvents` waits on.
    size_t events() const { return finished.size() + failures.size(); }
};

// A single 300 x 300 page whose top-left quarter is red, returned as a string for the server's
// reply body.
std::string makePdf()
{
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes, 300, 300);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 0, 0);
    cairo_rectangle(cairo, 0, 0, 150, 150);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return bytes;
}

// A window with a web view filling it, a loopback site and a delegate.
struct WebViewTest : testing::Test {
    testsupport::HttpServer site;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::WindowBackendHeadless> backend;
    std::shared_ptr<WebView> webView;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::string home;

    void SetUp() override
    {
        // A fresh temporary directory, made by mkdtemp, is set as the home environment variable
        // for the run.
        home = "/tmp/web-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(home.data()));
        setenv("MARLOWEN_HOME", home.c_str(), 1);
        site.get("/page.html", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent(R"(<html><head><title>Page</title></head><body style="margin:0">
                <a href="next.html" style="display:block;height:40px">Next</a>
                <div style="background-color:#ff0000;width:100px;height:100px"></div></body></html>)", "text/html");
        });
        site.get("/next.html", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent("<html><head><title>Next</title></head><body>second</body></html>", "text/html; charset=utf-8");
        });
        std::string pdf = makePdf();
        site.get("/static/Terms.pdf", [pdf](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent(pdf, "application/pdf");
        });
        site.get("/slow.html", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent("<p>late</p>", "text/html");
            // The reply is held back 0.8 seconds so a test can stop or replace the load before the
            // answer arrives.
            response.delay = 0.8;
        });
        // The view is 316 wide, so a PDF page gets 316 - 2 * 8 = 300 points of width.
        window = ui::Window::make(cg::Rect(0, 0, 316, 400));
        backend = ui::WindowBackendHeadless::attach(window);
        webView = WebView::make(cg::Rect(0, 0, 316, 400));
        webView->setNavigationDelegate(recorder);
        window->setRootView(webView);
        window->makeKeyAndVisible();
    }

    void load(const std::string& path)
    {
        // The server's address for `path`, parsed and loaded as a new navigation.
        webView->loadRequest(ns::URLRequest(*ns::URL::parse(site.url(path))));
    }
    bool waitForEvents(size_t count)
    {
        // Pumps the main run loop for at most 10 seconds; it returns false on timeout.
        bool done = ns::RunLoop::main().runUntil([&] { return recorder->events() >= count; }, 10);
        // Drawing is flushed to the headless backend so pixel reads see the latest frame.
        backend->flush();
        return done;
    }
};

} // namespace

TEST_F(WebViewTest, HtmlPageLoadsDrawsAndFinishes)
{
    load("/page.html");
    EXPECT_TRUE(webView->isLoading());
    ASSERT_TRUE(waitForEvents(1));
    // When the load failed instead, the failure's text is printed.
    ASSERT_EQ(recorder->finished.size(), 1u) << recorder->failures[0].localizedDescription;
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(webView->title(), "Page");
    EXPECT_EQ(webView->URL(), site.url("/page.html"));
    EXPECT_EQ(recorder->finished[0]->URL(), site.url("/page.html"));
    // The link block takes rows 0 to 40, so the red 100 x 100 block spans rows 40 to 140; (50, 90)
    // lies inside it and (200, 90) to its right.
    EXPECT_EQ(backend->colorAt({50, 90}), cg::Color::redColor());
    EXPECT_EQ(backend->colorAt({200, 90}), cg::Color::whiteColor());
}

TEST_F(WebViewTest, PdfLoadsScaledToTheWidth)
{
    load("/static/Terms.pdf");
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_EQ(recorder->finished.size(), 1u);
    // A 300-point page in 316 points less two 8-point gaps: drawn at its size.
    EXPECT_NEAR(webView->contentHeight(), 8 + 300 + 8, 0.5);
    // The PDF is rendered, so colours are compared with tolerance rather than exactly.
    EXPECT_TRUE(backend->colorAt({80, 80}).red > 0.9 && backend->colorAt({80, 80}).green < 0.1);
    EXPECT_EQ(backend->colorAt({250, 250}), cg::Color::whiteColor());
}

TEST_F(WebViewTest, FollowingALinkIsAnotherFinishedNavigation)
{
    load("/page.html");
    ASSERT_TRUE(waitForEvents(1));
    // (20, 15) lies in the 40-high link block, so the tap starts a second navigation.
    backend->tap({20, 15});
    ASSERT_TRUE(waitForEvents(2));
    ASSERT_EQ(recorder->finished.size(), 2u);
    EXPECT_EQ(webView->URL(), site.url("/next.html"));
    EXPECT_EQ(webView->title(), "Next");
    backend->tap({200, 300}); // no link there
    // Gives a wrongly started load time to report, so the unchanged count shows the second tap did
    // nothing.
    ns::RunLoop::main().runFor(0.2);
    EXPECT_EQ(recorder->events(), 2u);
}

TEST_F(WebViewTest, MissingOrUnreachablePagesFailAndKeepWhatIsShown)
{
    load("/page.html");
    ASSERT_TRUE(waitForEvents(1));
    // The server has no handler for this path; the test expects it to answer 404.
    load("/missing.html");
    ASSERT_TRUE(waitForEvents(2));
    ASSERT_EQ(recorder->failures.size(), 1u);
    EXPECT_EQ(recorder->failures[0].code, WebError::Code::httpStatus);
    EXPECT_EQ(recorder->failures[0].statusCode, 404);
    EXPECT_EQ(recorder->failures[0].failingURL, site.url("/missing.html"));
    EXPECT_EQ(webView->title(), "Page");
    EXPECT_EQ(backend->colorAt({50, 90}), cg::Color::redColor());

    // Port 1 on loopback is expected to give a transport error, carrying the session's URLError.
    webView->loadRequest(ns::URLRequest(*ns::URL::parse("http://127.0.0.1:1/nothing.html")));
    ASSERT_TRUE(waitForEvents(3));
    ASSERT_EQ(recorder->failures.size(), 2u);
    EXPECT_EQ(recorder->failures[1].code, WebError::Code::transport);
    EXPECT_TRUE(recorder->failures[1].urlError);
    EXPECT_EQ(recorder->finished.size(), 1u);
}

TEST_F(WebViewTest, StoppedOrReplacedLoadsEndSilently)
{
    load("/slow.html");
    // Stopped before any answer; the late reply must not reach the delegate.
    webView->stopLoading();
    EXPECT_FALSE(webView->isLoading());
    load("/slow.html");
    // Replacing drops the earlier navigation, so only the next page's finish is recorded.
    load("/next.html"); // replaces the slow one
    ASSERT_TRUE(waitForEvents(1));
    // Waits past the slow page's 0.8-second delay so the stale answers have had time to arrive and
    // be ignored.
    ns::RunLoop::main().runFor(1.2);
    ASSERT_EQ(recorder->events(), 1u);
    EXPECT_EQ(webView->title(), "Next");
}
