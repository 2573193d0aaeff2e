/*
 * Drives ScrollView and TextView through a headless window's backend with taps, drags, wheel steps
 * and key presses, then checks content offsets, hit testing, zoom scales, measured heights and
 * delegate traffic. ScrollRecorder acts as both the scroll and the text delegate and logs each
 * callback as a string, so a test can compare the exact order of calls. TapTarget counts only
 * completed taps, which tells a tap apart from a drag that starts on a control. Delegate calls
 * that come after a delay are awaited with the main run loop's runUntil and a timeout.
 */
#include "UiTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

#include "platform/graphics/StringDrawing.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ui;
using cg::Rect;

namespace {

// Each callback appends one entry to calls, so a test can assert both order and count. zoomed is
// what viewForZoomingInScrollView hands back, and allowURL is the answer given to every link tap.
struct ScrollRecorder : TextViewDelegate {
    std::vector<std::string> calls;
    std::shared_ptr<View> zoomed;
    bool allowURL = false;
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging(ScrollView&, bool) override { calls.push_back("didEndDragging"); }
    void scrollViewDidZoom(ScrollView&) override { calls.push_back("didZoom"); }
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
    bool shouldInteractWithURL(TextView&, const std::string& url, cg::TextRange range, TextItemInteraction) override
    {
        calls.push_back("url " + url + " " + std::to_string(range.location) + "," + std::to_string(range.length));
        return allowURL;
    }
    void textViewDidChange(TextView&) override { calls.push_back("didChange"); }
};

class TapTarget : public Control {
public:
    // The constructor is protected, so std::make_shared cannot reach it and make calls new
    // directly.
    static std::shared_ptr<TapTarget> make(const Rect& frame) { return std::shared_ptr<TapTarget>(new TapTarget(frame)); }
    int taps = 0;

protected:
    explicit TapTarget(const Rect& frame) : Control(frame)
    {
        // Only TouchUpInside counts. A drag that begins on the control must leave taps unchanged.
        addAction([this](Control&) { ++taps; }, ControlEvents::TouchUpInside);
    }
};

}

TEST(ScrollView, DragsWheelsAndOffsetsStayWithinTheInsetContent)
{
    uitest::HeadlessWindow w({300, 300});
    auto scroll = ScrollView::make(Rect(0, 0, 200, 200));
    auto delegate = std::make_shared<ScrollRecorder>();
    scroll->setDelegate(delegate);
    scroll->setContentSize({200, 1000});
    scroll->setContentInset({10, 0, 20, 0});
    auto button = TapTarget::make(Rect(0, 0, 200, 50));
    scroll->addSubview(button);
    w.window->addSubview(scroll);

    // The minimum is minus the top inset, 10. The maximum is the content height plus the bottom
    // inset minus the view height: 1000 + 20 - 200 = 820.
    EXPECT_EQ(scroll->minimumContentOffset(), cg::Point(0, -10));
    EXPECT_EQ(scroll->maximumContentOffset(), cg::Point(0, 820));
    w.backend->tap({100, 25});
    EXPECT_EQ(button->taps, 1) << "a tap still reaches the content";

    // Dragging the finger up by 100 moves the content up by 100, so the offset goes from 0 to 100.
    w.backend->drag({100, 150}, {100, 50});
    EXPECT_EQ(scroll->contentOffset(), cg::Point(0, 100));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));
    w.backend->drag({100, 40}, {100, 140});
    EXPECT_EQ(button->taps, 1) << "a drag that starts on a control does not press it";
    EXPECT_EQ(scroll->contentOffset(), cg::Point(0, 0));
    // A wheel delta far past either end is clamped: 5000 stops at 820 and -5000 stops at -10.
    w.backend->scroll({100, 100}, 0, 5000);
    EXPECT_EQ(scroll->contentOffset(), cg::Point(0, 820));
    w.backend->scroll({100, 100}, 0, -5000);
    EXPECT_EQ(scroll->contentOffset(), cg::Point(0, -10));
    // Hit testing follows the scrolled content.
    scroll->setContentOffset({0, 100});
    // At offset 100, window point y 25 lies at content y 125, below the 50-high button, so the hit
    // lands on the scroll view itself.
    EXPECT_EQ(w.window->hitTest({100, 25}, nullptr), scroll);

    bool ended = false;
    // Replaces the recorder as delegate and reports the end of the animation through a pointer to
    // the local flag.
    struct EndWatch : ScrollViewDelegate {
        bool* ended;
        void scrollViewDidEndScrollingAnimation(ScrollView&) override { *ended = true; }
    };
    auto watch = std::make_shared<EndWatch>();
    watch->ended = &ended;
    scroll->setDelegate(watch);
    // An animated set leaves the offset at 100 at first. The target 300 is reached only as the run
    // loop runs, and the end callback fires then.
    scroll->setContentOffset({0, 300}, true);
    EXPECT_EQ(scroll->contentOffset(), cg::Point(0, 100));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return ended; }, 2));
    EXPECT_EQ(scroll->contentOffset(), cg::Point(0, 300));
}

