// Collision queries on a racer-sized box registered as a model, placed the
// way the racers place themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/collision/collision.h"
#include "platform/collision/collision_geometry.h"
#include "platform/model/model.h"
#include "platform/model/model_registry.h"

namespace {

constexpr int kCollisionPart = 1;

// A 50 x 28 box from y = 0 to 20, two triangles a face, wound outward; frame
// 0 is a lone triangle standing for the visible sushi.
std::shared_ptr<MeshData> BoxMesh() {
    auto mesh = std::make_shared<MeshData>();
    MeshFrame body;
    body.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    body.triangles.push_back({{0, 1, 2}, 0, {}});
    MeshFrame box;
    box.vertices = {{-25, 0, -14}, {-25, 0, 14}, {-25, 20, -14}, {-25, 20, 14},
                    {25, 0, -14},  {25, 0, 14},  {25, 20, -14},  {25, 20, 14}};
    const int faces[12][3] = {{0, 6, 4}, {0, 2, 6}, {1, 5, 7}, {1, 7, 3}, {0, 1, 3}, {0, 3, 2},
                              {4, 7, 5}, {4, 6, 7}, {0, 4, 5}, {0, 5, 1}, {2, 7, 6}, {2, 3, 7}};
    for (const auto& face : faces) box.triangles.push_back({{face[0], face[1], face[2]}, 2, {}});
    mesh->frames = {body, box};
    return mesh;
}

MatrixD Placement(double heading, const VectorD& position) {
    return MatrixMultiplyD(MatrixRotateYD(heading), MatrixTranslateD(position));
}

// The racers' own model; its frame 1 is the box above.
std::shared_ptr<MeshData> SushiMesh() {
    std::ifstream file("Data/Model/sushi5.mqo", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto mesh = ParseMqo(text);
    if (!mesh || mesh->frames.size() < 2) return nullptr;
    return std::make_shared<MeshData>(std::move(*mesh));
}

// The same checks run on the hand-made box and on the sushi's collision part.
class PlacedBox : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const bool sushi = GetParam();
        auto mesh = sushi ? SushiMesh() : BoxMesh();
        if (!mesh) GTEST_SKIP() << "the sushi model does not load";
        model_ = CreateModelFromMesh(mesh);
        if (model_ < 0) GTEST_SKIP() << "models cannot be made from meshes yet";
        ASSERT_EQ(SetupModelCollision(model_, kCollisionPart, 32, 8, 32), 0);
        Place(0.7, {300, 0, -120});
    }
    void TearDown() override {
        if (model_ >= 0) DeleteModel(model_);
    }

    void Place(double heading, const VectorD& position) {
        placement_ = Placement(heading, position);
        SetModelMatrix(model_, placement_);
        ASSERT_EQ(RefreshModelCollision(model_, kCollisionPart), 0);
    }
    // A point given in the box's own frame, where the placement puts it.
    VectorF At(double x, double y, double z) const { return ToFloat(TransformPointD({x, y, z}, placement_)); }
    VectorD Direction(double x, double y, double z) const {
        return TransformPointD({x, y, z}, placement_) - TransformPointD({0, 0, 0}, placement_);
    }
    int CountTriangle(const VectorF& a, const VectorF& b, const VectorF& c) const {
        CollisionResult result = CollideModelWithTriangle(model_, kCollisionPart, a, b, c);
        const int count = result.hitCount;
        CollisionResultRelease(result);
        return count;
    }
    int CountSphere(const VectorF& centre, float radius) const {
        return CollideModelWithSphere(model_, kCollisionPart, centre, radius).hitCount;
    }
    bool SegmentHits(const VectorF& start, const VectorF& end) const {
        return CollideModelWithSegment(model_, kCollisionPart, start, end).hitFlag == 1;
    }

    int model_ = -1;
    MatrixD placement_;
};

