#pragma once
// What the four edit strips share: a table cell holding a collection view with one tile per
// media item and an add tile after them, the two tile layouts and the row height, the reorder
// mode (a 0.5 s press makes the tiles shake and lets them be dragged, by a new press or by the
// same press held on; only `end_drag` leaves it), the move of a dropped tile, the removal of a tile in an animated batch, and where the
// pickers are shown. Each strip adds its list of items, its tiles and its reports.
// Main thread; nothing here fails.

#include "platform/ui/CollectionView.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <functional>
#include <string>
#include <vector>

class UIArticleEditMediaTableViewCell : public ui::TableViewCell,
                                        public ui::CollectionViewDataSource,
                                        public ui::CollectionViewDelegateFlowLayout,
                                        public ui::GestureRecognizerDelegate {
public:
    // The long press's action: enters the reorder mode at each of its reports, and drags the
    // tile it was held on, so that holding and then moving in one press reorders too.
    void openDropFunction(ui::GestureRecognizer& recognizer);
    void start_drag();
    void end_drag();
    // The dragging recogniser's action, in the reorder mode.
    void handlelongGesture(ui::GestureRecognizer& recognizer);
    // The dragging recogniser begins only on a tile: a drag from elsewhere scrolls the editor.
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;

    std::int64_t articleEditStyle() const { return m_articleEditStyle; }
    void setArticleEditStyle(std::int64_t style) { m_articleEditStyle = style; }
    bool isItemShake() const { return m_isItemShake; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& gesture() const { return m_gesture; }

    // The row height for `count` items in a style: 0 list, 1 grid, 0 for any other.
    static double heightForCount(std::size_t count, std::int64_t style);

    long numberOfItemsInSection(ui::CollectionView& collectionView, long section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    long numberOfSectionsInCollectionView(ui::CollectionView& collectionView) override { return 1; }
    bool canMoveItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override { return true; }
    void moveItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& from, const ui::IndexPath& to) override;
    cg::Size sizeForItemAtIndexPath(ui::CollectionView& collectionView, ui::CollectionViewFlowLayout& layout, const ui::IndexPath& indexPath) override;
    double minimumLineSpacingForSectionAtIndex(ui::CollectionView& collectionView, ui::CollectionViewFlowLayout& layout, long section) override { return 10; }
    cg::EdgeInsets insetForSectionAtIndex(ui::CollectionView& collectionView, ui::CollectionViewFlowLayout& layout, long section) override;

protected:
    UIArticleEditMediaTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
        : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

    // The construction steps, once the strip is shared.
    void build(const std::string& tileIdentifier, ui::CollectionView::CellFactory tileFactory,
               const std::string& addIdentifier, ui::CollectionView::CellFactory addFactory);

    // The item list: none for a strip that was given none.
    virtual std::optional<std::size_t> itemCount() const = 0;
    virtual void moveItem(std::size_t from, std::size_t to) = 0;
    virtual void eraseItem(std::size_t index) = 0;
    // A tile from the collection view, given the item at `index` in the order the tiles ask.
    virtual std::shared_ptr<ui::CollectionViewCell> itemTile(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) = 0;
    virtual std::shared_ptr<ui::CollectionViewCell> addTile(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) = 0;
    virtual void reportTextAndValueChanged() = 0;
    virtual void reportNumberChanged() = 0;

    // A pooled tile takes the frame the layout gives its place before it is filled, so that
    // its style lays it out at its own size.
    std::shared_ptr<ui::CollectionViewCell> dequeue(ui::CollectionView& collectionView, const std::string& identifier,
                                                    const ui::IndexPath& indexPath);
    // Removes the tile's item and the tile in one animated batch, then reports the new count.
    void removeTile(const ui::CollectionViewCell& tile);
    // The tile for a new last item, inserted just before the add tile.
    void insertLastItemTile();

    // Pickers and the alert go on the root of the application's key window: pickers as a
    // form sheet on the pad and full screen elsewhere, the alert in its own style.
    static void present(const std::shared_ptr<ui::ViewController>& controller, bool picker);
    // The photo library limited to one media type ("public.image", "public.movie").
    static void presentPhotoLibrary(const std::string& mediaType, std::weak_ptr<ui::ImagePickerControllerDelegate> delegate);
    // The import picker for the document types, several at once, extensions shown.
    static void presentDocumentPicker(std::vector<std::string> documentTypes, std::weak_ptr<ui::DocumentPickerDelegate> delegate);
    // The desktop's choice between the photo library and a file.
    static void presentSourceChoice(std::function<void()> photo, std::function<void()> file);
    // Says that the named files were not added: "Can't read "a.png", "b.png"." (`verb` "read",
    // "copy" or "convert"), with OK. Nothing for no names. An item without content would go up empty and
    // the site's refusal would fail every later save.
    static void presentRefusal(const std::string& verb, const std::vector<std::string>& names);

private:
    std::shared_ptr<ui::LongPressGestureRecognizer> m_gesture;
    bool m_isItemShake = false;
    // From the pointer to the centre of the tile being dragged.
    cg::Point m_grabOffset;
    std::int64_t m_articleEditStyle = 0;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