TEST(ScrollView, ARunOfWheelStepsIsOneDragForTheDelegate)
{
    // The delegate ends what a drag ends (the editor's reorder mode, its fields' editing), so
    // the wheel must tell it too; the page keys scroll without a drag.
    uitest::HeadlessWindow w({300, 300});
    auto scroll = ScrollView::make(Rect(0, 0, 200, 200));
    auto delegate = std::make_shared<ScrollRecorder>();
    scroll->setDelegate(delegate);
    scroll->setContentSize({200, 1000});
    w.window->addSubview(scroll);

    // Three 30-point steps give offset 90 but only one willBeginDragging. didEndDragging arrives
    // later, from the run loop, once the run of steps is over.
    for (int step = 0; step < 3; ++step)
        w.backend->scroll({100, 100}, 0, 30);
    EXPECT_EQ(scroll->contentOffset(), cg::Point(0, 90));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willBeginDragging"}));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return delegate->calls.size() == 2; }, 5)) << "the wheel's drag never ended";
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));

    delegate->calls.clear();
    // The page key scrolls without any delegate call. Of the two wheel steps that follow, only the
    // first moves, so exactly one drag begins.
    EXPECT_TRUE(scroll->scrollByKey(KeyCode::PageDown));
    w.backend->scroll({100, 100}, 0, -5000);
    w.backend->scroll({100, 100}, 0, -30); // at the top: nothing moves
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willBeginDragging"})) << "only the wheel that moved began a drag";
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return delegate->calls.size() == 2; }, 5));
}

TEST(ScrollView, AWheelOnAnInnerViewAtItsEdgeScrollsTheOuterOne)
{
    uitest::HeadlessWindow w({300, 300});
    auto outer = ScrollView::make(Rect(0, 0, 300, 300));
    outer->setContentSize({300, 900});
    auto inner = ScrollView::make(Rect(0, 50, 300, 100));
    inner->setContentSize({300, 160});
    outer->addSubview(inner);
    w.window->addSubview(outer);

    // Inner content is 160 high in a 100-high view, so inner offsets stop at 60. The first step of
    // 30 stays inside the inner view.
    w.backend->scroll({150, 100}, 0, 30);
    EXPECT_EQ(inner->contentOffset(), cg::Point(0, 30));
    EXPECT_EQ(outer->contentOffset(), cg::Point(0, 0)) << "the inner view takes what it can";
    // 30 + 45 would be 75, which clamps to the inner maximum of 60.
    w.backend->scroll({150, 100}, 0, 45);
    EXPECT_EQ(inner->contentOffset(), cg::Point(0, 60));
    w.backend->scroll({150, 100}, 0, 2.5); // a touchpad's pixels, at the inner view's end
    EXPECT_EQ(outer->contentOffset(), cg::Point(0, 2.5)) << "at its edge the scroll goes on outward";
    EXPECT_EQ(inner->contentOffset(), cg::Point(0, 60));
}

TEST(ScrollView, ZoomScalesTheDelegatesViewWithinTheLimits)
{
    uitest::HeadlessWindow w({300, 300});
    auto scroll = ScrollView::make(Rect(0, 0, 300, 300));
    auto delegate = std::make_shared<ScrollRecorder>();
    delegate->zoomed = View::make(Rect(0, 0, 100, 50));
    scroll->addSubview(delegate->zoomed);
    scroll->setDelegate(delegate);
    scroll->setMinimumZoomScale(0.1);
    scroll->setMaximumZoomScale(10);
    w.window->addSubview(scroll);

    // The delegate's 100x50 view is scaled to 200x100, and the content size follows it.
    scroll->setZoomScale(2);
    EXPECT_EQ(scroll->contentSize(), cg::Size(200, 100));
    EXPECT_EQ(delegate->zoomed->frame(), Rect(0, 0, 200, 100));
    // Scales outside the limits clamp to them: 50 becomes 10 and 0.01 becomes 0.1.
    scroll->setZoomScale(50);
    EXPECT_EQ(scroll->zoomScale(), 10);
    scroll->setZoomScale(0.01);
    EXPECT_EQ(scroll->zoomScale(), 0.1);
    scroll->setZoomScale(1);
    // With Control held, a wheel delta of -10 zooms from 1 to 1.1 and reports didZoom.
    w.backend->scroll({50, 25}, 0, -10, KeyModifierFlags::Control);
    EXPECT_NEAR(scroll->zoomScale(), 1.1, 1e-9);
    EXPECT_EQ(delegate->calls.back(), "didZoom");
}

