/*
 * Implements the text view's layout, editing and touch handling. Every text or style setter ends
 * in `textChanged`, which sets the current layout aside as `m_previousLayout`, refreshes the
 * content size and asks for a redraw. `textLayout` rebuilds lazily when it has no layout or the
 * width or height limit has changed, passing the older layout to `make`. Key presses and touches
 * move the editor's caret or selection and end in `selectionChanged`. Typed edits go through
 * `userReplace`, which asks the delegate, makes the text plain, applies the edit and posts the
 * change notification. `becomeFirstResponder` and `resignFirstResponder` turn `m_editing` on and
 * off.
 */
#include "platform/ui/TextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

const char* const TextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

namespace {
// A press that moves farther than this is a drag, not a tap on a link.
constexpr double tapSlop = 6;

std::function<void(const std::string&)>& urlOpener()
{
    // The opener is allocated once and never freed, so it stays usable during static destruction.
    // All text views share it.
    static auto* opener = new std::function<void(const std::string&)>;
    return *opener;
}
}

std::shared_ptr<TextView> TextView::make(const cg::Rect& frame)
{
    auto view = detail::makeShared<TextView>(frame);
    // Runs after the object is owned by a shared pointer, once the constructor has returned.
    view->installPanRecognizer();
    return view;
}

TextView::TextView(const cg::Rect& frame)
    : ScrollView(frame), m_font(cg::Font::systemFontOfSize(12))
{
    setBackgroundColor(cg::Color::whiteColor());
}

void TextView::setURLOpener(std::function<void(const std::string&)> opener)
{
    urlOpener() = std::move(opener);
}

