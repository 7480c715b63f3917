/*
 * Checks what the main loop rests on: the life cycle of singletons, the pacing of frames, and the
 * start, running and stopping of a whole headless game. The pacing tests need no game; they drive
 * a CFps of their own on a virtual clock and compare the times at which frames end. The loop tests
 * start the game themselves and then overwrite the global sceneState to put it in the state they
 * want.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/fps.h"
#include "app/game.h"
#include "menu/scene_state.h"
#include "platform/singleton_template.h"
#include "input/input.h"
#include "input/key_names.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "media/music.h"
#include "menu/menu.h"
#include "platform/system.h"
#include "race/course.h"
#include "race/item.h"
#include "racer/camera.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
// Counts its constructions in a static that is never reset, so a second test that created a Probe
// would upset the expected count of 1.
class Probe : public SingletonTemplate<Probe> {
public:
    int Init() override { return 0; }
    static inline int constructed = 0;
    Probe() { ++constructed; }
};

// Runs `frames` paced frames; `work` says how long frame k (1-based) takes.
std::vector<int> FrameEndTimes(int frames, int (*work)(int)) {
    CFps fps;
    fps.Init();
    std::vector<int> ends;
    for (int k = 1; k <= frames; ++k) {
        fps.BeginFrame();
        // The work falls between BeginFrame and the question of how long to wait, so the wait
        // covers what is left of the frame's slot.
        AdvanceVirtualClock(work(k));
        const int wait = fps.MillisecondsToWait();
        // A frame that has overrun its slot has nothing left to wait for and must not sleep.
        if (wait > 0) SleepMilliseconds(wait);
        ends.push_back(NowMilliseconds());
    }
    return ends;
}
}  // namespace

TEST(Singleton, CreatesOnceAndDestroysSafely) {
    EXPECT_EQ(Probe::GetInstance(), nullptr);
    Probe* first = Probe::Create();
    EXPECT_EQ(Probe::Create(), first);
    EXPECT_EQ(Probe::constructed, 1);
    Probe::Destroy();
    EXPECT_EQ(Probe::GetInstance(), nullptr);
    Probe::Destroy();
    EXPECT_EQ(Probe::GetInstance(), nullptr);
}

TEST(FramePacing, FramesEndOnTheSixtiethsOfTheirWindow) {
    SetBackend(Backend::Headless);
    const std::vector<int> ends = FrameEndTimes(61, [](int) { return 1; });
    // The first frame ends 16 ms into the window, so taking 16 off gives the window's start. Frame
    // k ends at k * 1000 / 60 rounded down: 16, 33, 50, and exactly 1000 for k = 60. Rounding each
    // frame by itself would give 960 instead.
    const int start = ends[0] - 16;
    const int expected[] = {16, 33, 50, 66, 83};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(ends[k] - start, expected[k]);
    EXPECT_EQ(ends[59] - start, 1000);
    // Frame 61 opens a new window at the current time.
    EXPECT_EQ(ends[60] - ends[59], 16);
}

TEST(FramePacing, ALateFrameShortensTheNextSleepsOfItsWindowOnly) {
    SetBackend(Backend::Headless);
    // Frame 2 takes 40 ms: it ends late, frame 3 makes up the rest.
    const std::vector<int> ends = FrameEndTimes(63, [](int k) { return k == 2 ? 40 : k == 60 ? 100 : 0; });
    const int start = ends[0] - 16;
    EXPECT_EQ(ends[1] - start, 56);  // no sleep after the late frame
    EXPECT_EQ(ends[2] - start, 56);  // already past slot 50: no sleep either
    EXPECT_EQ(ends[3] - start, 66);  // back on the schedule
    // Frame 60 overran by 100 ms; the new window starts from the real time.
    EXPECT_EQ(ends[60] - ends[59], 16);
    // Frame 59 ends at 983 and frame 60 at 1083. The new window opens there, so frames 61 and 62
    // end at 1099 and 1116, which is 16 and 33 later.
    EXPECT_EQ(ends[61] - ends[59], 33);
}

// Starting is left to the tests, since one of them starts and stops the same game several times.
class GameLoopTest : public ::testing::Test {
protected:
    Sandbox sandbox;
    HeadlessGame game;
};

TEST_F(GameLoopTest, StartupCreatesEveryServiceAndShutdownRemovesThem) {
    ASSERT_TRUE(game.Start());
    EXPECT_NE(CInput::GetInstance(), nullptr);
    EXPECT_NE(CCamera::GetInstance(), nullptr);
    EXPECT_NE(CMusic::GetInstance(), nullptr);
    EXPECT_NE(CComputerGraphic::GetInstance(), nullptr);
    EXPECT_NE(CFont::GetInstance(), nullptr);
    EXPECT_NE(CMenu::GetInstance(), nullptr);
    EXPECT_NE(CFps::GetInstance(), nullptr);
    EXPECT_EQ(CItem::GetInstance()->course, CCourse::GetInstance());
    EXPECT_EQ(sceneState, TitleSetup);
    EXPECT_EQ(keyNames[0x2C], "Z");
    game.Stop();
    EXPECT_EQ(CInput::GetInstance(), nullptr);
    EXPECT_EQ(CCourse::GetInstance(), nullptr);
    EXPECT_EQ(CMenu::GetInstance(), nullptr);
    EXPECT_TRUE(sandbox.Exists("Data/Config/KeyConfig.cfg"));
}

TEST_F(GameLoopTest, EscapeEndsTheLoopFromAnyStateAndStillSavesBestLaps) {
    for (int state : {Title, KeyConfig, CourseSelect, SushiSelect, Racing, Result}) {
        ASSERT_TRUE(game.Start());
        game.RunFrames(2);
        sceneState = state;
        game.Hold(kKeyEscape);
        const std::int64_t presented = PresentedFrameCount();
        EXPECT_FALSE(game.Frame()) << state;
        EXPECT_EQ(PresentedFrameCount(), presented) << "nothing more happens in that frame";
        EXPECT_EQ(sceneState, state);
        game.Stop();
        EXPECT_TRUE(sandbox.Exists("Data/Course/BestLap.dat")) << state;
        // Removed so that the next pass finds the file only if its own shutdown wrote it.
        std::filesystem::remove(sandbox.Path("Data/Course/BestLap.dat"));
    }
}

TEST_F(GameLoopTest, QuitAndAClosedWindowEndTheLoopBeforeTheFrame) {
    ASSERT_TRUE(game.Start());
    game.RunFrames(1);
    sceneState = Quit;
    EXPECT_FALSE(GameShouldContinue());
    // Leaves Quit again, so that the closed window alone can be what ends the loop.
    sceneState = Title;
    RequestWindowClose();
    EXPECT_FALSE(GameShouldContinue());
}