TEST(TextView, ContentSizeIsTheTextHeightPlusTheInsets)
{
    auto view = TextView::make(Rect(0, 0, 200, 100));
    view->setFont(cg::Font::fontWithName("PingFangSC-Light", 18));
    // With zero insets, the content height is the text alone, and three lines should be about
    // three times one line, within 2 points.
    view->setTextContainerInset({0, 0, 0, 0});
    view->setText("one");
    double one = view->contentSize().height;
    view->setText("one\ntwo\nthree");
    double three = view->contentSize().height;
    EXPECT_NEAR(three, 3 * one, 2);
    // A top and bottom inset of 8 each add 16 to the height.
    view->setTextContainerInset({8, 0, 8, 0});
    EXPECT_NEAR(view->contentSize().height, three + 16, 1);
    // Agrees with measuring the same text at the same width.
    auto measured = cg::boundingRectWithSize("one\ntwo\nthree", {190, 1e9},
        cg::usesLineFragmentOrigin | cg::usesFontLeading, {.font = view->font()});
    // The content height is the measured text height plus the 16 of insets, rounded up, within 1
    // point.
    EXPECT_NEAR(view->contentSize().height, std::ceil(measured.size.height + 16), 1);
}

TEST(TextView, ATapOnALinkAsksTheDelegateWithTheLinksAddress)
{
    uitest::HeadlessWindow w({320, 100});
    auto view = TextView::make(Rect(10, 15, 300, 50));
    view->setEditable(false);
    view->setScrollEnabled(false);
    view->setFont(cg::Font::fontWithName("PingFangSC-Light", 16));
    cg::AttributedString text("Don't have a Zem Account? Sign up", {.font = view->font()});
    // "Sign up" starts at index 26 and is 7 long, the range the delegate is expected to log.
    auto range = text.rangeOfString("Sign up");
    text.addAttribute(cg::AttributeName::link, std::string("view://SignUp"), range);
    view->setAttributedText(text);
    view->setLinkTextAttributes(cg::TextAttributes{.foregroundColor = cg::Color::redColor()});
    auto delegate = std::make_shared<ScrollRecorder>();
    view->setDelegate(delegate);
    std::string opened;
    // The opener is static and shared by all TextViews. It is cleared at the end because this
    // lambda captures the local opened.
    TextView::setURLOpener([&](const std::string& url) { opened = url; });
    w.window->addSubview(view);

    auto layout = view->textLayout();
    // The caret two characters into the link is placed, and the tap goes 1 point right of it.
    // Adding the view's origin (10, 15) and textOrigin turns layout coordinates into window
    // coordinates.
    cg::Rect caret = layout->caretRectForIndex(range.location + 2, 300 - 10);
    cg::Point origin = view->textOrigin();
    w.backend->tap({10 + origin.x + caret.origin.x + 1, 15 + origin.y + caret.midY()});
    // The delegate is asked and says no (allowURL is false), so the opener is not called.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"url view://SignUp 26,7"}));
    EXPECT_EQ(opened, "") << "the delegate said no";
    delegate->allowURL = true;
    w.backend->tap({10 + origin.x + caret.origin.x + 1, 15 + origin.y + caret.midY()});
    EXPECT_EQ(opened, "view://SignUp");
    // A tap 3 points into the line hits "Don't", plain text, so the delegate gets no new call.
    w.backend->tap({10 + origin.x + 3, 15 + origin.y + caret.midY()});
    EXPECT_EQ(delegate->calls.size(), 2u) << "plain text is no link";
    EXPECT_FALSE(view->isFirstResponder()) << "not editable";
    TextView::setURLOpener({});
}

TEST(TextView, EditingTakesTextAndReturnAndAnnouncesIt)
{
    uitest::HeadlessWindow w({320, 200});
    auto view = TextView::make(Rect(10, 10, 300, 100));
    auto delegate = std::make_shared<ScrollRecorder>();
    view->setDelegate(delegate);
    w.window->addSubview(view);
    int notes = 0;
    int token;
    // The observer is keyed by &token and removed at the end because its lambda captures the local
    // notes.
    ns::NotificationCenter::defaultCenter().addObserver(&token, TextViewTextDidChangeNotification,
        [&](const ns::Notification&) { ++notes; });
    w.backend->tap({100, 50});
    ASSERT_TRUE(view->isFirstResponder());
    w.backend->typeText("first");
    // "\r" inserts a newline. "first", the return and "second" each count as one change, giving 3
    // notifications and 3 didChange calls.
    w.backend->pressKey("\r");
    w.backend->typeText("second");
    EXPECT_EQ(view->text(), "first\nsecond");
    EXPECT_EQ(notes, 3);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"didChange", "didChange", "didChange"}));
    w.backend->pressKey(KeyCode::UpArrow);
    // The first line is "first", 5 characters, so after Up the caret must sit at index 5 or less.
    EXPECT_LE(view->selectedRange().location, 5u) << "up moves to the first line";
    ns::NotificationCenter::defaultCenter().removeObserver(&token);
}