void TextView::textChanged()
{
    // The next layout keeps the paragraphs this one has that did not change.
    if (m_layout)
        m_previousLayout = std::move(m_layout); // leaves m_layout empty
    // When the text is not empty, `updateContentSize` calls `textLayout`, which builds the new
    // layout from the one set aside here.
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setText(std::string text)
{
    // Dropping the stored attributes first leaves `attributedText` with only the view's base font,
    // colour and paragraph style.
    m_attributed.reset();
    setEditorText(std::move(text));
    textChanged();
}

cg::AttributedString TextView::attributedText() const
{
    // The base attributes cover the whole string. Stored runs are laid over them, so a run without
    // a font keeps `m_font`.
    cg::TextAttributes base{.font = m_font, .foregroundColor = m_textColor,
        .paragraphStyle = cg::ParagraphStyle{.alignment = m_alignment, .lineBreakMode = m_lineBreakMode}};
    cg::AttributedString shown(text(), m_editor.length(), base);
    if (m_attributed)
        for (const auto& run : m_attributed->runs())
            shown.addAttributes(run.attributes, run.range);
    return shown;
}

void TextView::setAttributedText(const cg::AttributedString& text)
{
    setEditorText(text.string());
    m_attributed = text;
    textChanged();
}

void TextView::setFont(const cg::Font& font)
{
    m_font = font;
    textChanged();
}

void TextView::setTextColor(const cg::Color& color)
{
    m_textColor = color;
    textChanged();
}

void TextView::setTextAlignment(cg::TextAlignment alignment)
{
    m_alignment = alignment;
    textChanged();
}

void TextView::setLineBreakMode(cg::LineBreakMode mode)
{
    m_lineBreakMode = mode;
    textChanged();
}

void TextView::setLinkTextAttributes(std::optional<cg::TextAttributes> attributes)
{
    m_linkAttributes = std::move(attributes);
    textChanged();
}

void TextView::setTextContainerInset(const cg::EdgeInsets& inset)
{
    m_containerInset = inset;
    textChanged();
}

void TextView::setLineFragmentPadding(double padding)
{
    m_padding = padding;
    textChanged();
}

void TextView::setEditable(bool editable)
{
    // Editing stops while the view still counts as editable.
    if (!editable && isFirstResponder())
        resignFirstResponder();
    m_editable = editable;
}

void TextView::setDelegate(const std::shared_ptr<TextViewDelegate>& delegate)
{
    m_textDelegate = delegate;
    // The delegate is kept weakly here and is also handed to the scroll view, so scroll callbacks
    // reach it too.
    ScrollView::setDelegate(delegate);
}

void TextView::setFrame(const cg::Rect& frame)
{
    ScrollView::setFrame(frame);
    updateContentSize();
}

void TextView::setBounds(const cg::Rect& bounds)
{
    ScrollView::setBounds(bounds);
    // The view lays out again only when the width or height limit that the cached layout was built
    // for has changed. For a view that can neither scroll nor be edited, the limit follows
    // `bounds().maxY()`, so moving the bounds origin can also trigger a new layout.
    if (m_layoutWidth != layoutWidth() || m_layoutHeightLimit != layoutHeightLimit()) {
        updateContentSize();
        setNeedsDisplay();
    }
}

double TextView::layoutWidth() const
{
    // For example, a bounds width of 320 with no side insets and padding 5 gives 310. The result
    // is never negative.
    return std::max(0.0, bounds().size.width - m_containerInset.left - m_containerInset.right - 2 * m_padding);
}

double TextView::layoutHeightLimit() const
{
    // A view nobody can scroll or edit shows its bounds only: lines past them (and one more, so
    // a line cut at the bottom still shows) are not laid out.
    if (m_editable || (isScrollEnabled() && isUserInteractionEnabled()))
        return 0;
    double line = m_font.lineHeight();
    if (m_attributed)
        for (const auto& run : m_attributed->runs())
            if (run.attributes.font)
                line = std::max(line, run.attributes.font->lineHeight());
    // The margin uses the tallest line among the view font and the run fonts. For example, maxY
    // 100, top inset 8 and line height 14 give 100 − 8 + 28 = 120. The result is at least 1.
    return std::max(1.0, bounds().maxY() - m_containerInset.top + 2 * line);
}

std::shared_ptr<const cg::TextLayout> TextView::textLayout() const
{
    double width = layoutWidth();
    double limit = layoutHeightLimit();
    // A cache hit requires a layout built for exactly this width and limit.
    if (m_layout && m_layoutWidth == width && m_layoutHeightLimit == limit)
        return m_layout;
    cg::AttributedString shown = attributedText();
    // With no link attributes set, links take the tint colour. Attributes that are set but empty
    // skip `applyingToLinks` entirely.
    cg::TextAttributes links = m_linkAttributes.value_or(cg::TextAttributes{.foregroundColor = tintColor()});
    if (!links.empty())
        shown = shown.applyingToLinks(links);
    cg::TextLayoutOptions options;
    options.width = width > 0 ? width : 0.001; // a zero width would mean "no wrapping"
    options.lineBreakMode = m_lineBreakMode;
    options.maxHeight = limit;
    // The cached layout, or else the one `textChanged` set aside, seeds the new layout. The
    // set-aside layout is then dropped, so it is used only once.
    auto previous = m_layout ? m_layout : m_previousLayout;
    m_layout = previous ? cg::TextLayout::make(shown, options, previous) : cg::TextLayout::make(shown, options);
    m_previousLayout.reset();
    // Records what the layout was built for, for the cache check above and the one in `setBounds`.
    m_layoutWidth = width;
    m_layoutHeightLimit = limit;
    return m_layout;
}

cg::Point TextView::textOrigin() const
{
    return {m_containerInset.left + m_padding, m_containerInset.top};
}

void TextView::updateContentSize()
{
    // Empty text still takes one font line, and `ceil` rounds up to whole points. For example, a
    // layout 41.2 tall with insets 8 and 8 gives 58.
    double height = text().empty() ? m_font.lineHeight() : textLayout()->size().height;
    setContentSize({bounds().size.width, std::ceil(height + m_containerInset.top + m_containerInset.bottom)});
}

cg::Size TextView::sizeThatFits(cg::Size size) const
{
    cg::TextLayoutOptions options;
    // Builds a fresh layout for the given width, without a height limit or link attributes, and
    // leaves the cached layout alone.
    options.width = std::max(0.001, size.width - m_containerInset.left - m_containerInset.right - 2 * m_padding);
    auto layout = cg::TextLayout::make(attributedText(), options);
    double height = text().empty() ? m_font.lineHeight() : layout->size().height;
    return {size.width, std::ceil(height + m_containerInset.top + m_containerInset.bottom)};
}

cg::Rect TextView::caretRect() const
{
    auto layout = textLayout();
    cg::Rect caret = layout->caretRectForIndex(m_editor.caret(), layoutWidth());
    cg::Point origin = textOrigin();
    // The layout's caret is shifted by `textOrigin`, and its width is always `caretWidth`.
    return cg::Rect(origin.x + caret.origin.x, origin.y + caret.origin.y, caretWidth, caret.size.height);
}

size_t TextView::indexAtPoint(cg::Point point) const
{
    auto layout = textLayout();
    cg::Point origin = textOrigin();
    cg::Point local(point.x - origin.x, point.y - origin.y);
    // Points above the text map to the start, and points below it map to the end.
    if (local.y < 0)
        return 0;
    if (local.y >= layout->size().height)
        return m_editor.length();
    double width = layoutWidth();
    // The line under the point, from its first character, then the caret stop nearest the point.
    auto start = layout->characterIndexAtPoint({0.5, local.y}, width);
    // If probing at x 0.5 finds nothing, the point's own x is tried.
    if (!start)
        start = layout->characterIndexAtPoint({std::max(0.5, local.x), local.y}, width);
    if (!start)
        return m_editor.length();
    double lineY = layout->caretRectForIndex(*start, width).origin.y;
    size_t best = *start;
    double bestDistance = std::abs(layout->caretRectForIndex(*start, width).origin.x - local.x);
    // Walks caret stops with `nextIndex` while they stay on the line's y, keeping the stop nearest
    // `local.x`. The `i > best` guard and the break at the text's length stop the walk from
    // repeating the last index.
    for (size_t i = m_editor.nextIndex(*start); i > best && i <= m_editor.length(); i = m_editor.nextIndex(i)) {
        cg::Rect caret = layout->caretRectForIndex(i, width);
        if (caret.origin.y != lineY)
            break;
        double distance = std::abs(caret.origin.x - local.x);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
        if (i == m_editor.length())
            break;
    }
    return best;
}

void TextView::selectionChanged()
{
    scrollToCaret();
    // A pure caret move only repositions the caret. Any other selection change redraws, so the
    // selection bands follow.
    if (onlyTheCaretMoved())
        placeCaret(*this, tintColor());
    else
        setNeedsDisplay();
    if (auto d = textViewDelegate())
        d->textViewDidChangeSelection(*this);
}

void TextView::scrollToCaret()
{
    // Scrolling to the caret happens only while editing with scrolling enabled.
    if (!m_editing || !isScrollEnabled())
        return;
    cg::Rect caret = caretRect();
    cg::Point offset = contentOffset();
    // The caret is kept in the part that no bar covers.
    const cg::EdgeInsets covered = safeAreaInsets();
    double height = std::max(0.0, bounds().size.height - covered.top - covered.bottom);
    // For example, with a bounds height of 500 and 300 covered at the bottom, the visible height
    // is 200. With offset 0 and a caret maxY of 260, the new offset is 260 − 200 + 8 = 68.
    if (caret.maxY() > offset.y + covered.top + height)
        offset.y = caret.maxY() - height - covered.top + m_containerInset.bottom;
    if (caret.origin.y < offset.y + covered.top)
        offset.y = caret.origin.y - covered.top - m_containerInset.top;
    cg::Point min = minimumContentOffset(), max = maximumContentOffset();
    // The offset is clamped so the view never scrolls past its content limits.
    offset.y = std::clamp(offset.y, min.y, max.y);
    setContentOffset(offset);
}

bool TextView::canBecomeFirstResponder() const
{
    return m_editable && isUserInteractionEnabled();
}

bool TextView::becomeFirstResponder()
{
    UI_ASSERT_MAIN_THREAD();
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !window())
        return false;
    // Keeps the view alive through the delegate calls below.
    auto self = sharedView();
    // The delegate can refuse before any responder state changes.
    if (auto d = textViewDelegate(); d && !d->textViewShouldBeginEditing(*this))
        return false;
    if (!ScrollView::becomeFirstResponder())
        return false;
    m_editing = true;
    // Edits now start a new undo step. The pan is turned off so that a drag selects text instead
    // of scrolling (see `touchesMoved`).
    m_undo.closeGroup();
    panGestureRecognizer()->setEnabled(false);
    setNeedsDisplay();
    Keyboard::shared().textInputDidBeginEditing();
    if (auto d = textViewDelegate())
        d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder()
{
    UI_ASSERT_MAIN_THREAD();
    if (!isFirstResponder())
        return true;
    auto self = sharedView();
    if (auto d = textViewDelegate(); d && !d->textViewShouldEndEditing(*this))
        return false;
    if (!ScrollView::resignFirstResponder())
        return false;
    m_editing = false;
    // The pan is restored to match whether scrolling is enabled.
    panGestureRecognizer()->setEnabled(isScrollEnabled());
    setNeedsDisplay();
    Keyboard::shared().textInputDidEndEditing();
    if (auto d = textViewDelegate())
        d->textViewDidEndEditing(*this);
    return true;
}

bool TextView::userReplace(cg::TextRange range, const std::string& replacement)
{
    auto self = sharedView();
    if (auto d = textViewDelegate(); d && !d->shouldChangeTextInRange(*this, range, replacement))
        return false;
    // Typing keeps the text plain: the view's font and colour apply to all of it.
    m_attributed.reset();
    applyEdit(range, replacement);
    textChanged();
    // The order is: layout invalidated, then the notification, then `textViewDidChange`, then
    // `selectionChanged`.
    ns::NotificationCenter::defaultCenter().postNotificationName(TextViewTextDidChangeNotification,
        std::static_pointer_cast<TextView>(self));
    if (auto d = textViewDelegate())
        d->textViewDidChange(*this);
    selectionChanged();
    return true;
}

void TextView::insertText(const std::string& text)
{
    if (m_editing)
        userReplace(m_editor.selectedRange(), text);
}

void TextView::deleteBackward()
{
    deleteBackwardWhileEditing();
}

void TextView::moveVertically(int lines, bool extend)
{
    cg::Rect caret = caretRect();
    // The target is one line above or below the caret's middle. For example, midY 30, height 14
    // and lines −1 give y 16.
    cg::Point target(caret.origin.x, caret.midY() + lines * caret.size.height);
    // Above the text's top the caret goes to 0. Below the text, `indexAtPoint` returns the text's
    // length.
    if (target.y < textOrigin().y)
        m_editor.moveTo(0, extend);
    else
        m_editor.moveTo(indexAtPoint(target), extend);
    m_undo.closeGroup();
    selectionChanged();
}

void TextView::moveToLineEdge(bool end, bool extend)
{
    // The line as shown: its first caret stop, or its last before the next line begins.
    cg::Rect caret = caretRect();
    // For the line end, x lies past the layout width plus one caret width, so the nearest stop is
    // the line's last one. For the line start, x is the text origin.
    double x = end ? textOrigin().x + layoutWidth() + caret.size.width : textOrigin().x;
    size_t index = indexAtPoint({x, caret.midY()});
    // An empty line has no character to find: the caret is at both its edges already.
    if (textLayout()->caretRectForIndex(index, layoutWidth()).origin.y + textOrigin().y == caret.origin.y)
        m_editor.moveTo(index, extend);
    m_undo.closeGroup();
    selectionChanged();
}

void TextView::pressesBegan(const PressSet& presses, const Event& event)
{
    if (!m_editing || presses.empty())
        return ScrollView::pressesBegan(presses, event);
    auto self = sharedView();
    // Only the first press is read.
    auto command = TextEditor::commandForKey(presses.front().key());
    using A = TextEditor::KeyAction;
    switch (command.action) {
    case A::Return:
        // Return is an ordinary replacement with "\n", so the delegate sees it like any other
        // edit.
        userReplace(m_editor.selectedRange(), "\n");
        return;
    case A::Up:
        return moveVertically(-1, command.extend);
    case A::Down:
        return moveVertically(1, command.extend);
    case A::LineStart:
    case A::LineEnd:
        return moveToLineEdge(command.action == A::LineEnd, command.extend);
    default:
        // Any action `answerEditingKey` does not handle falls through to the scroll view.
        if (answerEditingKey(command, *this))
            return;
    }
    ScrollView::pressesBegan(presses, event);
}

void TextView::touchesBegan(const TouchSet& touches, const Event&)
{
    m_touchStart = touches.front()->locationInView(this);
    m_touchMoved = false;
}

void TextView::touchesMoved(const TouchSet& touches, const Event&)
{
    // While editing a drag selects (the pan is off then; the wheel still scrolls).
    cg::Point point = touches.front()->locationInView(this);
    // Nothing happens until the pointer leaves the tap slop. For example, a move of (3, 4) is a
    // distance of 5, which is still a tap.
    if (!m_editing || (!m_touchMoved && std::hypot(point.x - m_touchStart.x, point.y - m_touchStart.y) <= tapSlop))
        return;
    if (!m_touchMoved)
        m_editor.moveTo(indexAtPoint(m_touchStart), false);
    m_touchMoved = true;
    m_editor.moveTo(indexAtPoint(point), true);
    selectionChanged();
}

void TextView::touchesEnded(const TouchSet& touches, const Event&)
{
    cg::Point point = touches.front()->locationInView(this);
    // The check is the straight-line distance between press and release, not `m_touchMoved`. A
    // release past the slop does nothing more.
    if (std::hypot(point.x - m_touchStart.x, point.y - m_touchStart.y) > tapSlop)
        return;
    auto self = sharedView();
    // Links respond only in a selectable view that is not being edited.
    if (m_selectable && !m_editing) {
        cg::Point origin = textOrigin();
        cg::TextRange range;
        if (auto url = textLayout()->linkAtPoint({point.x - origin.x, point.y - origin.y}, layoutWidth(), &range)) {
            bool open = true;
            if (auto d = textViewDelegate())
                open = d->shouldInteractWithURL(*this, *url, range, TextItemInteraction::InvokeDefaultAction);
            // The opener runs only if the delegate allows it and an opener is set. A tap on a link
            // returns either way and never starts editing.
            if (open && urlOpener())
                urlOpener()(*url);
            return;
        }
    }
    if (!m_editable)
        return;
    // A tap on an editable view begins editing first. If that is refused, no selection is made.
    if (!m_editing && !becomeFirstResponder())
        return;
    selectForClick(indexAtPoint(point), touches.front()->tapCount());
}

void TextView::draw(cg::Context& context, const cg::Rect& rect)
{
    auto layout = textLayout();
    cg::Point origin = textOrigin();
    double width = layoutWidth();
    auto selection = m_editor.selectedRange();
    // Selection bands are drawn only while editing with a non-empty selection.
    if (m_editing && selection.length > 0) {
        // One band per line the selection touches.
        context.setFillColor(tintColor().colorWithAlphaComponent(0.25));
        cg::Rect a = layout->caretRectForIndex(selection.location, width);
        cg::Rect b = layout->caretRectForIndex(selection.end(), width);
        // On one line the band runs from `a` to `b`. Otherwise it is three rectangles: the rest of
        // the first line, the full lines between, and the last line up to `b`.
        if (a.origin.y == b.origin.y) {
            context.fillRect(cg::Rect(origin.x + a.origin.x, origin.y + a.origin.y, b.origin.x - a.origin.x, a.size.height));
        } else {
            context.fillRect(cg::Rect(origin.x + a.origin.x, origin.y + a.origin.y, width - a.origin.x, a.size.height));
            context.fillRect(cg::Rect(origin.x, origin.y + a.maxY(), width, b.origin.y - a.maxY()));
            context.fillRect(cg::Rect(origin.x, origin.y + b.origin.y, b.origin.x, b.size.height));
        }
    }
    layout->drawInRect(context, cg::Rect(origin, {width, layout->size().height + 1}));
    noteSelectionDrawn();
    placeCaret(*this, tintColor());
    // The scroll view's own drawing comes after the text.
    ScrollView::draw(context, rect);
}

}
