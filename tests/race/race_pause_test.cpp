// The pause of a race: Start or P stops the race and its clock under an
// overlay with "つづける" and "レースをやめる"; Back held leaves like Delete;
// a racer's pad unplugged mid-race pauses it.
#include <algorithm>
#include <string>

#include "app/game.h"
#include "input/input.h"
#include "input/input_action.h"
#include "platform/audio/sound.h"
#include "platform/devices/input_devices.h"
#include "race/race_pause.h"
#include "race_fixture.h"
#include "support/virtual_pad.h"

namespace {
bool Drew(const std::vector<LoggedCall>& calls, const std::string& text) {
    const auto texts = CallsNamed(calls, "DrawTextWithFont");
    return std::any_of(texts.begin(), texts.end(), [&](const LoggedCall& call) { return call.text == text; });
}

class RacePauseTest : public RaceTest {
protected:
    const RacePause& Pause() const { return CurrentRacePause(); }
    int MusicVolume() const { return SoundVolume(CMusic::GetInstance()->sounds[RaceMusic]); }
    void TapKey(int key) { game.Tap(key); }
    // Presses a pad button for one frame.
    void PressOnce(VirtualPad& pad, SDL_GameControllerButton button) {
        // The release comes after the frame and reaches the game with the next one, so the button
        // counts as pressed for one frame.
        pad.Button(button, true);
        ASSERT_TRUE(game.Frame());
        pad.Button(button, false);
    }
};
}  // namespace

TEST_F(RacePauseTest, PPausesTheRaceAndItsClockAndPAgainGoesOn) {
    const int accelerate = CInput::GetInstance()->keyBindings[0][Accelerate];
    BeginRace();
    RunCountdown();
    game.Hold(accelerate);
    game.RunFrames(30);
    const int musicVolume = MusicVolume();

    // P is held, not tapped, to look at the very first paused frame, and it stays down through the
    // 120 frames below: a held key must not toggle the pause again.
    game.Hold(kKeyP);
    ASSERT_TRUE(game.Frame());
    ASSERT_TRUE(Pause().IsPaused());
    const int raceTime = course->race.raceTime;
    const VectorD position = CarOf(0).state.position;
    game.RunFrames(120);  // two seconds, the accelerator held all along
    EXPECT_EQ(course->race.raceTime, raceTime);
    EXPECT_EQ(CarOf(0).state.position.x, position.x);
    EXPECT_EQ(CarOf(0).state.position.z, position.z);
    const auto& calls = game.LastFrameCalls();
    EXPECT_TRUE(Drew(calls, "ポーズ"));
    EXPECT_TRUE(Drew(calls, "つづける"));
    EXPECT_TRUE(Drew(calls, "レースをやめる"));
    EXPECT_LT(MusicVolume(), musicVolume) << "the music goes on softer";
    EXPECT_GT(MusicVolume(), 0);

    game.Release(kKeyP);
    ASSERT_TRUE(game.Frame());
    EXPECT_TRUE(Pause().IsPaused()) << "letting go of P does not resume";
    // Resuming takes a fresh press, which is why P was released for a frame first.
    game.Hold(kKeyP);
    ASSERT_TRUE(game.Frame());
    game.Release(kKeyP);
    EXPECT_FALSE(Pause().IsPaused());
    EXPECT_GT(course->race.raceTime, raceTime);
    // The resuming frame already runs the race, so the clock moves by one frame, at most 17 ms at
    // 60 frames a second, and not by the two paused seconds.
    EXPECT_LE(course->race.raceTime - raceTime, 17) << "the paused time is not race time";
    EXPECT_NE(CarOf(0).state.position.x, position.x);
    EXPECT_EQ(MusicVolume(), musicVolume);
    EXPECT_FALSE(Drew(game.LastFrameCalls(), "ポーズ"));
}

