#pragma once
// A row (or item) in a section, and the set of section numbers that batch updates take.
// Plain values, ordered by section then row.

#include <compare>
#include <set>

namespace ui {

struct IndexPath {
    long section = 0;
    long row = 0;
    static IndexPath indexPathForRow(long row, long section) { return {section, row}; }
    static IndexPath indexPathForItem(long item, long section) { return {section, item}; }
    long item() const { return row; }
    auto operator<=>(const IndexPath&) const = default;
};

using IndexSet = std::set<long>;

}
