#include "app/replay_session.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "app/race_runner.h"
#include "app/race_scene.h"
#include "app/replay_watch_line.h"
#include "menu/scene_state.h"
#include "input/input.h"
#include "input/key_names.h"
#include "media/font.h"
#include "media/music.h"
#include "platform/files/files.h"
#include "platform/system.h"
#include "race/course.h"
#include "race/race_state.h"
#include "replay/ghost.h"
#include "replay/replay_player.h"
#include "replay/replay_recorder.h"

namespace {
constexpr int kKeyR = 0x13;
constexpr int kPadNorthButton = 3;
constexpr int kFastForwardSteps = 4;
// Delete (or a pad's Back) held this long leaves, as it leaves a race.
constexpr int kLeaveHoldFrames = 60;

void SaveLastRace(const Replay& replay) {
    WriteReplayFile(PlayerFilePath(kLastReplayPath), EncodeReplay(replay), PlayerFilePath(kPreviousReplayPath));
}

struct Replays {
    ReplayRecorder recorder{GameVersion(), SaveLastRace};
    Ghost ghost;
    ReplayPlayer player;
    bool watching = false;  // a recorded race is on the screen
    bool paused = false;
    int leaveHeldFrames = 0;
    WatchedFrom from = WatchedFrom::CommandLine;
    // Watched from the results: the race they show, put back when watching is left.
    RaceState results;
    // Watched from the command line to its results: their way back leads to the title.
    bool titleAfterResults = false;
    bool replayKeyWasDown = true;
};

std::unique_ptr<Replays>& State() {
    static std::unique_ptr<Replays> replays;
    return replays;
}


bool ReplayKeyDown() {
    const CInput* input = CInput::GetInstance();
    if (!input) return false;
    if (input->IsKeyDown(kKeyR)) return true;
    for (int player = 0; player < kPlayerCount; ++player)
        if (input->GetDevice(player) == Pad && input->IsPadButtonDown(player, kPadNorthButton)) return true;
    return false;
}

}  // namespace

void StartReplays() {
    State() = std::make_unique<Replays>();
    if (CCourse* course = CCourse::GetInstance()) {
        course->listeners.push_back(&State()->recorder);
        course->listeners.push_back(&State()->ghost);
    }
}

void StopReplays() {
    if (!State()) return;
    if (CCourse* course = CCourse::GetInstance()) {
        std::erase(course->listeners, &State()->recorder);
        std::erase(course->listeners, &State()->ghost);
    }
    State().reset();
}

namespace {
// The game's ears and its recorder.
class GameSink : public RaceStepSink {
public:
    void Shown(const RaceEvents& events) override { HearRace(events); }
    void Confirmed(const RaceInputFrame& frame, bool raceEnded, std::uint64_t hashAfter) override {
        if (State()) State()->recorder.RecordStep(frame, raceEnded, hashAfter);
    }
    bool WantsHash(bool raceEnded) const override {
        return State() && State()->recorder.KeepsHashOfNextStep(raceEnded);
    }
    void HandedOver(unsigned seats) override {
        if (State()) State()->recorder.RecordHandOver(seats);
    }
};
}  // namespace

RaceStepSink& GameRaceSink() {
    static GameSink sink;
    return sink;
}

void KeepUnfinishedRace() {
    if (State()) State()->recorder.KeepUnfinished();
}

std::string WatchReplay(const Replay& replay, WatchedFrom from) {
    Replays* replays = State().get();
    CCourse* course = CCourse::GetInstance();
    if (!replays || !course) return "the game is not running";
    if (from == WatchedFrom::Results) replays->results = course->race;
    const std::string refused = replays->player.Begin(*course, replay);
    if (!refused.empty()) {
        if (from == WatchedFrom::Results) course->RestoreRace(replays->results);
        return refused;
    }
    sceneState = RaceCountdown;
    if (CMusic* music = CMusic::GetInstance()) music->PlayMusic(RaceMusic);
    replays->watching = true;
    replays->paused = false;
    replays->leaveHeldFrames = 0;
    replays->from = from;
    replays->titleAfterResults = false;
    return "";
}

const GhostPoint* ShownGhost() { return State() ? State()->ghost.Shown() : nullptr; }

bool WatchingReplay() { return State() && State()->watching; }

