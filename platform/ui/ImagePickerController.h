#pragma once
// Picking a picture or a movie. On the desktop the photo library is the file chooser (images
// or movies by media type); the camera is unavailable (`isSourceTypeAvailable` says so, and
// a picker set to it cancels at once). Once shown, the picker opens the chooser and tells its
// delegate what was picked or that it was cancelled; the delegate dismisses it. A picture
// whose header cannot be read counts as a cancel and is logged. The picked picture knows its
// file and holds no pixels (cg::Image::imageWithContentsOfFileOnDemand). Main thread only.

#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cg {
class Image;
}

namespace ui {

class ImagePickerController;

enum class ImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// What was picked: the info entries the screens read.
struct ImagePickerInfo {
    std::string mediaType;                      // "public.image" or "public.movie"
    std::shared_ptr<cg::Image> originalImage;   // pictures
    std::optional<std::string> mediaURL;        // "file://..." for movies
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPickingMediaWithInfo(ImagePickerController& picker, const ImagePickerInfo& info) {}
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) {}
};

class ImagePickerController : public ViewController {
public:
    ImagePickerController();
    static bool isSourceTypeAvailable(ImagePickerControllerSourceType type);

    ImagePickerControllerSourceType sourceType() const { return m_sourceType; }
    void setSourceType(ImagePickerControllerSourceType type) { m_sourceType = type; }
    const std::vector<std::string>& mediaTypes() const { return m_mediaTypes; }
    void setMediaTypes(std::vector<std::string> types) { m_mediaTypes = std::move(types); }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void viewDidAppear(bool animated) override;

private:
    void picked(std::optional<std::vector<std::string>> paths);
    ImagePickerControllerSourceType m_sourceType = ImagePickerControllerSourceType::PhotoLibrary;
    std::vector<std::string> m_mediaTypes{"public.image"};
    std::weak_ptr<ImagePickerControllerDelegate> m_delegate;
    bool m_allowsEditing = false;
    bool m_asked = false;
};

}
