/*
 * Makes a cell's content view on first request, sized to the cell, resizing with it and placed
 * behind its other subviews.
 */
#include "platform/ui/CollectionViewCell.h"

namespace ui {

const std::shared_ptr<View>& CollectionViewCell::contentView()
{
    if (!m_contentView) {
        m_contentView = View::make(bounds());
        m_contentView->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
        insertSubview(m_contentView, 0);
    }
    return m_contentView;
}

}
