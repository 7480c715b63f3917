#include "platform/collision/plane_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kMaxDivisions = 256;

bool HasNaN(const PlaneBox& box) {
    return std::isnan(box.minX) || std::isnan(box.minZ) || std::isnan(box.maxX) || std::isnan(box.maxZ);
}

// The box with each side's ends in order: a box given the wrong way round
// still overlaps whatever spans it, so it goes in the cells it spans.
PlaneBox Ordered(const PlaneBox& box) {
    return {std::min(box.minX, box.maxX), std::min(box.minZ, box.maxZ), std::max(box.minX, box.maxX),
            std::max(box.minZ, box.maxZ)};
}

// The cell holding a coordinate already scaled to cell units.
int ClampCell(double scaled, int count) {
    if (!(scaled > 0.0)) return 0;
    if (scaled >= count - 1) return count - 1;
    return static_cast<int>(scaled);
}

int Divisions(double wanted) { return static_cast<int>(std::clamp(std::ceil(wanted), 1.0, kMaxDivisions)); }

}  // namespace

PlaneGrid::PlaneGrid(std::vector<PlaneBox> boxes) : boxes_(std::move(boxes)) {
    for (const PlaneBox& box : boxes_) {
        if (HasNaN(box)) continue;
        const PlaneBox ordered = Ordered(box);
        bounds_ = empty_ ? ordered
                         : PlaneBox{std::min(bounds_.minX, ordered.minX), std::min(bounds_.minZ, ordered.minZ),
                                    std::max(bounds_.maxX, ordered.maxX), std::max(bounds_.maxZ, ordered.maxZ)};
        empty_ = false;
    }
    if (empty_) return;

    // About one cell per box, shaped like the bounds: few boxes share a cell,
    // and a box of a racer's size covers a few cells. Boxes reaching to
    // infinity all share one cell.
    const double width = bounds_.maxX - bounds_.minX, depth = bounds_.maxZ - bounds_.minZ;
    if (!std::isfinite(width) || !std::isfinite(depth)) {
        divX_ = divZ_ = 1;
    } else {
        const double cells = static_cast<double>(boxes_.size());
        if (width > 0.0 && depth > 0.0) {
            divX_ = Divisions(std::sqrt(cells * width / depth));
            divZ_ = Divisions(cells / divX_);
        } else {
            divX_ = width > 0.0 ? Divisions(cells) : 1;
            divZ_ = depth > 0.0 ? Divisions(cells) : 1;
        }
    }
    SizeCells();
    // Fewer cells until the lists fit: each round at least halves the cells,
    // and a single cell holds each box once.
    const std::int64_t budget = MostEntries(Count());
    for (std::int64_t entries = CountEntries(); entries > budget && (divX_ > 1 || divZ_ > 1);
         entries = CountEntries()) {
        crowded_ = true;
        const double shrink = std::min(std::sqrt(0.5), std::sqrt(static_cast<double>(budget) / entries));
        divX_ = std::max(1, static_cast<int>(divX_ * shrink));
        divZ_ = std::max(1, static_cast<int>(divZ_ * shrink));
        SizeCells();
    }

    // Counting sort of the boxes into their cells: count, prefix, fill.
    const int cells = divX_ * divZ_;
    cellStart_.assign(cells + 1, 0);
    int lowX, highX, lowZ, highZ;
    for (const PlaneBox& box : boxes_) {
        if (!CellRange(box, lowX, highX, lowZ, highZ)) continue;
        for (int z = lowZ; z <= highZ; ++z)
            for (int x = lowX; x <= highX; ++x) ++cellStart_[z * divX_ + x];
    }
    for (int c = 1; c <= cells; ++c) cellStart_[c] += cellStart_[c - 1];  // now each cell's end
    items_.resize(cellStart_[cells]);
    // Filled from the last box back, each from its cell's end: ascending lists.
    for (int i = Count() - 1; i >= 0; --i) {
        if (!CellRange(boxes_[i], lowX, highX, lowZ, highZ)) continue;
        for (int z = lowZ; z <= highZ; ++z)
            for (int x = lowX; x <= highX; ++x) items_[--cellStart_[z * divX_ + x]] = i;
    }
}

void PlaneGrid::SizeCells() {
    const double width = bounds_.maxX - bounds_.minX, depth = bounds_.maxZ - bounds_.minZ;
    cellX_ = width > 0.0 ? width / divX_ : 1.0;
    cellZ_ = depth > 0.0 ? depth / divZ_ : 1.0;
}

std::int64_t PlaneGrid::CountEntries() const {
    std::int64_t entries = 0;
    int lowX, highX, lowZ, highZ;
    for (const PlaneBox& box : boxes_)
        if (CellRange(box, lowX, highX, lowZ, highZ))
            entries += std::int64_t{highX - lowX + 1} * (highZ - lowZ + 1);
    return entries;
}

bool PlaneGrid::CellRange(const PlaneBox& query, int& lowX, int& highX, int& lowZ, int& highZ) const {
    if (empty_ || HasNaN(query)) return false;
    const PlaneBox box = Ordered(query);
    if (divX_ == 1 && divZ_ == 1) {
        lowX = highX = lowZ = highZ = 0;
        return true;
    }
    if (box.maxX < bounds_.minX || box.minX > bounds_.maxX || box.maxZ < bounds_.minZ || box.minZ > bounds_.maxZ)
        return false;
    lowX = ClampCell((box.minX - bounds_.minX) / cellX_, divX_);
    highX = ClampCell((box.maxX - bounds_.minX) / cellX_, divX_);
    lowZ = ClampCell((box.minZ - bounds_.minZ) / cellZ_, divZ_);
    highZ = ClampCell((box.maxZ - bounds_.minZ) / cellZ_, divZ_);
    return true;
}
