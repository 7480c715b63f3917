// Races on course files written in code: the rules that make any course file
// race soundly, whichever way its walls wind and however many gates it has.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "course/course_text.h"
#include "input/input_action.h"
#include "race/course.h"
#include "race/race_state.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
class CourseFileRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Start());
        course = CCourse::GetInstance();
    }

    // The course file becomes the first course, chosen for the next race.
    void Load(const std::string& text) {
        sandbox.WriteFile("test.scsd", text);
        ASSERT_EQ(course->LoadCourseFile(0, sandbox.Path("test.scsd").string()), 0);
        ASSERT_TRUE(course->courses[0].problems.empty()) << course->courses[0].problems[0].what;
        course->SelectCourse(0);
    }

    void Step(const RaceInputFrame& input) {
        RaceInputFrame frame = input;
        frame.clockMs = frames_++ * 1000 / 60;
        course->StepRace(frame);
    }

    // The countdown, standing still.
    void StartAndCountDown() {
        course->StartRace();
        while (course->race.phase == RacePhase::Countdown) Step({});
    }

    Sandbox sandbox;
    HeadlessGame game;
    CCourse* course = nullptr;
    int frames_ = 0;
};

// The same ring with its outer wall and its island each written either way
// round: the race, a player bouncing off the walls among three computer
// racers, is the same frame by frame.
TEST_F(CourseFileRaceTest, ACourseRacesTheSameWhicheverWayItsWallsWind) {
    constexpr int kFrames = 1200;
    std::vector<std::uint64_t> asMade;
    for (bool outer : {false, true})
        for (bool island : {false, true}) {
            SCOPED_TRACE(std::string("outer wall ") + (outer ? "clockwise" : "anticlockwise") + ", island " +
                         (island ? "anticlockwise" : "clockwise"));
            Load(CourseText().Rewound(outer, island).Text());
            course->race.lapCount = 3;
            course->race.raceSeed = 7;
            const int sushi[kSeatCount] = {Tuna, Salmon, Squid, Octopus};
            for (int seat = 0; seat < kSeatCount; ++seat) {
                ASSERT_EQ(course->SetRacer(sushi[seat], seat), 0);
                course->race.seatDriver[seat] = seat == 0 ? SeatDriver::Player : SeatDriver::ComStrong;
            }
            course->cars[0]->SetFreeSteering(true);
            frames_ = 0;
            StartAndCountDown();

            std::vector<std::uint64_t> hashes;
            for (int frame = 0; frame < kFrames; ++frame) {
                // Full throttle towards one screen direction after another,
                // a quarter turn every two seconds: into the walls and along them.
                RaceInputFrame input;
                input.seats[0].holdFrames[Accelerate] = frame + 1;
                input.seats[0].directionActive = true;
                input.seats[0].directionAngle = std::numbers::pi / 2.0 * (1 + frame / 120 % 4);
                Step(input);
                hashes.push_back(HashRaceState(course->race));
            }
            EXPECT_GT(course->cars[0]->state.bumps, 10) << "the player's racer hardly met a wall";
            if (asMade.empty()) {
                asMade = hashes;
                continue;
            }
            for (int frame = 0; frame < kFrames; ++frame)
                ASSERT_EQ(hashes[frame], asMade[frame]) << "the race goes otherwise from frame " << frame;
        }
}

// A course of one gate, the finish line: a racer standing on it, or driving
// through it, counts one lap per pass, however many frames it touches the gate.
TEST_F(CourseFileRaceTest, ALoneGateCountsOneLapPerPass) {
    CourseText text;
    text.gates = {"0 -70 0 -210"};  // across the bottom straight at x = 0
    Load(text.Text());
    course->race.lapCount = 9;
    for (int seat = 1; seat < kSeatCount; ++seat) course->SetRacer(NoSushi, seat);
    ASSERT_EQ(course->SetRacer(Tuna, 0), 0);
    course->race.seatDriver[0] = SeatDriver::Player;
    StartAndCountDown();
    Car& racer = *course->cars[0];

    const VectorD before{-100, 0, -140}, onTheGate{0, 0, -140}, beyond{100, 0, -140};
    struct Stretch {
        const char* what;
        VectorD at;
        int frames;
        unsigned lapAfter;
    };
    const Stretch stretches[] = {
        {"short of the gate", before, 5, 1},   {"standing on it", onTheGate, 20, 2},
        {"gone past it", beyond, 2, 2},        {"back on it", onTheGate, 1, 3},
        {"off it for one frame", beyond, 1, 3}, {"on it again", onTheGate, 30, 4},
    };
    for (const Stretch& s : stretches)
        for (int frame = 0; frame < s.frames; ++frame) {
            racer.state.position = s.at;
            racer.state.velocity = {};
            Step({});
            ASSERT_EQ(course->race.lap[0], s.lapAfter) << s.what << ", frame " << frame;
        }

    // Driven through: the racer touches the gate for many frames on its way.
    racer.state.position = before;
    racer.state.heading = 0.0;
    racer.SetFreeSteering(false);
    int touching = 0;
    for (int frame = 0; frame < 90; ++frame) {
        RaceInputFrame input;
        input.seats[0].holdFrames[Accelerate] = frame + 1;
        Step(input);
        touching += racer.TouchedGate(course->CurrentCourse().gates) == 0;
    }
    ASSERT_GT(racer.state.position.x, 60.0) << "the racer did not get past the gate";
    EXPECT_GT(touching, 3);
    EXPECT_EQ(course->race.lap[0], 5u);
}

// A shipped course file breaking the rules is set aside at start-up as a
// course whose file is missing: nothing to drive round, no lap to count.
TEST(ShippedCourseWithProblems, IsSetAsideWithItsProblemsKnown) {
    Sandbox sandbox;
    CourseText broken;
    broken.starts[2] = "0 0 0";  // in the island
    std::filesystem::remove(sandbox.Path(kShippedCourses[1].file));
    sandbox.WriteFile(kShippedCourses[1].file, broken.Text());
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    const CCourse& course = *CCourse::GetInstance();
    const CourseData& setAside = course.courses[1];
    ASSERT_EQ(setAside.problems.size(), 1u);
    EXPECT_EQ(setAside.problems[0].line, broken.FirstStartLine() + 2);
    EXPECT_TRUE(setAside.walls.empty());
    EXPECT_TRUE(setAside.gates.empty());
    EXPECT_EQ(setAside.gateCount, 0);
    EXPECT_TRUE(setAside.itemAreas.empty());
    EXPECT_EQ(setAside.startPosition[0].x, 0.0);
    // The others are raced as ever.
    EXPECT_TRUE(course.courses[0].problems.empty());
    EXPECT_FALSE(course.courses[0].gates.empty());
}
}  // namespace
