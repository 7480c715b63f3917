#pragma once
// A uniform grid of cells over a set of boxes (one per triangle): a query box
// visits each triangle whose box shares a cell with it, once. Rebuilding with
// the same number of triangles reuses all buffers, so a model that moves every
// frame costs no allocation.
#include <cstdint>
#include <vector>

#include "platform/collision/collision_geometry.h"

class CollisionGrid {
public:
    // valid[i] false leaves box i out of the grid. The divisions are a
    // ceiling: small sets get fewer cells, and a flat axis gets one.
    void Rebuild(const std::vector<CollisionBox>& boxes, const std::vector<char>& valid, int divX, int divY,
                 int divZ);

    // Calls visit(index) for every triangle near the query box whose cell
    // passes keepCell(cellBox). A grid of one cell visits every triangle for
    // a query box that reaches its bounds: the filter would only ask again
    // what the bounds already told.
    template <class CellFilter, class Visit>
    void ForEachNear(const CollisionBox& query, CellFilter&& keepCell, Visit&& visit);

    template <class Visit>
    void ForEachNear(const CollisionBox& query, Visit&& visit) {
        ForEachNear(query, [](const CollisionBox&) { return true; }, visit);
    }

    // The box round every triangle in the grid; null when there are none.
    const CollisionBox* Bounds() const { return empty_ ? nullptr : &bounds_; }

private:
    bool CellRange(const CollisionBox& query, int low[3], int high[3]) const;
    int CellIndex(int x, int y, int z) const { return (z * div_[1] + y) * div_[0] + x; }
    CollisionBox CellBox(int x, int y, int z) const;
    uint32_t NextStamp();

    bool empty_ = true;
    bool oneCell_ = false;  // few triangles, all in one cell
    CollisionBox bounds_;
    int div_[3] = {1, 1, 1};
    double cellSize_[3] = {1, 1, 1};
    std::vector<int> cellStart_;  // cell c holds items_[cellStart_[c] .. cellStart_[c + 1])
    std::vector<int> items_;
    std::vector<uint32_t> seen_;  // per triangle: the query that last visited it
    uint32_t stamp_ = 0;
};

template <class CellFilter, class Visit>
void CollisionGrid::ForEachNear(const CollisionBox& query, CellFilter&& keepCell, Visit&& visit) {
    int low[3], high[3];
    if (!CellRange(query, low, high)) return;
    const uint32_t stamp = NextStamp();
    for (int z = low[2]; z <= high[2]; ++z)
        for (int y = low[1]; y <= high[1]; ++y)
            for (int x = low[0]; x <= high[0]; ++x) {
                const int cell = CellIndex(x, y, z);
                if (cellStart_[cell] == cellStart_[cell + 1] || (!oneCell_ && !keepCell(CellBox(x, y, z)))) continue;
                for (int i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
                    const int item = items_[i];
                    if (seen_[item] == stamp) continue;
                    seen_[item] = stamp;
                    visit(item);
                }
            }
}