void ExpectNear(const VectorF& actual, const VectorD& expected, double tolerance = 1e-3) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_P(PlacedBox, WallSegmentsHitTheBoxOnlyWhereTheyCrossIt) {
    const CollisionPolygon hit = CollideModelWithSegment(model_, kCollisionPart, At(-40, 10, 3), At(40, 10, 3));
    ASSERT_EQ(hit.hitFlag, 1);
    ExpectNear(hit.hitPosition, ToDouble(At(-25, 10, 3)));  // the face nearer the start
    ExpectNear(hit.normal, Direction(-1, 0, 0), 1e-5);
    EXPECT_EQ(hit.frameIndex, kCollisionPart);
    EXPECT_EQ(hit.materialIndex, ModelMesh(model_)->frames[kCollisionPart].triangles[hit.polygonIndex].material);
    EXPECT_TRUE(hit.polygonIndex == 4 || hit.polygonIndex == 5);

    EXPECT_TRUE(SegmentHits(At(0, 10, 0), At(0, 10, 40)));    // from inside out through a side
    EXPECT_TRUE(SegmentHits(At(20, 10, -30), At(30, 10, 30)));  // clips a corner
    EXPECT_FALSE(SegmentHits(At(-40, 10, 20), At(40, 10, 20)));  // runs beside it
    EXPECT_FALSE(SegmentHits(At(-40, 10, 14.5), At(40, 10, 14.5)));
    EXPECT_FALSE(SegmentHits(At(-40, 30, 0), At(40, 30, 0)));  // passes over it
    EXPECT_FALSE(SegmentHits(At(-10, 10, 0), At(10, 10, 0)));  // wholly inside, touching no face
}

TEST_P(PlacedBox, SlowZoneTrianglesCountTheSidesTheyCut) {
    // A zone covering the whole box cuts the eight side triangles, not the
    // top or the bottom.
    CollisionResult whole = CollideModelWithTriangle(model_, kCollisionPart, At(-100, 10, -100), At(200, 10, -100),
                                                     At(-100, 10, 200));
    EXPECT_EQ(whole.hitCount, 8);
    ASSERT_EQ(whole.polygons.size(), 8u);
    for (const CollisionPolygon& polygon : whole.polygons) EXPECT_NEAR(polygon.normal.y, 0.0f, 1e-6);

    // One covering only the nose quarter reaches fewer than five.
    const int nose = CountTriangle(At(12.5, 10, -100), At(200, 10, 0), At(12.5, 10, 100));
    EXPECT_GT(nose, 0);
    EXPECT_LE(nose, 4);
    EXPECT_EQ(CountTriangle(At(30, 10, -100), At(200, 10, 0), At(30, 10, 100)), 0);
}

TEST_P(PlacedBox, SpheresTouchTheTrianglesWithinTheirRadius) {
    EXPECT_GT(CountSphere(At(0, 1, 0), 16.0f), 2);   // an item under the middle is picked up
    EXPECT_GT(CountSphere(At(0, 10, 0), 20.0f), 4);  // a slick under the middle slows it
    EXPECT_EQ(CountSphere(At(0, 1, 60), 16.0f), 0);
    EXPECT_EQ(CountSphere(At(41.01, 10, 0), 16.0f), 0);  // just short of the nose
    EXPECT_EQ(CountSphere(At(40.99, 10, 0), 16.0f), 2);  // the two nose triangles

    // A sphere round the whole box reports every polygon once, in order, with
    // its placed corners and an outward unit normal.
    const CollisionResult all = CollideModelWithSphere(model_, kCollisionPart, At(0, 10, 0), 100.0f);
    ASSERT_EQ(all.hitCount, 12);
    const VectorD centre = ToDouble(At(0, 10, 0));
    for (int i = 0; i < all.hitCount; ++i) {
        const CollisionPolygon polygon = CollisionResultGetPolygon(all, i);
        EXPECT_EQ(polygon.polygonIndex, i);
        EXPECT_EQ(polygon.hitFlag, 1);
        const MeshFrame& box = ModelMesh(model_)->frames[kCollisionPart];
        for (int corner = 0; corner < 3; ++corner)
            ExpectNear(polygon.position[corner],
                       TransformPointD(ToDouble(box.vertices[box.triangles[i].vertex[corner]]), placement_));
        const VectorD normal = ToDouble(polygon.normal);
        EXPECT_NEAR(Dot(normal, normal), 1.0, 1e-6);
        const VectorD middle =
            (ToDouble(polygon.position[0]) + ToDouble(polygon.position[1]) + ToDouble(polygon.position[2])) *
            (1.0 / 3.0);
        EXPECT_GT(Dot(normal, middle - centre), 0.0) << "polygon " << i;
    }
    EXPECT_EQ(CollisionResultGetPolygon(all, 12).hitFlag, 0);
    EXPECT_EQ(CollisionResultGetPolygon(all, -1).hitFlag, 0);
}

