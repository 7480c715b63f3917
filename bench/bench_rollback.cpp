// A rollback as a network race does it: the state of twelve frames back put
// back, then those twelve frames of a four-racer race run again (each saving
// its state first), mid-race with seven items, twelve slicks and roe in flight.
// Also the cost of keeping one frame's state and of fingerprinting it.
#include <benchmark/benchmark.h>

#include "bench_world.h"
#include "net/race_rollback_game.h"
#include "race/course.h"
#include "race/item.h"

namespace {
constexpr int kRollbackFrames = 12;

class SilentEffects : public EffectOutput {
public:
    void Play(int) override {}
    void Stop(int) override {}
};

SeatControls Held(int frame, int seat) {
    SeatControls controls;
    controls.holdFrames[Accelerate] = 1;
    controls.directionActive = true;
    controls.directionAngle = 0.05 * ((frame + 7 * seat) % 120);
    return controls;
}

void BM_RollBackTwelveFrames(benchmark::State& state) {
    BenchWorld world(Backend::Headless);
    if (!world.Started()) return state.SkipWithError("the game did not start");
    world.StartRace(static_cast<int>(state.range(0)));
    CCourse* course = CCourse::GetInstance();
    SilentEffects effects;
    RaceRollbackGame game(*course, effects);
    SeatControls seats[kRollbackFrames][kSeatCount];
    for (int frame = 0; frame < kRollbackFrames; ++frame)
        for (int seat = 0; seat < kSeatCount; ++seat) seats[frame][seat] = Held(frame, seat);
    game.SaveState(0);
    for (auto _ : state) {
        game.LoadState(0);
        for (int frame = 0; frame < kRollbackFrames; ++frame) {
            game.SaveState(frame % RollbackSession::kRingFrames);
            game.Step(1000 + frame, seats[frame], true);
            benchmark::DoNotOptimize(game.StateHash());
        }
    }
    state.SetLabel(kShippedCourses[state.range(0)].file);
}

void BM_KeepOneFrame(benchmark::State& state) {
    BenchWorld world(Backend::Headless);
    if (!world.Started()) return state.SkipWithError("the game did not start");
    world.StartRace(1);
    CCourse* course = CCourse::GetInstance();
    RaceState kept;
    for (auto _ : state) {
        kept = course->race;
        benchmark::DoNotOptimize(kept);
    }
}

void BM_FingerprintOneFrame(benchmark::State& state) {
    BenchWorld world(Backend::Headless);
    if (!world.Started()) return state.SkipWithError("the game did not start");
    world.StartRace(1);
    CCourse* course = CCourse::GetInstance();
    for (auto _ : state) benchmark::DoNotOptimize(HashRaceState(course->race));
}
}  // namespace

BENCHMARK(BM_RollBackTwelveFrames)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeepOneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FingerprintOneFrame)->Unit(benchmark::kMicrosecond);
