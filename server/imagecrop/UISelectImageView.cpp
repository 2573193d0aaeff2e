/*
 * Runs the pick-and-crop flow. `takeImage` and `selectImage` build a fresh picker through
 * `present`, with this view as its delegate. Once the picker is dismissed, a picked picture goes
 * to the crop view, which is made once and re-added for each picture. When the crop view hands
 * back a cut, `selectedImage` turns it into PNG bytes, on a worker through `m_encoding` when it
 * has many pixels. `hand` then reports the bytes to the delegate and removes the crop view. The
 * view must be owned by a `shared_ptr` from `make`, since `sharedView` is cast for the delegate
 * links.
 */
#include "server/imagecrop/UISelectImageView.h"

#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"

namespace {

bool isPad()
{
    return ns::Device::currentDevice().userInterfaceIdiom() == ns::UserInterfaceIdiom::Pad;
}

}

std::shared_ptr<UISelectImageView> UISelectImageView::make(const cg::Rect& frame)
{
    return std::shared_ptr<UISelectImageView>(new UISelectImageView(frame));
}

UISelectImageView::UISelectImageView(const cg::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(cg::Color::darkGrayColor());
}

void UISelectImageView::takeImage()
{
    // Off the pad the camera picker keeps the platform's own presentation style.
    present(ui::ImagePickerControllerSourceType::Camera,
        isPad() ? std::optional(ui::ModalPresentationStyle::FormSheet) : std::nullopt);
}

void UISelectImageView::selectImage()
{
    // The library always gets an explicit style: a form sheet on the pad and full screen
    // elsewhere.
    present(ui::ImagePickerControllerSourceType::PhotoLibrary,
        isPad() ? ui::ModalPresentationStyle::FormSheet : ui::ModalPresentationStyle::FullScreen);
}

void UISelectImageView::present(ui::ImagePickerControllerSourceType source, std::optional<ui::ModalPresentationStyle> style)
{
    // Each call replaces the stored picker, so only the latest one is kept here.
    m_imagePicker = std::make_shared<ui::ImagePickerController>();
    m_imagePicker->setSourceType(source);
    if (source == ui::ImagePickerControllerSourceType::PhotoLibrary)
        m_imagePicker->setMediaTypes({"public.image"});
    m_imagePicker->setAllowsEditing(false);
    m_imagePicker->setDelegate(std::static_pointer_cast<UISelectImageView>(sharedView()));
    if (style)
        m_imagePicker->setModalPresentationStyle(*style);
    auto window = ui::Window::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // With no key window or no root controller nothing is shown, and the delegate hears nothing.
    if (root)
        root->presentViewController(m_imagePicker, true);
}

void UISelectImageView::didFinishPickingMediaWithInfo(ui::ImagePickerController& picker, const ui::ImagePickerInfo& info)
{
    std::shared_ptr<cg::Image> picture;
    // Any other media type leaves `picture` null, which is reported like a cancel.
    if (info.mediaType == "public.image")
        picture = info.originalImage;
    // The dismissal's completion holds the view only weakly; if the view is gone by then, nothing
    // is shown or reported.
    std::weak_ptr<UISelectImageView> weak = std::static_pointer_cast<UISelectImageView>(sharedView());
    picker.dismissViewControllerAnimated(true, [weak, picture] {
        auto self = weak.lock();
        if (!self)
            return;
        // Without a picture there is nothing to crop: the owner hears of it as of a cancel.
        if (picture)
            self->openImageSelectorView(picture);
        else
            self->report(std::nullopt);
    });
}

void UISelectImageView::imagePickerControllerDidCancel(ui::ImagePickerController& picker)
{
    // Holds the view alive while the delegate reacts, for example by removing the selector.
    auto keep = sharedView();
    report(std::nullopt);
    picker.dismissViewControllerAnimated(true);
}

void UISelectImageView::openImageSelectorView(const std::shared_ptr<cg::Image>& image)
{
    const cg::Size size = frame().size;
    // The crop view is built once and reused by later pictures.
    if (!m_demoView) {
        m_demoView = UISelectImageDemoView::make(cg::Rect(0, 0, size.width, size.height));
        m_demoView->setDelegate(std::static_pointer_cast<UISelectImageView>(sharedView()));
        // It follows the selector, which follows its owner's screen when the window resizes.
        m_demoView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
    }
    m_demoView->setRounded_mask(m_roundedMask);
    m_demoView->setFrame(cg::Rect(0, 0, size.width, size.height));
    addSubview(m_demoView);
    m_demoView->setTarget_aspect_ratio(m_targetAspectRatio);
    m_demoView->setSource_image(image);
}

void UISelectImageView::selectedImage(const std::shared_ptr<cg::Image>& image)
{
    auto keep = sharedView();
    // A cut that arrives while another is being encoded is dropped.
    if (m_encoding.busy())
        return;
    // A cut of up to 1024 x 1024 took a third of a second to encode on the main thread; the
    // crop stays, busy, until its bytes are there.
    if (image && double(image->CGImage()->width()) * image->CGImage()->height() > encodeOnWorkerPixels) {
        // Reached above 262,144 pixels, with the product taken in double. A 600 x 600 cut
        // (360,000) goes to the worker, while exactly 512 x 512 is encoded here.
        if (m_demoView)
            m_demoView->setBusy(true);
        m_encoding.run([image] { return cg::ImagePNGRepresentation(image); },
            [this](std::optional<ns::Bytes> data) {
                // The completion holds only `this`, so it takes a strong reference before touching
                // the crop view and reporting.
                auto keep = sharedView();
                if (m_demoView)
                    m_demoView->setBusy(false);
                hand(data);
            });
        return;
    }
    // A null cut reports none, as a cancel does.
    hand(image ? cg::ImagePNGRepresentation(image) : std::nullopt);
}

void UISelectImageView::hand(const std::optional<ns::Bytes>& data)
{
    report(data);
    // The report comes first, so the delegate sees the crop view still in place.
    if (m_demoView)
        m_demoView->removeFromSuperview();
}

void UISelectImageView::report(const std::optional<ns::Bytes>& data)
{
    // With no delegate left, the result is dropped.
    if (auto d = delegate())
        d->selectedImage(*this, data);
}
