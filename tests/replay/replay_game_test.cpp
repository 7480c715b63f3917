// Races run in the (headless) game are saved as they end, and the saved race
// runs again to the same state, frame checks and lap times included: watched
// in the game, or checked by the game's own command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "app/replay_session.h"
#include "course/course_text.h"
#include "input/input.h"
#include "menu/scene_state.h"
#include "autopilot.h"
#include "race/race_state.h"
#include "replay/replay_player.h"
#include "replay_fixture.h"

namespace {
constexpr int kKeyR = 0x13;

struct Outcome {
    int totalTime[kSeatCount];
    std::vector<int> lapTimes[kSeatCount];
};

Outcome OutcomeOf(const CCourse& course) {
    Outcome outcome;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        outcome.totalTime[seat] = course.race.totalTime[seat];
        outcome.lapTimes[seat] = course.race.lapTimes[seat];
    }
    return outcome;
}

void ExpectSameOutcome(const Outcome& a, const Outcome& b) {
    for (int seat = 0; seat < kSeatCount; ++seat) {
        EXPECT_EQ(a.totalTime[seat], b.totalTime[seat]) << "seat " << seat;
        EXPECT_EQ(a.lapTimes[seat], b.lapTimes[seat]) << "seat " << seat;
    }
}

bool Drew(const std::vector<LoggedCall>& calls, const std::string& text) {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const LoggedCall& call) { return call.name == "DrawTextWithFont" && call.text == text; });
}

