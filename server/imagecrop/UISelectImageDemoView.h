#pragma once
// UISelectImageDemoView: the crop view. The picture lies in a zooming scroll view under a
// dimmed overlay with a clear hole; the user moves, zooms (Control and the wheel on the
// desktop) and turns it, and Done hands the hole's rectangle, as a new picture, to the
// delegate: the part of the hole the picture does not cover stays transparent (none when the
// hole lies wholly outside the picture); Cancel hands over none. The hole and the buttons follow the main screen's size, not the view's.
// Main thread only. The picture is drawn from a copy of about the screen's size; the cut and the
// next turn use every pixel. For a large picture the copy, a cut and a turn are made on a
// worker, one at a time, while a spinner turns over the hole and the buttons wait.

#include "platform/foundation/WorkOwner.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace cg {
class Image;
}
namespace ns {
class Bundle;
}
namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class ScrollView;
}
class UISelectImagePathMaskView;

class UISelectImageDemoViewDelegate {
public:
    virtual ~UISelectImageDemoViewDelegate() = default;
    // The cropped picture, or none for Cancel.
    virtual void selectedImage(const std::shared_ptr<cg::Image>& image) = 0;
};

class UISelectImageDemoView : public ui::View, public ui::ScrollViewDelegate {
public:
    static std::shared_ptr<UISelectImageDemoView> make(const cg::Rect& frame);
    ~UISelectImageDemoView() override;

    std::shared_ptr<UISelectImageDemoViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UISelectImageDemoViewDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<cg::Image>& source_image() const { return m_sourceImage; }
    // Lays the view out afresh for a picture: upright, fitted into the hole, its top-left corner
    // at the hole's.
    void setSource_image(const std::shared_ptr<cg::Image>& image);
    double target_aspect_ratio() const { return m_targetAspectRatio; }
    // Builds the overlay's hole: set `rounded_mask` first.
    void setTarget_aspect_ratio(double ratio);
    bool rounded_mask() const { return m_roundedMask; }
    void setRounded_mask(bool rounded);

    const std::shared_ptr<ui::ScrollView>& scroll_view() const { return m_scrollView; }
    const std::shared_ptr<ui::ImageView>& image_view() const { return m_imageView; }
    const std::shared_ptr<UISelectImagePathMaskView>& mask_view() const { return m_maskView; }
    const std::shared_ptr<ui::Label>& tips_label() const { return m_tipsLabel; }
    const std::shared_ptr<ui::Button>& done_button() const { return m_doneButton; }
    const std::shared_ptr<ui::Button>& cancel_button() const { return m_cancelButton; }
    const std::shared_ptr<ui::Button>& rotate_button() const { return m_rotateButton; }
    const std::shared_ptr<ns::Bundle>& my_bundle() const { return m_myBundle; }
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return m_spinner; }
    // Whether the picture's shown copy, a cut or a turn is under way on the worker thread, or
    // the selector encodes the cut: the spinner turns and the buttons wait.
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    // An upright copy (the picture itself when it is already upright).
    static std::shared_ptr<cg::Image> fixOrientation(const std::shared_ptr<cg::Image>& image);
    // The picture turned a quarter turn counter-clockwise, every pixel kept.
    static std::shared_ptr<cg::Image> rotate_left(const std::shared_ptr<cg::Image>& image);
    void scroll_view_to_center();

    void rotate_button_action();
    void done_button_action();
    void cancel_button_action();

    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
    void setFrame(const cg::Rect& frame) override;

protected:
    explicit UISelectImageDemoView(const cg::Rect& frame);

private:
    void build();
    void placeButtons();
    void deliver(const std::shared_ptr<cg::Image>& cropped);
    struct Prepared;
    // Lays the view out for a picture of `size` points: `upright` is cropped (none until the
    // worker has it), `shown` is drawn.
    void layOut(cg::Size size, const std::shared_ptr<cg::Image>& upright, const std::shared_ptr<cg::Image>& shown);
    void show(const std::shared_ptr<cg::Image>& upright, const std::shared_ptr<cg::Image>& shown);
    // `work` on the crop's worker, then its pictures shown, or laid out afresh for them.
    void runOnWorker(std::function<Prepared()> work, bool layOutAfresh = false);

    std::weak_ptr<UISelectImageDemoViewDelegate> m_delegate;
    std::shared_ptr<cg::Image> m_sourceImage;
    double m_targetAspectRatio = 0;
    bool m_roundedMask = false;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<UISelectImagePathMaskView> m_maskView;
    std::shared_ptr<ui::Label> m_tipsLabel;
    std::shared_ptr<ui::Button> m_doneButton;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_rotateButton;
    std::shared_ptr<ns::Bundle> m_myBundle;
    std::shared_ptr<ui::ActivityIndicatorView> m_spinner;
    bool m_busy = false;
    cg::Size m_pictureSize;
    ns::WorkOwner m_work;
};
