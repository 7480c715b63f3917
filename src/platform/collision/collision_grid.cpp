#include "platform/collision/collision_grid.h"

#include <algorithm>
#include <cmath>

namespace {

double Axis(const VectorD& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Cells per triangle we aim for at most; beyond that, clearing and walking
// empty cells costs more than the triangles it saves.
constexpr long kMaxCellsPerTriangle = 4;
constexpr int kMaxDivisions = 256;
// Up to this many triangles (a racer's collision box) share one cell: testing
// them all costs less than sorting them into cells each time the model moves.
constexpr int kFewTriangles = 32;

// The cell holding a coordinate already scaled to cell units; NaN and
// infinities from absurd inputs land on the first or last cell.
int ClampCell(double scaled, int count) {
    if (!(scaled > 0.0)) return 0;
    if (scaled >= count - 1) return count - 1;
    return static_cast<int>(scaled);
}

}  // namespace

void CollisionGrid::Rebuild(const std::vector<CollisionBox>& boxes, const std::vector<char>& valid, int divX,
                            int divY, int divZ) {
    const int count = static_cast<int>(boxes.size());
    empty_ = true;
    for (int i = 0; i < count; ++i) {
        if (!valid[i]) continue;
        if (empty_) {
            bounds_ = boxes[i];
            empty_ = false;
            continue;
        }
        bounds_ = MergeBoxes(bounds_, boxes[i]);
    }
    seen_.resize(count);
    if (empty_) return;

    oneCell_ = count <= kFewTriangles;
    if (oneCell_) {
        div_[0] = div_[1] = div_[2] = 1;
        items_.clear();
        for (int i = 0; i < count; ++i)
            if (valid[i]) items_.push_back(i);
        cellStart_.assign({0, static_cast<int>(items_.size())});
        return;
    }

    const int requested[3] = {divX, divY, divZ};
    long cells = 1;
    for (int a = 0; a < 3; ++a) {
        const double size = Axis(bounds_.max, a) - Axis(bounds_.min, a);
        div_[a] = size > 0.0 ? std::clamp(requested[a], 1, kMaxDivisions) : 1;
        cells *= div_[a];
    }
    const long cellBudget = std::max(1L, kMaxCellsPerTriangle * count);
    while (cells > cellBudget) {
        int* largest = std::max_element(div_, div_ + 3);
        cells = cells / *largest * ((*largest + 1) / 2);
        *largest = (*largest + 1) / 2;
    }
    for (int a = 0; a < 3; ++a) {
        const double size = Axis(bounds_.max, a) - Axis(bounds_.min, a);
        cellSize_[a] = size > 0.0 ? size / div_[a] : 1.0;
    }

    // Counting sort of the triangles into their cells: count, prefix, fill.
    cellStart_.assign(cells + 1, 0);
    int low[3], high[3];
    for (int i = 0; i < count; ++i) {
        if (!valid[i] || !CellRange(boxes[i], low, high)) continue;
        for (int z = low[2]; z <= high[2]; ++z)
            for (int y = low[1]; y <= high[1]; ++y)
                for (int x = low[0]; x <= high[0]; ++x) ++cellStart_[CellIndex(x, y, z)];
    }
    for (long c = 1; c <= cells; ++c) cellStart_[c] += cellStart_[c - 1];  // now each cell's end
    items_.resize(cellStart_[cells]);
    // Fill each cell from its end backwards, leaving cellStart_ at the starts.
    for (int i = count - 1; i >= 0; --i) {
        if (!valid[i] || !CellRange(boxes[i], low, high)) continue;
        for (int z = low[2]; z <= high[2]; ++z)
            for (int y = low[1]; y <= high[1]; ++y)
                for (int x = low[0]; x <= high[0]; ++x) items_[--cellStart_[CellIndex(x, y, z)]] = i;
    }
}

bool CollisionGrid::CellRange(const CollisionBox& query, int low[3], int high[3]) const {
    if (empty_ || !IsFinite(query.min) || !IsFinite(query.max)) return false;
    for (int a = 0; a < 3; ++a) {
        const double from = Axis(query.min, a), to = Axis(query.max, a);
        const double origin = Axis(bounds_.min, a);
        if (to < origin || from > Axis(bounds_.max, a)) return false;
        low[a] = ClampCell((from - origin) / cellSize_[a], div_[a]);
        high[a] = ClampCell((to - origin) / cellSize_[a], div_[a]);
    }
    return true;
}

CollisionBox CollisionGrid::CellBox(int x, int y, int z) const {
    const VectorD low = {bounds_.min.x + x * cellSize_[0], bounds_.min.y + y * cellSize_[1],
                         bounds_.min.z + z * cellSize_[2]};
    return {low, low + VectorD{cellSize_[0], cellSize_[1], cellSize_[2]}};
}

uint32_t CollisionGrid::NextStamp() {
    if (++stamp_ == 0) {  // wrapped: forget every old visit
        std::fill(seen_.begin(), seen_.end(), 0u);
        stamp_ = 1;
    }
    return stamp_;
}