TEST_F(RacePauseTest, StartOnAnyPadPausesTheCountdownToo) {
    VirtualPad first, second;
    BeginRace();
    game.RunFrames(10);
    // Taken before the press: the pausing frame itself must not advance the countdown, so the
    // pause has to take effect ahead of the race update.
    const int countdown = course->race.countdownFrames;
    PressOnce(second, SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(Pause().IsPaused());
    game.RunFrames(60);
    EXPECT_EQ(course->race.countdownFrames, countdown) << "no beat, no start signal while paused";
    EXPECT_EQ(sceneState, RaceCountdown);
    PressOnce(first, SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(Pause().IsPaused());
    // As in the race, the resuming frame counts: one step on from the paused value.
    EXPECT_EQ(course->race.countdownFrames, countdown + 1);
}

TEST_F(RacePauseTest, GoOnResumesAndLeaveFadesOutLikeDelete) {
    BeginRace();
    RunCountdown();
    const std::string records = sandbox.ReadFile(kBestLapPath);

    TapKey(kKeyP);
    ASSERT_TRUE(Pause().IsPaused());
    EXPECT_EQ(Pause().Cursor(), RacePause::GoOn);
    TapKey(kKeyEnter);  // "つづける"
    EXPECT_FALSE(Pause().IsPaused());
    EXPECT_FALSE(course->LeaveUnderWay());

    TapKey(kKeyP);
    TapKey(kKeyDown);
    EXPECT_EQ(Pause().Cursor(), RacePause::LeaveRace);
    // Down went to LeaveRace; the first Up returns to GoOn and the second wraps round to
    // LeaveRace.
    TapKey(kKeyUp);
    TapKey(kKeyUp);
    EXPECT_EQ(Pause().Cursor(), RacePause::LeaveRace) << "two choices, the cursor wraps";
    // One frame instead of a tap, which steps two, so that endCounter can still be seen at 0.
    game.Hold(kKeyEnter);  // "レースをやめる"
    ASSERT_TRUE(game.Frame());
    game.Release(kKeyEnter);
    EXPECT_FALSE(Pause().IsPaused());
    EXPECT_TRUE(course->LeaveUnderWay());
    EXPECT_EQ(course->race.endCounter, 0);
    TapKey(kKeyP);
    EXPECT_FALSE(Pause().IsPaused()) << "a race being left does not pause";
    int frames = 3;  // the choice and the two frames of the tap
    // The bound of 200 keeps a fade that never ends from hanging the test.
    while (sceneState == Racing && frames < 200) {
        ASSERT_TRUE(game.Frame());
        ++frames;
    }
    // endCounter is 0 in the frame of the choice and 120 in the last one, which makes 121 frames.
    EXPECT_EQ(frames, 121) << "the same fade as a held Delete";
    EXPECT_EQ(sceneState, CourseSelectSetup);
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), records) << "a race left unfinished keeps the records";
}

TEST_F(RacePauseTest, LeavingFromThePauseDuringTheCountdownFadesOut) {
    BeginRace();
    game.RunFrames(20);
    TapKey(kKeyP);
    TapKey(kKeyDown);
    TapKey(kKeyEnter);
    int frames = 2;
    while (sceneState == RaceCountdown && frames < 200) {
        ASSERT_TRUE(game.Frame());
        ++frames;
    }
    EXPECT_EQ(frames, 121);
    EXPECT_EQ(sceneState, CourseSelectSetup);
    // 20 frames in, the signal at frame 90 is still ahead. The 121 frames of the fade would have
    // passed it had the countdown run on, and raceTime would no longer be -1.
    EXPECT_EQ(course->race.raceTime, -1) << "the countdown stopped where it was";
}

TEST_F(RacePauseTest, BackHeldForOneSecondLeavesLikeDelete) {
    VirtualPad pad;
    BeginRace();
    RunCountdown();
    pad.Button(SDL_CONTROLLER_BUTTON_BACK, true);
    // 61 held frames are merely counted; the leave begins in the 62nd. Back works here although
    // the test gives no seat a pad.
    game.RunFrames(61);
    EXPECT_EQ(course->race.abortHoldFrames, 61);
    EXPECT_FALSE(course->LeaveUnderWay());
    ASSERT_TRUE(game.Frame());
    EXPECT_TRUE(course->LeaveUnderWay());
    EXPECT_FALSE(Pause().IsPaused());
}

