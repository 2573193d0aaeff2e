#pragma once
// UISelectImagePathMaskView: the crop view's overlay. It dims everything but a hole whose
// rectangle follows the main screen's size and a target aspect ratio (width / height), drawn as
// a rectangle or with fully rounded ends. Touches pass through it. Main thread only.

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/View.h"

#include <memory>

namespace cg {
class Image;
}

class UISelectImagePathMaskView : public ui::View {
public:
    static std::shared_ptr<UISelectImagePathMaskView> make(const cg::Rect& frame);

    const cg::Rect& mask_rect() const { return m_maskRect; }
    bool rounded_mask() const { return m_roundedMask; }
    // Read when the hole's outline is built, that is by the next `setTarget_aspect_ratio`.
    void setRounded_mask(bool rounded) { m_roundedMask = rounded; }
    const cg::BezierPath& keep_path() const { return m_keepPath; }

    void setTarget_aspect_ratio(double ratio);
    // The hole for `ratio` on the main screen: 30 points in from the left and 90 from the top at
    // full width, shrunk by tenths and centred while it is too tall for the screen.
    static cg::Rect maskRectFor(double ratio);
    cg::BezierPath makePathFor(const cg::Rect& rect) const;

    void draw(cg::Context& context, const cg::Rect& rect) override;

protected:
    explicit UISelectImagePathMaskView(const cg::Rect& frame);

private:
    cg::Rect m_maskRect;
    cg::BezierPath m_keepPath;
    bool m_roundedMask = false;
    // The dimmed overlay with its hole, drawn off screen: a clear fill in the window's own
    // surface would also wipe out the picture underneath.
    std::shared_ptr<cg::Image> m_drawn;
    cg::Rect m_drawnRect;
    cg::Rect m_drawnBounds;
    double m_drawnScale = 0;
};
