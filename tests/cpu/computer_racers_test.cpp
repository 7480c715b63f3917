// Computer racers: they finish races on any course without getting stuck,
// the levels keep their order, they drive only their own seats, and the race
// end, results and records treat them as the rules say.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "course_family.h"
#include "cpu_race_fixture.h"
#include "input/input_action.h"
#include "menu/ranking.h"
#include "platform/random.h"
#include "test_courses.h"

namespace {
const std::vector<SeatSetup> kFourComputers = {{Tuna, SeatDriver::ComStrong},
                                               {Salmon, SeatDriver::ComMedium},
                                               {Squid, SeatDriver::ComWeak},
                                               {Octopus, SeatDriver::ComStrong}};

// Frames a race of two laps may take before the test gives up.
constexpr int kTwoLapFrames = 60 * 60;

void ExpectFinishedWithoutStanding(const RaceRun& run, const CCourse& course, const std::string& where) {
    EXPECT_TRUE(run.reachedResults) << where << ": the race did not reach the results in " << run.frames << " frames";
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!course.cars[seat]) continue;
        EXPECT_GT(course.race.lap[seat], course.race.lapCount) << where << ", seat " << seat;
        EXPECT_LT(run.longestStand[seat], kStuckFrames) << where << ", seat " << seat << " stood too long";
    }
}

int BestLapOnFile(const Sandbox& sandbox, int courseIndex) {
    std::ifstream file(sandbox.Path(kBestLapPath));
    int value = NoTime;
    for (int k = 0; k <= courseIndex && (file >> value); ++k) {
    }
    return value;
}
}  // namespace

TEST_F(CpuRaceTest, FourComputersFinishEveryShippedCourse) {
    for (int index = 0; index < kShippedCourseCount; ++index) {
        course->race.lapCount = 2;
        course->SelectCourse(index);
        Seat(kFourComputers);
        BeginRace();
        ExpectFinishedWithoutStanding(RunToResults(kTwoLapFrames), *course, "course " + std::to_string(index));
    }
}

TEST_F(CpuRaceTest, FourComputersFinishCoursesTheyHaveNeverSeen) {
    for (const GeneratedCourse& generated : kGeneratedCourses) {
        UseCourse(generated.make());
        course->race.lapCount = 2;
        Seat(kFourComputers);
        BeginRace();
        ASSERT_TRUE(course->drivingLine.Ready()) << generated.name;
        ExpectFinishedWithoutStanding(RunToResults(kTwoLapFrames), *course, generated.name);
    }
}

TEST_F(CpuRaceTest, StrongBeatsMediumBeatsWeakOverSeeds) {
    // Each level alone with a tuna, so nobody is in anyone's way; on every
    // course of the game, the crossing, the sweeper and the hairpins included.
    const SeatDriver levels[] = {SeatDriver::ComStrong, SeatDriver::ComMedium, SeatDriver::ComWeak};
    for (int index = 0; index < kShippedCourseCount; ++index) {
        SCOPED_TRACE(kShippedCourses[index].file);
        long total[3] = {};
        for (int level = 0; level < 3; ++level)
            for (std::uint32_t seed = 1; seed <= 3; ++seed) {
                course->race.lapCount = 2;
                course->SelectCourse(index);
                Seat({{Tuna, levels[level]}});
                course->race.raceSeed = seed;  // the race seeds its generator with it
                BeginRace();
                const RaceRun run = RunToResults(kTwoLapFrames);
                ASSERT_TRUE(run.reachedResults) << "level " << level << ", seed " << seed;
                total[level] += course->race.totalTime[0];
            }
        EXPECT_LT(total[0], total[1]);
        EXPECT_LT(total[1], total[2]);
    }
}

TEST_F(CpuRaceTest, ComputersNeverWriteAPlayersControls) {
    course->race.lapCount = 2;
    course->SelectCourse(0);
    Seat({{Tuna, SeatDriver::Player}, {Tuna, SeatDriver::ComStrong}, {Salmon, SeatDriver::Player}});
    BeginRace();
    SeatControls given;
    given.holdFrames[Brake] = 3;
    given.directionActive = true;
    given.directionAngle = 1.25;
    for (int n = 0; n < 200; ++n) {
        Step([&](RaceInputFrame& input) {
            input.seats[0] = given;
            input.seats[1] = given;  // overridden: the computer drives seat 1
        });
        for (int seat : {0, 2}) {
            const SeatControls expected = seat == 0 ? given : SeatControls{};
            const SeatControls& seen = course->race.raceInput.seats[seat];
            ASSERT_EQ(std::memcmp(seen.holdFrames, expected.holdFrames, sizeof seen.holdFrames), 0) << n;
            ASSERT_EQ(seen.directionActive, expected.directionActive) << n;
            ASSERT_EQ(seen.directionAngle, expected.directionAngle) << n;
        }
    }
    EXPECT_GT(course->race.raceInput.seats[1].holdFrames[Accelerate], 0) << "the computer drives its own seat";
    EXPECT_EQ(course->cars[1]->IsFreeSteering(), true);
}

