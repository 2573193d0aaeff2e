/*
 * Implements a one-line editable field whose text and selection live in `m_editor`, with the
 * geometry, drawing and event handling built around it. Rectangles are all derived from the
 * bounds: the left view, the right view and the clear button are placed first, and the text
 * rectangle takes the space between them. Each measurement builds a fresh `TextLayout` of
 * `shownText()`, which shows bullets under secure entry, so `shownIndex` must turn every editor
 * index into a layout index. User edits go through `userReplace`, and caret or selection moves go
 * through `selectionChanged`. Both use the shared `m_editing` flag and the sideways scroll
 * `m_scrollX`.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

// Posted only from `userReplace`, with the field as the object. `setText`, `clearsOnBeginEditing`
// and the clear button post it only if the unshown `replaceAs` or `applyEdit` routes through
// `userReplace`.
const char* const TextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

namespace {
// Used both by `textRectForBounds` and by `sizeThatFits`, so the fitted size leaves room for the
// same inset.
constexpr double borderInset = 7;       // text inset inside a drawn border
constexpr double clearButtonSize = 19;
constexpr double clearButtonMargin = 5;
const char* const bullet = "\u2022";
constexpr double dragSlop = 4;          // a press that moves farther selects, while editing
}

std::shared_ptr<TextField> TextField::make(const cg::Rect& frame)
{
    return detail::makeShared<TextField>(frame);
}

TextField::TextField(const cg::Rect& frame)
    : Control(frame), m_font(cg::Font::systemFontOfSize(17))
{
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

// Resetting the scroll before `scrollToCaret` makes it recompute the offset from zero rather than
// from the old text's position. No delegate check, control event or notification happens here.
void TextField::setText(std::string text)
{
    setEditorText(std::move(text));
    m_scrollX = 0;
    scrollToCaret();
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::optional<std::string> placeholder)
{
    m_placeholder = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setFont(const cg::Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void TextField::setTextColor(const cg::Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(cg::TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    m_borderStyle = style;
    setNeedsLayout();
    setNeedsDisplay();
}

// The undo history is dropped on every switch, so an undo cannot bring back edits made before the
// switch.
void TextField::setSecureTextEntry(bool secure)
{
    m_traits.secureTextEntry = secure;
    m_undo.clear();
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode mode)
{
    m_clearButtonMode = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

// The old view leaves this field's subviews before it is replaced. `layoutSubviews` later gives
// the new view its frame and hides it by its mode.
void TextField::setLeftView(std::shared_ptr<View> view)
{
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    if (m_leftView)
        addSubview(m_leftView);
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> view)
{
    if (m_rightView)
        m_rightView->removeFromSuperview();
    m_rightView = std::move(view);
    if (m_rightView)
        addSubview(m_rightView);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode)
{
    m_leftViewMode = mode;
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode mode)
{
    m_rightViewMode = mode;
    setNeedsLayout();
}

// Resigning before disabling lets the end-editing delegate calls run while the field is still
// enabled. If the delegate refuses, the field is disabled anyway.
void TextField::setEnabled(bool enabled)
{
    if (!enabled && isFirstResponder())
        resignFirstResponder();
    Control::setEnabled(enabled);
}

bool TextField::viewShown(TextFieldViewMode mode) const
{
    switch (mode) {
    case TextFieldViewMode::Never:
        return false;
    case TextFieldViewMode::WhileEditing:
        return m_editing;
    case TextFieldViewMode::UnlessEditing:
        return !m_editing;
    case TextFieldViewMode::Always:
        return true;
    }
    // Reached only for a value outside the four listed modes.
    return false;
}

bool TextField::isClearButtonShown() const
{
    return !text().empty() && viewShown(m_clearButtonMode);
}

// With no view, or a hidden one, this is a zero-size rectangle at the bounds origin, so
// `textRectForBounds` falls back to its inset. A shown view keeps its own size and is centred
// vertically: in bounds 30 high, a view 20 high gets y = origin.y + 5.
cg::Rect TextField::leftViewRectForBounds(const cg::Rect& b) const
{
    if (!m_leftView || !viewShown(m_leftViewMode))
        return cg::Rect(b.origin, {0, 0});
    cg::Size size = m_leftView->frame().size;
    return cg::Rect(b.origin.x, b.origin.y + (b.size.height - size.height) / 2, size.width, size.height);
}

cg::Rect TextField::rightViewRectForBounds(const cg::Rect& b) const
{
    if (!m_rightView || !viewShown(m_rightViewMode))
        return cg::Rect(b.maxX(), b.origin.y, 0, 0);
    cg::Size size = m_rightView->frame().size;
    return cg::Rect(b.maxX() - size.width, b.origin.y + (b.size.height - size.height) / 2, size.width, size.height);
}

cg::Rect TextField::clearButtonRectForBounds(const cg::Rect& b) const
{
    // The button is a 19-point square, 5 points left of the right view. In bounds from x 0 to 200
    // with no right view, it starts at 200 - 5 - 19 = 176.
    double right = rightViewRectForBounds(b).origin.x;
    return cg::Rect(right - clearButtonMargin - clearButtonSize, b.origin.y + (b.size.height - clearButtonSize) / 2,
        clearButtonSize, clearButtonSize);
}

cg::Rect TextField::textRectForBounds(const cg::Rect& b) const
{
    // For bounds 200 wide with a border and a shown clear button: left = 7 and right = min(193,
    // 176 - 5) = 171, giving a text width of 164. The width is floored at 0 when the side items
    // overlap.
    double inset = m_borderStyle == TextBorderStyle::None ? 0 : borderInset;
    double left = std::max(b.origin.x + inset, leftViewRectForBounds(b).maxX());
    double right = b.maxX() - inset;
    if (m_rightView && viewShown(m_rightViewMode))
        right = std::min(right, rightViewRectForBounds(b).origin.x);
    if (isClearButtonShown())
        right = std::min(right, clearButtonRectForBounds(b).origin.x - clearButtonMargin);
    return cg::Rect(left, b.origin.y, std::max(0.0, right - left), b.size.height);
}

std::string TextField::shownText() const
{
    if (!m_traits.secureTextEntry)
        return text();
    // Each byte that is not a UTF-8 continuation byte starts a code point, so the dots hold one
    // bullet per code point.
    std::string dots;
    for (unsigned char c : text())
        if ((c & 0xC0) != 0x80)
            dots += bullet;
    return dots;
}

size_t TextField::shownIndex(size_t index) const
{
    if (!m_traits.secureTextEntry)
        return index;
    // One bullet (one UTF-16 unit) per character of the text.
    size_t end = ns::byteOffsetOfUTF16Index(text(), index), count = 0;
    for (size_t i = 0; i < end; ++i)
        if ((static_cast<unsigned char>(text()[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

std::shared_ptr<const cg::TextLayout> TextField::textLayout() const
{
    cg::TextAttributes attributes{.font = m_font, .foregroundColor = m_textColor};
    return cg::TextLayout::make(shownText(), attributes, cg::TextLayoutOptions{});
}

namespace {
// The text's left edge and top inside the text rectangle.
cg::Point textOrigin(const cg::Rect& rect, double width, double height, cg::TextAlignment alignment, double scrollX)
{
    // When the text is wider than the rectangle, alignment is ignored and the scroll shifts it
    // left. When it fits, the scroll is ignored. Natural and left alignment both start at the left
    // edge. Centring text 100 wide in a rectangle at x 7 that is 164 wide gives x = 7 + 32 = 39.
    double x = rect.origin.x - scrollX;
    if (width <= rect.size.width) {
        if (alignment == cg::TextAlignment::center)
            x = rect.origin.x + (rect.size.width - width) / 2;
        else if (alignment == cg::TextAlignment::right)
            x = rect.maxX() - width;
        else
            x = rect.origin.x;
    }
    return {x, rect.origin.y + (rect.size.height - height) / 2};
}
}

cg::Rect TextField::caretRect() const
{
    auto layout = textLayout();
    cg::Rect rect = textRectForBounds(bounds());
    // Centring vertically on at least one line's height keeps the caret in the same place as the
    // text drawn in `draw`, even when the layout reports less.
    double height = std::max(layout->size().height, m_font.lineHeight());
    cg::Point origin = textOrigin(rect, layout->size().width, height, m_alignment, m_scrollX);
    cg::Rect caret = layout->caretRectForIndex(shownIndex(m_editor.caret()), layout->size().width);
    return cg::Rect(origin.x + caret.origin.x, origin.y + caret.origin.y, caretWidth, caret.size.height);
}

void TextField::scrollToCaret()
{
    auto layout = textLayout();
    cg::Rect rect = textRectForBounds(bounds());
    double width = layout->size().width;
    // Text that fits never scrolls, so any earlier offset is dropped.
    if (width <= rect.size.width) {
        m_scrollX = 0;
        return;
    }
    double caretX = layout->caretRectForIndex(shownIndex(m_editor.caret()), width).origin.x;
    // This keeps the caret's x, minus the scroll, within 0 to (rect width - caretWidth). With a
    // rectangle 100 wide, text 300 wide and the caret at 250, the scroll becomes 150 + caretWidth.
    // The clamp then stops it past 200 + caretWidth.
    if (caretX - m_scrollX > rect.size.width - caretWidth)
        m_scrollX = caretX - rect.size.width + caretWidth;
    if (caretX - m_scrollX < 0)
        m_scrollX = caretX;
    m_scrollX = std::clamp(m_scrollX, 0.0, width - rect.size.width + caretWidth);
}

size_t TextField::indexAtPoint(cg::Point point) const
{
    // Bullet positions are not text positions, so under secure entry every tap lands at the end.
    if (m_traits.secureTextEntry || text().empty())
        return m_editor.length();
    auto layout = textLayout();
    cg::Rect rect = textRectForBounds(bounds());
    double width = layout->size().width;
    cg::Point origin = textOrigin(rect, width, layout->size().height, m_alignment, m_scrollX);
    double x = point.x - origin.x;
    if (x <= 0)
        return 0;
    if (x >= width)
        return m_editor.length();
    // The character is looked up at mid-height of the line. The point is then rounded to the
    // nearer of that character's two edges. For a character spanning x 40 to 50, a tap at 46 is 6
    // from the left and 4 from the right, so it picks `after`.
    auto index = layout->characterIndexAtPoint({x, layout->size().height / 2}, width);
    if (!index)
        return m_editor.length();
    size_t after = m_editor.nextIndex(*index);
    double left = layout->caretRectForIndex(*index, width).origin.x;
    double right = layout->caretRectForIndex(after, width).origin.x;
    return x - left <= right - x ? *index : after;
}

void TextField::selectionChanged()
{
    double scrolled = m_scrollX;
    scrollToCaret();
    // When only the caret moved and the text did not scroll, moving the caret is enough. A changed
    // selection highlight or offset needs a full redraw.
    if (onlyTheCaretMoved() && m_scrollX == scrolled)
        placeCaret(*this, tintColor());
    else
        setNeedsDisplay();
    if (auto d = delegate())
        d->textFieldDidChangeSelection(*this);
}

bool TextField::canBecomeFirstResponder() const
{
    return isEnabled() && isUserInteractionEnabled();
}

bool TextField::becomeFirstResponder()
{
    UI_ASSERT_MAIN_THREAD();
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !window())
        return false;
    // Holding a strong reference keeps the field alive through delegate callbacks that may release
    // it.
    auto self = sharedView(); // the delegate may let go of the field
    // The delegate can refuse before any responder state changes.
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    m_editing = true;
    // Closing the group keeps this session's first edit from merging into an earlier undo step.
    m_undo.closeGroup();
    // The clear runs after `m_editing` is set and goes through the undoable edit path, as an edit
    // of kind Other.
    if (m_clearsOnBeginEditing && !text().empty())
        replaceAs(TextUndoStack::Kind::Other, {0, m_editor.length()}, "");
    // Focus always puts the caret at the end with an empty selection. A tap then moves it in
    // `touchesEnded`.
    m_editor.moveTo(m_editor.length(), false);
    scrollToCaret();
    setNeedsLayout();
    setNeedsDisplay();
    Keyboard::shared().textInputDidBeginEditing();
    if (auto d = delegate())
        d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvents::EditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder()
{
    UI_ASSERT_MAIN_THREAD();
    if (!isFirstResponder())
        return true;
    auto self = sharedView();
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this))
        return false;
    if (!Control::resignFirstResponder())
        return false;
    m_editing = false;
    // An unfocused field shows its text from the start again.
    m_scrollX = 0;
    setNeedsLayout();
    setNeedsDisplay();
    Keyboard::shared().textInputDidEndEditing();
    if (auto d = delegate())
        d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvents::EditingDidEnd);
    return true;
}

bool TextField::userReplace(cg::TextRange range, const std::string& replacement)
{
    auto self = sharedView();
    // The range is in UTF-16 units of the current text. A refusal returns false and nothing
    // changes.
    if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement))
        return false;
    applyEdit(range, replacement);
    scrollToCaret();
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvents::EditingChanged);
    ns::NotificationCenter::defaultCenter().postNotificationName(TextFieldTextDidChangeNotification,
        std::static_pointer_cast<TextField>(self));
    // The selection moved with the edit, so the delegate hears of that too. This happens after the
    // notification.
    if (auto d = delegate())
        d->textFieldDidChangeSelection(*this);
    return true;
}

void TextField::insertText(const std::string& text)
{
    if (!m_editing)
        return;
    // A one-line field turns line breaks into spaces.
    std::string line = text;
    // Each break character becomes its own space, so "\r\n" becomes two spaces.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    userReplace(m_editor.selectedRange(), line);
}

void TextField::deleteBackward()
{
    deleteBackwardWhileEditing();
}

void TextField::clearByButton()
{
    auto self = sharedView();
    // A refusal leaves the text as it is.
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this))
        return;
    replaceAs(TextUndoStack::Kind::Other, {0, m_editor.length()}, "");
}

void TextField::pressesBegan(const PressSet& presses, const Event& event)
{
    // Only the first press is read. Without editing, keys go straight to `Control`.
    if (!m_editing || presses.empty())
        return Control::pressesBegan(presses, event);
    auto self = sharedView();
    auto command = TextEditor::commandForKey(presses.front().key());
    using A = TextEditor::KeyAction;
    switch (command.action) {
    case A::Return: {
        bool agreed = true;
        if (auto d = delegate())
            agreed = d->textFieldShouldReturn(*this);
        // Return is consumed even when nothing follows. Editing ends only if the delegate agrees
        // and some target listens for `EditingDidEndOnExit`.
        if (agreed && actionCount(ControlEvents::EditingDidEndOnExit) > 0) {
            sendActionsForControlEvents(ControlEvents::EditingDidEndOnExit);
            resignFirstResponder();
        }
        return;
    }
    case A::Up: // one line: the start and the end
        m_editor.moveTo(0, command.extend);
        // Closing the undo group after a caret move keeps typing on both sides of the move from
        // merging into one undo step.
        m_undo.closeGroup();
        return selectionChanged();
    case A::Down:
        m_editor.moveTo(m_editor.length(), command.extend);
        m_undo.closeGroup();
        return selectionChanged();
    default:
        // Keys the shared editing code does not answer fall through to `Control` and so up the
        // responder chain.
        if (answerEditingKey(command, *this))
            return;
    }
    Control::pressesBegan(presses, event);
}

void TextField::touchesBegan(const TouchSet& touches, const Event& event)
{
    m_pressStart = touches.front()->locationInView(this);
    m_dragSelecting = false;
    // The hit area is grown by 4 points on each side, so the 19-point button takes presses over 27
    // points.
    m_pressOnClearButton = isClearButtonShown() && clearButtonRectForBounds(bounds()).insetBy(-4, -4).contains(m_pressStart);
    Control::touchesBegan(touches, event);
}

void TextField::touchesMoved(const TouchSet& touches, const Event& event)
{
    Control::touchesMoved(touches, event);
    // Only while editing: a drag that starts on a field in a table is the table's scroll, and
    // must not focus (or empty) the field on its way.
    if (touches.empty() || m_pressOnClearButton || !m_editing)
        return;
    cg::Point point = touches.front()->locationInView(this);
    // The drag is measured as a straight-line distance. Once it reaches 4 points, the selection is
    // anchored at the press's start and then extended to each new point.
    if (!m_dragSelecting) {
        if (std::hypot(point.x - m_pressStart.x, point.y - m_pressStart.y) < dragSlop)
            return;
        m_dragSelecting = true;
        m_editor.moveTo(indexAtPoint(m_pressStart), false);
    }
    m_editor.moveTo(indexAtPoint(point), true);
    selectionChanged();
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event)
{
    cg::Point point = touches.front()->locationInView(this);
    bool inside = bounds().contains(point);
    bool onClear = m_pressOnClearButton;
    // The flag is cleared before `Control` handles the release, so later touches start fresh.
    m_pressOnClearButton = false;
    Control::touchesEnded(touches, event);
    // Ending a drag-selection, releasing outside the bounds or being disabled skips tap handling.
    // `std::exchange` also resets the drag flag.
    if (std::exchange(m_dragSelecting, false) || !inside || !isEnabled())
        return;
    // The clear button acts when the press began on it and the release is anywhere inside the
    // bounds.
    if (onClear) {
        clearByButton();
        return;
    }
    if (!m_editing && !becomeFirstResponder())
        return;
    // The tap count lets repeated taps select more than a caret, placed at the tapped point.
    selectForClick(indexAtPoint(point), touches.front()->tapCount());
}

void TextField::layoutSubviews()
{
    cg::Rect b = bounds();
    // Side views are framed even while hidden, so showing them later needs no extra frame pass.
    if (m_leftView) {
        m_leftView->setHidden(!viewShown(m_leftViewMode));
        m_leftView->setFrame(leftViewRectForBounds(b));
    }
    if (m_rightView) {
        m_rightView->setHidden(!viewShown(m_rightViewMode));
        m_rightView->setFrame(rightViewRectForBounds(b));
    }
}

cg::Size TextField::sizeThatFits(cg::Size size) const
{
    double inset = m_borderStyle == TextBorderStyle::None ? 0 : borderInset;
    auto layout = textLayout();
    // The proposed size is ignored. The width adds the inset on both sides, and the height adds
    // one inset in total. With a border, text 80 wide and a line height of 20.3, the result is 94
    // by 28.
    return {std::ceil(layout->size().width + 2 * inset), std::ceil(std::max(layout->size().height, m_font.lineHeight()) + 2 * inset / 2)};
}

void TextField::draw(cg::Context& context, const cg::Rect&)
{
    cg::Rect b = bounds();
    // Insetting by half the 1-point line width keeps the stroke inside the bounds. Line borders
    // are black, and Bezel and RoundedRect borders are gray, with RoundedRect given corners of
    // radius 5.
    if (m_borderStyle == TextBorderStyle::RoundedRect || m_borderStyle == TextBorderStyle::Bezel
        || m_borderStyle == TextBorderStyle::Line) {
        context.setStrokeColor(m_borderStyle == TextBorderStyle::Line ? cg::Color::blackColor()
                                                                       : cg::Color::systemGray4Color());
        context.setLineWidth(1);
        if (m_borderStyle == TextBorderStyle::RoundedRect) {
            context.beginPath();
            context.addPath(cg::BezierPath::bezierPathWithRoundedRect(b.insetBy(0.5, 0.5), 5));
            context.strokePath();
        } else {
            context.strokeRect(b.insetBy(0.5, 0.5));
        }
    }

    cg::Rect rect = textRectForBounds(b);
    context.saveGState();
    // Everything up to `restoreGState`, the caret included, is clipped to the text rectangle, so
    // scrolled text never draws over the side items.
    context.clipToRect(rect);
    auto layout = textLayout();
    if (text().empty()) {
        if (m_placeholder && !m_placeholder->empty()) {
            cg::TextAttributes attributes{.font = m_font, .foregroundColor = cg::Color::placeholderTextColor()};
            auto placeholder = cg::TextLayout::make(*m_placeholder, attributes, cg::TextLayoutOptions{});
            // The placeholder is always unscrolled and uses the placeholder colour.
            cg::Point origin = textOrigin(rect, placeholder->size().width, placeholder->size().height, m_alignment, 0);
            placeholder->drawInRect(context, cg::Rect(origin, placeholder->size()));
        }
    } else {
        cg::Point origin = textOrigin(rect, layout->size().width, layout->size().height, m_alignment, m_scrollX);
        auto selection = m_editor.selectedRange();
        if (m_editing && selection.length > 0) {
            // Selection edges pass through `shownIndex`, so under secure entry the highlight spans
            // the matching bullets.
            double x1 = layout->caretRectForIndex(shownIndex(selection.location), layout->size().width).origin.x;
            double x2 = layout->caretRectForIndex(shownIndex(selection.end()), layout->size().width).origin.x;
            context.setFillColor(tintColor().colorWithAlphaComponent(0.25));
            context.fillRect(cg::Rect(origin.x + x1, origin.y, x2 - x1, layout->size().height));
        }
        layout->drawInRect(context, cg::Rect(origin, {layout->size().width + 1, layout->size().height}));
    }
    noteSelectionDrawn();
    placeCaret(*this, tintColor());
    context.restoreGState();

    // This is drawn after the clip is restored, so it lies outside the text rectangle. The cross
    // is inset 6.5 on each side of the 19-point button, leaving 6 points per arm.
    if (isClearButtonShown()) {
        cg::Rect button = clearButtonRectForBounds(b);
        context.setFillColor(cg::Color::systemGray3Color());
        context.fillEllipseInRect(button.insetBy(2, 2));
        context.setStrokeColor(cg::Color::whiteColor());
        context.setLineWidth(1.5);
        context.setLineCap(cg::LineCap::round);
        cg::Rect cross = button.insetBy(6.5, 6.5);
        context.beginPath();
        context.moveToPoint(cross.origin);
        context.addLineToPoint({cross.maxX(), cross.maxY()});
        context.moveToPoint({cross.maxX(), cross.origin.y});
        context.addLineToPoint({cross.origin.x, cross.maxY()});
        context.strokePath();
    }
}

}
