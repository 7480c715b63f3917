#include "platform/collision/collision_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

double Length(const VectorD& v) { return std::sqrt(Dot(v, v)); }

CollisionBox PointsBox(const VectorD& a, const VectorD& b) { return MergeBoxes({a, a}, {b, b}); }

// The length the tolerance is relative to: the size of the region the shapes
// span, never below one world unit.
double ToleranceFor(const CollisionBox& box) {
    const VectorD size = box.max - box.min;
    return kCollisionTolerance * std::max({1.0, size.x, size.y, size.z});
}

// Signed distance of p from the line of edge i, positive inside the triangle.
double InsideDistance(const CollisionTriangle& t, const VectorD& normal, int i, const VectorD& p) {
    const VectorD inward = Cross(normal, t.v[(i + 1) % 3] - t.v[i]);
    return Dot(inward, p - t.v[i]) / Length(inward);
}

// A segment lying in the triangle's plane: clip its parameter range by the
// three edges and answer where it enters, or -1.
double CoplanarSegmentEntry(const CollisionTriangle& t, const VectorD& normal, const VectorD& start,
                            const VectorD& direction, double tolerance) {
    double enter = 0.0, leave = 1.0;
    for (int i = 0; i < 3; ++i) {
        const VectorD inward = Cross(normal, t.v[(i + 1) % 3] - t.v[i]);
        const double length = Length(inward);
        const double offset = Dot(inward, start - t.v[i]) / length + tolerance;
        const double rate = Dot(inward, direction) / length;
        if (rate == 0.0) {
            if (offset < 0.0) return -1.0;
        } else if (rate > 0.0) {
            enter = std::max(enter, -offset / rate);
        } else {
            leave = std::min(leave, -offset / rate);
        }
        if (enter > leave) return -1.0;
    }
    return enter;
}

struct Interval {
    double low, high;
};

// The corners of two triangles a and b as offsets from a's first corner,
// where every axis projects them from: worked out once for all the axes.
struct Corners {
    VectorD a[3], b[3];
};

Corners CornersFromFirst(const CollisionTriangle& a, const CollisionTriangle& b) {
    const VectorD& origin = a.v[0];
    return {{a.v[0] - origin, a.v[1] - origin, a.v[2] - origin}, {b.v[0] - origin, b.v[1] - origin, b.v[2] - origin}};
}

Interval Project(const VectorD (&corners)[3], const VectorD& axis) {
    const double a = Dot(axis, corners[0]), b = Dot(axis, corners[1]), c = Dot(axis, corners[2]);
    return {std::min({a, b, c}), std::max({a, b, c})};
}

bool SeparatedAlong(const Corners& corners, const VectorD& axis, double tolerance, double negligibleSquared) {
    const double squared = Dot(axis, axis);
    if (!(squared > negligibleSquared)) return false;  // no usable direction
    const Interval pa = Project(corners.a, axis), pb = Project(corners.b, axis);
    const double gap = tolerance * std::sqrt(squared);
    return pb.low > pa.high + gap || pa.low > pb.high + gap;
}

// Whether t has corners farther than the tolerance on both sides of the plane
// through `on` with the given normal (not unit; length is its length).
bool StraddlesPlane(const CollisionTriangle& t, const VectorD& on, const VectorD& normal, double length,
                    double tolerance) {
    bool below = false, above = false;
    for (const VectorD& corner : t.v) {
        const double distance = Dot(normal, corner - on) / length;
        below = below || distance < -tolerance;
        above = above || distance > tolerance;
    }
    return below && above;
}

// TrianglesTouch with the shapes' joint box and the normal of a already worked out.
bool TouchWithin(const CollisionTriangle& a, const CollisionTriangle& b, const CollisionBox& box,
                 double tolerance, const VectorD& normalA) {
    const VectorD size = box.max - box.min;
    const double extent = std::max({size.x, size.y, size.z});
    const double negligibleSquared = std::pow(1e-14 * extent * extent, 2.0);

    const VectorD edgesA[3] = {a.v[1] - a.v[0], a.v[2] - a.v[1], a.v[0] - a.v[2]};
    const VectorD edgesB[3] = {b.v[1] - b.v[0], b.v[2] - b.v[1], b.v[0] - b.v[2]};
    const VectorD normals[2] = {normalA, TriangleNormal(b)};
    const Corners corners = CornersFromFirst(a, b);

    for (const VectorD& normal : normals)
        if (SeparatedAlong(corners, normal, tolerance, negligibleSquared)) return false;
    for (const VectorD& edgeA : edgesA)
        for (const VectorD& edgeB : edgesB)
            if (SeparatedAlong(corners, Cross(edgeA, edgeB), tolerance, negligibleSquared)) return false;
    for (const VectorD& normal : normals)
        for (int i = 0; i < 3; ++i) {
            if (SeparatedAlong(corners, Cross(normal, edgesA[i]), tolerance, negligibleSquared)) return false;
            if (SeparatedAlong(corners, Cross(normal, edgesB[i]), tolerance, negligibleSquared)) return false;
        }
    return true;
}

}  // namespace