TEST_F(CpuRaceTest, TheSameSeatsAndSeedGiveTheSameRace) {
    VectorD first[kSeatCount];
    DriverMemory memory[kSeatCount];
    for (int run = 0; run < 2; ++run) {
        course->race.lapCount = 3;
        course->SelectCourse(1);
        Seat(kFourComputers);
        course->race.raceSeed = 7;
        BeginRace();
        for (int n = 0; n < 900; ++n) Step();
        for (int seat = 0; seat < kSeatCount; ++seat) {
            if (run == 0) {
                first[seat] = course->cars[seat]->state.position;
                memory[seat] = course->race.driverMemory[seat];
                continue;
            }
            EXPECT_EQ(course->cars[seat]->state.position.x, first[seat].x) << seat;
            EXPECT_EQ(course->cars[seat]->state.position.z, first[seat].z) << seat;
            EXPECT_TRUE(course->race.driverMemory[seat] == memory[seat]) << seat;
        }
    }
}

TEST_F(CpuRaceTest, WhenThePlayersAreHomeTheComputersArePlacedByProgress) {
    course->race.lapCount = 3;
    course->SelectCourse(0);
    Seat({{Tuna, SeatDriver::ComWeak}, {Tuna, SeatDriver::Player}, {Squid, SeatDriver::ComStrong}});
    BeginRace();
    for (int n = 0; n < 121; ++n) Step();
    ASSERT_EQ(course->race.phase, RacePhase::Racing);
    // Seat 2 is a lap ahead of seat 0; the player finishes at once.
    const int gates = static_cast<int>(course->CurrentCourse().gates.size());
    for (int g = 0; g < gates; ++g) course->CountGate(2, g);
    course->CountGate(0, 0);
    for (unsigned lap = 0; lap < course->race.lapCount; ++lap)
        for (int g = 0; g < gates; ++g) course->CountGate(1, g);
    Step();
    ASSERT_EQ(course->race.phase, RacePhase::Finished);
    EXPECT_EQ(course->race.placedByProgress, 0b0101u);
    EXPECT_EQ(course->race.progressPlace[2], 0);
    EXPECT_EQ(course->race.progressPlace[0], 1);
    EXPECT_EQ(course->race.finished, 0b1111u);

    while (course->race.phase != RacePhase::Results) Step();
    EXPECT_EQ(course->race.totalTime[0], NoTime);
    EXPECT_EQ(course->race.totalTime[2], NoTime);

    std::array<RankingRow, kSeatCount> rows;
    for (int p = 0; p < kSeatCount; ++p) {
        rows[p] = {course->race.totalTime[p], p + 1, course->race.sushiType[p], course->IsComputerSeat(p),
                   course->race.seatDriver[p], ((course->race.placedByProgress >> p) & 1u) != 0, course->race.progressPlace[p]};
    }
    const auto ranked = RankBySeatTime(rows);
    EXPECT_EQ(ranked[0].player, 2);
    EXPECT_EQ(ranked[1].player, 3);
    EXPECT_EQ(ranked[2].player, 1);
    EXPECT_EQ(ranked[3].player, 4) << "the empty seat comes last";
}

TEST_F(CpuRaceTest, ARaceOfComputersEndsWhenTheyHaveAllFinished) {
    course->race.lapCount = 1;
    course->SelectCourse(2);
    Seat({{Tuna, SeatDriver::ComStrong}, {Octopus, SeatDriver::ComWeak}});
    BeginRace();
    const RaceRun run = RunToResults(kTwoLapFrames);
    ASSERT_TRUE(run.reachedResults);
    EXPECT_EQ(course->race.placedByProgress, 0u);
    for (int seat : {0, 1}) EXPECT_NE(course->race.totalTime[seat], NoTime) << seat;
    EXPECT_EQ(std::max(run.finishFrame[0], run.finishFrame[1]) + 201, run.frames)
        << "the results follow the last computer's finish";
}

