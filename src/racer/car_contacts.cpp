// What the racer's collision part touches: walls, gates, other racers, slow ground.
#include "platform/collision/collision.h"
#include "racer/car.h"
#include "racer/car_collision.h"

namespace {
constexpr int kGroundTouchPolygons = 4;  // more touching polygons than this: the racer is on it
constexpr float kSlickRadius = 20.0f;
constexpr double kSlowGroundDragFactor = 10.0;

// Reads each zone as a triangle strip: points 0-1-2, then 1-2-3, so five points give three
// triangles and fewer than three give none. Cuts are not added up across triangles; a single one
// must reach five.
bool InsideSlowZone(int model, const std::vector<std::vector<IntPoint2>>& slowZones) {
    const CollisionReach part = ModelCollisionReach(model, kCollisionFrame);
    for (const auto& zone : slowZones)
        for (std::size_t i = 0; i + 2 < zone.size(); ++i) {
            if (!part.TriangleMayCut(CoursePoint(zone[i]), CoursePoint(zone[i + 1]), CoursePoint(zone[i + 2])))
                continue;
            // Five cuts already settle the answer, so the count is asked for no more than that.
            const int cuts = CountModelTriangleCuts(model, kCollisionFrame, CoursePoint(zone[i]),
                                                    CoursePoint(zone[i + 1]), CoursePoint(zone[i + 2]),
                                                    kGroundTouchPolygons + 1);
            if (cuts > kGroundTouchPolygons) return true;
        }
    return false;
}

// Works like the slow zone test, with a sphere round each slick in place of triangles.
bool OnSlick(int model, const std::vector<Blackhole>& blackholes) {
    const CollisionReach part = ModelCollisionReach(model, kCollisionFrame);
    for (const Blackhole& slick : blackholes) {
        if (!part.SphereMayTouch(ToFloat(slick.position), kSlickRadius)) continue;
        const int touches = CountModelSphereTouches(model, kCollisionFrame, ToFloat(slick.position), kSlickRadius,
                                                    kGroundTouchPolygons + 1);
        if (touches > kGroundTouchPolygons) return true;
    }
    return false;
}
}  // namespace

// Multiplies drag in place, so drag must be back at its base value before the next call; otherwise
// two calls on slow ground would give a factor of 100.
void Car::ApplySlowZones(const std::vector<std::vector<IntPoint2>>& slowZones,
                         const std::vector<Blackhole>& blackholes) {
    // Both tests read the collision part where it was last placed, so it has to be brought to the
    // current position first.
    PlaceModel();
    // Slow ground of either kind multiplies the drag once, however much of it there is.
    if (InsideSlowZone(modelHandle, slowZones) || OnSlick(modelHandle, blackholes)) state.drag *= kSlowGroundDragFactor;
}

// Tests the last placement and does not place the model itself. Returning false from the visitor
// ends the search at the first hit, and the result is the outline's index, not the segment's.
int Car::TouchedWall(const CourseWalls& walls) const {
    int touched = -1;
    ForEachTouchingWallSegment(modelHandle, walls, [&](const WallSegment& segment) {
        touched = segment.wall;
        return false;
    });
    return touched;
}

int Car::TouchesOtherCar() const {
    int touchedSeat = -1;
    ForEachTouchingRacerPolygon(*this, [&](Car& other, const VectorD&) {
        touchedSeat = other.seat;
        return false;
    });
    return touchedSeat;
}

// When several gates are touched at once, the lowest index wins.
int Car::TouchedGate(const std::vector<Gate>& gates) const {
    const CollisionReach part = ModelCollisionReach(modelHandle, kCollisionFrame);
    for (std::size_t g = 0; g < gates.size(); ++g)
        if (LineCutsCollisionPart(modelHandle, part, gates[g].a, gates[g].b)) return static_cast<int>(g);
    return -1;
}
