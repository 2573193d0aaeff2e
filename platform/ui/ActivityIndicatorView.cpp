/*
 * Draws the spinner's spokes into a sublayer of their own and turns only that sublayer with a
 * repeating rotation animation. The constructor and setStyle size the view from its style;
 * placeSpokes then keeps the sublayer as large as the view's bounds and placed at their middle.
 * SpokesLayer draws by calling back into drawSpokes through a plain owner pointer that the
 * destructor clears. startAnimating and stopAnimating add or remove the keyed animation and show
 * or hide the view according to hidesWhenStopped.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/graphics/Context.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MainThread.h"

#include <cfloat>
#include <cmath>

namespace ui {

namespace {
// drawSpokes divides by spokes - 1 for the fade, so this must stay at least 2.
constexpr int spokes = 8;
constexpr const char* spinKey = "spin";

bool isLarge(ActivityIndicatorViewStyle style)
{
    return style == ActivityIndicatorViewStyle::Large || style == ActivityIndicatorViewStyle::WhiteLarge;
}

cg::Color defaultColor(ActivityIndicatorViewStyle style)
{
    bool white = style == ActivityIndicatorViewStyle::White || style == ActivityIndicatorViewStyle::WhiteLarge;
    return white ? cg::Color::whiteColor() : cg::Color::systemGrayColor();
}
}

// The spokes have a layer of their own, and only that layer turns: the view's background (a
// square, as a screen may give it) stays still.
class ActivityIndicatorView::SpokesLayer : public Layer {
public:
    // The layer can outlive the view, since spokesLayer() hands out shared references, so the
    // view's destructor nulls this pointer and drawInContext checks it.
    explicit SpokesLayer(ActivityIndicatorView* owner) : m_owner(owner) {}
    void drawInContext(cg::Context& context) override
    {
        if (m_owner)
            m_owner->drawSpokes(context, bounds());
    }
    ActivityIndicatorView* m_owner;
};

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::make(ActivityIndicatorViewStyle style)
{
    return detail::makeShared<ActivityIndicatorView>(style);
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(cg::Rect()), m_style(style), m_color(defaultColor(style)), m_spokes(std::make_shared<SpokesLayer>(this))
{
    layer()->addSublayer(m_spokes);
    // The argument is ignored: the size is 20×20, or 37×37 for the large styles.
    cg::Size size = sizeThatFits({});
    setFrame(cg::Rect({0, 0}, size));
    placeSpokes();
    // Starts hidden to match its initial state: not animating, with hidesWhenStopped true.
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style)
{
    m_style = style;
    m_color = defaultColor(style);
    // The center is kept so a change between 20 and 37 points grows or shrinks the view around its
    // middle, not from its corner.
    cg::Point c = center();
    cg::Size size = sizeThatFits({});
    setBounds(cg::Rect({0, 0}, size));
    setCenter(c);
    placeSpokes();
    setNeedsDisplay();
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    m_spokes->m_owner = nullptr;
}

void ActivityIndicatorView::layoutSubviews()
{
    placeSpokes();
}

void ActivityIndicatorView::placeSpokes()
{
    const cg::Rect b = bounds();
    m_spokes->setBounds(cg::Rect({0, 0}, b.size));
    m_spokes->setPosition({b.midX(), b.midY()});
    m_spokes->setNeedsDisplay();
}

void ActivityIndicatorView::setColor(const cg::Color& color)
{
    m_color = color;
    m_spokes->setNeedsDisplay();
}

// While animating, visibility is left alone; the new setting takes effect at the next stop.
void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (!m_animating)
        setHidden(hides);
}

void ActivityIndicatorView::startAnimating()
{
    UI_ASSERT_MAIN_THREAD();
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    // One full turn per second; a repeat count of FLT_MAX makes Animation::repeatsForever true, so
    // the spin never finishes by itself.
    auto spin = BasicAnimation::make("transform.rotation", 0, 2 * M_PI);
    spin->setDuration(1);
    spin->setRepeatCount(FLT_MAX);
    // The key lets stopAnimating remove this exact animation; the early return above prevents a
    // second one from being added.
    m_spokes->addAnimation(spin, spinKey);
}

void ActivityIndicatorView::stopAnimating()
{
    if (!m_animating)
        return;
    m_animating = false;
    m_spokes->removeAnimationForKey(spinKey);
    if (m_hidesWhenStopped)
        setHidden(true);
}

cg::Size ActivityIndicatorView::sizeThatFits(cg::Size) const
{
    double side = isLarge(m_style) ? 37 : 20;
    return {side, side};
}

std::shared_ptr<Layer> ActivityIndicatorView::spokesLayer() const
{
    return m_spokes;
}

void ActivityIndicatorView::drawSpokes(cg::Context& context, const cg::Rect& b)
{
    // The spokes fit the smaller side. At 20 points: outer 10, inner 4.5, width 2, so each line
    // runs from 4.5 to 9 from the middle and the round cap of half the line width reaches the edge
    // at 10.
    double side = std::min(b.size.width, b.size.height);
    double outer = side / 2, inner = outer * 0.45;
    double width = isLarge(m_style) ? 3.5 : 2;
    context.setLineWidth(width);
    context.setLineCap(cg::LineCap::round);
    for (int i = 0; i < spokes; ++i) {
        // Spoke 0 points along -π/2; each next one is 2π/8, or 45°, further round.
        double angle = -M_PI / 2 + 2 * M_PI * i / spokes;
        // The leading spoke is full; the ones behind it fade.
        double alpha = 0.25 + 0.75 * double(i) / (spokes - 1);
        context.setStrokeColor(m_color.colorWithAlphaComponent(m_color.alpha * alpha));
        double c = std::cos(angle), s = std::sin(angle);
        context.beginPath();
        context.moveToPoint({b.midX() + c * inner, b.midY() + s * inner});
        context.addLineToPoint({b.midX() + c * (outer - width / 2), b.midY() + s * (outer - width / 2)});
        context.strokePath();
    }
}

}