TEST_P(PlacedBox, QueriesSeeThePlacementOfTheLastRefresh) {
    const VectorF oldMiddle = At(0, 1, 0);
    const VectorF newMiddle = ToFloat(TransformPointD({0, 1, 0}, Placement(2.0, {-500, 0, 400})));
    SetModelMatrix(model_, Placement(2.0, {-500, 0, 400}));
    EXPECT_GT(CountSphere(oldMiddle, 16.0f), 2);
    EXPECT_EQ(CountSphere(newMiddle, 16.0f), 0);
    ASSERT_EQ(RefreshModelCollision(model_, kCollisionPart), 0);
    EXPECT_EQ(CountSphere(oldMiddle, 16.0f), 0);
    EXPECT_GT(CountSphere(newMiddle, 16.0f), 2);
    // Refreshed again without moving, then moved once more: each refresh counts.
    ASSERT_EQ(RefreshModelCollision(model_, kCollisionPart), 0);
    EXPECT_GT(CountSphere(newMiddle, 16.0f), 2);
    const MatrixD movedOn = Placement(2.0, {-500, 0, 800});
    SetModelMatrix(model_, movedOn);
    ASSERT_EQ(RefreshModelCollision(model_, kCollisionPart), 0);
    EXPECT_EQ(CountSphere(newMiddle, 16.0f), 0);
    EXPECT_GT(CountSphere(ToFloat(TransformPointD({0, 1, 0}, movedOn)), 16.0f), 2);
}

TEST_P(PlacedBox, AHiddenFrameStillCollides) {
    SetModelFrameVisible(model_, kCollisionPart, 0);
    EXPECT_TRUE(SegmentHits(At(-40, 10, 0), At(40, 10, 0)));
}

TEST_P(PlacedBox, UnpreparedOrReleasedFramesAnswerNothing) {
    const VectorF a = At(-40, 10, 0), b = At(40, 10, 0), c = At(0, 10, 40);
    const auto answersNothing = [&](int model, int frame) {
        return CollideModelWithSegment(model, frame, a, b).hitFlag == 0 &&
               CollideModelWithSphere(model, frame, At(0, 1, 0), 16.0f).hitCount == 0 &&
               CollideModelWithTriangle(model, frame, a, b, c).polygons.empty();
    };
    EXPECT_FALSE(answersNothing(model_, kCollisionPart));
    EXPECT_TRUE(answersNothing(-1, kCollisionPart));
    EXPECT_TRUE(answersNothing(model_, 0));  // exists but was never prepared
    EXPECT_TRUE(answersNothing(model_, 7));
    EXPECT_TRUE(answersNothing(model_, -1));
    EXPECT_EQ(RefreshModelCollision(model_, 0), -1);
    EXPECT_EQ(SetupModelCollision(-1, kCollisionPart, 32, 8, 32), -1);
    EXPECT_EQ(SetupModelCollision(model_, 7, 32, 8, 32), -1);

    EXPECT_EQ(ReleaseModelCollision(model_, kCollisionPart), 0);
    EXPECT_TRUE(answersNothing(model_, kCollisionPart));
    EXPECT_EQ(ReleaseModelCollision(model_, kCollisionPart), -1);

    ASSERT_EQ(SetupModelCollision(model_, kCollisionPart, 32, 8, 32), 0);
    EXPECT_FALSE(answersNothing(model_, kCollisionPart));
    ForgetModelCollision(model_);
    EXPECT_TRUE(answersNothing(model_, kCollisionPart));
}

TEST_P(PlacedBox, NonsenseQueriesAnswerNothing) {
    const float nan = std::nanf("");
    EXPECT_EQ(CollideModelWithSegment(model_, kCollisionPart, {nan, 10, 0}, At(40, 10, 0)).hitFlag, 0);
    EXPECT_EQ(CountSphere({nan, nan, nan}, 16.0f), 0);
    EXPECT_EQ(CountSphere(At(0, 1, 0), -16.0f), 0);
    EXPECT_EQ(CountSphere(At(0, 1, 0), INFINITY), 0);
    EXPECT_EQ(CountTriangle(At(0, 1, 0), {INFINITY, 0, 0}, At(0, 1, 5)), 0);
    SetupModelCollision(model_, kCollisionPart, 0, -3, 100000);  // divisions out of range are tamed
    EXPECT_TRUE(SegmentHits(At(-40, 10, 0), At(40, 10, 0)));
}