// Runs the game's own executable in the working folder; its exit status and output.
std::pair<int, std::string> RunGameBinary(const std::string& arguments) {
    const std::string command = std::string(ZARNETTO_GAME_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string output;
    std::array<char, 256> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
}  // namespace

class RecordedRace : public ReplayTest {
protected:
    // A one-lap race from the sushi page's "ゲーム開始" on, as the loop runs
    // it, the autopilot driving all four seats, until the results page shows.
    void RaceToResults(int courseIndex) {
        course->race.lapCount = 1;
        course->SelectCourse(courseIndex);
        SeatEveryone();
        sceneState = RaceSetup;
        int frames = 0;
        while (sceneState != Result && frames < 60 * 150) {
            // Hands off once everyone is home, or a brake tap would leave the results.
            if (sceneState != RaceSetup && sceneState != RaceCountdown && sceneState != Racing)
                ReleaseAutopilotPads();
            else
                for (int seat = 0; seat < kSeatCount; ++seat) SteerSeatWithAutopilot(seat);
            ASSERT_TRUE(game.Frame());
            ++frames;
        }
        ReleaseAutopilotPads();
        ASSERT_EQ(sceneState, Result) << "the race did not end";
    }
    // As the sushi page leaves them: a fresh racer of each kind on the grid.
    void SeatEveryone() {
        for (int seat = 0; seat < kSeatCount; ++seat) course->SetRacer(seat, seat);
    }
    // R on the results page: the race just run, from its countdown.
    void WatchFromResults() {
        ASSERT_EQ(sceneState, Result);
        game.Hold(kKeyR);
        ASSERT_TRUE(game.Frame());
        game.Release(kKeyR);
        ASSERT_TRUE(WatchingReplay());
    }
    // Runs frames until the page is showing (its setup frame passed).
    void RunUntil(int scene, int limit) {
        for (int frames = 0; sceneState != scene && frames < limit; ++frames) ASSERT_TRUE(game.Frame());
        ASSERT_EQ(sceneState, scene);
    }
};

TEST_F(RecordedRace, SavedRaceRunsAgainToTheSameEnd) {
    RaceToResults(0);
    const Outcome live = OutcomeOf(*course);
    ASSERT_LT(live.totalTime[0], NoTime);
    ASSERT_TRUE(sandbox.Exists(kLastReplayPath));

    const ReplayReading reading = ReadReplayFile(kLastReplayPath);
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_EQ(reading.replay.header.seats[1].sushi, Salmon);
    EXPECT_EQ(reading.replay.hashes.size(), reading.replay.frameCount / 60);

    ReplayPlayer player;
    ASSERT_EQ(player.Begin(*course, reading.replay), "");
    while (player.Step(*course)) ASSERT_EQ(player.MismatchFrame(), 0u) << "at frame " << player.FramesPlayed();
    player.End(*course);
    EXPECT_EQ(course->race.phase, RacePhase::Results);
    ExpectSameOutcome(live, OutcomeOf(*course));
    EXPECT_EQ(player.LastHash(), reading.replay.finalHash);

    // The game checks it the same way from its command line.
    const auto [status, output] = RunGameBinary(std::string("--replay ") + kLastReplayPath + " --verify");
    EXPECT_EQ(status, 0) << output;
    char expected[64];
    std::snprintf(expected, sizeof expected, "seat 1 tuna: %d (total %d)\n", live.lapTimes[0][0], live.totalTime[0]);
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_NE(output.find("state hash "), std::string::npos) << output;
}

TEST_F(RecordedRace, AStateThatDiffersIsNamedByItsFrame) {
    RaceToResults(2);
    Replay replay = ReadReplayFile(kLastReplayPath).replay;
    ASSERT_GE(replay.hashes.size(), 3u);
    replay.hashes[2] ^= 1;  // as if the race had gone otherwise by its third second
    ASSERT_TRUE(WriteReplayFile(sandbox.Path("other.zrp").string(), EncodeReplay(replay)));
    const auto [status, output] = RunGameBinary("--replay other.zrp --verify");
    EXPECT_EQ(status, 3) << output;
    EXPECT_NE(output.find("mismatch after frame 180 of"), std::string::npos) << output;

    sandbox.WriteFile("junk.zrp", "ZRPL\x01\x00junk");
    const auto [junkStatus, junkOutput] = RunGameBinary("--replay junk.zrp --verify");
    EXPECT_EQ(junkStatus, 2) << junkOutput;
    EXPECT_NE(junkOutput.find("junk.zrp: the replay file is damaged"), std::string::npos) << junkOutput;
}

TEST_F(RecordedRace, WatchingShowsTheSameRaceAndItsResultsGoOnAsBefore) {
    RaceToResults(1);
    const Outcome live = OutcomeOf(*course);
    const std::string firstRace = sandbox.ReadFile(kLastReplayPath);

    // R on the results page: the race just run, from its countdown.
    game.Hold(kKeyR);
    ASSERT_TRUE(game.Frame());
    game.Release(kKeyR);
    EXPECT_TRUE(WatchingReplay());
    EXPECT_EQ(sceneState, RaceCountdown);
    EXPECT_EQ(course->race.countdownFrames, 0);
    // It says so, and names player 1's own button (the race was run on pads).
    EXPECT_TRUE(Drew(game.LastFrameCalls(), "リプレイ　ボタン2長押しで早送り　ボタン3で戻る"));
    CInput::GetInstance()->SetDevice(0, Keyboard);
    ASSERT_TRUE(game.Frame());
    EXPECT_TRUE(Drew(game.LastFrameCalls(), "リプレイ　Z長押しで早送り　BackSpaceで戻る"));
    // Accelerate held plays it faster.
    game.Hold(kKeyEnter);
    int frames = 0;
    while (sceneState != Result && frames < 60 * 150) {
        ASSERT_TRUE(game.Frame());
        ++frames;
    }
    game.Release(kKeyEnter);
    ASSERT_EQ(sceneState, Result);
    game.Frame();
    const ReplayReading reading = ReadReplayFile(kLastReplayPath);
    EXPECT_LT(frames, static_cast<int>(reading.replay.frameCount) / 3);
    ExpectSameOutcome(live, OutcomeOf(*course));
    // Watching records nothing: the saved race is still the one run.
    EXPECT_EQ(sandbox.ReadFile(kLastReplayPath), firstRace);
    EXPECT_FALSE(sandbox.Exists(kPreviousReplayPath));

    game.Tap(kKeyEnter);  // "コース選択へ戻る" leads where it always does
    game.Frame();
    EXPECT_EQ(sceneState, CourseSelect);
}

TEST_F(RecordedRace, AWatchedRaceIsLeftBackToTheResultsOfTheRaceRun) {
    RaceToResults(1);
    const Outcome live = OutcomeOf(*course);
    const std::string firstRace = sandbox.ReadFile(kLastReplayPath);
    PadState eastDown{};
    eastDown.buttons[PadEast] = 1;
    const struct {
        const char* way;
        int key;          // held until the replay is left, or -1
        bool eastButton;  // the first pad's east button instead
        int framesToLeave;
    } ways[] = {
        {"BackSpace", kKeyBackSpace, false, 1},
        {"the pad's east button", -1, true, 1},
        {"Delete held a second", kKeyDelete, false, 61},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        WatchFromResults();
        game.RunFrames(300);  // into the racing
        ASSERT_EQ(sceneState, Racing);
        if (way.key >= 0) game.Hold(way.key);
        if (way.eastButton) SetScriptedPad(1, eastDown);
        int frames = 0;
        while (WatchingReplay() && frames < 200) {
            ASSERT_TRUE(game.Frame());
            ++frames;
        }
        if (way.key >= 0) game.Release(way.key);
        if (way.eastButton) ClearScriptedPad(1);
        EXPECT_FALSE(WatchingReplay());
        EXPECT_EQ(frames, way.framesToLeave);
        RunUntil(Result, 3);
        // The results of the race run, not those of the replay left half way.
        ExpectSameOutcome(live, OutcomeOf(*course));
        game.RunFrames(2);
        EXPECT_EQ(sceneState, Result) << "the key that left the replay does not leave the results too";
    }
    EXPECT_EQ(sandbox.ReadFile(kLastReplayPath), firstRace);
    EXPECT_FALSE(sandbox.Exists(kPreviousReplayPath));

    // Delete let go before a second does not leave; P stops the replay where
    // it stands and P again goes on.
    WatchFromResults();
    game.Hold(kKeyDelete);
    game.RunFrames(40);
    game.Release(kKeyDelete);
    game.RunFrames(40);
    EXPECT_TRUE(WatchingReplay());
    game.Tap(kKeyP);
    const int countdown = course->race.countdownFrames;
    game.RunFrames(30);
    EXPECT_EQ(course->race.countdownFrames, countdown);
    EXPECT_TRUE(Drew(game.LastFrameCalls(), "リプレイ 一時停止中　ボタン3で戻る"));
    game.Tap(kKeyP);
    game.RunFrames(30);
    EXPECT_GT(course->race.countdownFrames, countdown);
}

TEST_F(RecordedRace, AReplayWatchedFromTheCommandLineLeadsBackToTheTitle) {
    RaceToResults(0);
    const ReplayReading reading = ReadReplayFile(kLastReplayPath);
    ASSERT_TRUE(reading.ok) << reading.error;
    sceneState = TitleSetup;
    ASSERT_TRUE(game.Frame());

    // Left half way with BackSpace.
    ASSERT_EQ(WatchReplay(reading.replay, WatchedFrom::CommandLine), "");
    game.RunFrames(100);
    game.Tap(kKeyBackSpace);
    EXPECT_FALSE(WatchingReplay());
    RunUntil(Title, 3);

    // Watched to its results, whose way back leads to the title too.
    ASSERT_EQ(WatchReplay(reading.replay, WatchedFrom::CommandLine), "");
    game.Hold(kKeyEnter);
    for (int frames = 0; sceneState != Result && frames < 60 * 150; ++frames) ASSERT_TRUE(game.Frame());
    game.Release(kKeyEnter);
    RunUntil(Result, 1);
    game.Frame();
    game.Tap(kKeyEnter);
    RunUntil(Title, 3);
}

TEST_F(RecordedRace, EachRaceKeepsThePreviousOneAndALeftRaceIsSavedToo) {
    RaceToResults(0);
    const std::string first = sandbox.ReadFile(kLastReplayPath);
    // A second race, left with Delete after a few seconds. The autopilot's
    // pads are gone, so it is raced on the keyboard (a racer's missing pad
    // would pause it).
    course->SelectCourse(1);
    SeatEveryone();
    for (int seat = 0; seat < kSeatCount; ++seat) CInput::GetInstance()->SetDevice(seat, Keyboard);
    sceneState = RaceSetup;
    game.RunFrames(200);
    game.Hold(kKeyDelete);
    for (int frames = 0; sceneState != CourseSelect && frames < 400; ++frames) ASSERT_TRUE(game.Frame());
    game.Release(kKeyDelete);
    ASSERT_EQ(sceneState, CourseSelect);
    EXPECT_EQ(sandbox.ReadFile(kPreviousReplayPath), first);
    const ReplayReading reading = ReadReplayFile(kLastReplayPath);
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_EQ(reading.replay.header.courseIndex, 1);

    ReplayPlayer player;
    ASSERT_EQ(player.Begin(*course, reading.replay), "");
    while (player.Step(*course)) ASSERT_EQ(player.MismatchFrame(), 0u) << "at frame " << player.FramesPlayed();
    player.End(*course);
    EXPECT_EQ(course->race.phase, RacePhase::Left);
}

TEST_F(RecordedRace, ARaceOnAChangedCourseIsRefused) {
    RaceToResults(0);
    Replay replay = ReadReplayFile(kLastReplayPath).replay;
    replay.header.courseHash ^= 1;
    ReplayPlayer player;
    EXPECT_EQ(player.Begin(*course, replay), "the course file has changed since this race was recorded");
    ASSERT_TRUE(WriteReplayFile(sandbox.Path("old.zrp").string(), EncodeReplay(replay)));
    const auto [status, output] = RunGameBinary("--replay old.zrp --verify");
    EXPECT_EQ(status, 2) << output;
    EXPECT_NE(output.find("the course file has changed since this race was recorded"), std::string::npos) << output;
}

// A race on a player's course names the course by its file's content: it is
// watched wherever the list now holds that file, and where no listed course
// has it, the player is told so.
TEST_F(RecordedRace, ARaceOnAPlayersCourseFindsItsCourseByItsContent) {
    sandbox.WriteFile("Data/Course/User/ring.scsd", CourseText().Text());
    course->LoadCourseList();
    const int ring = course->CourseCount() - 1;
    ASSERT_TRUE(course->CanRace(ring));
    // Computers drive: they find their way round any course.
    for (SeatDriver& driver : course->race.seatDriver) driver = SeatDriver::ComStrong;
    RaceToResults(ring);
    const ReplayReading reading = ReadReplayFile(kLastReplayPath);
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_EQ(reading.replay.header.courseIndex, ring);

    // Renamed, with another course now listed before it.
    std::filesystem::rename(sandbox.Path("Data/Course/User/ring.scsd"), sandbox.Path("Data/Course/User/z-ring.scsd"));
    CourseText other;
    other.starts[0] = "-40 -120 0";
    sandbox.WriteFile("Data/Course/User/a-other.scsd", other.Text());
    course->LoadCourseList();
    ReplayPlayer player;
    ASSERT_EQ(player.Begin(*course, reading.replay), "");
    EXPECT_EQ(course->race.courseIndex, ring + 1);
    while (player.Step(*course)) ASSERT_EQ(player.MismatchFrame(), 0u) << "at frame " << player.FramesPlayed();
    player.End(*course);

    std::filesystem::remove(sandbox.Path("Data/Course/User/z-ring.scsd"));
    course->LoadCourseList();
    ReplayPlayer without;
    EXPECT_EQ(without.Begin(*course, reading.replay),
              "the course this race was run on is not here (a player's course, file " +
                  CourseHashText(reading.replay.header.courseHash) + ")");
}
