#pragma once
// Boxes in the ground plane (x and z) that never move, such as the lines of a
// course, bucketed once in a uniform grid. A query visits the boxes it
// overlaps in ascending order, each once: the same boxes in the same order as
// a pass over all of them, without going over the far ones.
//
// A box is listed in every cell it covers, so boxes that all cover much of
// the plane (a zig-zag of long lines) would need a list entry per box per
// cell. The grid keeps at most a few entries per box: where the boxes would
// need more it uses fewer, larger cells (at worst one), and says it is
// crowded. Building takes time and memory in proportion to the boxes' count,
// whatever their shapes.
#include <algorithm>
#include <cstdint>
#include <vector>

struct PlaneBox {
    double minX = 0.0, minZ = 0.0, maxX = 0.0, maxZ = 0.0;
};

// Touching edges overlap; a box with a NaN side overlaps nothing.
inline bool Overlap(const PlaneBox& a, const PlaneBox& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minZ <= b.maxZ && b.minZ <= a.maxZ;
}

class PlaneGrid {
public:
    PlaneGrid() = default;
    explicit PlaneGrid(std::vector<PlaneBox> boxes);

    int Count() const { return static_cast<int>(boxes_.size()); }
    const PlaneBox& Box(int index) const { return boxes_[index]; }
    // The boxes overlap too much for cells of the size they call for.
    bool Crowded() const { return crowded_; }
    // Entries in all the cells' lists: at most MostEntries(Count()).
    int Entries() const { return static_cast<int>(items_.size()); }
    static std::int64_t MostEntries(std::int64_t boxes) {
        return std::min<std::int64_t>(kLeastEntryBudget + kEntriesPerBox * boxes, std::int64_t{1} << 30);
    }

    // Calls visit(index) for every box overlapping the query, in ascending order.
    template <class Visit>
    void ForEachOverlapping(const PlaneBox& query, Visit&& visit) const;

private:
    // A query covering more cells than this goes over all boxes instead of
    // merging the cells' lists.
    static constexpr int kMostMergedCells = 16;
    // Any few boxes may share every cell; many boxes get this many entries each.
    static constexpr std::int64_t kLeastEntryBudget = 1 << 16;
    static constexpr std::int64_t kEntriesPerBox = 16;

    void SizeCells();
    std::int64_t CountEntries() const;
    bool CellRange(const PlaneBox& query, int& lowX, int& highX, int& lowZ, int& highZ) const;

    std::vector<PlaneBox> boxes_;
    bool empty_ = true;  // no box with finite sides
    bool crowded_ = false;
    PlaneBox bounds_;
    int divX_ = 1, divZ_ = 1;
    double cellX_ = 1.0, cellZ_ = 1.0;
    std::vector<int> cellStart_;  // cell c holds items_[cellStart_[c] .. cellStart_[c + 1]), ascending
    std::vector<int> items_;
};

template <class Visit>
void PlaneGrid::ForEachOverlapping(const PlaneBox& query, Visit&& visit) const {
    int lowX, highX, lowZ, highZ;
    if (!CellRange(query, lowX, highX, lowZ, highZ)) return;
    if ((highX - lowX + 1) * (highZ - lowZ + 1) > kMostMergedCells) {
        for (int i = 0; i < Count(); ++i)
            if (Overlap(query, boxes_[i])) visit(i);
        return;
    }
    // Each cell's list is ascending: taking the smallest head of the covered
    // lists again and again visits every box in order, its copies in other
    // cells right after it.
    int next[kMostMergedCells], end[kMostMergedCells];
    int lists = 0;
    for (int z = lowZ; z <= highZ; ++z)
        for (int x = lowX; x <= highX; ++x) {
            const int cell = z * divX_ + x;
            if (cellStart_[cell] == cellStart_[cell + 1]) continue;
            next[lists] = cellStart_[cell];
            end[lists] = cellStart_[cell + 1];
            ++lists;
        }
    int last = -1;
    for (;;) {
        int smallest = -1;
        for (int list = 0; list < lists; ++list)
            if (next[list] < end[list] && (smallest < 0 || items_[next[list]] < items_[next[smallest]]))
                smallest = list;
        if (smallest < 0) return;
        const int item = items_[next[smallest]++];
        if (item == last) continue;
        last = item;
        if (Overlap(query, boxes_[item])) visit(item);
    }
}
