#pragma once
// What a collection view asks of its model (items and their cells required; one section by
// default) and of its delegate (flow-layout sizes, spacings and insets, selection, moves; as a
// scroll view's delegate, scrolling). Main thread only.

#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <memory>

namespace ui {

class CollectionView;
class CollectionViewCell;
class CollectionViewFlowLayout;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual long numberOfItemsInSection(CollectionView& collectionView, long section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) = 0;
    virtual long numberOfSectionsInCollectionView(CollectionView& collectionView) { return 1; }
    virtual bool canMoveItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) { return false; }
    // After an interactive movement ended on another place: the model moves the item.
    virtual void moveItemAtIndexPath(CollectionView& collectionView, const IndexPath& from, const IndexPath& to) {}
};

class CollectionViewDelegateFlowLayout : public ScrollViewDelegate {
public:
    virtual cg::Size sizeForItemAtIndexPath(CollectionView& collectionView, CollectionViewFlowLayout& layout, const IndexPath& indexPath);
    virtual double minimumLineSpacingForSectionAtIndex(CollectionView& collectionView, CollectionViewFlowLayout& layout, long section);
    virtual double minimumInteritemSpacingForSectionAtIndex(CollectionView& collectionView, CollectionViewFlowLayout& layout, long section);
    virtual cg::EdgeInsets insetForSectionAtIndex(CollectionView& collectionView, CollectionViewFlowLayout& layout, long section);
    virtual void didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {}
};

}
