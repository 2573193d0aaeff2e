/*
 * Makes the image add tile shared before build runs, since build captures a weak reference to it
 * for clicks.
 */
#include "article/edit/AddImageCollectionViewCell.h"

std::shared_ptr<AddImageCollectionViewCell> AddImageCollectionViewCell::make(const cg::Rect& frame)
{
    auto cell = std::make_shared<AddImageCollectionViewCell>(frame);
    cell->build("add_image", true);
    return cell;
}

void AddImageCollectionViewCell::addImageAction()
{
    // The click is reported only while the delegate still lives.
    if (auto d = delegate())
        d->addImageFromAddImageCollectionViewCell(*this);
}
