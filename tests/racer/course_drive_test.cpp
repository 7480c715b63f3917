// A tuna driven round each real course by a simple autopilot: it must pass the
// gates in order, stay between the walls, and lose speed on slow ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "menu/scene_state.h"
#include "autopilot.h"
#include "input/input.h"
#include "platform/devices/input_devices.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
constexpr int kAccelerateButton = 0;
constexpr int kLapsToDrive = 2;
constexpr int kFrameLimit = 60 * 60;  // a lap takes well under half a minute

// Gates are lines between two end points on the ground; height plays no part.
VectorD Midpoint(const Gate& gate) { return {(gate.a.x + gate.b.x) / 2.0, 0.0, (gate.a.z + gate.b.z) / 2.0}; }

class CourseDriveTest : public ::testing::TestWithParam<int> {
protected:
    // Failing or skipping here keeps the test body from running, so the bodies may rely on at
    // least one gate and on a car with a loaded model. TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(game.Start());
        course = CCourse::GetInstance();
        input = CInput::GetInstance();
        course->race.lapCount = kLapsToDrive;
        ASSERT_EQ(course->SelectCourse(GetParam()), 0);
        if (course->CurrentCourse().gates.empty()) GTEST_SKIP() << "course file missing or without gates";
        // The other seats are emptied so that the tuna drives alone and no rival can push it off
        // its line.
        for (int seat = 1; seat < kSeatCount; ++seat) course->SetRacer(NoSushi, seat);
        ASSERT_EQ(course->SetRacer(Tuna, 0), 0);
        // A borrowed pointer: the course owns the car. It is fetched after SetRacer, which is what
        // fills the seat.
        car = course->cars[0].get();
        if (car->modelHandle == -1) GTEST_SKIP() << "the sushi model does not load yet";
        input->SetDevice(0, Pad);
        input->padButtonBindings[0][0] = kAccelerateButton;
    }
    void TearDown() override { ClearScriptedPad(1); }

    // Points the stick at the midpoint of the next gate, throttle held.
    void Steer() {
        const CourseData& data = course->CurrentCourse();
        std::size_t next = 0;
        while (next < course->race.gatesPassed[0].size() && course->race.gatesPassed[0][next]) ++next;
        // All flags can be on before they are cleared for the next lap; the target is then the
        // first gate again. This also keeps the index inside the list.
        if (next >= data.gates.size()) next = 0;
        const VectorD to = Midpoint(data.gates[next]) - car->state.position;
        // Headings grow clockwise on screen while +z points up, hence the minus. A gate straight
        // below, at (0, -100), gives pi / 2 and a stick of x = 0, y = 1000, which is down.
        const double heading = std::atan2(-to.z, to.x);
        PadState pad;
        pad.x = static_cast<int>(std::lround(1000 * std::cos(heading)));
        pad.y = static_cast<int>(std::lround(1000 * std::sin(heading)));
        pad.buttons[kAccelerateButton] = 1;
        SetScriptedPad(1, pad);
    }

    Sandbox sandbox;
    HeadlessGame game;
    CCourse* course = nullptr;
    CInput* input = nullptr;
    Car* car = nullptr;
};

TEST_P(CourseDriveTest, TunaPassesEveryGateInOrderBetweenTheWalls) {
    sceneState = RaceSetup;
    int frame = 0;
    int offTrackFrames = 0;
    std::uint32_t lapsSeen = 1;
    int gatesInOrder = 0;
    // The flags as they stood after the previous frame; comparing with them finds the ones that
    // have just come on.
    std::vector<bool> passed(course->CurrentCourse().gates.size(), false);
    for (; frame < kFrameLimit && course->race.lap[0] <= kLapsToDrive; ++frame) {
        // The stick is set before the frame runs, so each frame steers from the position the last
        // one left.
        Steer();
        ASSERT_TRUE(game.Frame());
        if (!OnTrack(course->CurrentCourse(), car->state.position)) ++offTrackFrames;
        // Each gate flag that comes on is the next one in order.
        for (std::size_t g = 0; g < passed.size(); ++g)
            if (course->race.gatesPassed[0][g] && !passed[g]) {
                EXPECT_EQ(static_cast<int>(g), gatesInOrder % static_cast<int>(passed.size()));
                ++gatesInOrder;
            }
        // A new lap starts with no gate passed. The count is set to whole laps, so with 5 gates it
        // becomes 5 on reaching lap 2, and 5 % 5 asks for gate 0 next.
        if (course->race.lap[0] != lapsSeen) {
            lapsSeen = course->race.lap[0];
            passed.assign(passed.size(), false);
            gatesInOrder = static_cast<int>(passed.size()) * static_cast<int>(lapsSeen - 1);
        } else {
            passed = course->race.gatesPassed[0];
        }
    }
    // The lap number starts at 1, so two finished laps show as 3.
    EXPECT_GT(course->race.lap[0], static_cast<std::uint32_t>(kLapsToDrive))
        << "laps completed within " << kFrameLimit << " frames: " << course->race.lap[0] - 1;
    EXPECT_EQ(offTrackFrames, 0);
    EXPECT_LT(course->race.lapTimes[0][0], 30000);
}

TEST_P(CourseDriveTest, SlowGroundTakesSpeedAway) {
    const CourseData& data = course->CurrentCourse();
    if (data.slowZones.empty()) GTEST_SKIP() << "course without slow ground";
    // The first place on the slow ground where a racer counts as on it.
    const auto onSlowGround = [&](VectorD where) {
        car->state.position = where;
        car->state.drag = car->baseDrag;
        car->ApplySlowZones(data.slowZones, {});
        return car->state.drag > car->baseDrag;
    };
    std::optional<VectorD> spot;
    for (const auto& zone : data.slowZones) {
        // Fewer than three points enclose no area; the check also makes zone[0] below valid.
        if (zone.size() < 3) continue;
        IntPoint2 low = zone[0], high = zone[0];
        for (const IntPoint2& p : zone) {
            low = {std::min(low.x, p.x), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.z, p.z)};
        }
        // Walks the zone's bounding box in steps of 4. Both loops test spot, so the search ends at
        // the first hit, and later zones fall straight through.
        for (int x = low.x; !spot && x <= high.x; x += 4)
            for (int z = low.z; !spot && z <= high.z; z += 4)
                if (onSlowGround({double(x), 0.0, double(z)})) spot = VectorD{double(x), 0.0, double(z)};
    }
    ASSERT_TRUE(spot) << "no slow ground a racer can stand on";

    // A frame of coasting at the same speed, once on slow ground and once in the open.
    const auto speedAfterCoasting = [&](VectorD where) {
        car->state.position = where;
        car->state.velocity = {1.0, 0.0, 0.0};
        car->state.throttle = 0.0;
        car->state.drag = car->baseDrag;
        car->ApplySlowZones(data.slowZones, {});
        car->Move({});
        return VectorLengthD(car->state.velocity);
    };
    const double slowed = speedAfterCoasting(*spot);
    // A point far from the course, taken as open ground. At the tuna's drag of 0.045 a speed of
    // 1.0 becomes 0.955, so the slow ground has to bring it below about 0.573 in one frame.
    const double open = speedAfterCoasting({5000.0, 0.0, 5000.0});
    EXPECT_LT(slowed, 0.6 * open);
}

INSTANTIATE_TEST_SUITE_P(RealCourses, CourseDriveTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string("Course") + std::to_string(info.param); });
}  // namespace
