// Steady frames must not touch the heap: an allocation in the frame loop is a
// stall waiting to happen and slow growth over a long session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "app/game.h"
#include "menu/scene_state.h"
#include "autopilot.h"
#include "platform/call_log.h"
#include "platform/random.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

// Every allocation of this test program passes through here. GCC cannot see
// that these deletes pair with the news below, both on malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (counting) ++allocations;
    const std::size_t align = static_cast<std::size_t>(alignment);
    if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace {
class FrameAllocations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Start());
        SeedRandom(1);  // the same items, slicks and roe every run
        // The real game records no calls; the record would allocate.
        SetCallLogging(false);
    }
    void TearDown() override { ReleaseAutopilotPads(); }

    // Heap allocations made by the game over n frames (the autopilot's pad
    // feeding is not counted).
    long CountOver(int frames, bool racing) {
        long total = 0;
        for (int frame = 0; frame < frames; ++frame) {
            if (racing)
                for (int seat = 0; seat < kSeatCount; ++seat) SteerSeatWithAutopilot(seat);
            allocations = 0;
            counting = true;
            const bool ran = game.Frame();
            counting = false;
            total += allocations;
            if (!ran) ADD_FAILURE() << "the game stopped";
        }
        return total;
    }

    Sandbox sandbox;
    HeadlessGame game;
};

TEST_F(FrameAllocations, TitleFramesAllocateNothing) {
    game.RunFrames(30);
    ASSERT_EQ(sceneState, Title);
    EXPECT_EQ(CountOver(120, false), 0);
}

// Players' seats only, computer racers of every level beside a player, and
// four computers (their decisions are made inside the race update every frame).
struct SeatsCase {
    const char* name;
    SeatDriver drivers[kSeatCount];
};
const SeatsCase kSeatsCases[] = {
    {"players", {SeatDriver::Player, SeatDriver::Player, SeatDriver::Player, SeatDriver::Player}},
    {"computers of every level",
     {SeatDriver::ComStrong, SeatDriver::ComMedium, SeatDriver::ComWeak, SeatDriver::Player}},
    {"four computers", {SeatDriver::ComWeak, SeatDriver::ComStrong, SeatDriver::ComMedium, SeatDriver::ComStrong}},
};

TEST_F(FrameAllocations, RaceFramesAllocateNothingOnAnyCourse) {
    CCourse* course = CCourse::GetInstance();
    for (const SeatsCase& seats : kSeatsCases)
        for (int index = 0; index < kShippedCourseCount; ++index) {
            course->SelectCourse(index);
            for (int seat = 0; seat < kSeatCount; ++seat) {
                course->SetRacer(seat, seat);
                course->race.seatDriver[seat] = seats.drivers[seat];
            }
            sceneState = RaceSetup;
            CountOver(130 + 400, true);
            ASSERT_EQ(sceneState, Racing) << seats.name;
            ASSERT_EQ(course->HasComputerRacer(), seats.drivers[0] != SeatDriver::Player) << seats.name;
            EXPECT_EQ(CountOver(120, true), 0) << kShippedCourses[index].file << ", " << seats.name;
        }
    for (SeatDriver& driver : course->race.seatDriver) driver = SeatDriver::Player;
}
}  // namespace
