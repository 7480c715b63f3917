#include "racer/car_collision.h"

#include "platform/collision/collision.h"
#include "race/course.h"
#include "racer/car.h"

namespace {
constexpr float kRacerReach = 56.0f;  // sphere around a racer that gathers the other's polygons
}  // namespace

VectorF CoursePoint(const IntPoint2& p) {
    return {static_cast<float>(p.x), static_cast<float>(kCourseShapeHeight), static_cast<float>(p.z)};
}

bool LineCutsCollisionPart(int model, const IntPoint2& a, const IntPoint2& b) {
    return CollideModelWithSegment(model, kCollisionFrame, CoursePoint(a), CoursePoint(b)).hitFlag == 1;
}

VectorD WallNormal(const IntPoint2& a, const IntPoint2& b) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dz = static_cast<double>(b.z) - a.z;
    return VectorNormalizeD({-dz, 0.0, dx});
}

void ForEachOutlineSegment(const std::vector<IntPoint2>& outline,
                           FunctionRef<void(const IntPoint2&, const IntPoint2&)> visit) {
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) visit(outline[(i + n - 1) % n], outline[i]);
}

void ForEachTouchingWallSegment(int model, const std::vector<std::vector<IntPoint2>>& walls,
                                FunctionRef<void(const VectorD& normal)> visit) {
    for (const auto& wall : walls)
        ForEachOutlineSegment(wall, [&](const IntPoint2& a, const IntPoint2& b) {
            if (LineCutsCollisionPart(model, a, b)) visit(WallNormal(a, b));
        });
}

void ForEachTouchingRacerPolygon(const Car& self,
                                 FunctionRef<bool(Car& other, const VectorD& normal)> visit) {
    CCourse* course = CCourse::GetInstance();
    if (!course) return;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        Car* other = course->cars[seat].get();
        if (seat == self.seat || course->sushiType[seat] == -1 || !other || other == &self) continue;
        if (other->modelHandle == -1) continue;
        CollisionResult near =
            CollideModelWithSphere(other->modelHandle, kCollisionFrame, ToFloat(self.position), kRacerReach);
        bool keepGoing = true;
        for (int i = 0; keepGoing && i < near.hitCount; ++i) {
            const CollisionPolygon polygon = CollisionResultGetPolygon(near, i);
            CollisionResult cut = CollideModelWithTriangle(self.modelHandle, kCollisionFrame, polygon.position[0],
                                                           polygon.position[1], polygon.position[2]);
            const bool touches = cut.hitCount > 0;
            CollisionResultRelease(cut);
            if (touches) keepGoing = visit(*other, ToDouble(polygon.normal));
        }
        CollisionResultRelease(near);
        if (!keepGoing) return;
    }
}
