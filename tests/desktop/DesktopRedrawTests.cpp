// What the real window redraws: a frame in which only the caret blinks or moves (an X key)
// differs from the frame before in the caret's rectangles alone, by GSK's comparison of the two
// frames' render nodes.
#include "DesktopHarness.h"

#include "platform/ui/Layer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/LayerNodeCache.h"
#include "platform/ui/backend/RenderNodeDiff.h"
#include "platform/ui/backend/WindowBackendGtk.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkLoginViewController.h"

#include <gtk/gtk.h>

namespace {

// A frame kept past the backend's two.
class KeptFrame {
public:
    explicit KeptFrame(GskRenderNode* node) : m_node(node ? gsk_render_node_ref(node) : nullptr) {}
    ~KeptFrame()
    {
        if (m_node)
            gsk_render_node_unref(m_node);
    }
    GskRenderNode* get() const { return m_node; }

private:
    GskRenderNode* m_node;
};

bool near(const cg::Rect& a, const cg::Rect& b)
{
    auto close = [](double x, double y) { return std::abs(x - y) < 0.01; };
    return close(a.origin.x, b.origin.x) && close(a.origin.y, b.origin.y) && close(a.size.width, b.size.width)
        && close(a.size.height, b.size.height);
}

std::string describe(const cg::Rect& r)
{
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width)
        + " x " + std::to_string(r.size.height) + ")";
}

class DesktopRedraw : public DesktopTest {};

TEST_F(DesktopRedraw, ACaretBlinkOrMoveRedrawsOnlyTheCaret)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto login = openLogin();
    ASSERT_TRUE(login);
    auto email = login->emailTextField();
    ASSERT_TRUE(typeInto(*email, "alice@example.com"));
    auto caret = email->caretLayer();
    ASSERT_TRUE(caret);
    auto caretInWindow = [&] { return email->convertRectTo(caret->frame(), nullptr); };
    // A frame made after the text arrived: it shows the caret at the end of the text.
    int frames = backend().framesDrawn();
    email->setNeedsDisplay();
    ASSERT_TRUE(waitFor([&] { return backend().framesDrawn() > frames; }));
    KeptFrame shown(backend().lastFrame());
    cg::Rect atEnd = caretInWindow(); // placed as the text was drawn

    // A blink: the caret hidden, then the frame that follows.
    caret->setHidden(true);
    ASSERT_TRUE(waitFor([&] { return !ui::RenderNodeDiff::changedArea(shown.get(), backend().lastFrame()).isNull(); }));
    cg::Rect blinked = ui::RenderNodeDiff::changedArea(shown.get(), backend().lastFrame());
    EXPECT_TRUE(near(blinked, atEnd)) << describe(blinked) << " instead of the caret's " << describe(atEnd);
    EXPECT_EQ(backend().nodes().contentsDrawn(), 0);
    caret->setHidden(false);
    ASSERT_TRUE(waitFor([&] { return ui::RenderNodeDiff::changedArea(shown.get(), backend().lastFrame()).isNull(); }))
        << "shown again, the frame is the first one";

    // The Left key moves the caret one character back: its old and new rectangles change.
    key("Left");
    ASSERT_TRUE(waitFor([&] { return caretInWindow().origin.x < atEnd.origin.x; }))
        << screenshot("redraw-caret-not-moved") << " editing: " << email->isEditing();
    cg::Rect moved = caretInWindow();
    ASSERT_TRUE(waitFor([&] {
        return ui::RenderNodeDiff::changedArea(shown.get(), backend().lastFrame()).contains(moved);
    }));
    cg::Rect both = ui::RenderNodeDiff::changedArea(shown.get(), backend().lastFrame());
    EXPECT_TRUE(near(both, atEnd.unionWith(moved))) << describe(both);
    screenshot("redraw-caret-moved");
}

}
