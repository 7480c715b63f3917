// The computer drivers: one frame's decisions of four computer seats mid-race
// (seven items and twelve slicks to look at), and preparing a course's
// driving line when a race starts, for the shipped courses and the kinds of
// course made in code.
#include <benchmark/benchmark.h>

#include "bench_world.h"
#include "course_family.h"
#include "race/course.h"

namespace {
void HandSeatsToComputers(CCourse& course) {
    const SeatDriver levels[kSeatCount] = {SeatDriver::ComStrong, SeatDriver::ComMedium, SeatDriver::ComWeak,
                                           SeatDriver::ComStrong};
    for (int seat = 0; seat < kSeatCount; ++seat) course.race.seatDriver[seat] = levels[seat];
    course.PrepareComputerDrivers();
}

// Per decision: the time shown divided by the four seats.
void BM_DriveFourComputerSeats(benchmark::State& state) {
    BenchWorld world(Backend::Headless);
    if (!world.Started()) return state.SkipWithError("the game did not start");
    world.StartRace(static_cast<int>(state.range(0)));
    CCourse* course = CCourse::GetInstance();
    HandSeatsToComputers(*course);
    int frames = 0;
    for (auto _ : state) {
        // Now and then a real frame, so the racers move on and the decisions change.
        if (++frames % 64 == 0) {
            state.PauseTiming();
            course->UpdateRace();
            world.TopUpRace();
            state.ResumeTiming();
        }
        course->DriveComputerSeats();
        benchmark::DoNotOptimize(course->race.raceInput);
    }
    state.SetItemsProcessed(state.iterations() * kSeatCount);
    state.SetLabel(kShippedCourses[state.range(0)].file);
    for (SeatDriver& driver : course->race.seatDriver) driver = SeatDriver::Player;
}

void BM_PrepareDrivingLine(benchmark::State& state) {
    BenchWorld world(Backend::Headless);
    if (!world.Started()) return state.SkipWithError("the game did not start");
    CCourse* course = CCourse::GetInstance();
    const int index = static_cast<int>(state.range(0));
    for (auto _ : state) course->drivingLine.Build(course->courses[index]);
    state.SetLabel(kShippedCourses[index].file);
}

void BM_PrepareDrivingLineMadeInCode(benchmark::State& state) {
    const CourseKind& kind = kCourseFamily[state.range(0)];
    const CourseData course = kind.make(1.0);
    DrivingLine line;
    for (auto _ : state) line.Build(course);
    state.SetLabel(kind.name);
}
}  // namespace

BENCHMARK(BM_PrepareDrivingLineMadeInCode)
    ->DenseRange(0, static_cast<int>(std::size(kCourseFamily)) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriveFourComputerSeats)->DenseRange(0, kShippedCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareDrivingLine)->DenseRange(0, kShippedCourseCount - 1)->Unit(benchmark::kMillisecond);
