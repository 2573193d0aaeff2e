/*
 * Adds videos to the video strip and keeps track of the files it writes into the documents folder.
 * A movie from the photo library is converted by `NSMov2Mp4` into a free path there. That path
 * stays reserved in `pendingTargets`, the copy journal and `m_copies` until the conversion answers
 * on the main thread with an added item or a refusal. An MP4 picked as a document is copied
 * instead, under a random prefix. `addVideoItemWith` fills in thumbnail, duration and size and
 * appends the item and its tile.
 */
#include "article/edit/UIArticleEditVideosTableViewCell.h"

#include "article/edit/UIArticleEditCopyJournal.h"
#include "article/media/NSArticleFileURL.h"
#include "article/media/NSMov2Mp4.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/media/Asset.h"

#include <algorithm>
#include <set>

namespace {
// Targets of conversions still running, which have no file yet (the export writes beside its
// target and renames at the end). Main thread.
std::set<std::string>& pendingTargets()
{
    static std::set<std::string> targets;
    return targets;
}
}

// Example: with "clip.mov" taken, the loop tries "clip 2.mov", then "clip 3.mov"; a name without
// extension, "clip", gives "clip 2". A path also counts as taken while a conversion is still
// writing it.
std::string UIArticleEditVideosTableViewCell::freeDocumentsPath(const std::string& name)
{
    const std::string folder = ns::documentsDirectory();
    const std::string extension = ns::pathExtension(name);
    const std::string stem = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    std::string path = ns::appendingPathComponent(folder, name);
    for (int number = 2; ns::FileManager::fileExists(path) || pendingTargets().count(path); ++number)
        path = ns::appendingPathComponent(folder,
            ns::format("%s %d", stem.c_str(), number) + (extension.empty() ? "" : "." + extension));
    return path;
}

void UIArticleEditVideosTableViewCell::forgetCopy(const std::string& path)
{
    // Only the bookkeeping is dropped here; removing the file itself is left to the caller.
    m_copies.erase(std::remove(m_copies.begin(), m_copies.end(), path), m_copies.end());
    UIArticleEditCopyJournal::shared().forget(path);
}

void UIArticleEditVideosTableViewCell::removeCopies()
{
    // A conversion still running keeps its target: it removes its output itself once its strip
    // is gone, and a strip that lives on removes it with the rest later.
    std::vector<std::string> running;
    for (const auto& copy : m_copies) {
        if (pendingTargets().count(copy)) {
            running.push_back(copy);
            continue;
        }
        ns::FileManager::removeItem(copy);
        UIArticleEditCopyJournal::shared().forget(copy);
    }
    m_copies = std::move(running);
}

std::shared_ptr<UIArticleEditVideosTableViewCell> UIArticleEditVideosTableViewCell::make(ui::TableViewCellStyle style,
                                                 std::string reuseIdentifier)
{
    // Shared before `buildStrip`, which hands the strip's shared pointer to its collection view.
    auto strip = std::make_shared<UIArticleEditVideosTableViewCell>(style, std::move(reuseIdentifier));
    strip->buildStrip();
    return strip;
}

void UIArticleEditVideosTableViewCell::addVideoItemWith(std::shared_ptr<NSArticleVideoObject> item)
{
    // The answer is not looked at: a video without a frame is added without a thumbnail.
    std::shared_ptr<cg::Image> thumbnail;
    float duration = 0;
    // Reads a thumbnail and duration from the item's file; an item without a file has an empty
    // path asked about.
    NSMov2Mp4().mp4Information(ns::fileURLWithPath(item->videoFile().value_or("")), thumbnail, duration);
    item->setThumbnail(thumbnail);
    item->setDuration(duration);
    item->setVideoSize(thumbnail ? thumbnail->size() : cg::Size());

    appendItem(std::move(item));
    insertLastItemTile();
    std::weak_ptr<UIArticleEditVideosTableViewCell> weak = self();
    // The tile is inserted outside any batch. The empty batch only delivers its completion, which
    // reports the new count unless the strip is gone by then.
    collectionView()->performBatchUpdates([] {}, [weak](bool) {
        if (auto strip = weak.lock())
            strip->reportNumberChanged();
    });
}

void UIArticleEditVideosTableViewCell::addVideoFromAddVideoCollectionViewCell(AddVideoCollectionViewCell&)
{
    // On the Mac a choice between the photo library and an MP4 file comes first; elsewhere the
    // photo library opens directly.
    if (ns::Device::currentDevice().userInterfaceIdiom() == ns::UserInterfaceIdiom::Mac)
        selectVideoMacCatalyst();
    else
        selectVideo();
}

void UIArticleEditVideosTableViewCell::selectVideo()
{
    presentPhotoLibrary("public.movie", std::static_pointer_cast<ui::ImagePickerControllerDelegate>(self()));
}

void UIArticleEditVideosTableViewCell::selectVideoFile()
{
    presentDocumentPicker({"mp4"}, std::static_pointer_cast<ui::DocumentPickerDelegate>(self()));
}

void UIArticleEditVideosTableViewCell::selectVideoMacCatalyst()
{
    // Both choices hold the strip weakly, so a choice made after the strip is gone opens nothing.
    std::weak_ptr<UIArticleEditVideosTableViewCell> weak = self();
    presentSourceChoice(
        [weak] {
            if (auto strip = weak.lock())
                strip->selectVideo();
        },
        [weak] {
            if (auto strip = weak.lock())
                strip->selectVideoFile();
        });
}

