/*
 * Creates the file add tile as a shared object first, because build takes a weak reference to it
 * for the button's click.
 */
#include "article/edit/AddFileCollectionViewCell.h"

std::shared_ptr<AddFileCollectionViewCell> AddFileCollectionViewCell::make(const cg::Rect& frame)
{
    auto cell = std::make_shared<AddFileCollectionViewCell>(frame);
    cell->build("add_file", true);
    return cell;
}

void AddFileCollectionViewCell::addFileAction()
{
    // If the weakly held delegate is gone, the click does nothing.
    if (auto d = delegate())
        d->addFileFromAddImageCollectionViewCell(*this);
}
