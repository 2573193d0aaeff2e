#pragma once
// A spinner: spokes of fading grey (or white) that turn while it animates; only the spokes
// turn, the view and its background stay still. Its size comes from
// its style (20 points, or 37 for the large ones); it is hidden while stopped unless told
// otherwise. Main thread only.

#include "platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2, Medium = 100, Large = 101 };

class ActivityIndicatorView : public View {
public:
    static std::shared_ptr<ActivityIndicatorView> make(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::Medium);

    ActivityIndicatorViewStyle style() const { return m_style; }
    void setStyle(ActivityIndicatorViewStyle style);
    const cg::Color& color() const { return m_color; }
    void setColor(const cg::Color& color);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    ~ActivityIndicatorView() override;
    cg::Size sizeThatFits(cg::Size size) const override;
    void layoutSubviews() override;
    // The layer that draws the spokes and turns.
    std::shared_ptr<Layer> spokesLayer() const;

protected:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style);

private:
    class SpokesLayer;
    void placeSpokes();
    void drawSpokes(cg::Context& context, const cg::Rect& bounds);

    ActivityIndicatorViewStyle m_style;
    cg::Color m_color;
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
    std::shared_ptr<SpokesLayer> m_spokes;
};

}