void UIArticleEditVideosTableViewCell::takeMetadata(NSArticleVideoObject& item, const std::vector<av::MetadataItem>& metadata)
{
    // A later entry with the same key overwrites an earlier one.
    for (const auto& entry : metadata) {
        if (entry.commonKey == av::MetadataCommonKeyCreationDate) {
            item.setDate(entry.value);
        } else if (entry.commonKey == av::MetadataCommonKeyLocation) {
            // "+DD.DDDD+DDD.DDDD+AAA.AAA/": latitude, longitude and altitude by position.
            const std::string& place = entry.stringValue();
            // Each part is read only when the string is long enough. "+48.8584+002.2945+035.000/"
            // gives latitude "+48.8584", longitude "+002.2945" and, with the slash dropped,
            // altitude "+035.000".
            if (place.size() >= 8)
                item.setLatitude(place.substr(0, 8));
            if (place.size() >= 17)
                item.setLongitude(place.substr(8, 9));
            if (place.size() >= 26) {
                std::string altitude = place.substr(17, 9);
                altitude.erase(std::remove(altitude.begin(), altitude.end(), '/'), altitude.end());
                item.setAltitude(altitude);
            }
        } else if (entry.commonKey == av::MetadataCommonKeyModel) {
            item.setDevice(entry.stringValue());
        } else if (entry.commonKey == av::MetadataCommonKeySoftware) {
            item.setSoftware(entry.stringValue());
        }
    }
}

void UIArticleEditVideosTableViewCell::didFinishPickingMediaWithInfo(ui::ImagePickerController& picker, const ui::ImagePickerInfo& info)
{
    // Anything but a movie with a media URL is ignored, and the picker is left as it is.
    if (info.mediaType != "public.movie" || !info.mediaURL)
        return;
    const std::string& source = *info.mediaURL;
    std::string sourcePath = NSArticleFileURL::pathForURL(source);
    // The converted file keeps the picked file's name and extension unless another file (two
    // movies of one name from two folders, or the picked movie itself) already has it.
    std::string target = freeDocumentsPath(ns::lastPathComponent(sourcePath));
    // The target is reserved before the export starts, so another pick made meanwhile gets a
    // different name. It is also journaled and listed as this strip's copy.
    pendingTargets().insert(target);
    UIArticleEditCopyJournal::shared().record(target);
    m_copies.push_back(target);
    auto item = std::make_shared<NSArticleVideoObject>();
    item->setVideoFile(target);
    // Creation date, place, device and software are read from the source movie before the
    // conversion starts.
    if (auto asset = av::Asset::assetWithURL(sourcePath))
        takeMetadata(*item, asset->metadata());

    // The picker stays up while the conversion runs; progress is not shown.
    std::weak_ptr<UIArticleEditVideosTableViewCell> weak = self();
    auto shown = std::static_pointer_cast<ui::ViewController>(picker.shared_from_this());
    const std::string name = ns::lastPathComponent(sourcePath);
    NSMov2Mp4().convertMovSourceURL(sourcePath, target,
        [weak, item, shown, target, name](bool finished, float, const std::optional<av::Error>& error) {
        if (!finished)
            return;
        // The outcome is handled on the main thread, where `pendingTargets` and the strip are
        // used.
        ns::dispatchMain([weak, item, shown, target, name, failed = error.has_value()] {
            pendingTargets().erase(target);
            auto strip = weak.lock();
            // No copy (no preset fits, the export failed, a full disk): nothing to upload.
            if (failed || !ns::FileManager::fileExists(target)) {
                ns::FileManager::removeItem(target);
                if (strip)
                    strip->forgetCopy(target);
                else
                    UIArticleEditCopyJournal::shared().forget(target);
                // The refusal is presented only after the picker's dismissal completes, and not at
                // all once the strip is gone.
                shown->dismissViewControllerAnimated(true, [strip, name] {
                    if (strip)
                        presentRefusal("convert", {name});
                });
                return;
            }
            if (strip) {
                // The item, with its metadata already set, gets its thumbnail, duration and tile
                // through `addVideoItemWith`.
                strip->addVideoItemWith(item);
            } else {
                // Its editor has ended.
                ns::FileManager::removeItem(target);
                UIArticleEditCopyJournal::shared().forget(target);
            }
            shown->dismissViewControllerAnimated(true);
        });
    });
}

void UIArticleEditVideosTableViewCell::imagePickerControllerDidCancel(ui::ImagePickerController& picker)
{
    picker.dismissViewControllerAnimated(true);
}

void UIArticleEditVideosTableViewCell::didPickDocumentsAtURLs(ui::DocumentPickerViewController&, const std::vector<std::string>& urls)
{
    std::vector<std::string> uncopied;
    for (const auto& url : urls) {
        NSArticleFileURL::startAccessingSecurityScopedResource(url);
        std::string path = NSArticleFileURL::pathForURL(url);
        // A random prefix from "0_" to "999999_" goes before the picked file's name, and
        // `freeDocumentsPath` still numbers it if that path is taken.
        std::string name = ns::format("%d_", int(ns::random32() % 1000000)) + ns::lastPathComponent(path);
        std::string target = freeDocumentsPath(name);
        // A copy that failed (unreadable, a full disk) leaves nothing to upload: refused.
        UIArticleEditCopyJournal::shared().record(target);
        if (ns::FileManager::copyItem(path, target)) {
            m_copies.push_back(target);
            auto item = std::make_shared<NSArticleVideoObject>();
            item->setVideoFile(target);
            addVideoItemWith(item);
        } else {
            UIArticleEditCopyJournal::shared().forget(target);
            uncopied.push_back(ns::lastPathComponent(path));
        }
        // Access to each file is stopped after its copy, whether the copy succeeded or not.
        NSArticleFileURL::stopAccessingSecurityScopedResource(url);
    }
    // One alert names every file that could not be copied; none is shown when all were copied.
    presentRefusal("copy", uncopied);
}
