#pragma once
// A course's walls: closed outlines, and their segments bucketed once when the
// walls are set, so that a racer finds the few segments near it without going
// over them all. The walls change only by being set as a whole, so the
// buckets always match the outlines.
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/collision/plane_grid.h"
#include "course/int_point.h"

struct WallSegment {
    IntPoint2 a;
    IntPoint2 b;
    int wall = 0;  // the outline it belongs to
};

class CourseWalls {
public:
    using Outline = std::vector<IntPoint2>;

    CourseWalls() = default;
    explicit CourseWalls(std::vector<Outline> outlines);
    CourseWalls& operator=(std::vector<Outline> outlines) { return *this = CourseWalls(std::move(outlines)); }

    // Read as the list of outlines.
    const std::vector<Outline>& Outlines() const { return outlines_; }
    std::size_t size() const { return outlines_.size(); }
    bool empty() const { return outlines_.empty(); }
    const Outline& operator[](std::size_t index) const { return outlines_[index]; }
    std::vector<Outline>::const_iterator begin() const { return outlines_.begin(); }
    std::vector<Outline>::const_iterator end() const { return outlines_.end(); }
    void clear() { *this = CourseWalls(); }

    // Outline by outline, each closed: from its last point to its first, then
    // from each point to the next. A lone point is one segment of no length.
    const std::vector<WallSegment>& Segments() const { return segments_; }
    // The most any segment spans along x or along z.
    double LongestSpan() const { return longestSpan_; }

    // Calls visit(segment) for every segment whose box overlaps the given
    // one, in the order of Segments().
    template <class Visit>
    void ForEachSegmentNear(const PlaneBox& box, Visit&& visit) const {
        grid_.ForEachOverlapping(box, [&](int index) { visit(segments_[index]); });
    }

private:
    std::vector<Outline> outlines_;
    std::vector<WallSegment> segments_;
    double longestSpan_ = 0.0;
    PlaneGrid grid_;
};
