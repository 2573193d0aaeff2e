#include "article/edit/UIArticleEditMP3TableViewCell.h"

std::shared_ptr<UIArticleEditMP3TableViewCell> UIArticleEditMP3TableViewCell::make(ui::TableViewCellStyle style, std::string reuseIdentifier)
{
    auto strip = std::make_shared<UIArticleEditMP3TableViewCell>(style, std::move(reuseIdentifier));
    strip->build("cell", [](const cg::Rect& frame) { return MP3CollectionViewCell::make(frame); },
                 "add", [](const cg::Rect& frame) { return AddMP3CollectionViewCell::make(frame); });
    return strip;
}

std::shared_ptr<UIArticleEditMP3TableViewCell> UIArticleEditMP3TableViewCell::self()
{
    return std::static_pointer_cast<UIArticleEditMP3TableViewCell>(sharedView());
}

void UIArticleEditMP3TableViewCell::setMp3sArray(std::optional<Items> items)
{
    m_items = std::move(items);
    collectionView()->reloadData();
}

void UIArticleEditMP3TableViewCell::addMediaWith(std::shared_ptr<NSArticleMP3Object> item)
{
    collectionView()->performBatchUpdates(
        [&] {
            appendItem(std::move(item));
            insertLastItemTile();
            reportNumberChanged();
        },
        nullptr);
}

std::shared_ptr<ui::CollectionViewCell> UIArticleEditMP3TableViewCell::itemTile(ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto tile = std::static_pointer_cast<MP3CollectionViewCell>(dequeue(collectionView, "cell", indexPath));
    tile->setDelegate(std::static_pointer_cast<MP3CollectionViewCellDelegate>(self()));
    tile->setArticleEditStyle(articleEditStyle());
    if (isItemShake())
        tile->beginShake();
    else
        tile->stopShake();
    tile->setMp3Object(itemAt(std::size_t(indexPath.item())));
    return tile;
}

std::shared_ptr<ui::CollectionViewCell> UIArticleEditMP3TableViewCell::addImageCellWithIndexPath(const ui::IndexPath& indexPath)
{
    auto tile = std::static_pointer_cast<AddMP3CollectionViewCell>(dequeue(*collectionView(), "add", indexPath));
    tile->setDelegate(std::static_pointer_cast<AddMP3CollectionViewCellDelegate>(self()));
    return tile;
}

void UIArticleEditMP3TableViewCell::removeMP3CollectionViewCell(MP3CollectionViewCell& cell)
{
    if (cell.mp3Object())
        recordRemoval(cell.mp3Object()->mp3Dictionary());
    removeTile(cell);
}

void UIArticleEditMP3TableViewCell::textChangedCollectionViewCell(MP3CollectionViewCell&)
{
    reportTextAndValueChanged();
}

void UIArticleEditMP3TableViewCell::addMP3FromAddImageCollectionViewCell(AddMP3CollectionViewCell&)
{
    selectMP3();
}

void UIArticleEditMP3TableViewCell::selectMP3()
{
    presentDocumentPicker({"public.mp3"}, std::static_pointer_cast<ui::DocumentPickerDelegate>(self()));
}

void UIArticleEditMP3TableViewCell::didPickDocumentsAtURLs(ui::DocumentPickerViewController&, const std::vector<std::string>& urls)
{
    // Each item reads its file under the file's security-scoped access.
    for (const auto& url : urls)
        addMediaWith(std::make_shared<NSArticleMP3Object>(url));
}

void UIArticleEditMP3TableViewCell::reportTextAndValueChanged()
{
    if (auto d = delegate())
        d->textAndValueChangedFromArticleEditMP3sTableViewCell(*this);
}

void UIArticleEditMP3TableViewCell::reportNumberChanged()
{
    if (auto d = delegate())
        d->mp3NumberChanged(*this);
}
