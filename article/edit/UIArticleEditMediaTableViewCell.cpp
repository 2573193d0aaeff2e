/*
 * Builds and runs the collection view that every media strip hosts. `build` sets it up with the
 * strip as data source, layout delegate and target of a long press. The data-source methods then
 * count and fill tiles through the strip's pure virtual list and tile hooks. The reorder mode is
 * shared state: `start_drag` sets `m_isItemShake`, reloads so tiles shake and the add tile drops
 * out, and attaches a second recogniser that drags; `end_drag` undoes all three. Removal,
 * insertion, pickers and alerts are helpers the strips call.
 */
#include "article/edit/UIArticleEditMediaTableViewCell.h"

#include "platform/foundation/Device.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <cmath>

void UIArticleEditMediaTableViewCell::build(const std::string& tileIdentifier, ui::CollectionView::CellFactory tileFactory,
                                            const std::string& addIdentifier, ui::CollectionView::CellFactory addFactory)
{
    textLabel()->setUserInteractionEnabled(false);
    if (auto& detail = detailTextLabel())
        detail->setUserInteractionEnabled(false);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(cg::Color::clearColor());

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewScrollDirection::Vertical);
    m_collectionView = ui::CollectionView::make({0, 0, bounds().width(), bounds().height()}, layout);
    m_collectionView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
    m_collectionView->setBackgroundColor(cg::Color::clearColor());
    m_collectionView->registerFactory(tileIdentifier, std::move(tileFactory));
    m_collectionView->registerFactory(addIdentifier, std::move(addFactory));
    // `sharedView()` must already hold this strip, which is why `build` runs only once the strip
    // is shared; the one pointer serves as data source, flow-layout delegate and press target.
    auto self = std::static_pointer_cast<UIArticleEditMediaTableViewCell>(sharedView());
    m_collectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    m_collectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegateFlowLayout>(self));
    addSubview(m_collectionView);

    // `end_drag` takes off only the dragging recogniser, so this press stays attached and can
    // enter the reorder mode again.
    auto press = ui::LongPressGestureRecognizer::make(self, &UIArticleEditMediaTableViewCell::openDropFunction);
    press->setMinimumPressDuration(0.5);
    m_collectionView->addGestureRecognizer(press);
}

void UIArticleEditMediaTableViewCell::openDropFunction(ui::GestureRecognizer& recognizer)
{
    // Entering first means the tiles already shake when the same press starts dragging; on its
    // later reports `start_drag` returns at once.
    start_drag();
    handlelongGesture(recognizer);
}

void UIArticleEditMediaTableViewCell::start_drag()
{
    if (m_isItemShake)
        return;
    m_isItemShake = true;
    // While shaking, the reload counts one tile fewer (the add tile), and each item tile calls
    // `beginShake` as it is filled.
    m_collectionView->reloadData();
    if (!m_gesture) {
        auto self = std::static_pointer_cast<UIArticleEditMediaTableViewCell>(sharedView());
        m_gesture = ui::LongPressGestureRecognizer::make(self, &UIArticleEditMediaTableViewCell::handlelongGesture);
        // With zero duration, a touch on a tile starts dragging at once;
        // `gestureRecognizerShouldBegin` limits it to touches on tiles.
        m_gesture->setMinimumPressDuration(0);
        m_gesture->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
    }
    // The recogniser is made once and reused; it is attached again only after `end_drag` has taken
    // it off.
    if (m_gesture->view() != m_collectionView.get())
        m_collectionView->addGestureRecognizer(m_gesture);
}

void UIArticleEditMediaTableViewCell::end_drag()
{
    m_collectionView->endInteractiveMovement();
    if (m_gesture)
        m_collectionView->removeGestureRecognizer(m_gesture.get());
    m_isItemShake = false;
    m_collectionView->reloadData();
}

