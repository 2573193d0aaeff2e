#pragma once
// The video strip of the article editor: one tile per video, in the article's order, then the
// add tile, which opens the photo library (on the desktop, a choice of the photo library or MP4
// files). A movie from the photo library is read for its recording metadata and converted to
// MP4 in the Documents folder under its own name, and shows once the conversion has ended; an
// MP4 file is copied there under a random number prefix. A name already taken there (a file, or
// a conversion still running) gets a number before its extension, so no copy ever replaces
// another file. Every local video gets its first frame, length and size when it is appended.
// The strip keeps the paths of the copies it made and removes those not uploaded when the
// editor ends. The strip owns its items and the dictionaries of the server videos
// removed from it, and reports every change to its delegate, the editor.
// Main thread; the conversion's end is handed over from the export's thread. A conversion or
// copy that failed adds nothing: an alert names the movie ("Can't convert ..." or "Can't copy
// ...").

#include "article/edit/AddVideoCollectionViewCell.h"
#include "article/edit/VideoCollectionViewCell.h"
#include "article/edit/UIArticleEditItemsTableViewCell.h"
#include "platform/media/MetadataItem.h"

class UIArticleEditVideosTableViewCell;

class UIArticleEditVideosTableViewCellDelegate {
public:
    virtual ~UIArticleEditVideosTableViewCellDelegate() = default;
    // A caption was edited or a tile moved.
    virtual void textAndValueChangedFromArticleEditVideosTableViewCell(UIArticleEditVideosTableViewCell& cell) = 0;
    // An item was added or removed.
    virtual void videoNumberChanged(UIArticleEditVideosTableViewCell& cell) = 0;
};

class UIArticleEditVideosTableViewCell : public UIArticleEditItemsTableViewCell<VideoCollectionViewCell, AddVideoCollectionViewCell>,
                                                public VideoCollectionViewCellDelegate,
                                                public AddVideoCollectionViewCellDelegate,
                                                public ui::ImagePickerControllerDelegate,
                                                public ui::DocumentPickerDelegate {
public:
    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<UIArticleEditVideosTableViewCell> make(ui::TableViewCellStyle style, std::string reuseIdentifier);
    UIArticleEditVideosTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier) // use make
        : UIArticleEditItemsTableViewCell(style, std::move(reuseIdentifier), "cell_video", "add_video") {}

    // Fills the item's thumbnail, length and size from its file, appends it and its tile,
    // and reports the count once an empty animated batch has completed.
    void addVideoItemWith(std::shared_ptr<NSArticleVideoObject> item);

    void selectVideo();
    void selectVideoFile();
    void selectVideoMacCatalyst();
    void didFinishPickingMediaWithInfo(ui::ImagePickerController& picker, const ui::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void didPickDocumentsAtURLs(ui::DocumentPickerViewController& picker, const std::vector<std::string>& urls) override;
    void documentPickerWasCancelled(ui::DocumentPickerViewController& picker) override {}

    void removeImageCollectionViewCell(VideoCollectionViewCell& cell) override { removeItemTile(cell); }
    void textChangedCollectionViewCell(VideoCollectionViewCell& cell) override { reportTextAndValueChanged(); }
    void addVideoFromAddVideoCollectionViewCell(AddVideoCollectionViewCell& cell) override;

    std::shared_ptr<UIArticleEditVideosTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIArticleEditVideosTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::optional<Items>& videosArray() const { return m_items; }
    void setVideosArray(std::optional<Items> items) { setItems(std::move(items)); }
    // The dictionaries of the removed server items, in the order of their removal.
    const std::optional<std::vector<ns::Json>>& removedVideosDictionaryArray() const { return m_removed; }

    // The recording's date, place, model and software from a movie's metadata, later entries
    // of a key winning; an ISO 6709 place is cut by position, each piece only when it is whole.
    static void takeMetadata(NSArticleVideoObject& item, const std::vector<av::MetadataItem>& metadata);

    // The copies this strip made in the Documents folder that are still its own to remove.
    const std::vector<std::string>& copies() const { return m_copies; }
    // An uploaded copy, which its upload already removed, is no longer the strip's.
    void forgetCopy(const std::string& path);
    // Removes every copy that is still the strip's (never a file the user picked).
    void removeCopies();
    ~UIArticleEditVideosTableViewCell() override { removeCopies(); }

protected:
    void reportTextAndValueChanged() override
    {
        if (auto d = delegate())
            d->textAndValueChangedFromArticleEditVideosTableViewCell(*this);
    }
    void reportNumberChanged() override
    {
        if (auto d = delegate())
            d->videoNumberChanged(*this);
    }

private:
    std::shared_ptr<UIArticleEditVideosTableViewCell> self() { return std::static_pointer_cast<UIArticleEditVideosTableViewCell>(sharedView()); }
    // A path in the Documents folder for `name`: the name itself when it is free, else the
    // name with " 2", " 3"... before its extension.
    static std::string freeDocumentsPath(const std::string& name);

    std::weak_ptr<UIArticleEditVideosTableViewCellDelegate> m_delegate;
    std::vector<std::string> m_copies;
};