TEST_F(RacePauseTest, ARacersPadLostMidRacePausesUntilItIsBack) {
    VirtualPad pad1, pad2;
    CInput* input = CInput::GetInstance();
    // Seats count from 0 and pads from 1: seat 1 uses pad 2, which is bit 1 of MissingPads and the
    // 2 passed to IsPadConnected.
    input->SetDevice(1, Pad);
    BeginRace();
    RunCountdown();
    game.RunFrames(5);

    pad1.Unplug();  // player 1 is on the keyboard: nothing stops
    ASSERT_TRUE(game.Frame());
    EXPECT_FALSE(Pause().IsPaused());

    pad2.Unplug();
    ASSERT_TRUE(game.Frame());
    ASSERT_TRUE(Pause().IsPaused());
    EXPECT_EQ(Pause().MissingPads(), 0b10u);
    EXPECT_TRUE(Drew(game.LastFrameCalls(), "パッド2 切断"));
    const int raceTime = course->race.raceTime;
    TapKey(kKeyP);
    EXPECT_TRUE(Pause().IsPaused()) << "P does not resume while the pad is missing";

    pad2.Plug();
    // Plugging the pad back clears its missing bit but leaves the race paused; it takes the Start
    // press below to go on.
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(Pause().MissingPads(), 0u);
    EXPECT_FALSE(Drew(game.LastFrameCalls(), "パッド2 切断"));
    EXPECT_EQ(input->IsPadConnected(2), true) << "plugged back, it is pad 2 again";
    PressOnce(pad2, SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(Pause().IsPaused());
    EXPECT_GT(course->race.raceTime, raceTime);

    // Unplugged again, the players may go on without it.
    pad2.Unplug();
    ASSERT_TRUE(game.Frame());
    ASSERT_TRUE(Pause().IsPaused());
    // Enter picks GoOn, which unlike P resumes with the pad still out. MissingPads is then
    // cleared, so the same absent pad does not pause the race again.
    TapKey(kKeyEnter);
    EXPECT_FALSE(Pause().IsPaused());
    EXPECT_EQ(Pause().MissingPads(), 0u);
}

TEST_F(RacePauseTest, APadPlayersPadRumblesOnBumpsSpinsAndTheFinish) {
    VirtualPad pad;
    CInput::GetInstance()->SetDevice(0, Pad);
    course->race.lapCount = 1;
    BeginRace();
    RunCountdown();
    EXPECT_EQ(pad.RumbleCount(), 0);

    // The state is changed by hand in place of a real collision; the next frame has to notice that
    // the counter went up.
    CarOf(0).state.bumps += 1;
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(pad.RumbleCount(), 1) << "a bump";
    EXPECT_GT(pad.LastRumbleLow(), 0);
    CarOf(0).state.bumps += 1;
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(pad.RumbleCount(), 1) << "scraping along a wall is not one rumble a frame";

    CarOf(0).state.spinFrames += 50;  // hit by roe
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(pad.RumbleCount(), 2) << "a spin";
    // spinFrames falls while the spin runs, so a rumble answers a rise in it and not a value above
    // zero.
    game.RunFrames(5);
    EXPECT_EQ(pad.RumbleCount(), 2) << "the spin running down is no news";

    CompleteLap(0);
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(pad.RumbleCount(), 3) << "the finish";

    // A player on the keyboard has the pad of the same number keep still.
    game.RunFrames(30);
    // The 30 frames before this put distance between the bump and the last rumble, so the
    // unchanged count is down to the device and not to rumbles being spaced out.
    CInput::GetInstance()->SetDevice(0, Keyboard);
    CarOf(0).state.bumps += 1;
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(pad.RumbleCount(), 3);
}

TEST_F(RacePauseTest, ARaceStartedWithARacersPadMissingPausesAndNamesIt) {
    VirtualPad pad1;  // pad 2 is not plugged in at all
    CInput* input = CInput::GetInstance();
    input->SetDevice(0, Pad);
    input->SetDevice(1, Pad);
    Seat({0, 1});
    // The pause already comes in the set-up frame, so the scene reaches RaceCountdown with its
    // countdown held.
    BeginRace();
    ASSERT_TRUE(Pause().IsPaused()) << "nobody could drive racer 2";
    EXPECT_EQ(Pause().MissingPads(), 0b10u);
    EXPECT_TRUE(Drew(game.LastFrameCalls(), "パッド2 切断"));
    const int countdown = course->race.countdownFrames;
    game.RunFrames(30);
    EXPECT_EQ(course->race.countdownFrames, countdown);

    // Constructing the pad plugs it in, so it is present from the next frame.
    VirtualPad pad2;
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(Pause().MissingPads(), 0u);
    PressOnce(pad2, SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(Pause().IsPaused());
    game.RunFrames(5);
    EXPECT_FALSE(Pause().IsPaused()) << "a pad seen at the start does not pause again";
}

TEST_F(RacePauseTest, ARaceStartedWithAnUnusedPadMissingDoesNotPause) {
    CInput::GetInstance()->SetDevice(2, Pad);  // seat 3 is empty
    Seat({0, 1});
    BeginRace();
    EXPECT_FALSE(Pause().IsPaused());
    EXPECT_EQ(Pause().MissingPads(), 0u);
}

// However many pads are gone, their names stand clear of the choices.
TEST_F(RacePauseTest, MissingPadsNamesNeverOverlapTheChoices) {
    constexpr int kLineHeight = 30;  // the menu font's 25 pixels and a gap
    VirtualPad pads[kSeatCount];
    CInput* input = CInput::GetInstance();
    for (int seat = 0; seat < kSeatCount; ++seat) input->SetDevice(seat, Pad);
    Seat({0, 1, 2, 3});
    BeginRace();
    RunCountdown();
    for (int missing = 1; missing <= kSeatCount; ++missing) {
        pads[missing - 1].Unplug();
        ASSERT_TRUE(game.Frame());
        // Pads go one by one from the first, so the mask is a run of low bits: with three gone, (1
        // << 3) - 1 is 0b111.
        ASSERT_EQ(Pause().MissingPads(), (1u << missing) - 1);
        std::vector<int> lines;  // the overlay's, from its title to its last choice
        bool overlay = false;
        for (const LoggedCall& call : CallsNamed(game.LastFrameCalls(), "DrawTextWithFont")) {
            // Texts drawn before the title are not the overlay's and are passed over; the title
            // itself is not collected either.
            if (!overlay) {
                overlay = call.text == "ポーズ";
                continue;
            }
            lines.push_back(int(call.args[1]));
            if (call.text == "レースをやめる") break;
        }
        // One line for each missing pad plus the two choices: six with all four gone.
        ASSERT_EQ(lines.size(), std::size_t(missing + 2)) << missing << " pads missing";
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_GE(lines[i], lines[i - 1] + kLineHeight) << missing << " pads missing, line " << i;
        EXPECT_LE(lines.back() + kLineHeight, 600);
    }
}

// Paused in the countdown, the overlay's panel covers the countdown's plate
// (drawn at 400..600 x 200..400) and every text of it stands on the panel;
// BackSpace or a pad's east button goes on as "つづける" does.
TEST_F(RacePauseTest, ThePanelCoversTheCountdownAndBackSpaceOrEastGoesOn) {
    VirtualPad pad;
    BeginRace();
    game.RunFrames(70);  // "2" on its plate
    const int countdown = course->race.countdownFrames;
    TapKey(kKeyP);
    ASSERT_TRUE(Pause().IsPaused());
    ASSERT_EQ(course->race.countdownFrames, countdown);
    ASSERT_TRUE(game.Frame());
    const auto& calls = game.LastFrameCalls();
    const auto plate = std::find_if(calls.begin(), calls.end(), [](const LoggedCall& call) {
        return call.name == "DrawImageStretched" && call.args[0] == 400 && call.args[1] == 200;
    });
    ASSERT_NE(plate, calls.end()) << "the countdown's plate is drawn";
    // The search starts at the plate, so a panel drawn before it, and thus beneath it, does not
    // count. Arguments 0 to 3 are left, top, right and bottom; they must enclose 400..600 x
    // 200..400 and stay under 960 wide.
    const auto panel = std::find_if(plate, calls.end(), [](const LoggedCall& call) {
        return call.name == "DrawRectangle" && call.args[5] == 1 && call.args[0] <= 400 && call.args[1] <= 200 &&
               call.args[2] >= 600 && call.args[3] >= 400 && call.args[2] - call.args[0] < 960;
    });
    ASSERT_NE(panel, calls.end()) << "a panel over the plate, not the whole screen";
    int texts = 0;  // the overlay's, from its title to its last choice
    // Starting at the panel leaves out the countdown's texts drawn under it; the three that count
    // are the title and the two choices.
    for (auto call = panel; call != calls.end() && texts < 3; ++call) {
        if (call->name != "DrawTextWithFont") continue;
        ++texts;
        EXPECT_GE(call->args[0], (*panel).args[0]) << call->text;
        EXPECT_GE(call->args[1], (*panel).args[1]) << call->text;
        EXPECT_LE(call->args[1] + 30, (*panel).args[3]) << call->text;
    }
    EXPECT_EQ(texts, 3);

    TapKey(kKeyBackSpace);
    EXPECT_FALSE(Pause().IsPaused());
    // Leaving closes the pause as well, so IsPaused alone could not tell the two choices apart.
    EXPECT_FALSE(course->playersChoseToLeave);
    TapKey(kKeyP);
    ASSERT_TRUE(Pause().IsPaused());
    PressOnce(pad, SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(Pause().IsPaused());
    EXPECT_FALSE(course->playersChoseToLeave);
}
