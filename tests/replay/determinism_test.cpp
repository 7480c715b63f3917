// The race is a function of its start, its seed and its input frames: run
// twice it gives the same state every frame, whatever else happened between.
#include "replay_fixture.h"

#include "menu/scene_state.h"
#include "platform/random.h"
#include "race/race_state.h"

namespace {
const std::vector<int> kFourSushi = {Tuna, Salmon, Squid, Octopus};

std::size_t FirstDifference(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}
}  // namespace

class Determinism : public ReplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(Determinism, SameFramesGiveTheSameStateEveryFrame) {
    const int courseIndex = GetParam();
    const auto frames = RandomRaceInput(40 + courseIndex, 1800);

    StartRace(courseIndex, 2, kFourSushi, 1234);
    // The first run is drawn, as in the window; the second only stepped, as
    // a check runs it. Drawing must not change the race.
    const auto shown = Run(frames, true);
    // Anything else the game draws meanwhile must not matter either.
    SeedRandom(99);
    for (int i = 0; i < 50; ++i) RandomUpTo(1000);
    StartRace(courseIndex, 2, kFourSushi, 1234);
    const auto checked = Run(frames, false);

    ASSERT_EQ(shown.size(), frames.size());
    ASSERT_EQ(checked.size(), shown.size());
    EXPECT_EQ(FirstDifference(shown, checked), shown.size()) << "first frame that differs";
    // The race did happen: racers moved and items came.
    EXPECT_NE(course->cars[0]->state.position.x, course->CurrentCourse().startPosition[0].x);
}

INSTANTIATE_TEST_SUITE_P(Courses, Determinism, ::testing::Values(0, 1, 2));

TEST_P(Determinism, ComputerRacersToo) {
    const int courseIndex = GetParam();
    const auto frames = RandomRaceInput(60 + courseIndex, 1500);
    const std::vector<SeatDriver> drivers = {SeatDriver::Player, SeatDriver::ComWeak, SeatDriver::ComMedium,
                                             SeatDriver::ComStrong};
    StartRace(courseIndex, 2, kFourSushi, 99, drivers);
    const auto shown = Run(frames, true);
    StartRace(courseIndex, 2, kFourSushi, 99, drivers);
    const auto checked = Run(frames, false);
    ASSERT_EQ(checked.size(), shown.size());
    EXPECT_EQ(FirstDifference(shown, checked), shown.size()) << "first frame that differs";
    // The computers did drive.
    const VectorD moved = course->cars[3]->state.position - course->CurrentCourse().startPosition[3];
    EXPECT_GT(VectorLengthD(moved), 50.0);
}

TEST_F(ReplayTest, ChangesShowInTheHash) {
    const auto frames = RandomRaceInput(7, 400);
    StartRace(0, 1, kFourSushi, 5);
    const auto a = Run(frames);
    StartRace(0, 1, kFourSushi, 6);  // another seed: other items
    const auto seeded = Run(frames);
    EXPECT_NE(a.back(), seeded.back());

    auto steered = frames;
    steered[300].seats[2].holdFrames[Brake] = 1;  // one brake tap late in the race
    StartRace(0, 1, kFourSushi, 5);
    const auto tapped = Run(steered);
    EXPECT_EQ(FirstDifference(a, tapped), 300u);

    StartRace(0, 1, kFourSushi, 5);
    Run(std::vector<RaceInputFrame>(frames.begin(), frames.begin() + 200));
    const std::uint64_t before = HashRaceState(course->race);
    course->cars[1]->state.spinFrames += 1;
    EXPECT_NE(HashRaceState(course->race), before);
}

TEST_F(ReplayTest, ARestoredStateGoesOnAsTheRaceDid) {
    const auto frames = RandomRaceInput(11, 900);
    StartRace(1, 3, {Tuna, -1, Squid, Octopus}, 77);
    const auto whole = Run(frames);

    StartRace(1, 3, {Tuna, -1, Squid, Octopus}, 77);
    Run(std::vector<RaceInputFrame>(frames.begin(), frames.begin() + 500));
    const RaceState saved = course->race;
    // Something else entirely in between: another course, other racers.
    StartRace(2, 1, kFourSushi, 3);
    Run(std::vector<RaceInputFrame>(frames.begin(), frames.begin() + 300));

    course->RestoreRace(saved);
    EXPECT_EQ(HashRaceState(course->race), whole[499]);
    const auto rest = Run(std::vector<RaceInputFrame>(frames.begin() + 500, frames.end()));
    ASSERT_EQ(rest.size(), whole.size() - 500);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.begin() + 500));
}
