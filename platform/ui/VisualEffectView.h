#pragma once
// Blurs what lies behind it and washes it with its style's tint (light: white); its content
// view, which fills it, holds what should stay sharp. Main thread only.

#include "platform/ui/View.h"

namespace ui {

enum class BlurEffectStyle { ExtraLight = 0, Light = 1, Dark = 2, Regular = 4, Prominent = 5 };

class VisualEffectView : public View {
public:
    static std::shared_ptr<VisualEffectView> make(BlurEffectStyle style, const cg::Rect& frame = {});

    BlurEffectStyle style() const { return m_style; }
    const std::shared_ptr<View>& contentView() const { return m_contentView; }
    // The blur's radius in points.
    double blurRadius() const;

    void draw(cg::Context& context, const cg::Rect& rect) override;

protected:
    VisualEffectView(BlurEffectStyle style, const cg::Rect& frame);

private:
    BlurEffectStyle m_style;
    std::shared_ptr<View> m_contentView;
};

}
