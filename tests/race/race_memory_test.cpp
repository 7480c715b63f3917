// A long session (an online lobby, the lap tool's thousands of races) must
// not grow with every race: a racer set up again releases what the last one
// held, its model copy and collision included.
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "media/computer_graphic.h"
#include "platform/collision/collision.h"
#include "platform/model/model_registry.h"
#include "race_fixture.h"
#include "racer/car_collision.h"

namespace {
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Under the sanitizers the heap is not malloc's, and mallinfo2 sees nothing.
bool HeapIsMeasurable() {
    const std::size_t before = HeapInUse();
    const auto block = std::make_unique<char[]>(1 << 20);
    block[0] = 1;
    return HeapInUse() >= before + (1 << 20);
}
}  // namespace

class RaceMemoryTest : public RaceTest {
protected:
    // A race of the four seats as the lap tool runs it: set up, then stepped
    // straight through the race update, never presenting a frame.
    void SteppedRace() {
        Seat({0, 1, 2, 3});
        sceneState = RaceCountdown;
        course->StartRace();
        for (int frame = 0; frame < 150; ++frame) {
            RaceInputFrame input;
            input.clockMs = frame * 1000 / 60;
            course->StepRace(input);
        }
    }

    // A race as the game runs it: the set-up frame, the countdown and a
    // little racing, frame by frame.
    void FramedRace() {
        Seat({0, 1, 2, 3});
        BeginRace();
        RunCountdown();
        game.RunFrames(30);
    }
};

TEST_F(RaceMemoryTest, RacesOneAfterAnotherKeepOnlyAFewHundredBytesARacer) {
    if (!HeapIsMeasurable()) GTEST_SKIP() << "mallinfo2 does not see this build's heap";
    struct Case {
        const char* name;
        std::function<void()> race;
        int races;
    };
    const Case cases[] = {
        {"set-ups only", [this] { Seat({0, 1, 2, 3}); }, 200},
        {"stepped without frames", [this] { SteppedRace(); }, 200},
        {"frame by frame", [this] { FramedRace(); }, 40},
    };
    constexpr double kBytesPerRacer = 2048;
    for (const Case& c : cases) {
        // The first races fill what is reused afterwards: vectors at their
        // working size, the record of the current frame's calls at its limit.
        for (int race = 0; race < 20; ++race) c.race();
        const std::size_t before = HeapInUse();
        for (int race = 0; race < c.races; ++race) c.race();
        const double perRacer = (double(HeapInUse()) - double(before)) / (c.races * kSeatCount);
        std::printf("%-24s %8.0f bytes kept per racer set up\n", c.name, perRacer);
        EXPECT_LT(perRacer, kBytesPerRacer) << c.name;
    }
}

// More set-ups than there can be model copies at once: every racer still has
// its model and a collision body where it stands, and the copies held are only
// those of the racers seated.
TEST_F(RaceMemoryTest, RacersSetUpAgainAndAgainKeepTheirModelAndCollision) {
    CComputerGraphic* graphic = CComputerGraphic::GetInstance();
    ASSERT_NE(graphic, nullptr);
    Seat({0, 1, 2, 3});
    const std::size_t heldForOneRace = graphic->modelCopies.size();
    ASSERT_GE(heldForOneRace, static_cast<std::size_t>(kSeatCount));
    for (int race = 0; race < kMaxModelCopies / kSeatCount + 1; ++race) Seat({0, 1, 2, 3});
    EXPECT_EQ(graphic->modelCopies.size(), heldForOneRace);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        Car& car = CarOf(seat);
        ASSERT_NE(ModelMesh(car.modelHandle), nullptr) << "seat " << seat;
        car.PlaceModel();
        EXPECT_GT(CountModelSphereTouches(car.modelHandle, kCollisionFrame, ToFloat(car.state.position), 20.0f, 1), 0)
            << "seat " << seat;
    }
}
