/*
 * Lays items out once into per-section frame lists indexed by place, and keeps cells only for
 * items whose place meets the bounds. computeLayout fills m_frames from the data source and
 * delegate; tile reads those frames, pools cells that left the view and asks the source for cells
 * that entered it. Changes to data, width or delegate mark the layout invalid, and the next tile
 * or query rebuilds it. During an interactive movement, itemShownAt and placeOfItem map places to
 * model items and back.
 */
#include "platform/ui/CollectionView.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cassert>

namespace ui {

// Each default returns the layout's own value, so a delegate that overrides none of these lays
// items out as having no delegate would.
cg::Size CollectionViewDelegateFlowLayout::sizeForItemAtIndexPath(CollectionView&, CollectionViewFlowLayout& layout, const IndexPath&)
{
    return layout.itemSize();
}

double CollectionViewDelegateFlowLayout::minimumLineSpacingForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, long)
{
    return layout.minimumLineSpacing();
}

double CollectionViewDelegateFlowLayout::minimumInteritemSpacingForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, long)
{
    return layout.minimumInteritemSpacing();
}

cg::EdgeInsets CollectionViewDelegateFlowLayout::insetForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, long)
{
    return layout.sectionInset();
}

std::shared_ptr<CollectionView> CollectionView::make(const cg::Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
{
    auto view = std::make_shared<CollectionView>(frame, std::move(layout));
    view->installPanRecognizer();
    return view;
}

// A null layout is replaced by a default flow layout, so m_layout is never null and computeLayout
// can dereference it.
CollectionView::CollectionView(const cg::Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame), m_layout(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>())
{
    setShowsHorizontalScrollIndicator(false);
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegateFlowLayout> delegate)
{
    m_delegate = delegate;
    // The same object also becomes the scroll view's delegate; the layout is dropped because
    // sizes, spacings and insets may now come from it.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    m_layoutValid = false;
    setNeedsLayout();
}

void CollectionView::registerFactory(const std::string& identifier, CellFactory factory)
{
    m_factories[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier, const IndexPath& path)
{
    auto& pool = m_pool[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_factories.find(identifier);
    assert(factory != m_factories.end() && "register a cell class for this identifier before dequeuing it");
    // Where the assert is compiled out this returns null, and tile then leaves that item without a
    // cell.
    if (factory == m_factories.end())
        return nullptr;
    // A new cell starts at the item's laid-out frame, an empty rectangle for a path outside the
    // layout; its reuse identifier is what tile pools it under later.
    auto cell = factory->second(frameForItemAtIndexPath(path));
    cell->setReuseIdentifier(identifier);
    return cell;
}

void CollectionView::computeLayout()
{
    m_frames.clear();
    auto source = dataSource();
    auto d = delegate();
    auto& layout = *m_layout;
    double width = bounds().width();
    double y = 0;
    // Negative counts count as zero; without a data source there are no sections and the content
    // height is zero.
    long sections = source ? std::max(0L, source->numberOfSectionsInCollectionView(*this)) : 0;
    m_frames.resize(size_t(sections));
    for (long s = 0; s < sections; ++s) {
        cg::EdgeInsets inset = d ? d->insetForSectionAtIndex(*this, layout, s) : layout.sectionInset();
        double line = d ? d->minimumLineSpacingForSectionAtIndex(*this, layout, s) : layout.minimumLineSpacing();
        double gap = d ? d->minimumInteritemSpacingForSectionAtIndex(*this, layout, s) : layout.minimumInteritemSpacing();
        long items = std::max(0L, source->numberOfItemsInSection(*this, s));
        y += inset.top;
        double x = inset.left;
        double rowHeight = 0;
        for (long i = 0; i < items; ++i) {
            cg::Size size = d ? d->sizeForItemAtIndexPath(*this, layout, {s, i}) : layout.itemSize();
            // An item wraps only when it would pass the right inset and is not first in its row,
            // so an item wider than the space still gets a row. Example: width 320, no insets,
            // items 100 wide, gap 10: x is 0, 110, 220 (ending at 320, which fits), then the
            // fourth item wraps.
            if (x > inset.left && x + size.width > width - inset.right) {
                y += rowHeight + line;
                x = inset.left;
                rowHeight = 0;
            }
            m_frames[size_t(s)].push_back(cg::Rect(x, y, size.width, size.height));
            x += size.width + gap;
            rowHeight = std::max(rowHeight, size.height);
        }
        y += rowHeight + inset.bottom;
    }
    setContentSize({width, y});
    m_layoutValid = true;
}

long CollectionView::numberOfSections()
{
    if (!m_layoutValid)
        computeLayout();
    return long(m_frames.size());
}

long CollectionView::numberOfItemsInSection(long section)
{
    // A section outside the layout, negative included, has no items, which also makes
    // frameForItemAtIndexPath return an empty rectangle for it.
    if (section < 0 || section >= numberOfSections())
        return 0;
    return long(m_frames[size_t(section)].size());
}

cg::Rect CollectionView::frameForItemAtIndexPath(const IndexPath& path)
{
    if (path.item() < 0 || path.item() >= numberOfItemsInSection(path.section))
        return {};
    return m_frames[size_t(path.section)][size_t(path.item())];
}

IndexPath CollectionView::itemShownAt(const IndexPath& place) const
{
    // Example: moving item 1 to place 3 makes place 3 show item 1 and places 1 and 2 show items 2
    // and 3. Other sections and places are untouched.
    if (!m_movement || place.section != m_movement->from.section)
        return place;
    long from = m_movement->from.item(), to = m_movement->to.item(), at = place.item();
    if (at == to)
        return m_movement->from;
    if (from < to && at >= from && at < to)
        return {place.section, at + 1};
    if (from > to && at > to && at <= from)
        return {place.section, at - 1};
    return place;
}

IndexPath CollectionView::placeOfItem(const IndexPath& item) const
{
    if (!m_movement || item.section != m_movement->from.section)
        return item;
    long count = long(m_frames[size_t(item.section)].size());
    for (long at = 0; at < count; ++at)
        if (itemShownAt({item.section, at}) == item)
            return {item.section, at};
    return item;
}

void CollectionView::tile()
{
    auto source = dataSource();
    // Nothing tiles inside a batch of updates, without a data source, or from a call nested in a
    // tile already running.
    if (m_tiling || m_batchDepth > 0 || !source)
        return;
    m_tiling = true;
    if (!m_layoutValid)
        computeLayout();
    cg::Rect shown = bounds();
    std::vector<IndexPath> wanted;
    // Items are added in section-then-item order, which the binary search below relies on; each is
    // tested at its current place, and the moving item is kept even off screen.
    for (long s = 0; s < long(m_frames.size()); ++s)
        for (long i = 0; i < long(m_frames[size_t(s)].size()); ++i) {
            IndexPath item{s, i};
            cg::Rect frame = m_frames[size_t(s)][size_t(placeOfItem(item).item())];
            bool moving = m_movement && m_movement->from == item;
            if (moving || frame.intersects(shown))
                wanted.push_back(item);
        }
    // Cells of items no longer wanted are detached and pooled under their reuse identifier for
    // dequeueReusableCellWithReuseIdentifier.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            it->second->removeFromSuperview();
            m_pool[it->second->reuseIdentifier()].push_back(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& item : wanted) {
        auto& cell = m_visible[item];
        // Only items without a cell ask the data source; a null answer leaves that item empty
        // instead of keeping a null entry.
        if (!cell)
            cell = source->cellForItemAtIndexPath(*this, item);
        if (!cell) {
            m_visible.erase(item);
            continue;
        }
        cg::Rect frame = m_frames[size_t(item.section)][size_t(placeOfItem(item).item())];
        if (m_movement && m_movement->from == item) {
            // The moving cell is centred on the pointer and raised above the other cells.
            frame.origin = {m_movement->position.x - frame.width() / 2, m_movement->position.y - frame.height() / 2};
            cell->setFrame(frame);
            if (cell->superview().get() == this)
                bringSubviewToFront(cell.get());
        } else {
            cell->setFrame(frame);
        }
        if (cell->superview().get() != this)
            addSubview(cell);
    }
    m_tiling = false;
}

void CollectionView::layoutSubviews()
{
    tile();
}

void CollectionView::setFrame(const cg::Rect& frame)
{
    // Only width matters: rows wrap by width, and height plays no part in computeLayout.
    bool widthChanged = frame.width() != this->frame().width();
    ScrollView::setFrame(frame);
    if (widthChanged) {
        m_layoutValid = false;
        setNeedsLayout();
    }
}

void CollectionView::reloadData()
{
    // All shown cells are pooled; the movement is dropped because its places belong to the old
    // layout.
    for (auto& [path, cell] : m_visible) {
        cell->removeFromSuperview();
        m_pool[cell->reuseIdentifier()].push_back(cell);
    }
    m_visible.clear();
    m_layoutValid = false;
    m_movement.reset();
    tile();
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion)
{
    // Reloads made inside updates, such as by insert or delete, pool cells and drop the layout
    // without tiling; the reload afterwards tiles once the outermost batch ends.
    ++m_batchDepth;
    if (updates)
        updates();
    --m_batchDepth;
    reloadData();
    // Completion always reports true, and runs on a later main run-loop turn, never inside this
    // call.
    if (completion)
        ns::RunLoop::main().post([completion = std::move(completion)] { completion(true); });
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>&)
{
    // The paths are unused: inserting or deleting reloads everything.
    reloadData();
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>&)
{
    reloadData();
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& path) const
{
    // Only items that have a cell are found, keyed by model path even during a movement.
    auto it = m_visible.find(path);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const
{
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    for (auto& [path, cell] : m_visible)
        cells.push_back(cell);
    return cells;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const
{
    for (auto& [path, shown] : m_visible)
        if (shown.get() == cell)
            return path;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(cg::Point point)
{
    // The point is in content coordinates; the first place containing it is mapped to the item
    // shown there.
    long sections = numberOfSections();
    for (long s = 0; s < sections; ++s)
        for (long at = 0; at < long(m_frames[size_t(s)].size()); ++at)
            if (m_frames[size_t(s)][size_t(at)].contains(point))
                return itemShownAt({s, at});
    return std::nullopt;
}

bool CollectionView::beginInteractiveMovementForItemAtIndexPath(const IndexPath& path)
{
    auto source = dataSource();
    // A bad section has no items, so it is refused like an out-of-range item.
    if (m_movement || !source || path.item() >= numberOfItemsInSection(path.section) || path.item() < 0
        || !source->canMoveItemAtIndexPath(*this, path))
        return false;
    // The movement starts with no change of place and the pointer at the item's centre.
    m_movement = Movement{path, path, frameForItemAtIndexPath(path).center()};
    tile();
    return true;
}

void CollectionView::updateInteractiveMovementTargetPosition(cg::Point point)
{
    if (!m_movement)
        return;
    m_movement->position = point;
    auto& frames = m_frames[size_t(m_movement->from.section)];
    // The place under the pointer, else the nearest one.
    long best = m_movement->to.item();
    double bestDistance = 1e300;
    for (long at = 0; at < long(frames.size()); ++at) {
        cg::Point c = frames[size_t(at)].center();
        double distance = (c.x - point.x) * (c.x - point.x) + (c.y - point.y) * (c.y - point.y);
        // A frame containing the point wins at once; otherwise the nearest centre by squared
        // distance is kept, and an empty section keeps the previous target. Targets stay in the
        // item's own section.
        if (frames[size_t(at)].contains(point)) {
            best = at;
            break;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = at;
        }
    }
    m_movement->to = {m_movement->from.section, best};
    tile();
}

void CollectionView::endInteractiveMovement()
{
    if (!m_movement)
        return;
    // The movement is cleared before the source is told, so calls back into the collection see
    // none; the reload then shows the model's new order.
    auto movement = *m_movement;
    m_movement.reset();
    if (movement.from != movement.to)
        if (auto source = dataSource())
            source->moveItemAtIndexPath(*this, movement.from, movement.to);
    reloadData();
}

void CollectionView::cancelInteractiveMovement()
{
    m_movement.reset();
    tile();
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    // The delegate hears of the item shown under the first touch, after any movement mapping.
    auto path = indexPathForItemAtPoint(touches.front()->locationInView(this));
    if (auto d = delegate(); d && path)
        d->didSelectItemAtIndexPath(*this, *path);
}

}