void UIArticleEditMediaTableViewCell::handlelongGesture(ui::GestureRecognizer& recognizer)
{
    cg::Point point = recognizer.locationInView(m_collectionView.get());
    switch (recognizer.state()) {
    case ui::GestureRecognizer::State::Began:
        // Cleared first, so a press that starts on no tile, or whose move the view refuses, keeps
        // no offset from an earlier drag.
        m_grabOffset = {};
        if (auto indexPath = m_collectionView->indexPathForItemAtPoint(point);
            indexPath && m_collectionView->beginInteractiveMovementForItemAtIndexPath(*indexPath)) {
            // A tile is as wide as the strip: centred on the pointer, one grabbed by its picture
            // would leave the window. It keeps the point where it was taken under the pointer.
            cg::Point centre = m_collectionView->frameForItemAtIndexPath(*indexPath).center();
            // Example: a tile centred at (200, 48) grabbed at (30, 40) gives an offset of (170,
            // 8); a Changed report at (60, 100) then moves its centre to (230, 108).
            m_grabOffset = {centre.x - point.x, centre.y - point.y};
        }
        break;
    case ui::GestureRecognizer::State::Changed:
        m_collectionView->updateInteractiveMovementTargetPosition({point.x + m_grabOffset.x, point.y + m_grabOffset.y});
        break;
    default:
        m_collectionView->endInteractiveMovement();
        break;
    }
}

bool UIArticleEditMediaTableViewCell::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer)
{
    // Any other recogniser this delegate serves may begin. The dragging one begins only when its
    // touch lies on a tile, which in the reorder mode is an item tile, since the add tile is not
    // counted there.
    return &recognizer != m_gesture.get()
        || m_collectionView->indexPathForItemAtPoint(recognizer.locationInView(m_collectionView.get())).has_value();
}

double UIArticleEditMediaTableViewCell::heightForCount(std::size_t count, std::int64_t style)
{
    // Style 0 stacks one 86-point row per item plus the add tile, with 10 points above, between
    // and below. Two items give 3 × 86 + 4 × 10 = 298.
    float n = float(count);
    if (style == 0)
        return double((n + 1) * 86 + (n + 2) * 10);
    if (style == 1) {
        // Style 1 puts three tiles in a row, add tile counted, rounding up in integers. Four items
        // make (4 + 1 + 2) / 3 = 2 rows, and on a 390-point screen each row is 390 / 3 − 10 = 120
        // high, 240 in all.
        float rows = float((count + 1 + 2) / 3);
        float side = float(ui::Screen::mainScreen().bounds().width()) / 3 - 10;
        return double(rows * side);
    }
    return 0;
}

long UIArticleEditMediaTableViewCell::numberOfItemsInSection(ui::CollectionView&, long)
{
    auto count = itemCount();
    // A strip given no list shows nothing, not even the add tile; an empty list still shows the
    // add tile.
    if (!count)
        return 0;
    return long(*count) + (m_isItemShake ? 0 : 1);
}

std::shared_ptr<ui::CollectionViewCell> UIArticleEditMediaTableViewCell::cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                                                const ui::IndexPath& indexPath)
{
    // Places below the item count get item tiles, and the one place after them gets the add tile.
    if (std::size_t(indexPath.item()) < itemCount().value_or(0))
        return itemTile(collectionView, indexPath);
    return addTile(collectionView, indexPath);
}

std::shared_ptr<ui::CollectionViewCell> UIArticleEditMediaTableViewCell::dequeue(ui::CollectionView& collectionView,
                                                                                 const std::string& identifier,
                                                                                 const ui::IndexPath& indexPath)
{
    auto cell = collectionView.dequeueReusableCellWithReuseIdentifier(identifier, indexPath);
    cell->setFrame(collectionView.frameForItemAtIndexPath(indexPath));
    return cell;
}

void UIArticleEditMediaTableViewCell::moveItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& from, const ui::IndexPath& to)
{
    std::size_t count = itemCount().value_or(0);
    // A move with either end at or past the list's end leaves the list untouched and reports
    // nothing.
    if (std::size_t(from.item()) >= count || std::size_t(to.item()) >= count)
        return;
    moveItem(std::size_t(from.item()), std::size_t(to.item()));
    reportTextAndValueChanged();
}

