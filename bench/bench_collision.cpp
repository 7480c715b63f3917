// The collision queries of a race frame, against a racer mid-race on the
// first course: segment, sphere and triangle, a scan of every wall segment,
// and the search for the wall segments cutting the racer.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_world.h"
#include "platform/collision/collision.h"
#include "race/course.h"
#include "racer/car.h"
#include "racer/car_collision.h"

namespace {
// Times collision queries against one racer's model, with every benchmark sharing a single
// headless world. The first benchmark to run builds that world and starts course 0 through
// RacerMidRace, ahead of its timed loop, and later ones reuse it. Query shapes are placed around
// the racer once, before timing, and no loop advances the race, so each iteration repeats the same
// query.
std::unique_ptr<BenchWorld> world;

const Car& RacerMidRace() {
    if (!world) {
        world = std::make_unique<BenchWorld>(Backend::Headless);
        world->StartRace(0);
    }
    return *CCourse::GetInstance()->cars[0];
}

// Offsets apply to x and z only; y is kCourseShapeHeight, not the car's own height. A car at x
// 1000, z 500 with offsets -100, 5 gives x 900, z 505.
VectorF At(const Car& car, float dx, float dz) {
    return {static_cast<float>(car.state.position.x) + dx, static_cast<float>(kCourseShapeHeight),
            static_cast<float>(car.state.position.z) + dz};
}

void BM_SegmentThroughRacer(benchmark::State& state) {
    const Car& car = RacerMidRace();
    // Slightly slanted, with its midpoint at the racer's x and z.
    const VectorF start = At(car, -100, 5), end = At(car, 100, -5);
    for (auto _ : state) benchmark::DoNotOptimize(CollideModelWithSegment(car.modelHandle, kCollisionFrame, start, end));
}

void BM_SphereAroundRacer(benchmark::State& state) {
    const Car& car = RacerMidRace();
    const VectorF centre = At(car, 20, 0);
    for (auto _ : state) {
        CollisionResult result = CollideModelWithSphere(car.modelHandle, kCollisionFrame, centre, 56.0f);
        benchmark::DoNotOptimize(result.hitCount);
        // Released every iteration, after hitCount is read, so the release is part of the measured
        // time.
        CollisionResultRelease(result);
    }
}

void BM_TriangleOverRacer(benchmark::State& state) {
    const Car& car = RacerMidRace();
    // Surrounds the racer's position: level with it, the triangle spans x from -30 to 30.
    const VectorF a = At(car, -60, -60), b = At(car, 60, -60), c = At(car, 0, 60);
    for (auto _ : state) {
        CollisionResult result = CollideModelWithTriangle(car.modelHandle, kCollisionFrame, a, b, c);
        benchmark::DoNotOptimize(result.hitCount);
        CollisionResultRelease(result);
    }
}

void BM_WallScanOfCourse(benchmark::State& state) {
    const Car& car = RacerMidRace();
    const auto& segments = CCourse::GetInstance()->CurrentCourse().walls.Segments();
    for (auto _ : state) {
        int cut = 0;
        // No early exit, so the time grows with the segment count reported below.
        for (const WallSegment& segment : segments) cut += LineCutsCollisionPart(car.modelHandle, segment.a, segment.b);
        benchmark::DoNotOptimize(cut);
    }
    state.counters["segments"] = static_cast<double>(segments.size());
}

// What a racer asks each step: the wall segments that cut it, found from the
// segments near it.
void BM_TouchingWallSegments(benchmark::State& state) {
    const Car& car = RacerMidRace();
    const CourseWalls& walls = CCourse::GetInstance()->CurrentCourse().walls;
    for (auto _ : state) {
        int cut = 0;
        ForEachTouchingWallSegment(car.modelHandle, walls, [&](const WallSegment&) {
            ++cut;
            return true;
        });
        benchmark::DoNotOptimize(cut);
    }
}
}  // namespace

BENCHMARK(BM_SegmentThroughRacer);
BENCHMARK(BM_SphereAroundRacer);
BENCHMARK(BM_TriangleOverRacer);
BENCHMARK(BM_WallScanOfCourse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TouchingWallSegments);

// The world is still null here; the first benchmark to run fills it.
int main(int argc, char** argv) { return RunBenchmarksSharingWorld(argc, argv, world); }
