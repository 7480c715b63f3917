#pragma once
// Exact tests between segments, spheres and triangles, in double precision.
// "Touching" counts as a hit: every test accepts a gap of up to
// kCollisionTolerance times the size of the shapes involved, so float corners
// that meet exactly still meet after rounding.
#include <algorithm>
#include <cmath>

#include "platform/math.h"

inline constexpr double kCollisionTolerance = 1e-5;

struct CollisionTriangle {
    VectorD v[3];
};

struct CollisionBox {
    VectorD min, max;
};

VectorD Cross(const VectorD& a, const VectorD& b);
// (v1 - v0) x (v2 - v0), not normalised; it points out of a solid whose faces
// are wound the usual way.
VectorD TriangleNormal(const CollisionTriangle& t);
bool IsDegenerate(const CollisionTriangle& t);
// The same with the triangle's TriangleNormal already worked out.
bool IsDegenerate(const CollisionTriangle& t, const VectorD& normal);
// The smallest box holding both.
inline CollisionBox MergeBoxes(const CollisionBox& a, const CollisionBox& b) {
    return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}
inline CollisionBox TriangleBox(const CollisionTriangle& t) {
    return MergeBoxes(MergeBoxes({t.v[0], t.v[0]}, {t.v[1], t.v[1]}), {t.v[2], t.v[2]});
}
inline bool IsFinite(const VectorD& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The smallest t in [0, 1] at which start + t (end - start) lies on the
// triangle, or a negative value when the segment misses it. A segment lying
// in the triangle's plane hits where it first enters the triangle.
double SegmentHitsTriangle(const CollisionTriangle& t, const VectorD& start, const VectorD& end);

// SegmentHitsTriangle for one segment against many triangles: what depends
// on the segment alone is worked out once, and each triangle comes with its
// TriangleNormal and TriangleBox worked out when it was placed. The triangle
// must not be degenerate.
class SegmentHit {
public:
    SegmentHit(const VectorD& start, const VectorD& end);
    double At(const CollisionTriangle& t, const VectorD& normal, const CollisionBox& triangleBox) const;

private:
    VectorD start_, end_, direction_;
    CollisionBox box_;
    double parallel_;  // how little the segment may rise across the plane and still lie in it
};

VectorD ClosestPointOnTriangle(const CollisionTriangle& t, const VectorD& p);
// True when the triangle comes within radius of the centre; closest receives
// the triangle's point nearest the centre.
bool SphereTouchesTriangle(const CollisionTriangle& t, const VectorD& centre, double radius, VectorD* closest);

// True when the triangles share at least one point (crossing, touching at a
// corner or an edge, or overlapping in a common plane).
bool TrianglesTouch(const CollisionTriangle& a, const CollisionTriangle& b);

// True when the query triangle cuts the polygon: they touch, and the query's
// plane passes through the polygon (corners of the polygon on both sides of
// it). A polygon lying flat in the query's plane, or resting against it with
// an edge or a corner, is touched but not cut.
bool TriangleCutsPolygon(const CollisionTriangle& query, const CollisionTriangle& polygon);

// TriangleCutsPolygon for one query against many polygons: what depends on
// the query alone is worked out once.
class TriangleCut {
public:
    explicit TriangleCut(const CollisionTriangle& query);
    bool Cuts(const CollisionTriangle& polygon, const CollisionBox& polygonBox) const;

private:
    CollisionTriangle query_;
    CollisionBox box_;
    VectorD normal_;
    double normalLength_;
    bool degenerate_;
};
