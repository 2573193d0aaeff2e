#pragma once
// Items in rows from left to right, top to bottom: each section starts after its top inset,
// items keep at least the interitem spacing apart and rows the line spacing. Sizes, spacings
// and insets come from the delegate when it answers, else from here. Main thread only.

#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Size.h"

namespace ui {

enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

class CollectionViewFlowLayout {
public:
    cg::Size itemSize() const { return m_itemSize; }
    void setItemSize(cg::Size size) { m_itemSize = size; }
    double minimumLineSpacing() const { return m_lineSpacing; }
    void setMinimumLineSpacing(double spacing) { m_lineSpacing = spacing; }
    double minimumInteritemSpacing() const { return m_interitemSpacing; }
    void setMinimumInteritemSpacing(double spacing) { m_interitemSpacing = spacing; }
    const cg::EdgeInsets& sectionInset() const { return m_sectionInset; }
    void setSectionInset(const cg::EdgeInsets& inset) { m_sectionInset = inset; }
    // Only vertical scrolling is laid out; the setting is kept for screens that set it.
    CollectionViewScrollDirection scrollDirection() const { return m_direction; }
    void setScrollDirection(CollectionViewScrollDirection direction) { m_direction = direction; }

private:
    cg::Size m_itemSize{50, 50};
    double m_lineSpacing = 10;
    double m_interitemSpacing = 10;
    cg::EdgeInsets m_sectionInset;
    CollectionViewScrollDirection m_direction = CollectionViewScrollDirection::Vertical;
};

}
