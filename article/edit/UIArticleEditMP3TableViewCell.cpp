/*
 * Builds the MP3 strip and feeds it. `make` shares the strip before building its tiles. The add
 * tile and `selectMP3` open the document picker limited to MP3 files, and each picked file becomes
 * one item.
 */
#include "article/edit/UIArticleEditMP3TableViewCell.h"

std::shared_ptr<UIArticleEditMP3TableViewCell> UIArticleEditMP3TableViewCell::make(ui::TableViewCellStyle style,
                                                 std::string reuseIdentifier)
{
    auto strip = std::make_shared<UIArticleEditMP3TableViewCell>(style, std::move(reuseIdentifier));
    strip->buildStrip();
    return strip;
}

void UIArticleEditMP3TableViewCell::addMediaWith(std::shared_ptr<NSArticleMP3Object> item)
{
    // Append, tile insertion and the count report share one animated batch, so the list already
    // holds the item when the collection view recounts its tiles.
    collectionView()->performBatchUpdates(
        [&] {
            appendItem(std::move(item));
            insertLastItemTile();
            reportNumberChanged();
        },
        nullptr);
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
