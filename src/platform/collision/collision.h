#pragma once
// Collision queries against one frame of a model, where the model's matrix
// put it at the last RefreshModelCollision. A model handle of -1, a missing or
// unprepared frame answers "no hit, no polygons".
#include <vector>

#include "platform/collision/collision_reach.h"
#include "platform/math.h"

// One polygon touched by a query, in single precision.
struct CollisionPolygon {
    int hitFlag = 0;
    VectorF hitPosition;
    int frameIndex = -1;
    int polygonIndex = -1;
    int materialIndex = -1;
    VectorF position[3];
    VectorF normal;
};

// The polygons a sphere or triangle query touched. An owned value: it frees
// itself, so a forgotten CollisionResultRelease cannot leak.
struct CollisionResult {
    int hitCount = 0;
    std::vector<CollisionPolygon> polygons;
};

int SetupModelCollision(int model, int frame, int divX = 32, int divY = 8, int divZ = 32);
int RefreshModelCollision(int model, int frame);
int ReleaseModelCollision(int model, int frame);
// hitFlag 1 when the segment cuts a polygon of the frame.
CollisionPolygon CollideModelWithSegment(int model, int frame, const VectorF& start, const VectorF& end);
CollisionResult CollideModelWithSphere(int model, int frame, const VectorF& centre, float radius);
// The polygons the triangle cuts: its plane passes through them where they
// touch. A polygon lying flat in the triangle's plane, or resting against it
// with an edge or a corner, is not cut: two racers' boxes share their roof
// and floor heights, and only their sides meet.
CollisionResult CollideModelWithTriangle(int model, int frame, const VectorF& a, const VectorF& b,
                                         const VectorF& c);
// How many polygons CollideModelWithSphere and CollideModelWithTriangle
// would return, counted no further than `enough`: whether a shape touches
// any, or more than a few, without recording the polygons.
int CountModelSphereTouches(int model, int frame, const VectorF& centre, float radius, int enough);
int CountModelTriangleCuts(int model, int frame, const VectorF& a, const VectorF& b, const VectorF& c, int enough);
// The frame's reach as the last refresh left it: what it says cannot touch,
// the queries above would not find either.
CollisionReach ModelCollisionReach(int model, int frame);
CollisionPolygon CollisionResultGetPolygon(const CollisionResult& result, int index);
int CollisionResultRelease(CollisionResult& result);
