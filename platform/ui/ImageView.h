#pragma once
// Shows a picture placed by the view's content mode (scale to fill by default, aspect fit,
// aspect fill, or pinned to an edge or the centre at its own size). A picture that overflows
// the bounds shows outside them unless the view clips. Takes no touches unless enabled.
// No picture shows nothing. Main thread only.

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace ui {

class ImageView : public View {
public:
    static std::shared_ptr<ImageView> make(const cg::Rect& frame = {});
    // Sized to the picture, at the origin.
    static std::shared_ptr<ImageView> make(std::shared_ptr<cg::Image> image);

    const std::shared_ptr<cg::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<cg::Image> image);

    // Where the picture is drawn in bounds coordinates for a content mode; empty without one.
    static cg::Rect imageRect(ContentMode mode, cg::Size imageSize, const cg::Rect& bounds);

    cg::Size sizeThatFits(cg::Size size) const override;
    void draw(cg::Context& context, const cg::Rect& rect) override;

protected:
    explicit ImageView(const cg::Rect& frame);

private:
    std::shared_ptr<cg::Image> m_image;
};

}