VectorD Cross(const VectorD& a, const VectorD& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

VectorD TriangleNormal(const CollisionTriangle& t) { return Cross(t.v[1] - t.v[0], t.v[2] - t.v[0]); }

bool IsDegenerate(const CollisionTriangle& t) { return IsDegenerate(t, TriangleNormal(t)); }

bool IsDegenerate(const CollisionTriangle& t, const VectorD& normal) {
    const double longest = std::max({Dot(t.v[1] - t.v[0], t.v[1] - t.v[0]), Dot(t.v[2] - t.v[1], t.v[2] - t.v[1]),
                                     Dot(t.v[0] - t.v[2], t.v[0] - t.v[2])});
    // |normal| against the squared longest edge: a sliver this thin has no
    // direction worth reporting.
    return !(Length(normal) > 1e-12 * longest);
}

double SegmentHitsTriangle(const CollisionTriangle& t, const VectorD& start, const VectorD& end) {
    const VectorD normal = TriangleNormal(t);
    if (IsDegenerate(t, normal)) return -1.0;
    return SegmentHit(start, end).At(t, normal, TriangleBox(t));
}

SegmentHit::SegmentHit(const VectorD& start, const VectorD& end)
    : start_(start),
      end_(end),
      direction_(end - start),
      box_(PointsBox(start, end)),
      parallel_(kCollisionTolerance * Length(direction_)) {}

double SegmentHit::At(const CollisionTriangle& t, const VectorD& normal, const CollisionBox& triangleBox) const {
    const double normalLength = Length(normal);
    const double tolerance = ToleranceFor(MergeBoxes(triangleBox, box_));
    const double startDistance = Dot(normal, start_ - t.v[0]) / normalLength;
    const double endDistance = Dot(normal, end_ - t.v[0]) / normalLength;

    const double along = Dot(normal, direction_) / normalLength;
    if (std::abs(along) <= parallel_) {
        if (std::abs(startDistance) > tolerance || std::abs(endDistance) > tolerance) return -1.0;
        // The tolerance decides whether it touches; the hit itself is where
        // the segment really enters, when it does.
        if (CoplanarSegmentEntry(t, normal, start_, direction_, tolerance) < 0.0) return -1.0;
        const double exact = CoplanarSegmentEntry(t, normal, start_, direction_, 0.0);
        return exact >= 0.0 ? exact : CoplanarSegmentEntry(t, normal, start_, direction_, tolerance);
    }
    if ((startDistance > tolerance && endDistance > tolerance) ||
        (startDistance < -tolerance && endDistance < -tolerance))
        return -1.0;
    const double at = std::clamp(startDistance / (startDistance - endDistance), 0.0, 1.0);
    const VectorD point = start_ + direction_ * at;
    for (int i = 0; i < 3; ++i)
        if (InsideDistance(t, normal, i, point) < -tolerance) return -1.0;
    return at;
}

VectorD ClosestPointOnTriangle(const CollisionTriangle& t, const VectorD& p) {
    // Walk the Voronoi regions of the corners, then the edges, then the face.
    const VectorD& a = t.v[0];
    const VectorD& b = t.v[1];
    const VectorD& c = t.v[2];
    const VectorD ab = b - a, ac = c - a, ap = p - a;
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) return a;

    const VectorD bp = p - b;
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) return b;

    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return a + ab * (d1 / (d1 - d3));

    const VectorD cp = p - c;
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) return c;

    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return a + ac * (d2 / (d2 - d6));

    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));

    const double sum = va + vb + vc;
    if (!(sum > 0.0)) return a;  // degenerate: every region test failed
    return a + ab * (vb / sum) + ac * (vc / sum);
}

bool SphereTouchesTriangle(const CollisionTriangle& t, const VectorD& centre, double radius, VectorD* closest) {
    if (!(radius >= 0.0)) return false;
    const VectorD point = ClosestPointOnTriangle(t, centre);
    if (closest) *closest = point;
    const CollisionBox box = TriangleBox(t);
    const VectorD size = box.max - box.min;
    const double reach = radius + kCollisionTolerance * std::max({1.0, radius, size.x, size.y, size.z});
    const VectorD offset = point - centre;
    return Dot(offset, offset) <= reach * reach;
}

bool TrianglesTouch(const CollisionTriangle& a, const CollisionTriangle& b) {
    // Separating axes: both face normals, every edge pair, and the in-plane
    // normals of every edge in either plane (these settle coplanar and
    // degenerate triangles). Any axis that separates the shadows proves the
    // triangles apart; none left means they meet.
    const CollisionBox box = MergeBoxes(TriangleBox(a), TriangleBox(b));
    return TouchWithin(a, b, box, ToleranceFor(box), TriangleNormal(a));
}

bool TriangleCutsPolygon(const CollisionTriangle& query, const CollisionTriangle& polygon) {
    return TriangleCut(query).Cuts(polygon, TriangleBox(polygon));
}

TriangleCut::TriangleCut(const CollisionTriangle& query)
    : query_(query),
      box_(TriangleBox(query)),
      normal_(TriangleNormal(query)),
      normalLength_(Length(normal_)),
      degenerate_(IsDegenerate(query, normal_)) {}

bool TriangleCut::Cuts(const CollisionTriangle& polygon, const CollisionBox& polygonBox) const {
    if (degenerate_) return false;
    const CollisionBox box = MergeBoxes(box_, polygonBox);
    const double tolerance = ToleranceFor(box);
    return StraddlesPlane(polygon, query_.v[0], normal_, normalLength_, tolerance) &&
           TouchWithin(query_, polygon, box, tolerance, normal_);
}
