// The shape tests behind the model queries, against cases worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "platform/collision/collision_geometry.h"

namespace {

// A right triangle lying in the ground plane, legs of 10 along x and z.
const CollisionTriangle kGround = {{{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}};

CollisionTriangle Shifted(const CollisionTriangle& t, const VectorD& by) {
    return {{t.v[0] + by, t.v[1] + by, t.v[2] + by}};
}

// The same triangle with its corners in another order.
CollisionTriangle Reordered(const CollisionTriangle& t, int first, bool reversed) {
    // Stepping by 2 modulo 3 walks the corners backwards: first = 1 reversed gives corners 1, 0,
    // 2, and first = 0 unreversed gives the triangle as it was.
    const int step = reversed ? 2 : 1;
    return {{t.v[first % 3], t.v[(first + step) % 3], t.v[(first + 2 * step) % 3]}};
}

// The parameter is the fraction of the way from start to end, so 0 is a contact at the start and 1
// one at the very end.
struct SegmentCase {
    std::string name;
    VectorD start, end;
    double expected;  // parameter of the first contact, or -1
};

TEST(SegmentAgainstTriangle, FindsTheFirstContactOrNone) {
    // Going from y = -2 to y = 6 the ground is met after 2 of 8 units, hence 0.25. A segment lying
    // in the plane counts from where it enters the triangle: from x = -5 to 5 it enters at x = 0,
    // hence 0.5, and one that starts inside gives 0. Edges, corners and end points belong to the
    // triangle, while a miss by 0.01 is a miss.
    const SegmentCase cases[] = {
        {"crosses the face", {2, 5, 2}, {2, -5, 2}, 0.5},
        {"crosses from below", {2, -2, 2}, {2, 6, 2}, 0.25},
        {"passes beside", {20, 5, 20}, {20, -5, 20}, -1},
        {"touches an edge", {5, 5, 0}, {5, -5, 0}, 0.5},
        {"touches a corner", {0, 5, 0}, {0, -5, 0}, 0.5},
        {"just misses an edge", {5, 5, -0.01}, {5, -5, -0.01}, -1},
        {"ends on the face", {2, 5, 2}, {2, 0, 2}, 1.0},
        {"stops short of the face", {2, 5, 2}, {2, 0.01, 2}, -1},
        {"lies in the plane across the face", {-5, 0, 2}, {5, 0, 2}, 0.5},
        {"lies in the plane, starting inside", {2, 0, 2}, {20, 0, 2}, 0.0},
        {"lies along an edge", {-5, 0, 0}, {5, 0, 0}, 0.5},
        {"lies in the plane beside the face", {-5, 0, 20}, {5, 0, 20}, -1},
        {"runs parallel above the face", {-5, 1, 2}, {5, 1, 2}, -1},
        {"is a point on the face", {2, 0, 2}, {2, 0, 2}, 0.0},
        {"is a point above the face", {2, 1, 2}, {2, 1, 2}, -1},
    };
    const VectorD farAway = {1234.5, 10, -987.25};
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(SegmentHitsTriangle(kGround, c.start, c.end), c.expected, 1e-9);
        // Winding and distance from the origin change nothing.
        EXPECT_NEAR(SegmentHitsTriangle(Reordered(kGround, 1, true), c.start, c.end), c.expected, 1e-9);
        // Adding the large offset rounds the coordinates, so this comparison gets a wider
        // tolerance than the two at the origin.
        EXPECT_NEAR(SegmentHitsTriangle(Shifted(kGround, farAway), c.start + farAway, c.end + farAway), c.expected,
                    1e-6);
    }
}

TEST(SegmentAgainstTriangle, ZeroAreaTrianglesAreNeverHit) {
    // Three corners on one line. The segment below passes straight through that line at (5, 0, 0),
    // so the miss comes from the missing area and not from the position.
    const CollisionTriangle sliver = {{{0, 0, 0}, {10, 0, 0}, {5, 0, 0}}};
    EXPECT_LT(SegmentHitsTriangle(sliver, {5, 5, 0}, {5, -5, 0}), 0.0);
    EXPECT_TRUE(IsDegenerate(sliver));
    EXPECT_FALSE(IsDegenerate(kGround));
}

// The closest point is expected for misses as well as for touches, since it does not depend on the
// radius.
struct SphereCase {
    std::string name;
    VectorD centre;
    double radius;
    bool touches;
    VectorD closest;
};

TEST(SphereAgainstTriangle, TouchesWithinTheRadiusOfTheNearestPoint) {
    // Distances by hand: (13, 4, 0) is 3 along x and 4 along y from the corner (10, 0, 0), so 5
    // away, and a radius of exactly 5 still touches. (6, 0, 6) lies about 1.414 from (5, 0, 5) on
    // the long edge, within 1.5.
    const SphereCase cases[] = {
        {"touches the face", {2, 3, 2}, 3.0, true, {2, 0, 2}},
        {"just misses the face", {2, 3, 2}, 2.99, false, {2, 0, 2}},
        {"touches an edge", {5, 0, -4}, 4.0, true, {5, 0, 0}},
        {"just misses an edge", {5, 0, -4}, 3.99, false, {5, 0, 0}},
        {"touches the long edge", {6, 0, 6}, 1.5, true, {5, 0, 5}},
        {"touches a corner", {13, 4, 0}, 5.0, true, {10, 0, 0}},
        {"just misses a corner", {13, 4, 0}, 4.99, false, {10, 0, 0}},
        {"holds the triangle inside", {3, 0, 3}, 100.0, true, {3, 0, 3}},
        {"has no size but sits on the face", {1, 0, 1}, 0.0, true, {1, 0, 1}},
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        VectorD closest;
        EXPECT_EQ(SphereTouchesTriangle(kGround, c.centre, c.radius, &closest), c.touches);
        EXPECT_NEAR(closest.x, c.closest.x, 1e-9);
        EXPECT_NEAR(closest.y, c.closest.y, 1e-9);
        EXPECT_NEAR(closest.z, c.closest.z, 1e-9);
    }
    // A negative radius touches nothing, even with the centre on the face, where radius 0 does
    // touch. The call also shows that the closest point may be left out by passing null.
    EXPECT_FALSE(SphereTouchesTriangle(kGround, {2, 0, 2}, -1.0, nullptr));
}

// Touching is the same whichever triangle comes first, but cutting is not, so each case states the
// cut in both directions.
struct TriangleCase {
    std::string name;
    CollisionTriangle other;
    bool touches;
    // Cut: the cutting triangle's plane passes through the other where they
    // touch; lying flat in it, or resting on it with an edge or corner, is no cut.
    bool cutsGround, groundCuts;
};

TEST(TriangleAgainstTriangle, MeetWhenTheyShareAnyPointAndCutWhenTheyPassThrough) {
    // Take the triangle standing on the face with a corner. Its upright plane runs through the
    // ground triangle at the contact, so it cuts the ground; the ground's plane meets it just at
    // its lowest corner, so the ground does not cut it. Triangles in the same plane can touch but
    // cut in neither direction.
    const TriangleCase cases[] = {
        {"stands through the face", {{{2, -5, 2}, {2, 5, 2}, {3, 0, 3}}}, true, true, true},
        {"cuts across the whole triangle", {{{-5, -5, 3}, {30, -5, 3}, {-5, 20, 3}}}, true, true, true},
        {"stands on the face with a corner", {{{2, 0, 2}, {2, 5, 2}, {3, 5, 3}}}, true, true, false},
        {"hangs just above the face", {{{2, 0.01, 2}, {2, 5, 2}, {3, 5, 3}}}, false, false, false},
        {"meets a corner with a corner", {{{0, 0, 0}, {-1, 5, 0}, {-1, 5, -1}}}, true, false, false},
        {"lies with an edge on the face", {{{2, 0, 2}, {3, 0, 3}, {2, 5, 2}}}, true, true, false},
        {"crosses an edge with an edge", {{{5, -1, 0}, {5, 1, 0}, {5, 0, -5}}}, true, true, true},
        {"passes an edge just outside", {{{5, -1, -0.01}, {5, 1, -0.01}, {5, 0, -5}}}, false, false, false},
        {"pierces the face with an edge", {{{2, -5, 2}, {2, 5, 2}, {-10, 0, -10}}}, true, true, true},
        {"overlaps in the same plane", {{{1, 0, 1}, {20, 0, 1}, {1, 0, 20}}}, true, false, false},
        {"sits inside in the same plane", {{{1, 0, 1}, {2, 0, 1}, {1, 0, 2}}}, true, false, false},
        {"shares an edge in the same plane", {{{10, 0, 0}, {0, 0, 10}, {10, 0, 10}}}, true, false, false},
        {"shares only a corner in the same plane", {{{10, 0, 0}, {20, 0, 0}, {15, 0, -5}}}, true, false, false},
        {"lies apart in the same plane", {{{6, 0, 6}, {20, 0, 6}, {6, 0, 20}}}, false, false, false},
        {"lies apart past a corner in the same plane", {{{11, 0, -1}, {20, 0, -5}, {20, 0, 5}}}, false, false, false},
        {"lies parallel above", {{{0, 1, 0}, {10, 1, 0}, {0, 1, 10}}}, false, false, false},
        {"lies parallel and overlapping above", {{{1, 0.5, 1}, {20, 0.5, 1}, {1, 0.5, 20}}}, false, false, false},
        {"stands beside without reaching", {{{11, -5, 0}, {11, 5, 0}, {20, 0, 5}}}, false, false, false},
        {"stands beyond the long edge", {{{6, -5, 6}, {6, 5, 6}, {8, 0, 8}}}, false, false, false},
    };
    const VectorD farAway = {1234.5, 10, -987.25};
    for (const TriangleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Either order, any corner order, far from the origin: same answer.
        for (int first = 0; first < 3; ++first)
            for (bool reversed : {false, true}) {
                // Three starting corners in two directions make all six orders, so no answer may
                // hinge on which corner or edge is looked at first.
                const CollisionTriangle other = Reordered(c.other, first, reversed);
                EXPECT_EQ(TrianglesTouch(kGround, other), c.touches);
                EXPECT_EQ(TrianglesTouch(other, kGround), c.touches);
                // The first argument is the cutting triangle, whose plane has to pass through the
                // second. Swapping the arguments asks the other question, which the next line
                // does.
                EXPECT_EQ(TriangleCutsPolygon(other, kGround), c.cutsGround);
                EXPECT_EQ(TriangleCutsPolygon(kGround, other), c.groundCuts);
            }
        // The offset is applied to both triangles, so their relative position stays the same and
        // the answers must too.
        EXPECT_EQ(TrianglesTouch(Shifted(kGround, farAway), Shifted(c.other, farAway)), c.touches);
        EXPECT_EQ(TriangleCutsPolygon(Shifted(c.other, farAway), Shifted(kGround, farAway)), c.cutsGround);
    }
}

TEST(TriangleNormal, FollowsTheWindingOfTheCorners) {
    // Corners wound counter-clockwise seen from +y give a normal along +y.
    const VectorD up = TriangleNormal({{{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}});
    // By hand, the edges (0, 0, 10) and (10, 0, 0) have the cross product (0, 100, 0). The sign is
    // what is checked here, not the length.
    EXPECT_GT(up.y, 0.0);
    EXPECT_DOUBLE_EQ(up.x, 0.0);
    // kGround has the same three corners wound the other way, so its normal must be the exact
    // opposite. Code that tells the outside of a face by its normal depends on this.
    EXPECT_DOUBLE_EQ(TriangleNormal(kGround).y, -up.y);
}

}  // namespace
