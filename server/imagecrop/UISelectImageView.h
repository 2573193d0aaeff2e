#pragma once
// UISelectImageView: the photo pick-and-crop entry point. Its owner places it over its screen
// and asks it to take or select a photo; it presents the platform's image picker from the key
// window's root controller, shows the crop view for the picked picture and reports PNG bytes of
// the cropped part to its delegate, or none when the user cancelled the picker or the crop.
// Removing the selector from the screen afterwards is the owner's task. Main thread only; a
// large cut is encoded on a worker while the crop view shows that it works.

#include "platform/foundation/Forward.h"
#include "platform/foundation/WorkOwner.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/View.h"
#include "server/imagecrop/UISelectImageDemoView.h"

#include <memory>
#include <optional>

class UISelectImageView;

class UISelectImageViewDelegate {
public:
    virtual ~UISelectImageViewDelegate() = default;
    // PNG bytes of the cropped picture, or none when the user cancelled.
    virtual void selectedImage(UISelectImageView& sender, const std::optional<ns::Bytes>& data) = 0;
};

class UISelectImageView : public ui::View,
                          public ui::ImagePickerControllerDelegate,
                          public UISelectImageDemoViewDelegate {
public:
    static std::shared_ptr<UISelectImageView> make(const cg::Rect& frame);

    std::shared_ptr<UISelectImageViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UISelectImageViewDelegate> delegate) { m_delegate = std::move(delegate); }
    double target_aspect_ratio() const { return m_targetAspectRatio; }
    void setTarget_aspect_ratio(double ratio) { m_targetAspectRatio = ratio; }
    bool rounded_mask() const { return m_roundedMask; }
    void setRounded_mask(bool rounded) { m_roundedMask = rounded; }
    const std::shared_ptr<ui::ImagePickerController>& image_picker() const { return m_imagePicker; }
    const std::shared_ptr<UISelectImageDemoView>& demo_view() const { return m_demoView; }

    // A new picker for the camera, or for the photo library's pictures.
    void takeImage();
    void selectImage();
    // Shows the crop view for a picture.
    void openImageSelectorView(const std::shared_ptr<cg::Image>& image);

    void didFinishPickingMediaWithInfo(ui::ImagePickerController& picker, const ui::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void selectedImage(const std::shared_ptr<cg::Image>& image) override;

protected:
    explicit UISelectImageView(const cg::Rect& frame);

private:
    void present(ui::ImagePickerControllerSourceType source, std::optional<ui::ModalPresentationStyle> style);
    void report(const std::optional<ns::Bytes>& data);
    // The report, then the crop view leaves.
    void hand(const std::optional<ns::Bytes>& data);

    // Cuts of more pixels are encoded on a worker.
    static constexpr double encodeOnWorkerPixels = 512 * 512;

    std::weak_ptr<UISelectImageViewDelegate> m_delegate;
    double m_targetAspectRatio = 0;
    bool m_roundedMask = false;
    std::shared_ptr<ui::ImagePickerController> m_imagePicker;
    std::shared_ptr<UISelectImageDemoView> m_demoView;
    ns::WorkOwner m_encoding;
};
