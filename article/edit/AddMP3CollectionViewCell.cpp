/*
 * Creates the MP3 add tile with a button that stretches with the tile's width, and sends its
 * clicks to the delegate.
 */
#include "article/edit/AddMP3CollectionViewCell.h"

std::shared_ptr<AddMP3CollectionViewCell> AddMP3CollectionViewCell::make(const cg::Rect& frame)
{
    auto cell = std::make_shared<AddMP3CollectionViewCell>(frame);
    cell->build("add_mp3", true);
    return cell;
}

void AddMP3CollectionViewCell::addFileAction()
{
    // Nothing happens once the delegate is released.
    if (auto d = delegate())
        d->addMP3FromAddImageCollectionViewCell(*this);
}
