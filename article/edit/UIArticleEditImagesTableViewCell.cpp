/*
 * Builds the image strip. The add tile opens the photo library, or on the Mac a choice of the
 * photo library or picture files. A picked photo is added once the picker has dismissed, and
 * picked files are added one at a time as they are read. Each addition appends the item, inserts
 * its tile and reports the count inside a batch update.
 */
#include "article/edit/UIArticleEditImagesTableViewCell.h"

#include "article/media/NSArticleFileURL.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Path.h"
#include "platform/graphics/Image.h"

std::shared_ptr<UIArticleEditImagesTableViewCell> UIArticleEditImagesTableViewCell::make(ui::TableViewCellStyle style,
                                                 std::string reuseIdentifier)
{
    auto strip = std::make_shared<UIArticleEditImagesTableViewCell>(style, std::move(reuseIdentifier));
    strip->buildStrip();
    return strip;
}

void UIArticleEditImagesTableViewCell::addImageWith(std::shared_ptr<NSArticleImageObject> item)
{
    // No batch update of its own; every caller here wraps it in one.
    appendItem(std::move(item));
    insertLastItemTile();
    reportNumberChanged();
}

void UIArticleEditImagesTableViewCell::addImageFromAddImageCollectionViewCell(AddImageCollectionViewCell&)
{
    // Only the Mac idiom offers a choice of source; elsewhere the photo library opens directly.
    if (ns::Device::currentDevice().userInterfaceIdiom() == ns::UserInterfaceIdiom::Mac)
        selectImageMacCatalyst();
    else
        selectImage();
}

void UIArticleEditImagesTableViewCell::selectImage()
{
    presentPhotoLibrary("public.image", std::static_pointer_cast<ui::ImagePickerControllerDelegate>(self()));
}

void UIArticleEditImagesTableViewCell::selectImageFile()
{
    presentDocumentPicker({"jpg", "jpeg", "png"}, std::static_pointer_cast<ui::DocumentPickerDelegate>(self()));
}

void UIArticleEditImagesTableViewCell::selectImageMacCatalyst()
{
    // Each choice holds the strip weakly, so a strip that goes away before the user chooses does
    // nothing.
    std::weak_ptr<UIArticleEditImagesTableViewCell> weak = self();
    presentSourceChoice(
        [weak] {
            if (auto strip = weak.lock())
                strip->selectImage();
        },
        [weak] {
            if (auto strip = weak.lock())
                strip->selectImageFile();
        });
}

void UIArticleEditImagesTableViewCell::didFinishPickingMediaWithInfo(ui::ImagePickerController& picker, const ui::ImagePickerInfo& info)
{
    // Any media type other than an image is ignored.
    if (info.mediaType != "public.image")
        return;
    auto item = std::make_shared<NSArticleImageObject>();
    item->setImage(info.originalImage);
    std::weak_ptr<UIArticleEditImagesTableViewCell> weak = self();
    // The item is built now but added only after the picker has dismissed, and only if the strip
    // still exists.
    picker.dismissViewControllerAnimated(true, [weak, item] {
        if (auto strip = weak.lock())
            strip->collectionView()->performBatchUpdates([&] { strip->addImageWith(item); }, nullptr);
    });
}

void UIArticleEditImagesTableViewCell::imagePickerControllerDidCancel(ui::ImagePickerController& picker)
{
    picker.dismissViewControllerAnimated(true);
}

void UIArticleEditImagesTableViewCell::didPickDocumentsAtURLs(ui::DocumentPickerViewController&, const std::vector<std::string>& urls)
{
    std::vector<std::string> unreadable;
    for (const auto& url : urls) {
        // Access to each file is opened before it is read and closed after, whether or not the
        // read gives a picture.
        NSArticleFileURL::startAccessingSecurityScopedResource(url);
        const std::string path = NSArticleFileURL::pathForURL(url);
        // A file that is no picture (empty, or a header without one) is refused, not added blank.
        // Only its header is read here; the tile decodes it at its size on a worker.
        if (auto picture = cg::Image::imageWithContentsOfFileOnDemand(path)) {
            auto item = std::make_shared<NSArticleImageObject>();
            item->setImage(std::move(picture));
            // Each readable file is added in its own batch, as soon as it is read.
            collectionView()->performBatchUpdates([&] { addImageWith(item); }, nullptr);
        } else {
            unreadable.push_back(ns::lastPathComponent(path));
        }
        NSArticleFileURL::stopAccessingSecurityScopedResource(url);
    }
    // All unreadable names go into a single refusal after the loop.
    presentRefusal("read", unreadable);
}
