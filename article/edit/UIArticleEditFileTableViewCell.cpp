#include "article/edit/UIArticleEditFileTableViewCell.h"

std::shared_ptr<UIArticleEditFileTableViewCell> UIArticleEditFileTableViewCell::make(ui::TableViewCellStyle style, std::string reuseIdentifier)
{
    auto strip = std::make_shared<UIArticleEditFileTableViewCell>(style, std::move(reuseIdentifier));
    strip->build("cell", [](const cg::Rect& frame) { return FileCollectionViewCell::make(frame); },
                 "add", [](const cg::Rect& frame) { return AddFileCollectionViewCell::make(frame); });
    return strip;
}

std::shared_ptr<UIArticleEditFileTableViewCell> UIArticleEditFileTableViewCell::self()
{
    return std::static_pointer_cast<UIArticleEditFileTableViewCell>(sharedView());
}

void UIArticleEditFileTableViewCell::setFilesArray(std::optional<Items> items)
{
    m_items = std::move(items);
    collectionView()->reloadData();
}

void UIArticleEditFileTableViewCell::addFileWith(std::shared_ptr<NSArticleFileObject> item)
{
    collectionView()->performBatchUpdates(
        [&] {
            appendItem(std::move(item));
            insertLastItemTile();
            reportNumberChanged();
        },
        nullptr);
}

std::shared_ptr<ui::CollectionViewCell> UIArticleEditFileTableViewCell::itemTile(ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto tile = std::static_pointer_cast<FileCollectionViewCell>(dequeue(collectionView, "cell", indexPath));
    tile->setDelegate(std::static_pointer_cast<FileCollectionViewCellDelegate>(self()));
    tile->setArticleEditStyle(articleEditStyle());
    if (isItemShake())
        tile->beginShake();
    else
        tile->stopShake();
    tile->setFileObject(itemAt(std::size_t(indexPath.item())));
    return tile;
}

std::shared_ptr<ui::CollectionViewCell> UIArticleEditFileTableViewCell::addImageCellWithIndexPath(const ui::IndexPath& indexPath)
{
    auto tile = std::static_pointer_cast<AddFileCollectionViewCell>(dequeue(*collectionView(), "add", indexPath));
    tile->setDelegate(std::static_pointer_cast<AddFileCollectionViewCellDelegate>(self()));
    return tile;
}

void UIArticleEditFileTableViewCell::removeFileCollectionViewCell(FileCollectionViewCell& cell)
{
    if (cell.fileObject())
        recordRemoval(cell.fileObject()->fileDictionary());
    removeTile(cell);
}

void UIArticleEditFileTableViewCell::textChangedCollectionViewCell(FileCollectionViewCell&)
{
    reportTextAndValueChanged();
}

void UIArticleEditFileTableViewCell::addFileFromAddImageCollectionViewCell(AddFileCollectionViewCell&)
{
    selectFile();
}

void UIArticleEditFileTableViewCell::selectFile()
{
    presentDocumentPicker({"public.data"}, std::static_pointer_cast<ui::DocumentPickerDelegate>(self()));
}

void UIArticleEditFileTableViewCell::didPickDocumentsAtURLs(ui::DocumentPickerViewController&, const std::vector<std::string>& urls)
{
    // Each item reads its file under the file's security-scoped access.
    for (const auto& url : urls)
        addFileWith(std::make_shared<NSArticleFileObject>(url));
}

void UIArticleEditFileTableViewCell::reportTextAndValueChanged()
{
    if (auto d = delegate())
        d->textAndValueChangedFromArticleEditFilesTableViewCell(*this);
}

void UIArticleEditFileTableViewCell::reportNumberChanged()
{
    if (auto d = delegate())
        d->fileNumberChanged(*this);
}