cg::Size UIArticleEditMediaTableViewCell::sizeForItemAtIndexPath(ui::CollectionView& collectionView, ui::CollectionViewFlowLayout&,
                                                                 const ui::IndexPath&)
{
    double width = collectionView.bounds().width();
    // Style 0 is one wide row, 27 points narrower than the strip and 86 high, the row
    // `heightForCount` counts.
    if (m_articleEditStyle == 0)
        return {width - 27, 86};
    if (m_articleEditStyle == 1) {
        // Rounded through float as `heightForCount` rounds its side; a 390-point strip gives
        // 120-point squares.
        double side = double(float(width / 3 - 10));
        return {side, side};
    }
    return {167, 167};
}

cg::EdgeInsets UIArticleEditMediaTableViewCell::insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, long)
{
    return {5, 5, 5, 5};
}

void UIArticleEditMediaTableViewCell::removeTile(const ui::CollectionViewCell& tile)
{
    m_collectionView->performBatchUpdates(
        [&] {
            // The index is looked up inside the batch; a tile no longer shown, or one at the add
            // tile's place, changes nothing.
            auto indexPath = m_collectionView->indexPathForCell(&tile);
            if (!indexPath || std::size_t(indexPath->item()) >= itemCount().value_or(0))
                return;
            // The item goes before its tile is deleted, so the count the collection view checks
            // after the batch is one less.
            eraseItem(std::size_t(indexPath->item()));
            m_collectionView->deleteItemsAtIndexPaths({*indexPath});
            reportNumberChanged();
        },
        nullptr);
}

void UIArticleEditMediaTableViewCell::insertLastItemTile()
{
    // Called after the item is appended, so count − 1 is the new item's place and the add tile
    // moves down one; with no list, `value_or(1)` gives place 0.
    m_collectionView->insertItemsAtIndexPaths({ui::IndexPath::indexPathForItem(long(itemCount().value_or(1)) - 1, 0)});
}

void UIArticleEditMediaTableViewCell::present(const std::shared_ptr<ui::ViewController>& controller, bool picker)
{
    auto window = ui::Window::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // Without a key window or its root view controller nothing is shown, and the caller is not
    // told.
    if (!root)
        return;
    if (picker)
        controller->setModalPresentationStyle(ns::Device::currentDevice().userInterfaceIdiom() == ns::UserInterfaceIdiom::Pad
                                                  ? ui::ModalPresentationStyle::FormSheet
                                                  : ui::ModalPresentationStyle::FullScreen);
    root->presentViewController(controller, true);
}

void UIArticleEditMediaTableViewCell::presentPhotoLibrary(const std::string& mediaType,
                                                          std::weak_ptr<ui::ImagePickerControllerDelegate> delegate)
{
    auto picker = std::make_shared<ui::ImagePickerController>();
    picker->setSourceType(ui::ImagePickerControllerSourceType::PhotoLibrary);
    picker->setMediaTypes({mediaType});
    picker->setAllowsEditing(false);
    picker->setDelegate(std::move(delegate));
    present(picker, true);
}

void UIArticleEditMediaTableViewCell::presentDocumentPicker(std::vector<std::string> documentTypes,
                                                            std::weak_ptr<ui::DocumentPickerDelegate> delegate)
{
    auto picker = std::make_shared<ui::DocumentPickerViewController>(std::move(documentTypes), ui::DocumentPickerMode::Import);
    picker->setAllowsMultipleSelection(true);
    picker->setShouldShowFileExtensions(true);
    picker->setDelegate(std::move(delegate));
    present(picker, true);
}

void UIArticleEditMediaTableViewCell::presentRefusal(const std::string& verb, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    std::string list;
    for (const auto& name : names)
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
    auto alert = ui::AlertController::alertControllerWithTitle("Error", "Can't " + verb + " " + list + ".",
                                                               ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default));
    present(alert, false);
}

void UIArticleEditMediaTableViewCell::presentSourceChoice(std::function<void()> photo, std::function<void()> file)
{
    auto alert = ui::AlertController::alertControllerWithTitle("Video", "Select video from photos or file?",
                                                               ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle("Photo", ui::AlertActionStyle::Default,
                                                      [photo](ui::AlertAction&) { photo(); }));
    alert->addAction(ui::AlertAction::actionWithTitle("File", ui::AlertActionStyle::Default,
                                                      [file](ui::AlertAction&) { file(); }));
    alert->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel));
    present(alert, false);
}
