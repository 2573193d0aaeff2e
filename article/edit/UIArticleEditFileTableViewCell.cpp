/*
 * Builds the file strip: `make` runs `buildStrip` once the strip is shared, the add tile opens a
 * document picker for "public.data", and each picked URL becomes a file item appended with its
 * tile in one batch, followed by a count report to the delegate.
 */
#include "article/edit/UIArticleEditFileTableViewCell.h"

std::shared_ptr<UIArticleEditFileTableViewCell> UIArticleEditFileTableViewCell::make(ui::TableViewCellStyle style,
                                                 std::string reuseIdentifier)
{
    auto strip = std::make_shared<UIArticleEditFileTableViewCell>(style, std::move(reuseIdentifier));
    strip->buildStrip();
    return strip;
}

void UIArticleEditFileTableViewCell::addFileWith(std::shared_ptr<NSArticleFileObject> item)
{
    // Append, tile insert and report share one animated batch, so the new tile appears together
    // with its item.
    collectionView()->performBatchUpdates(
        [&] {
            appendItem(std::move(item));
            insertLastItemTile();
            reportNumberChanged();
        },
        nullptr);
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