namespace {
void SetPaused(Replays& replays, bool paused) {
    replays.paused = paused;
    if (CMusic* music = CMusic::GetInstance()) music->SoftenMusic(paused);
}

// BackSpace (any Brake, a pad's east button) at once, Delete or Back held
// for a second: back to the page watching was started from.
bool WatcherLeaves(Replays& replays, const CInput* input) {
    if (!input) return false;
    const bool held = input->IsKeyDown(kKeyDelete) || input->LeaveButtonHeld();
    replays.leaveHeldFrames = held ? replays.leaveHeldFrames + 1 : 0;
    return input->MenuHoldFrames(Brake) == 1 || replays.leaveHeldFrames > kLeaveHoldFrames;
}

// The recording's frames, as many a display frame as the watcher asks for.
// A watched race is not recorded again: nothing it runs is confirmed.
class WatchedFrames : public RaceFrameSource {
public:
    WatchedFrames(ReplayPlayer& player, int steps) : player_(player), steps_(steps) {}
    bool Advance(CCourse& course, RaceStepSink& sink) override {
        for (int step = 0; step < steps_ && IsRaceOn(course.race.phase); ++step) {
            if (!player_.Step(course)) break;
            sink.Shown(course.events);
        }
        return true;  // the scenes follow it even while it is paused
    }

private:
    ReplayPlayer& player_;
    int steps_;
};

void LeaveWatching(Replays& replays, CCourse& course) {
    replays.player.End(course);
    replays.watching = false;
    SetPaused(replays, false);
    if (replays.from == WatchedFrom::Results) {
        course.RestoreRace(replays.results);
        sceneState = ResultSetup;
    } else {
        sceneState = TitleSetup;
    }
}
}  // namespace

void RunWatchedRace() {
    Replays* replays = State().get();
    CCourse* course = CCourse::GetInstance();
    if (!replays || !course) return;
    const CInput* input = CInput::GetInstance();
    const bool leaving = WatcherLeaves(*replays, input);
    if (!leaving && input && input->PausePressed()) SetPaused(*replays, !replays->paused);
    const bool fast = input && input->MenuHoldFrames(Accelerate) > 0;
    const int steps = leaving || replays->paused ? 0 : fast ? kFastForwardSteps : 1;
    WatchedFrames frames(replays->player, steps);
    RunRaceFrame(*course, frames, GameRaceSink());
    course->DrawRace();
    DrawReplayWatchLine(CFont::GetInstance(), ReplayWatchLine(input, replays->paused));
    if (leaving) return LeaveWatching(*replays, *course);
    // The recording ran out with the race still on (a race cut short by the
    // game closing is never saved, so this is only a safeguard): show the results.
    if (IsRaceRunning(sceneState) && replays->player.Done()) {
        course->FinalizeRace();
        sceneState = ResultSetup;
    }
    if (!IsRaceRunning(sceneState)) {
        replays->player.End(*course);
        replays->watching = false;
        replays->titleAfterResults = replays->from == WatchedFrom::CommandLine;
    }
}

std::string ResultsReplayKeyName() {
    const CInput* input = CInput::GetInstance();
    return input && input->GetDevice(0) == Pad ? PadButtonName(kPadNorthButton) : KeyName(kKeyR);
}

bool ResultsReplayAvailable() {
    const Replays* replays = State().get();
    return replays && replays->recorder.LastRace().frameCount != 0;
}

void CheckResultsReplayKey() {
    Replays* replays = State().get();
    if (!replays) return;
    const bool down = ReplayKeyDown();
    const bool pressed = down && !replays->replayKeyWasDown;
    replays->replayKeyWasDown = down;
    if (!pressed || sceneState != Result || replays->recorder.LastRace().frameCount == 0) return;
    const std::string refused = WatchReplay(replays->recorder.LastRace(), WatchedFrom::Results);
    if (refused.empty()) return;
    std::fprintf(stderr, "zarnetto: %s\n", refused.c_str());
}

void RedirectAfterWatching() {
    Replays* replays = State().get();
    if (!replays || !replays->titleAfterResults) return;
    if (sceneState == CourseSelectSetup) {
        replays->titleAfterResults = false;
        sceneState = TitleSetup;
    } else if (sceneState != ResultSetup && sceneState != Result) {
        replays->titleAfterResults = false;
    }
}
