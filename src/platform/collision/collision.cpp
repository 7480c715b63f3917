// Collision data of model frames: the frame's triangles where the model's
// matrix put them at the last refresh, bucketed in a grid, and the queries
// the racers make against them.
#include "platform/collision/collision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "platform/collision/collision_geometry.h"
#include "platform/collision/collision_grid.h"
#include "platform/collision/collision_reach.h"
#include "platform/model/model_registry.h"

namespace {

// Corners further out than this are broken data, not a course: beyond it the
// tests' arithmetic would overflow.
constexpr double kFarthestCoordinate = 1e12;

bool Reasonable(const VectorD& v) {
    return std::abs(v.x) <= kFarthestCoordinate && std::abs(v.y) <= kFarthestCoordinate &&
           std::abs(v.z) <= kFarthestCoordinate;
}

struct FrameCollision {
    int divisions[3] = {1, 1, 1};
    std::vector<VectorD> worldVertices;
    std::vector<CollisionTriangle> triangles;  // world space, same order as the frame's polygons
    std::vector<VectorD> faceNormals;          // TriangleNormal of each
    std::vector<VectorD> normals;              // unit, outward
    std::vector<int> materials;
    std::vector<CollisionBox> boxes;
    std::vector<char> usable;  // false for broken or zero-area polygons: they have no surface
    double size = 0.0;         // largest side of the frame's bounding box
    CollisionGrid grid;
    // What the triangles were placed from: a refresh with the same mesh and
    // matrix (a racer refreshed again before it moved) has nothing to do.
    const MeshData* placedMesh = nullptr;
    MatrixD placedMatrix;
};

std::map<std::pair<int, int>, FrameCollision>& Frames() {
    static std::map<std::pair<int, int>, FrameCollision> frames;
    return frames;
}

// The frame asked about last: a racer's queries come in runs against the same
// frame. Map nodes stay put until erased, and every erase forgets it.
struct LastFound {
    int model = -1, frame = -1;
    FrameCollision* data = nullptr;
};
LastFound lastFound;

FrameCollision* Find(int model, int frame) {
    if (lastFound.data && lastFound.model == model && lastFound.frame == frame) return lastFound.data;
    auto found = Frames().find({model, frame});
    if (found == Frames().end()) return nullptr;
    lastFound = {model, frame, &found->second};
    return lastFound.data;
}

std::size_t Erase(int model, int frame) {
    lastFound = {};
    return Frames().erase({model, frame});
}

// Moves the frame's triangles to where the model's matrix puts them. False
// when the model or the frame no longer exists.
bool Place(FrameCollision& data, int model, int frame) {
    const MeshData* mesh = ModelMesh(model);
    const MatrixD* matrix = ModelMatrix(model);
    if (!mesh || !matrix || frame < 0 || frame >= static_cast<int>(mesh->frames.size())) return false;
    const MeshFrame& source = mesh->frames[frame];

    data.worldVertices.resize(source.vertices.size());
    for (size_t i = 0; i < source.vertices.size(); ++i)
        data.worldVertices[i] = TransformPointD(ToDouble(source.vertices[i]), *matrix);

    const size_t count = source.triangles.size();
    data.triangles.resize(count);
    data.faceNormals.resize(count);
    data.normals.resize(count);
    data.materials.resize(count);
    data.boxes.resize(count);
    data.usable.resize(count);
    const int vertexCount = static_cast<int>(data.worldVertices.size());
    CollisionBox bounds{};
    bool anyUsable = false;
    for (size_t i = 0; i < count; ++i) {
        const MeshTriangle& polygon = source.triangles[i];
        data.materials[i] = polygon.material;
        bool usable = true;
        for (int corner = 0; corner < 3; ++corner) {
            const int vertex = polygon.vertex[corner];
            const bool inRange = vertex >= 0 && vertex < vertexCount;
            data.triangles[i].v[corner] = inRange ? data.worldVertices[vertex] : VectorD{};
            usable = usable && inRange && Reasonable(data.triangles[i].v[corner]);
        }
        const VectorD face = TriangleNormal(data.triangles[i]);
        usable = usable && !IsDegenerate(data.triangles[i], face);
        data.usable[i] = usable;
        data.boxes[i] = TriangleBox(data.triangles[i]);
        data.faceNormals[i] = face;
        data.normals[i] = usable ? VectorNormalizeD(face) : VectorD{};
        if (!usable) continue;
        const CollisionBox& box = data.boxes[i];
        bounds = anyUsable ? MergeBoxes(bounds, box) : box;
        anyUsable = true;
    }
    const VectorD extent = bounds.max - bounds.min;
    data.size = std::max({extent.x, extent.y, extent.z});
    data.grid.Rebuild(data.boxes, data.usable, data.divisions[0], data.divisions[1], data.divisions[2]);
    data.placedMesh = mesh;
    data.placedMatrix = *matrix;
    return true;
}

bool PlacedAsNow(const FrameCollision& data, int model) {
    const MatrixD* matrix = ModelMatrix(model);
    return data.placedMesh && data.placedMesh == ModelMesh(model) && matrix && *matrix == data.placedMatrix;
}

CollisionPolygon Record(const FrameCollision& data, int frame, int polygon, const VectorD& hitPosition) {
    CollisionPolygon record;
    record.hitFlag = 1;
    record.hitPosition = ToFloat(hitPosition);
    record.frameIndex = frame;
    record.polygonIndex = polygon;
    record.materialIndex = data.materials[polygon];
    for (int corner = 0; corner < 3; ++corner) record.position[corner] = ToFloat(data.triangles[polygon].v[corner]);
    record.normal = ToFloat(data.normals[polygon]);
    return record;
}

bool SegmentMeetsBox(const VectorD& start, const VectorD& end, const CollisionBox& box) {
    double enter = 0.0, leave = 1.0;
    const double from[3] = {start.x, start.y, start.z}, to[3] = {end.x, end.y, end.z};
    const double low[3] = {box.min.x, box.min.y, box.min.z}, high[3] = {box.max.x, box.max.y, box.max.z};
    for (int a = 0; a < 3; ++a) {
        const double step = to[a] - from[a];
        if (step == 0.0) {
            if (from[a] < low[a] || from[a] > high[a]) return false;
            continue;
        }
        double t0 = (low[a] - from[a]) / step, t1 = (high[a] - from[a]) / step;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

void SortByPolygon(CollisionResult& result) {
    std::sort(result.polygons.begin(), result.polygons.end(),
              [](const CollisionPolygon& a, const CollisionPolygon& b) { return a.polygonIndex < b.polygonIndex; });
    result.hitCount = static_cast<int>(result.polygons.size());
}

}  // namespace

int SetupModelCollision(int model, int frame, int divX, int divY, int divZ) {
    if (!ModelMesh(model)) return -1;
    FrameCollision& data = Frames()[{model, frame}];
    data.divisions[0] = std::max(1, divX);
    data.divisions[1] = std::max(1, divY);
    data.divisions[2] = std::max(1, divZ);
    if (Place(data, model, frame)) return 0;
    Erase(model, frame);
    return -1;
}

int RefreshModelCollision(int model, int frame) {
    FrameCollision* data = Find(model, frame);
    if (!data) return -1;
    if (PlacedAsNow(*data, model) || Place(*data, model, frame)) return 0;
    Erase(model, frame);
    return -1;
}

CollisionReach ModelCollisionReach(int model, int frame) {
    const FrameCollision* data = Find(model, frame);
    const CollisionBox* bounds = data ? data->grid.Bounds() : nullptr;
    return bounds ? CollisionReach(*bounds, data->size) : CollisionReach();
}

int ReleaseModelCollision(int model, int frame) { return Erase(model, frame) ? 0 : -1; }

void ForgetModelCollision(int model) {
    auto& frames = Frames();
    lastFound = {};
    frames.erase(frames.lower_bound({model, std::numeric_limits<int>::min()}),
                 frames.upper_bound({model, std::numeric_limits<int>::max()}));
}

CollisionPolygon CollideModelWithSegment(int model, int frame, const VectorF& start, const VectorF& end) {
    FrameCollision* data = Find(model, frame);
    const VectorD from = ToDouble(start), to = ToDouble(end);
    if (!data || !IsFinite(from) || !IsFinite(to)) return {};
    CollisionBox query = MergeBoxes({from, from}, {to, to});
    const double margin = SearchMargin(data->size, query);
    query = Grow(query, margin);

    const SegmentHit segment(from, to);
    double nearest = 2.0;
    int nearestPolygon = -1;
    data->grid.ForEachNear(
        query, [&](const CollisionBox& cell) { return SegmentMeetsBox(from, to, Grow(cell, margin)); },
        [&](int polygon) {
            // Only usable polygons are in the grid: none is degenerate.
            const double at = segment.At(data->triangles[polygon], data->faceNormals[polygon], data->boxes[polygon]);
            if (at < 0.0) return;
            if (at < nearest || (at == nearest && polygon < nearestPolygon)) {
                nearest = at;
                nearestPolygon = polygon;
            }
        });
    if (nearestPolygon < 0) return {};
    return Record(*data, frame, nearestPolygon, from + (to - from) * nearest);
}

namespace {
// Released results hand their polygon lists back, so that the many queries of
// a race frame reuse a few lists instead of allocating new ones.
std::vector<std::vector<CollisionPolygon>>& SparePolygonLists() {
    static std::vector<std::vector<CollisionPolygon>> spare;
    return spare;
}

CollisionResult EmptyResult() {
    CollisionResult result;
    auto& spare = SparePolygonLists();
    if (!spare.empty()) {
        result.polygons = std::move(spare.back());
        spare.pop_back();
    } else {
        // Room for every polygon of a racer's collision part and then some, so
        // a list never has to grow in the middle of a race.
        result.polygons.reserve(32);
    }
    return result;
}
}  // namespace

namespace {
// The polygons of the frame a sphere touches, each with its point nearest the
// centre, in the grid's order, until visit returns false; none for a query
// that is not a number.
template <class Visit>
void ForEachSphereTouch(FrameCollision* data, const VectorF& centre, float radius, Visit&& visit) {
    const VectorD middle = ToDouble(centre);
    const double reach = radius;
    if (!data || !IsFinite(middle) || !(reach >= 0.0) || !std::isfinite(reach)) return;
    const CollisionBox around = {middle - VectorD{reach, reach, reach}, middle + VectorD{reach, reach, reach}};
    bool more = true;
    data->grid.ForEachNear(Grow(around, SearchMargin(data->size, around)), [&](int polygon) {
        VectorD closest;
        if (more && SphereTouchesTriangle(data->triangles[polygon], middle, reach, &closest))
            more = visit(polygon, closest);
    });
}

// The polygons of the frame whose sides the query triangle cuts, in the
// grid's order, until visit returns false.
template <class Visit>
void ForEachTriangleCut(FrameCollision* data, const CollisionTriangle& query, Visit&& visit) {
    if (!data || !IsFinite(query.v[0]) || !IsFinite(query.v[1]) || !IsFinite(query.v[2])) return;
    const CollisionBox box = TriangleBox(query);
    const TriangleCut cut(query);
    bool more = true;
    data->grid.ForEachNear(Grow(box, SearchMargin(data->size, box)), [&](int polygon) {
        if (more && cut.Cuts(data->triangles[polygon], data->boxes[polygon])) more = visit(polygon);
    });
}
}  // namespace

CollisionResult CollideModelWithSphere(int model, int frame, const VectorF& centre, float radius) {
    FrameCollision* data = Find(model, frame);
    CollisionResult result = EmptyResult();
    ForEachSphereTouch(data, centre, radius, [&](int polygon, const VectorD& closest) {
        result.polygons.push_back(Record(*data, frame, polygon, closest));
        return true;
    });
    SortByPolygon(result);
    return result;
}

// Each record's hitPosition is the polygon's point nearest the centroid of
// the query triangle.
CollisionResult CollideModelWithTriangle(int model, int frame, const VectorF& a, const VectorF& b,
                                         const VectorF& c) {
    FrameCollision* data = Find(model, frame);
    const CollisionTriangle query = {{ToDouble(a), ToDouble(b), ToDouble(c)}};
    const VectorD centroid = (query.v[0] + query.v[1] + query.v[2]) * (1.0 / 3.0);
    CollisionResult result = EmptyResult();
    ForEachTriangleCut(data, query, [&](int polygon) {
        result.polygons.push_back(
            Record(*data, frame, polygon, ClosestPointOnTriangle(data->triangles[polygon], centroid)));
        return true;
    });
    SortByPolygon(result);
    return result;
}

int CountModelSphereTouches(int model, int frame, const VectorF& centre, float radius, int enough) {
    int count = 0;
    if (enough > 0)
        ForEachSphereTouch(Find(model, frame), centre, radius, [&](int, const VectorD&) { return ++count < enough; });
    return count;
}

int CountModelTriangleCuts(int model, int frame, const VectorF& a, const VectorF& b, const VectorF& c, int enough) {
    int count = 0;
    if (enough > 0)
        ForEachTriangleCut(Find(model, frame), {{ToDouble(a), ToDouble(b), ToDouble(c)}},
                           [&](int) { return ++count < enough; });
    return count;
}

CollisionPolygon CollisionResultGetPolygon(const CollisionResult& result, int index) {
    if (index < 0 || index >= static_cast<int>(result.polygons.size())) return {};
    return result.polygons[index];
}

int CollisionResultRelease(CollisionResult& result) {
    constexpr std::size_t kMaxSpareLists = 16;
    auto& spare = SparePolygonLists();
    if (result.polygons.capacity() > 0 && spare.size() < kMaxSpareLists) {
        result.polygons.clear();
        spare.push_back(std::move(result.polygons));
    }
    result = {};
    return 0;
}
