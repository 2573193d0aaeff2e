/*
 * Opens the file chooser the first time the picker appears and turns the chosen path into info for
 * the delegate. Whether movies or pictures are wanted comes from the media types, in both steps.
 */
#include "platform/ui/ImagePickerController.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/FileChooser.h"

#include <algorithm>

namespace ui {

ImagePickerController::ImagePickerController()
{
    setModalPresentationStyle(ModalPresentationStyle::FullScreen);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType type)
{
    return type != ImagePickerControllerSourceType::Camera;
}

void ImagePickerController::viewDidAppear(bool)
{
    // The picker may appear again, for instance after a screen it presented goes away, and it must
    // not reopen the chooser.
    if (m_asked)
        return;
    m_asked = true;
    // The callback holds the picker weakly, so a picker released before the choice comes back
    // simply drops it.
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(sharedController());
    if (!isSourceTypeAvailable(m_sourceType)) {
        ns::logLine("The camera is not available on this computer");
        picked(std::nullopt);
        return;
    }
    // Any "public.movie" entry switches the chooser to videos only, even when images are listed
    // too.
    bool movies = std::find(m_mediaTypes.begin(), m_mediaTypes.end(), "public.movie") != m_mediaTypes.end();
    FileChooserRequest request;
    request.title = movies ? "Choose a Movie" : "Choose a Picture";
    request.mimeTypes = {movies ? "video/*" : "image/*"};
    FileChooser::choose(request, [weak](std::optional<std::vector<std::string>> paths) {
        if (auto self = weak.lock())
            self->picked(std::move(paths));
    });
}

void ImagePickerController::picked(std::optional<std::vector<std::string>> paths)
{
    // The delegate may dismiss and release the picker during its call; this keeps it alive until
    // picked returns.
    auto keep = sharedController();
    auto d = delegate();
    if (!d)
        return;
    // An empty list is treated like a cancel.
    if (!paths || paths->empty()) {
        d->imagePickerControllerDidCancel(*this);
        return;
    }
    // Only the first path is used, since the request leaves multiple off.
    const std::string& path = paths->front();
    ImagePickerInfo info;
    bool movies = std::find(m_mediaTypes.begin(), m_mediaTypes.end(), "public.movie") != m_mediaTypes.end();
    if (movies) {
        info.mediaType = "public.movie";
        info.mediaURL = "file://" + path;
    } else {
        info.mediaType = "public.image";
        // Only the header is read here: the pixels come from the file when a step needs them.
        info.originalImage = cg::Image::imageWithContentsOfFileOnDemand(path);
        if (!info.originalImage) {
            ns::log("The picture %s cannot be read", path.c_str());
            d->imagePickerControllerDidCancel(*this);
            return;
        }
    }
    d->didFinishPickingMediaWithInfo(*this, info);
}

}
