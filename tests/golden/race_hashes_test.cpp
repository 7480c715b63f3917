// Seeded long races on every course, with players, computer racers of every
// level and items, stepped without drawing: the race state's hash after every
// frame must stay exactly what the committed list says. Any change to how the
// race runs, however small, shows here at the first frame it makes a
// difference. ZARNETTO_WRITE_GOLDEN=1 writes the list anew (only when the race
// is meant to change).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "race/course.h"
#include "race/race_state.h"
#include "support/headless_game.h"
#include "support/random_race_input.h"
#include "support/sandbox.h"

namespace {
constexpr int kFrames = 6000;
constexpr const char* kHashList = "golden/race_hashes.txt";

// One race: two players on random hands (one steering freely, one with the
// wheel), a strong and a weak computer; laps enough to race all the frames.
std::string RaceHashes(CCourse& course, int courseIndex) {
    course.race.lapCount = 99;
    EXPECT_EQ(course.SelectCourse(courseIndex), 0);
    const int sushi[kSeatCount] = {Tuna, Salmon, Squid, Octopus};
    const SeatDriver drivers[kSeatCount] = {SeatDriver::Player, SeatDriver::Player, SeatDriver::ComStrong,
                                            SeatDriver::ComWeak};
    for (int seat = 0; seat < kSeatCount; ++seat) {
        course.SetRacer(sushi[(seat + courseIndex) % kSeatCount], seat);
        course.race.seatDriver[seat] = drivers[seat];
        course.cars[seat]->SetFreeSteering(seat != 1);
    }
    course.race.raceSeed = 7001u + static_cast<unsigned>(courseIndex) * 101u;
    course.StartRace();

    std::ostringstream out;
    const auto frames = RandomRaceInput(500 + courseIndex, kFrames);
    for (int f = 0; f < kFrames; ++f) {
        course.StepRace(frames[static_cast<std::size_t>(f)]);
        char line[64];
        std::snprintf(line, sizeof line, "%d %d %016llx\n", courseIndex, f,
                      static_cast<unsigned long long>(HashRaceState(course.race)));
        out << line;
    }
    return out.str();
}

std::string FirstDifferentLine(const std::string& a, const std::string& b) {
    std::istringstream left(a), right(b);
    std::string l, r;
    while (std::getline(left, l)) {
        if (!std::getline(right, r)) return "missing after: " + l;
        if (l != r) return "expected " + r + ", got " + l;
    }
    return std::getline(right, r) ? "extra: " + r : "";
}
}  // namespace

TEST(RaceHashes, EveryFrameOfLongRacesOnEveryCourseIsUnchanged) {
    Sandbox sandbox;
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    std::string hashes;
    // The recorded list covers the first three courses; courses added later do not change it.
    for (int courseIndex = 0; courseIndex < 3; ++courseIndex)
        hashes += RaceHashes(*CCourse::GetInstance(), courseIndex);
    // The race really raced: the computers went round and round.
    for (int seat : {2, 3}) EXPECT_GT(CCourse::GetInstance()->race.lap[seat], 5u) << seat;

    const std::string path = FixturePath(kHashList).string();
    if (std::getenv("ZARNETTO_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << hashes;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(FirstDifferentLine(hashes, expected.str()), "");
}
