// The collision queries of a race frame, against a racer mid-race on the
// first course: segment, sphere and triangle, and a scan of every wall segment.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_world.h"
#include "platform/collision/collision.h"
#include "race/course.h"
#include "racer/car.h"
#include "racer/car_collision.h"

namespace {
std::unique_ptr<BenchWorld> world;

const Car& RacerMidRace() {
    if (!world) {
        world = std::make_unique<BenchWorld>(Backend::Headless);
        world->StartRace(0);
    }
    return *CCourse::GetInstance()->cars[0];
}

VectorF At(const Car& car, float dx, float dz) {
    return {static_cast<float>(car.position.x) + dx, static_cast<float>(kCourseShapeHeight),
            static_cast<float>(car.position.z) + dz};
}

void BM_SegmentThroughRacer(benchmark::State& state) {
    const Car& car = RacerMidRace();
    const VectorF start = At(car, -100, 5), end = At(car, 100, -5);
    for (auto _ : state) benchmark::DoNotOptimize(CollideModelWithSegment(car.modelHandle, kCollisionFrame, start, end));
}

void BM_SphereAroundRacer(benchmark::State& state) {
    const Car& car = RacerMidRace();
    const VectorF centre = At(car, 20, 0);
    for (auto _ : state) {
        CollisionResult result = CollideModelWithSphere(car.modelHandle, kCollisionFrame, centre, 56.0f);
        benchmark::DoNotOptimize(result.hitCount);
        CollisionResultRelease(result);
    }
}

void BM_TriangleOverRacer(benchmark::State& state) {
    const Car& car = RacerMidRace();
    const VectorF a = At(car, -60, -60), b = At(car, 60, -60), c = At(car, 0, 60);
    for (auto _ : state) {
        CollisionResult result = CollideModelWithTriangle(car.modelHandle, kCollisionFrame, a, b, c);
        benchmark::DoNotOptimize(result.hitCount);
        CollisionResultRelease(result);
    }
}

void BM_WallScanOfCourse(benchmark::State& state) {
    const Car& car = RacerMidRace();
    const auto& walls = CCourse::GetInstance()->CurrentCourse().walls;
    std::size_t segments = 0;
    for (const auto& wall : walls) segments += wall.size();
    for (auto _ : state) {
        int cut = 0;
        for (const auto& wall : walls)
            ForEachOutlineSegment(wall, [&](const IntPoint2& a, const IntPoint2& b) {
                cut += LineCutsCollisionPart(car.modelHandle, a, b);
            });
        benchmark::DoNotOptimize(cut);
    }
    state.counters["segments"] = static_cast<double>(segments);
}
}  // namespace

BENCHMARK(BM_SegmentThroughRacer);
BENCHMARK(BM_SphereAroundRacer);
BENCHMARK(BM_TriangleOverRacer);
BENCHMARK(BM_WallScanOfCourse)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarksSharingWorld(argc, argv, world); }
