/*
 * Cuts closed outlines into segments with a box each, and hands the boxes to a grid for lookups by
 * area.
 */
#include "course/course_walls.h"

#include <algorithm>
#include <utility>

namespace {
PlaneBox SegmentBox(const IntPoint2& a, const IntPoint2& b) {
    return {static_cast<double>(std::min(a.x, b.x)), static_cast<double>(std::min(a.z, b.z)),
            static_cast<double>(std::max(a.x, b.x)), static_cast<double>(std::max(a.z, b.z))};
}
}  // namespace

CourseWalls::CourseWalls(std::vector<Outline> outlines) : outlines_(std::move(outlines)) {
    std::vector<PlaneBox> boxes;
    for (std::size_t wall = 0; wall < outlines_.size(); ++wall) {
        const Outline& outline = outlines_[wall];
        // An empty outline has no back(), yet its number is used up, so wall still indexes
        // outlines_.
        if (outline.empty()) continue;
        // Points A, B, C give the segments CA, AB and BC.
        const IntPoint2* previous = &outline.back();
        for (const IntPoint2& point : outline) {
            segments_.push_back({*previous, point, static_cast<int>(wall)});
            boxes.push_back(SegmentBox(*previous, point));
            longestSpan_ = std::max({longestSpan_, boxes.back().maxX - boxes.back().minX,
                                     boxes.back().maxZ - boxes.back().minZ});
            previous = &point;
        }
    }
    // Box i belongs to segment i, so the grid's indices lead straight into segments_.
    grid_ = PlaneGrid(std::move(boxes));
}