TEST_F(CpuRaceTest, AComputersLapNeverBecomesTheRecord) {
    course->race.lapCount = 1;
    course->SelectCourse(0);
    Seat(kFourComputers);
    BeginRace();
    ASSERT_TRUE(RunToResults(kTwoLapFrames).reachedResults);
    EXPECT_EQ(course->courses[0].bestLap, NoTime);
    EXPECT_EQ(BestLapOnFile(sandbox, 0), NoTime);

    // A player's lap in a race with computers still counts.
    Seat({{Tuna, SeatDriver::Player}, {Squid, SeatDriver::ComStrong}});
    BeginRace();
    for (int n = 0; n < 121; ++n) Step();
    const int gates = static_cast<int>(course->CurrentCourse().gates.size());
    for (int n = 0; n < 600; ++n) Step();
    for (int g = 0; g < gates; ++g) course->CountGate(0, g);
    ASSERT_TRUE(RunToResults(kTwoLapFrames).reachedResults);
    EXPECT_EQ(course->courses[0].bestLap, course->race.totalTime[0]);
    EXPECT_EQ(BestLapOnFile(sandbox, 0), course->race.totalTime[0]);
}

namespace {
// Gates passed so far, laps included.
long GatesSoFar(const CCourse& course, int seat) {
    const std::vector<bool>& passed = course.race.gatesPassed[seat];
    return static_cast<long>(course.race.lap[seat]) * static_cast<long>(passed.size()) +
           std::count(passed.begin(), passed.end(), true);
}

// The most frames any racer drove on without passing a gate, from the start signal to its finish.
int LongestWithoutGate(CpuRaceTest& test, CCourse& course, int maxFrames, int* frames = nullptr) {
    int since[kSeatCount] = {}, longest = 0, n = 0;
    long gates[kSeatCount] = {};
    for (; n < maxFrames && course.race.phase != RacePhase::Results; ++n) {
        test.StepOnce();
        for (int seat = 0; seat < kSeatCount; ++seat) {
            if (!course.cars[seat] || course.race.raceStartTime < 0 || (course.race.finished >> seat & 1)) continue;
            const long now = GatesSoFar(course, seat);
            since[seat] = now != gates[seat] ? 0 : since[seat] + 1;
            gates[seat] = now;
            longest = std::max(longest, since[seat]);
        }
    }
    if (frames) *frames = n;
    return longest;
}

constexpr int kEightSeconds = 8 * 60;
// Round the fingers and on the long straight, whose items lie on the line at
// a gate, a racer stopped there by roe and pushed, still spinning, onto gari
// takes each piece the moment its spin ends: now and then up to 8.6 s from
// one gate to the next.
constexpr int kTenSeconds = 10 * 60;

struct FamilyCase {
    CourseKind kind;
    double size;
    std::uint32_t seeds;  // races per level, seeds 1 on
    bool levelsInOrder;
    int mostWithoutGate;  // frames
};
// Every kind at the size of the shipped courses, with the levels' order
// asked for over three seeds; a few at other sizes, one race a level.
const FamilyCase kFamilyCases[] = {
    {kCourseFamily[0], 1.0, 3, true, kEightSeconds},  {kCourseFamily[1], 1.0, 3, true, kEightSeconds},
    {kCourseFamily[2], 1.0, 3, true, kTenSeconds},    {kCourseFamily[3], 1.0, 3, true, kEightSeconds},
    {kCourseFamily[4], 1.0, 3, true, kTenSeconds},    {kCourseFamily[5], 1.0, 3, true, kEightSeconds},
    {kCourseFamily[6], 1.0, 3, true, kEightSeconds},  {kCourseFamily[0], 1.2, 1, false, kEightSeconds},
    {kCourseFamily[1], 0.8, 1, false, kEightSeconds}, {kCourseFamily[5], 1.2, 1, false, kEightSeconds},
};
}  // namespace

TEST_F(CpuRaceTest, EveryLevelFinishesEveryKindOfCourseWithoutLongDrivesBetweenGates) {
    const SeatDriver levels[] = {SeatDriver::ComStrong, SeatDriver::ComMedium, SeatDriver::ComWeak};
    for (const FamilyCase& family : kFamilyCases) {
        const std::string name = std::string(family.kind.name) + " at size " + std::to_string(family.size);
        UseCourse(family.kind.make(family.size));
        long total[3] = {};
        for (int level = 0; level < 3; ++level)
            for (std::uint32_t seed = 1; seed <= family.seeds; ++seed) {
                SCOPED_TRACE(name + ", level " + std::to_string(level) + ", seed " + std::to_string(seed));
                course->race.lapCount = 3;
                Seat({{Tuna, levels[level]}, {Salmon, levels[level]}, {Squid, levels[level]}, {Octopus, levels[level]}});
                course->race.raceSeed = seed;
                BeginRace();
                ASSERT_TRUE(course->drivingLine.Ready());
                int frames = 0;
                EXPECT_LE(LongestWithoutGate(*this, *course, 60 * 150, &frames), family.mostWithoutGate);
                ASSERT_EQ(course->race.phase, RacePhase::Results) << "not every racer finished in " << frames << " frames";
                for (int seat = 0; seat < kSeatCount; ++seat) {
                    ASSERT_NE(course->race.totalTime[seat], NoTime) << "seat " << seat;
                    total[level] += course->race.totalTime[seat];
                }
            }
        if (!family.levelsInOrder) continue;
        EXPECT_LT(total[0], total[1]) << name << ": 強 should beat 中";
        EXPECT_LT(total[1], total[2]) << name << ": 中 should beat 弱";
    }
}

