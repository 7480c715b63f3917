/*
 * Starts a headless game for each test, puts a chosen race at its countdown and steps it on given
 * input frames, with a state hash per step. SetUp fetches the course that the rest works on, and
 * StartRace has to come before Run.
 */
#include "replay_fixture.h"

#include "menu/scene_state.h"
#include "race/race_state.h"

void ReplayTest::SetUp() {
    ASSERT_TRUE(game.Start());
    course = CCourse::GetInstance();
    items = CItem::GetInstance();
}

void ReplayTest::TearDown() { game.Stop(); }

void ReplayTest::StartRace(int courseIndex, std::uint32_t laps, const std::vector<int>& sushi, std::uint32_t seed,
                           const std::vector<SeatDriver>& drivers) {
    course->race.lapCount = laps;
    ASSERT_EQ(course->SelectCourse(courseIndex), 0);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const int type = seat < static_cast<int>(sushi.size()) ? sushi[seat] : -1;
        course->SetRacer(type, seat);
        course->race.seatDriver[seat] = seat < static_cast<int>(drivers.size()) ? drivers[seat] : SeatDriver::Player;
        if (course->cars[seat]) course->cars[seat]->SetFreeSteering(seat % 2 == 0);
    }
    course->race.raceSeed = seed;
    course->StartRace();
    sceneState = RaceCountdown;
}

std::vector<std::uint64_t> ReplayTest::Run(const std::vector<RaceInputFrame>& frames, bool draw) {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(frames.size());
    for (const RaceInputFrame& frame : frames) {
        // Asked before the step, so the hash of the step that ends the race is still kept. The
        // result is then shorter than frames.
        if (!IsRaceOn(course->race.phase)) break;
        course->StepRace(frame);
        if (draw) course->DrawRace();
        hashes.push_back(HashRaceState(course->race));
    }
    return hashes;
}
