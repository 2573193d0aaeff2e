#pragma once
// Items in sections laid out by a flow layout, in a scroll view. Cells are registered by
// identifier (a factory per identifier) and reused: only the items that show have cells.
// Batch updates are instant and their completion runs on the next run-loop turn. An
// interactive movement lets one item follow the pointer while the others make room, and ends
// by telling the data source where it went. Data source and delegate are weak. Main thread.

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ui {

class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>(const cg::Rect& frame)>;

    static std::shared_ptr<CollectionView> make(const cg::Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout);
    // Use make: the pan recogniser needs the shared object.
    CollectionView(const cg::Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout);

    const std::shared_ptr<CollectionViewFlowLayout>& collectionViewLayout() const { return m_layout; }
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDelegateFlowLayout> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CollectionViewDelegateFlowLayout> delegate);

    template <class Cell>
    void registerClass(const std::string& identifier)
    {
        registerFactory(identifier, [](const cg::Rect& frame) { return std::make_shared<Cell>(frame); });
    }
    void registerFactory(const std::string& identifier, CellFactory factory);
    // A pooled cell, else a new one from the registration (asserts when none is registered).
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier, const IndexPath& indexPath);

    void reloadData();
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion);
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& paths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths);

    long numberOfSections();
    long numberOfItemsInSection(long section);
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
    std::optional<IndexPath> indexPathForItemAtPoint(cg::Point point);
    cg::Rect frameForItemAtIndexPath(const IndexPath& indexPath);

    // Interactive movement, in the collection's coordinates.
    bool beginInteractiveMovementForItemAtIndexPath(const IndexPath& indexPath);
    void updateInteractiveMovementTargetPosition(cg::Point point);
    void endInteractiveMovement();
    void cancelInteractiveMovement();

    void layoutSubviews() override;
    void setFrame(const cg::Rect& frame) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override {}
    void touchesEnded(const TouchSet& touches, const Event& event) override;

protected:
    void contentOffsetDidChange() override { tile(); }

private:
    struct Movement {
        IndexPath from;
        IndexPath to;
        cg::Point position;
    };
    void computeLayout();
    void tile();
    // The model item shown at a place while an item is being moved.
    IndexPath itemShownAt(const IndexPath& place) const;
    IndexPath placeOfItem(const IndexPath& item) const;

    std::shared_ptr<CollectionViewFlowLayout> m_layout;
    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    std::weak_ptr<CollectionViewDelegateFlowLayout> m_delegate;
    std::map<std::string, CellFactory> m_factories;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> m_pool;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> m_visible;
    std::vector<std::vector<cg::Rect>> m_frames;
    std::optional<Movement> m_movement;
    bool m_layoutValid = false;
    bool m_tiling = false;
    int m_batchDepth = 0;
};

}
