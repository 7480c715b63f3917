// One race frame's game logic (CCourse::UpdateRace) on each real course, with
// four racers mid-race, seven items, twelve slicks and three roe balls.
#include <benchmark/benchmark.h>

#include "bench_world.h"
#include "race/course.h"
#include "race/item.h"

namespace {
void BM_UpdateRace(benchmark::State& state) {
    BenchWorld world(Backend::Headless);
    if (!world.Started()) return state.SkipWithError("the game did not start");
    world.StartRace(static_cast<int>(state.range(0)));
    CCourse* course = CCourse::GetInstance();
    for (auto _ : state) {
        state.PauseTiming();
        world.TopUpRace();
        state.ResumeTiming();
        course->UpdateRace();
    }
    state.SetLabel(kShippedCourses[state.range(0)].file);
}
}  // namespace

BENCHMARK(BM_UpdateRace)->DenseRange(0, kShippedCourseCount - 1)->Unit(benchmark::kMicrosecond);
