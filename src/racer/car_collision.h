#pragma once
// The racer's collision part and the course shapes it is tested against.
// Course lines and triangles lie in the plane y = 10, which cuts through the
// collision part (frame 1 of the racer's model).
#include <vector>

#include "platform/function_ref.h"
#include "platform/collision/collision_reach.h"
#include "platform/math.h"
#include "course/course_data.h"

class Car;

constexpr int kCollisionFrame = 1;
constexpr double kCourseShapeHeight = 10.0;

VectorF CoursePoint(const IntPoint2& p);
// True when the line from a to b (at the shapes' height) cuts the model's collision part.
bool LineCutsCollisionPart(int model, const IntPoint2& a, const IntPoint2& b);
// The same for one of many lines: `part` is the part's reach, taken once, and
// lines beyond it cost no query.
bool LineCutsCollisionPart(int model, const CollisionReach& part, const IntPoint2& a, const IntPoint2& b);
// Unit normal to the left of the direction a -> b on screen; (-1, -1, -1) for a zero-length line.
VectorD WallNormal(const IntPoint2& a, const IntPoint2& b);

// Every wall segment that cuts the model's collision part, in the order of
// the walls' segments, until visit returns false.
void ForEachTouchingWallSegment(int model, const CourseWalls& walls,
                                FunctionRef<bool(const WallSegment& segment)> visit);

// Where a step of the racer's centre from `from` towards `to` ends without
// crossing a wall line: moved back just short of the first line it would
// cross, keeping its motion along that line; `from` when that still crosses.
VectorD StopShortOfWallLines(const CourseWalls& walls, const VectorD& from, const VectorD& to);

// Every polygon of another racer's collision part that touches this racer's
// collision part: other seats in order, skipping own and empty seats and
// racers without a model. visit returns false to stop the search.
void ForEachTouchingRacerPolygon(const Car& self,
                                 FunctionRef<bool(Car& other, const VectorD& normal)> visit);
