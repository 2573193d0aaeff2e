/*
 * Tests focus handling (the first responder), how keys and text are routed, which window is the
 * key window, and how the root view follows the window's size. FocusView is the test responder. It
 * always accepts the focus, refuses to give it up while holdsFocus is set, and records the key
 * characters and inserted text it receives. Made with keepsKeys false, it also hands presses to
 * View's own handling, which passes them to the superview. The window and routing tests use these
 * recorded strings and the window's firstResponder to see where input went.
 */
#include "UiTestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

using namespace ui;
using cg::Rect;

namespace {

// A view that can take the focus, records the keys and text it is given, and may refuse to
// give the focus up.
class FocusView : public View {
public:
    static std::shared_ptr<FocusView> make(bool keepsKeys = true)
    {
        // Built with new because the inherited constructors are protected.
        auto view = std::shared_ptr<FocusView>(new FocusView(Rect(0, 0, 10, 10)));
        view->m_keepsKeys = keepsKeys;
        return view;
    }
    bool canBecomeFirstResponder() const override { return true; }
    bool canResignFirstResponder() const override { return !holdsFocus; }
    bool isTextInput() const override { return true; }
    void pressesBegan(const PressSet& presses, const Event& event) override
    {
        // Only the first press in the set is recorded.
        keys += presses.front().key().characters;
        if (!m_keepsKeys)
            View::pressesBegan(presses, event);
    }
    void insertText(const std::string& text) override { typed += text; }
    std::string keys;
    std::string typed;
    bool holdsFocus = false;

protected:
    using View::View;

private:
    bool m_keepsKeys = true;
};

}

TEST(FirstResponder, FocusMovesBetweenRespondersOfOneWindow)
{
    uitest::HeadlessWindow w;
    auto a = FocusView::make(), b = FocusView::make();
    auto plain = View::make();
    // A view must be in a window to take the focus.
    EXPECT_FALSE(a->becomeFirstResponder()) << "outside any window";
    w.window->addSubview(a);
    w.window->addSubview(b);
    w.window->addSubview(plain);
    EXPECT_FALSE(plain->becomeFirstResponder()) << "a plain view cannot take the focus";
    EXPECT_TRUE(a->becomeFirstResponder());
    EXPECT_TRUE(a->isFirstResponder());
    EXPECT_EQ(w.window->firstResponder(), a);
    EXPECT_TRUE(b->becomeFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());
    EXPECT_TRUE(b->isFirstResponder());

    b->holdsFocus = true;
    // b refuses to resign, so the focus cannot move to a.
    EXPECT_FALSE(a->becomeFirstResponder()) << "the current one refused to resign";
    EXPECT_TRUE(b->isFirstResponder());
    b->holdsFocus = false;
    EXPECT_TRUE(b->resignFirstResponder());
    EXPECT_EQ(w.window->firstResponder(), nullptr);
    EXPECT_TRUE(b->resignFirstResponder()) << "resigning without the focus is harmless";
}

TEST(FirstResponder, LeavingTheWindowGivesUpTheFocus)
{
    uitest::HeadlessWindow w;
    auto holder = View::make();
    auto a = FocusView::make();
    holder->addSubview(a);
    w.window->addSubview(holder);
    ASSERT_TRUE(a->becomeFirstResponder());
    // Removing an ancestor of the focused view also clears the window's focus.
    holder->removeFromSuperview();
    EXPECT_EQ(w.window->firstResponder(), nullptr);
    EXPECT_FALSE(a->isFirstResponder());
}

TEST(FirstResponder, KeysAndTextGoToTheFirstResponderThenUpTheChain)
{
    uitest::HeadlessWindow w;
    auto outer = FocusView::make(true);
    auto inner = FocusView::make(false); // passes keys on
    outer->addSubview(inner);
    w.window->addSubview(outer);

    w.backend->pressKey("x");
    // With no first responder the press goes to the window, so outer does not see it.
    EXPECT_EQ(outer->keys, "") << "with no first responder keys go to the window";
    ASSERT_TRUE(inner->becomeFirstResponder());
    w.backend->pressKey("f");
    EXPECT_EQ(inner->keys, "f");
    // inner records the key and passes it on, so outer records it too.
    EXPECT_EQ(outer->keys, "f");
    w.backend->typeText("héllo");
    EXPECT_EQ(inner->typed, "héllo");
    // Text goes only to the focused text input and does not travel up the chain.
    EXPECT_EQ(outer->typed, "");
    inner->resignFirstResponder();
    w.backend->typeText("lost");
    EXPECT_EQ(inner->typed, "héllo") << "text without a text input in focus is typed into nothing";
}

TEST(FirstResponder, TextCommittedWithoutAFocusedFieldArrivesAsKeyPresses)
{
    // An input method commits plain letters as text; with no field to take them they are keys.
    uitest::HeadlessWindow w;
    auto keeper = FocusView::make(true); // stands for the application at the chain's end
    // With no view focused, keeper ends the window's chain. The committed "fé" reaches it as two
    // presses, f and é, and nothing reaches insertText.
    w.window->setOwningController(keeper);
    w.backend->typeText("fé");
    EXPECT_EQ(keeper->keys, "fé") << "one press per character, along the window's chain";
    EXPECT_EQ(keeper->typed, "");
}

TEST(Windows, TheKeyWindowIsTheLastMadeKey)
{
    auto first = Window::make(Rect(0, 0, 100, 100));
    auto second = Window::make(Rect(0, 0, 100, 100));
    first->makeKeyAndVisible();
    EXPECT_EQ(Window::keyWindow(), first);
    EXPECT_TRUE(first->isKeyWindow());
    second->makeKeyWindow();
    EXPECT_EQ(Window::keyWindow(), second);
    EXPECT_FALSE(first->isKeyWindow());
    auto all = Window::windows();
    // windows() lists first ahead of second, the order in which they were made.
    EXPECT_LT(std::find(all.begin(), all.end(), first), std::find(all.begin(), all.end(), second));
    // The copied list is cleared so it no longer holds second when second is reset.
    all.clear();
    second.reset();
    // Once second is released there is no key window. keyWindow() did not keep second alive and
    // did not fall back to first.
    EXPECT_EQ(Window::keyWindow(), nullptr);
}

TEST(Windows, TheRootViewFillsTheWindowAndFollowsItsSize)
{
    uitest::HeadlessWindow w({320, 480});
    auto root = View::make(Rect(0, 0, 320, 480));
    auto bar = View::make(Rect(0, 0, 320, 44));
    // The width follows the root, so it grows from 320 to 1024, while the 44-point height and top
    // edge stay fixed.
    bar->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleBottomMargin);
    root->addSubview(bar);
    w.window->setRootView(root);
    EXPECT_EQ(root->frame(), Rect(0, 0, 320, 480));
    w.backend->resize({1024, 768});
    EXPECT_EQ(root->frame(), Rect(0, 0, 1024, 768));
    EXPECT_EQ(bar->frame(), Rect(0, 0, 1024, 44));
    // The backend's drawing surface is resized along with the window.
    EXPECT_EQ(cairo_image_surface_get_width(w.backend->surface()), 1024);
}