// A racer takes its part's reach once and skips the queries it rules out: it
// may rule out only queries that find nothing, grazing ones included, and it
// does rule out the far ones.
TEST_P(PlacedBox, TheReachRulesOutOnlyQueriesThatFindNothing) {
    Place(0.0, {300, 0, -120});  // square to the axes, so a grazing line lies just outside the box's bounds
    const CollisionReach reach = ModelCollisionReach(model_, kCollisionPart);
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        VectorF a, b, c;
        bool segmentHits;
        bool reachable;
    };
    const Case cases[] = {
        {"crossing", At(-40, 10, 3), At(40, 10, 3), At(0, 10, 40), true, true},
        {"grazing a side within the tolerance", At(25.0001, 10, -20), At(25.0001, 10, 20), At(25.0001, 30, 0),
         true, true},
        {"far away", At(200, 10, 0), At(300, 10, 0), At(250, 10, 40), false, false},
        {"above the roof", At(-40, 60, 0), At(40, 60, 0), At(0, 60, 40), false, false},
        {"not a number", {nan, 10, 0}, At(40, 10, 0), At(0, 10, 40), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentHits(c.a, c.b), c.segmentHits);
        EXPECT_EQ(reach.SegmentMayHit(c.a, c.b), c.reachable);
        if (!c.reachable) {
            EXPECT_FALSE(reach.SphereMayTouch(c.a, 16.0f));
            EXPECT_FALSE(reach.TriangleMayCut(c.a, c.b, c.c));
        }
        if (!reach.SphereMayTouch(c.a, 16.0f)) {
            EXPECT_EQ(CountSphere(c.a, 16.0f), 0);
        }
        if (!reach.TriangleMayCut(c.a, c.b, c.c)) {
            EXPECT_EQ(CountTriangle(c.a, c.b, c.c), 0);
        }
    }
    // A frame that is gone reaches nothing.
    ReleaseModelCollision(model_, kCollisionPart);
    EXPECT_FALSE(ModelCollisionReach(model_, kCollisionPart).SegmentMayHit(At(-40, 10, 3), At(40, 10, 3)));
}

