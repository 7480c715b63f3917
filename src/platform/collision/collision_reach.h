#pragma once
// The first question of every collision query: can the query's box, grown by
// the tests' tolerance, reach the frame's polygons at all? A racer asks about
// many wall lines, gates, slicks and items each frame and nearly all are far
// away; with the frame's reach in hand it skips those without a query each.
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/collision/collision_geometry.h"

// How far beyond a query's box a triangle may lie and still touch it within
// the tests' tolerance (which is relative to the shapes' sizes). frameSize is
// the largest side of the frame's bounding box.
inline double SearchMargin(double frameSize, const CollisionBox& query) {
    const VectorD extent = query.max - query.min;
    // Pairwise, in the list's order: the same answer as std::max of the list,
    // without the loop the compiler makes of that.
    const double largest = std::max(std::max(std::max(std::max(1.0, frameSize), extent.x), extent.y), extent.z);
    return 2.0 * kCollisionTolerance * largest;
}

inline CollisionBox Grow(const CollisionBox& box, double margin) {
    return {box.min - VectorD{margin, margin, margin}, box.max + VectorD{margin, margin, margin}};
}

// Where a frame's polygons were at the refresh it was taken after; it goes
// stale when the model is placed again. The default one reaches nothing.
class CollisionReach {
public:
    CollisionReach() = default;
    CollisionReach(const CollisionBox& bounds, double frameSize) : any_(true), bounds_(bounds), size_(frameSize) {}

    // The box a query searches with.
    CollisionBox SearchBox(const CollisionBox& query) const { return Grow(query, SearchMargin(size_, query)); }

    // False when the search box misses every polygon's box, or is not finite.
    // The far test comes first: it settles nearly every query, and a NaN
    // passes it only to fail the finiteness test after.
    bool Reaches(const CollisionBox& search) const {
        if (!any_ || search.max.x < bounds_.min.x || search.min.x > bounds_.max.x || search.max.y < bounds_.min.y ||
            search.min.y > bounds_.max.y || search.max.z < bounds_.min.z || search.min.z > bounds_.max.z)
            return false;
        return IsFinite(search.min) && IsFinite(search.max);
    }

    // False only where CollideModelWithSegment, CollideModelWithSphere and
    // CollideModelWithTriangle would find nothing (they find nothing for
    // corners that are not finite, wherever the box of them lies).
    bool SegmentMayHit(const VectorF& start, const VectorF& end) const {
        const VectorD from = ToDouble(start), to = ToDouble(end);
        return Reaches(SearchBox(MergeBoxes({from, from}, {to, to}))) && IsFinite(from) && IsFinite(to);
    }
    bool SphereMayTouch(const VectorF& centre, float radius) const {
        const VectorD middle = ToDouble(centre);
        const double reach = radius;
        if (!(reach >= 0.0) || !std::isfinite(reach)) return false;
        return Reaches(SearchBox({middle - VectorD{reach, reach, reach}, middle + VectorD{reach, reach, reach}})) &&
               IsFinite(middle);
    }
    bool TriangleMayCut(const VectorF& a, const VectorF& b, const VectorF& c) const {
        const CollisionTriangle query = {{ToDouble(a), ToDouble(b), ToDouble(c)}};
        return Reaches(SearchBox(TriangleBox(query))) && IsFinite(query.v[0]) && IsFinite(query.v[1]) &&
               IsFinite(query.v[2]);
    }

    // A box that the box of every segment SegmentMayHit accepts overlaps, for
    // segments spanning at most `longest` along each axis: the bounds grown
    // by the largest margin such a segment is searched with, and by more than
    // the rounding of that sum. Nothing when the frame reaches nothing.
    std::optional<CollisionBox> SegmentReach(double longest) const {
        if (!any_) return std::nullopt;
        const double margin = SearchMargin(size_, {{0.0, 0.0, 0.0}, {longest, longest, longest}});
        const VectorD low = bounds_.min, high = bounds_.max;
        const double magnitude = std::max({1.0, std::abs(low.x), std::abs(low.y), std::abs(low.z), std::abs(high.x),
                                           std::abs(high.y), std::abs(high.z)});
        return Grow(bounds_, 2.0 * margin + 1e-12 * magnitude);
    }

private:
    bool any_ = false;
    CollisionBox bounds_{};
    double size_ = 0.0;
};
