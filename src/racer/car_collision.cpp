#include "racer/car_collision.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/collision/collision.h"
#include "racer/racer_world.h"
#include "racer/car.h"

namespace {
constexpr float kRacerReach = 56.0f;  // sphere around a racer that gathers the other's polygons
constexpr double kWallLineMargin = 0.01;
constexpr int kWallLineRounds = 4;  // corners can need one round per line met

// z-component of the cross product in the ground plane: which side of `along` the offset lies on.
double Side(double alongX, double alongZ, double offsetX, double offsetZ) { return alongX * offsetZ - alongZ * offsetX; }

// The unit normal of the line a -> b that points to the side `from` lies on,
// when the step from -> to crosses the segment; nullopt otherwise.
std::optional<VectorD> CrossedLineNormal(const IntPoint2& a, const IntPoint2& b, const VectorD& from, const VectorD& to) {
    const double ex = static_cast<double>(b.x) - a.x, ez = static_cast<double>(b.z) - a.z;
    const double length = std::hypot(ex, ez);
    if (!(length > 0.0)) return std::nullopt;
    const double sideFrom = Side(ex, ez, from.x - a.x, from.z - a.z);
    const double sideTo = Side(ex, ez, to.x - a.x, to.z - a.z);
    if (sideFrom == 0.0 || sideFrom * sideTo > 0.0) return std::nullopt;  // ending on the line counts as over it
    // Where the step meets the line, as a fraction of the segment.
    const double dx = to.x - from.x, dz = to.z - from.z;
    const double along = Side(dx, dz, from.x - a.x, from.z - a.z) / Side(dx, dz, ex, ez);
    if (!(along >= 0.0 && along <= 1.0)) return std::nullopt;
    const double toward = sideFrom > 0.0 ? 1.0 : -1.0;
    return VectorD{-ez / length * toward, 0.0, ex / length * toward};
}

// The box a wall segment must overlap for the part's reach to accept it. The
// reach sees course points rounded to float (CoursePoint), exact up to 2^24
// units out; the box is widened by more than the rounding beyond that.
std::optional<PlaneBox> WallSearchBox(const CollisionReach& part, const CourseWalls& walls) {
    const std::optional<CollisionBox> reach = part.SegmentReach(walls.LongestSpan());
    if (!reach) return std::nullopt;
    const double magnitude = std::max(
        {std::abs(reach->min.x), std::abs(reach->min.z), std::abs(reach->max.x), std::abs(reach->max.z)});
    const double rounding = 1e-6 * magnitude;
    return PlaneBox{reach->min.x - rounding, reach->min.z - rounding, reach->max.x + rounding,
                    reach->max.z + rounding};
}
}  // namespace

VectorF CoursePoint(const IntPoint2& p) {
    return {static_cast<float>(p.x), static_cast<float>(kCourseShapeHeight), static_cast<float>(p.z)};
}

bool LineCutsCollisionPart(int model, const IntPoint2& a, const IntPoint2& b) {
    return CollideModelWithSegment(model, kCollisionFrame, CoursePoint(a), CoursePoint(b)).hitFlag == 1;
}

bool LineCutsCollisionPart(int model, const CollisionReach& part, const IntPoint2& a, const IntPoint2& b) {
    return part.SegmentMayHit(CoursePoint(a), CoursePoint(b)) && LineCutsCollisionPart(model, a, b);
}

VectorD WallNormal(const IntPoint2& a, const IntPoint2& b) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dz = static_cast<double>(b.z) - a.z;
    return VectorNormalizeD({-dz, 0.0, dx});
}

void ForEachTouchingWallSegment(int model, const CourseWalls& walls,
                                FunctionRef<bool(const WallSegment& segment)> visit) {
    const CollisionReach part = ModelCollisionReach(model, kCollisionFrame);
    const std::optional<PlaneBox> near = WallSearchBox(part, walls);
    if (!near) return;
    bool keepGoing = true;
    walls.ForEachSegmentNear(*near, [&](const WallSegment& segment) {
        if (keepGoing && LineCutsCollisionPart(model, part, segment.a, segment.b)) keepGoing = visit(segment);
    });
}

VectorD StopShortOfWallLines(const CourseWalls& walls, const VectorD& from, const VectorD& to) {
    VectorD end = to;
    for (int round = 0; round < kWallLineRounds; ++round) {
        // Only a line whose box meets the step's can be crossed; the first
        // crossed in the walls' order is the same as over all of them.
        const PlaneBox step{std::min(from.x, end.x), std::min(from.z, end.z), std::max(from.x, end.x),
                            std::max(from.z, end.z)};
        std::optional<VectorD> back;
        walls.ForEachSegmentNear(step, [&](const WallSegment& segment) {
            if (back) return;
            const IntPoint2& a = segment.a;
            const std::optional<VectorD> n = CrossedLineNormal(a, segment.b, from, end);
            if (!n) return;
            // Back onto the near side of the line, keeping the motion along it.
            const double beyond = -((end.x - a.x) * n->x + (end.z - a.z) * n->z);
            back = *n * (beyond + kWallLineMargin);
        });
        if (!back) return end;
        end = end + *back;
    }
    return from;
}

void ForEachTouchingRacerPolygon(const Car& self,
                                 FunctionRef<bool(Car& other, const VectorD& normal)> visit) {
    if (!self.world || !self.world->racers) return;
    const CollisionReach selfPart = ModelCollisionReach(self.modelHandle, kCollisionFrame);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        Car* other = self.world->racers[seat].get();
        if (seat == self.seat || !other || other == &self) continue;
        if (other->modelHandle == -1) continue;
        // Racers far apart, as most are most of the time, need no query at all.
        const VectorF centre = ToFloat(self.state.position);
        if (!ModelCollisionReach(other->modelHandle, kCollisionFrame).SphereMayTouch(centre, kRacerReach)) continue;
        CollisionResult near = CollideModelWithSphere(other->modelHandle, kCollisionFrame, centre, kRacerReach);
        bool keepGoing = true;
        for (int i = 0; keepGoing && i < near.hitCount; ++i) {
            const CollisionPolygon polygon = CollisionResultGetPolygon(near, i);
            if (!selfPart.TriangleMayCut(polygon.position[0], polygon.position[1], polygon.position[2])) continue;
            const bool touches = CountModelTriangleCuts(self.modelHandle, kCollisionFrame, polygon.position[0],
                                                        polygon.position[1], polygon.position[2], 1) > 0;
            if (touches) keepGoing = visit(*other, ToDouble(polygon.normal));
        }
        CollisionResultRelease(near);
        if (!keepGoing) return;
    }
}