// Racers skip every wall line whose box misses the reach's segment box
// without asking the reach: it must hold every line the reach accepts,
// grazing ones whose search margin grows with their length included.
TEST_P(PlacedBox, EverySegmentTheReachAcceptsLiesInItsSegmentBox) {
    Place(0.0, {300, 0, -120});
    const CollisionReach reach = ModelCollisionReach(model_, kCollisionPart);
    constexpr double kLongest = 400.0;
    const std::optional<CollisionBox> near = reach.SegmentReach(kLongest);
    ASSERT_TRUE(near);
    const auto inside = [&](const VectorF& a, const VectorF& b) {
        return std::min(a.x, b.x) <= near->max.x && std::max(a.x, b.x) >= near->min.x &&
               std::min(a.y, b.y) <= near->max.y && std::max(a.y, b.y) >= near->min.y &&
               std::min(a.z, b.z) <= near->max.z && std::max(a.z, b.z) >= near->min.z;
    };
    // Lines 320 long beside each side of the box: their margin is 0.0064.
    std::vector<std::pair<VectorF, VectorF>> lines;
    for (const float gap : {0.0f, 0.002f, 0.004f, 0.0055f, 0.006f, 0.0063f, 0.0066f, 0.008f, 0.05f}) {
        const float right = 325.0f + gap, left = 275.0f - gap, top = -106.0f + gap, bottom = -134.0f - gap;
        lines.push_back({{right, 10, -280}, {right, 10, 40}});
        lines.push_back({{left, 10, -280}, {left, 10, 40}});
        lines.push_back({{140, 10, top}, {460, 10, top}});
        lines.push_back({{140, 10, bottom}, {460, 10, bottom}});
        lines.push_back({{right, 10, -120}, {right + 320, 10, -440}});
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spot(-200.0f, 200.0f), step(-kLongest, kLongest);
    for (int i = 0; i < 3000; ++i) {
        const VectorF a = {300 + spot(random), 10, -120 + spot(random)};
        lines.push_back({a, {a.x + step(random), 10, a.z + step(random)}});
    }
    int accepted = 0;
    for (const auto& [a, b] : lines) {
        if (!reach.SegmentMayHit(a, b)) continue;
        ++accepted;
        EXPECT_TRUE(inside(a, b)) << a.x << ", " << a.z << " to " << b.x << ", " << b.z;
    }
    EXPECT_GT(accepted, 100);
    ReleaseModelCollision(model_, kCollisionPart);
    EXPECT_FALSE(ModelCollisionReach(model_, kCollisionPart).SegmentReach(kLongest));
}

INSTANTIATE_TEST_SUITE_P(Shapes, PlacedBox, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SushiCollisionPart" : "HandMadeBox"; });

TEST(BrokenMeshes, BadPolygonsAreLeftOutAndTheRestStillCollide) {
    auto mesh = std::make_shared<MeshData>();
    MeshFrame frame;
    const float nan = std::nanf("");
    frame.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {nan, 0, 0}, {1e30f, 0, 0}, {5, 0, 0}};
    frame.triangles = {{{0, 1, 2}, 0, {}},   // the only good one
                       {{0, 1, 99}, 0, {}},  // names a corner that does not exist
                       {{0, -1, 2}, 0, {}},  {{0, 3, 2}, 0, {}},  {{0, 4, 2}, 0, {}},
                       {{0, 1, 5}, 0, {}}};  // no area
    mesh->frames = {frame};
    const int model = CreateModelFromMesh(mesh);
    if (model < 0) GTEST_SKIP() << "models cannot be made from meshes yet";
    ASSERT_EQ(SetupModelCollision(model, 0, 32, 8, 32), 0);
    const CollisionResult all = CollideModelWithSphere(model, 0, {0, 0, 0}, 1e6f);
    ASSERT_EQ(all.hitCount, 1);
    EXPECT_EQ(all.polygons[0].polygonIndex, 0);
    EXPECT_EQ(CollideModelWithSegment(model, 0, {1, 5, 1}, {1, -5, 1}).polygonIndex, 0);
    EXPECT_EQ(CollideModelWithTriangle(model, 0, {-50, 0, 1}, {50, 0, 1}, {0, 5, 1}).hitCount, 1);

    // A matrix of nonsense leaves nothing to hit.
    MatrixD broken = MatrixIdentityD();
    broken.m[3][0] = std::nan("");
    SetModelMatrix(model, broken);
    RefreshModelCollision(model, 0);
    EXPECT_EQ(CollideModelWithSphere(model, 0, {0, 0, 0}, 1e6f).hitCount, 0);
    EXPECT_EQ(CollideModelWithSegment(model, 0, {1, 5, 1}, {1, -5, 1}).hitFlag, 0);
    DeleteModel(model);
}

// Racer against racer, as the racers ask it: the other's polygons near this
// racer, each tested as a triangle against this racer's box. The normals of
// the other's polygons that cut this box.
std::vector<VectorF> CuttingNormals(int self, const VectorD& selfPosition, int other) {
    CollisionResult near = CollideModelWithSphere(other, kCollisionPart, ToFloat(selfPosition), 56.0f);
    std::vector<VectorF> normals;
    for (int i = 0; i < near.hitCount; ++i) {
        const CollisionPolygon p = CollisionResultGetPolygon(near, i);
        CollisionResult cut =
            CollideModelWithTriangle(self, kCollisionPart, p.position[0], p.position[1], p.position[2]);
        if (cut.hitCount > 0) normals.push_back(p.normal);
        CollisionResultRelease(cut);
    }
    CollisionResultRelease(near);
    return normals;
}

TEST(RacerBoxes, CutOnlyWhereTheirSidesCrossNeverThroughRoofOrFloor) {
    const int self = CreateModelFromMesh(BoxMesh()), other = CreateModelFromMesh(BoxMesh());
    if (self < 0 || other < 0) GTEST_SKIP() << "models cannot be made from meshes yet";
    SetupModelCollision(self, kCollisionPart, 32, 8, 32);
    SetupModelCollision(other, kCollisionPart, 32, 8, 32);
    const VectorD here = {100, 0, 100};
    SetModelMatrix(self, Placement(0.0, here));
    RefreshModelCollision(self, kCollisionPart);

    // Both boxes stand on the same floor under the same roof: their roofs and
    // floors lie flat on each other wherever they overlap, which is no cut.
    struct Case {
        double heading;
        VectorD position;
        bool cuts;
    } cases[] = {
        {0.0, {140, 0, 110}, true},    // overlapping noses
        {0.0, {150, 0, 100}, false},   // nose against tail, faces flush
        {0.0, {150.01, 0, 100}, false},
        {1.2, {100, 0, 140}, true},    // turned across its side
        {0.0, {110, 0, 120}, true},    // alongside, overlapping a third of its width
        {0.0, {100, 0, 200}, false},
    };
    for (const Case& c : cases) {
        SetModelMatrix(other, Placement(c.heading, c.position));
        RefreshModelCollision(other, kCollisionPart);
        const std::vector<VectorF> normals = CuttingNormals(self, here, other);
        EXPECT_EQ(!normals.empty(), c.cuts) << c.position.x << ", " << c.position.z;
        for (const VectorF& n : normals) EXPECT_EQ(n.y, 0.0f) << "a roof or floor counted as cut";
    }
    DeleteModel(self);
    DeleteModel(other);
}

// The grid must find exactly what a plain scan of every triangle finds, in a
// large model and in one as small as a racer's collision part (one cell);
// the counting queries count the same, up to where they stop.
class ModelGrid : public ::testing::TestWithParam<int> {};

TEST_P(ModelGrid, AnswersMatchAScanOfEveryTriangle) {
    const int triangles = GetParam();
    const float extent = 400.0f * std::sqrt(triangles / 2000.0f);  // as crowded whatever the count
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> spread(-extent, extent), wobble(-15.0f, 15.0f);
    auto mesh = std::make_shared<MeshData>();
    MeshFrame frame;
    for (int i = 0; i < triangles; ++i) {
        const VectorF base = {spread(random), spread(random) * 0.1f, spread(random)};
        for (int corner = 0; corner < 3; ++corner)
            frame.vertices.push_back({base.x + wobble(random), base.y + wobble(random), base.z + wobble(random)});
        frame.triangles.push_back({{3 * i, 3 * i + 1, 3 * i + 2}, 0, {}});
    }
    mesh->frames = {frame};
    const int model = CreateModelFromMesh(mesh);
    if (model < 0) GTEST_SKIP() << "models cannot be made from meshes yet";
    const MatrixD placement = Placement(0.3, {50, 5, -20});
    SetModelMatrix(model, placement);
    ASSERT_EQ(SetupModelCollision(model, 0, 32, 8, 32), 0);

    std::vector<CollisionTriangle> world;
    for (const MeshTriangle& t : frame.triangles) {
        CollisionTriangle placed;
        for (int corner = 0; corner < 3; ++corner)
            placed.v[corner] = TransformPointD(ToDouble(frame.vertices[t.vertex[corner]]), placement);
        world.push_back(placed);
    }
    const auto point = [&] { return VectorF{spread(random), spread(random) * 0.1f, spread(random)}; };
    for (int query = 0; query < 150; ++query) {
        const VectorF a = point(), b = point();
        const VectorF c = {a.x + wobble(random) * 4, a.y, a.z + wobble(random) * 4};
        const float radius = 5.0f + std::abs(wobble(random)) * 3;
        int sphereCount = 0, triangleCount = 0;
        double nearest = 2.0;
        for (const CollisionTriangle& t : world) {
            sphereCount += SphereTouchesTriangle(t, ToDouble(a), radius, nullptr);
            triangleCount += TriangleCutsPolygon({{ToDouble(a), ToDouble(b), ToDouble(c)}}, t);
            const double at = SegmentHitsTriangle(t, ToDouble(a), ToDouble(b));
            if (at >= 0.0) nearest = std::min(nearest, at);
        }
        EXPECT_EQ(CollideModelWithSphere(model, 0, a, radius).hitCount, sphereCount);
        EXPECT_EQ(CollideModelWithTriangle(model, 0, a, b, c).hitCount, triangleCount);
        for (const int enough : {1, 3, triangles}) {
            EXPECT_EQ(CountModelSphereTouches(model, 0, a, radius, enough), std::min(sphereCount, enough));
            EXPECT_EQ(CountModelTriangleCuts(model, 0, a, b, c, enough), std::min(triangleCount, enough));
        }
        const CollisionPolygon hit = CollideModelWithSegment(model, 0, a, b);
        EXPECT_EQ(hit.hitFlag == 1, nearest <= 1.0);
        if (hit.hitFlag == 1) ExpectNear(hit.hitPosition, ToDouble(a) + (ToDouble(b) - ToDouble(a)) * nearest);
    }
    DeleteModel(model);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ModelGrid, ::testing::Values(2000, 24),
                         [](const auto& info) { return std::to_string(info.param) + "Triangles"; });

}  // namespace
