// Placeholder until model collision lands.
#include "platform/collision.h"

// No model is ever prepared here: setup, refresh and release return -1 for all arguments.
int SetupModelCollision(int, int, int, int, int) { return -1; }
int RefreshModelCollision(int, int) { return -1; }
int ReleaseModelCollision(int, int) { return -1; }
CollisionPolygon CollideModelWithSegment(int, int, const VectorF&, const VectorF&) { return {}; }
CollisionResult CollideModelWithSphere(int, int, const VectorF&, float) { return {}; }
CollisionResult CollideModelWithTriangle(int, int, const VectorF&, const VectorF&, const VectorF&) { return {}; }
CollisionPolygon CollisionResultGetPolygon(const CollisionResult& r, int i) {
    // With an empty list every index is out of range and gives a default polygon.
    if (i < 0 || i >= static_cast<int>(r.polygons.size())) return {};
    return r.polygons[i];
}
int CollisionResultRelease(CollisionResult& r) { r = {}; return 0; }

#include "platform/model_registry.h"
// Nothing is stored per model here, so there is nothing to drop.
void ForgetModelCollision(int) {}
