/*
 * Runs headless races for the tests one frame at a time. SetUp starts the game and takes the
 * shared course object that the other methods act on; a test then picks a course, seats its racers
 * and calls BeginRace before stepping. Step hands one input frame to the race, and RunToResults
 * repeats it while measuring standing and finishing.
 */
#include "cpu_race_fixture.h"

#include <cmath>
#include <utility>

#include "platform/random.h"

void CpuRaceTest::SetUp() {
    ASSERT_TRUE(game.Start());
    course = CCourse::GetInstance();
    ASSERT_NE(course, nullptr);
    SeedRandom(1);
}

void CpuRaceTest::TearDown() {
    game.Stop();
}

void CpuRaceTest::Seat(const std::vector<SeatSetup>& seats) {
    for (int seat = 0; seat < kSeatCount; ++seat) {
        // Seats past the end of the list get the defaults, so a shorter list still overwrites an
        // earlier race's seats.
        const SeatSetup setup = seat < static_cast<int>(seats.size()) ? seats[seat] : SeatSetup{};
        ASSERT_EQ(course->SetRacer(setup.sushi, seat), 0);
        course->race.seatDriver[seat] = setup.driver;
    }
}

void CpuRaceTest::UseCourse(CourseData layout) {
    layout.backgrounds = nullptr;
    layout.backgroundCount = 0;
    course->courses[0] = std::move(layout);
    course->SelectCourse(0);
}

void CpuRaceTest::BeginRace() {
    sceneState = RaceCountdown;
    course->StartRace();
    frame = 0;
}

void CpuRaceTest::Step(const std::function<void(RaceInputFrame&)>& players) {
    RaceInputFrame input;
    // Multiplying first keeps rounding from adding up: frames 1, 2 and 3 give 16, 33 and 50 ms.
    input.clockMs = frame * 1000 / 60;
    if (players) players(input);
    course->StepRace(input);
    ++frame;
}

RaceRun CpuRaceTest::RunToResults(int maxFrames, const std::function<void(RaceInputFrame&)>& players) {
    RaceRun run;
    int standing[kSeatCount] = {};
    while (run.frames < maxFrames && course->race.phase != RacePhase::Results) {
        Step(players);
        ++run.frames;
        for (int seat = 0; seat < kSeatCount; ++seat) {
            if (!course->cars[seat] || course->race.raceStartTime < 0) continue;
            // Must come before the skip below, or a racer's finishing frame would stay at -1.
            if (run.finishFrame[seat] < 0 && (course->race.finished >> seat & 1)) run.finishFrame[seat] = run.frames;
            if (course->race.finished >> seat & 1) continue;
            const Car& car = *course->cars[seat];
            const bool stands = std::hypot(car.state.velocity.x, car.state.velocity.z) < 0.3 && car.state.spinFrames <= 0;
            standing[seat] = stands ? standing[seat] + 1 : 0;
            run.longestStand[seat] = std::max(run.longestStand[seat], standing[seat]);
        }
    }
    run.reachedResults = course->race.phase == RacePhase::Results;
    return run;
}