// A racer put down facing into a wall, into a corner, or nose to nose with
// another in a lane gets free and on to the next gates.
TEST_F(CpuRaceTest, ARacerPutIntoAWallACornerOrAnotherRacerGetsFree) {
    struct Trap {
        const char* name;
        CourseData (*make)(double);
        std::vector<VectorD> spots;
        std::vector<double> headings;
    };
    const double kPi = 3.14159265358979323846;
    const Trap traps[] = {
        // On the sand ring's right side, pressed against the outer wall and facing it.
        {"against a wall", SandApexCourse, {{490, 0, -60}}, {0.0}},
        // The fingers' outer corner top left, facing into it.
        {"in a corner", FingersCourse, {{-470, 0, 450}}, {3 * kPi / 4}},
        // Two in the narrow lane, nose to nose.
        {"nose to nose", NarrowLaneCourse, {{-100, 0, -215}, {-40, 0, -215}}, {0.0, kPi}},
        // Two nose to nose against the side wall of a lane driven both ways.
        {"nose to nose in a lane driven both ways", OutAndBackCourse, {{-150, 0, 40}, {-90, 0, 40}}, {0.0, kPi}},
        // In the lane's dead end, facing into its corner.
        {"in a lane's dead end", OutAndBackCourse, {{230, 0, 380}}, {kPi / 4}},
    };
    for (const Trap& trap : traps) {
        SCOPED_TRACE(trap.name);
        UseCourse(trap.make(1.0));
        course->race.lapCount = 1;
        std::vector<SeatSetup> seats;
        for (std::size_t k = 0; k < trap.spots.size(); ++k) seats.push_back({k % 2 ? Squid : Tuna, SeatDriver::ComStrong});
        Seat(seats);
        BeginRace();
        for (std::size_t k = 0; k < trap.spots.size(); ++k) {
            course->cars[k]->state.position = trap.spots[k];
            course->cars[k]->state.heading = trap.headings[k];
        }
        int frames = 0;
        EXPECT_LE(LongestWithoutGate(*this, *course, 60 * 60, &frames), kEightSeconds);
        EXPECT_EQ(course->race.phase, RacePhase::Results) << "still racing after " << frames << " frames";
    }
}

// Gari lying on a racer's line, alone or two pieces side by side leaving room
// on one side only, is passed in a lane clear of it by every level and sushi.
TEST_F(CpuRaceTest, ARacerPassesGariLyingOnItsLine) {
    struct Layout {
        const char* name;
        std::vector<double> asides;  // of each piece from the line, across the bottom straight
    };
    const Layout layouts[] = {{"one piece on the line", {0.0}}, {"two pieces, room on one side", {0.0, 30.0}}};
    const SeatDriver levels[] = {SeatDriver::ComStrong, SeatDriver::ComMedium, SeatDriver::ComWeak};
    for (const Layout& gari : layouts)
        for (SeatDriver level : levels)
            for (int sushi : {Tuna, Squid}) {
                SCOPED_TRACE(std::string(gari.name) + ", level " + std::to_string(static_cast<int>(level)) + ", sushi " +
                             std::to_string(sushi));
                CourseData layout = LongStraightCourse(1.0);
                layout.itemAreas.clear();  // only the gari put down below
                UseCourse(std::move(layout));
                course->race.lapCount = 1;
                Seat({{sushi, level}});
                BeginRace();
                // The line point on the bottom straight half way to its end, heading for the right hairpin.
                const DrivingLine& line = course->drivingLine;
                int at = 0;
                for (int i = 0; i < line.Size(); ++i)
                    if (line.At(i).z < 0 && std::abs(line.At(i).x - 200) < std::abs(line.At(at).x - 200)) at = i;
                for (double aside : gari.asides) {
                    FieldItem piece;
                    piece.kind = Gari;
                    piece.position = {line.At(at).x, 1.0, line.At(at).z + aside};
                    course->race.items.push_back(piece);
                }
                const Car& car = *course->cars[0];
                for (int n = 0; n < 60 * 12 && car.state.position.x < 400; ++n) {
                    Step();
                    ASSERT_NE(car.state.itemKind, Gari) << "took gari at " << car.state.position.x << ", "
                                                        << car.state.position.z;
                }
                EXPECT_GE(car.state.position.x, 400) << "never got past the gari";
            }
}
