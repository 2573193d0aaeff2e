/*
 * Creates the video add tile with a button that does not stretch; among these add tiles, only this
 * one passes false to build.
 */
#include "article/edit/AddVideoCollectionViewCell.h"

std::shared_ptr<AddVideoCollectionViewCell> AddVideoCollectionViewCell::make(const cg::Rect& frame)
{
    auto cell = std::make_shared<AddVideoCollectionViewCell>(frame);
    cell->build("add_video", false);
    return cell;
}

void AddVideoCollectionViewCell::addVideoAction()
{
    // A released delegate turns the click into nothing.
    if (auto d = delegate())
        d->addVideoFromAddVideoCollectionViewCell(*this);
}
