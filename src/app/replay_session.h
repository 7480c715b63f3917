#pragma once
// The game's replays: every race is recorded and saved as Data/Replay/last.zrp
// when it reaches the results or is left; a recorded race can be watched in
// the window (from the command line, or with R on the results page) or
// checked without one.
#include <cstdint>
#include <string>

struct Replay;
struct GhostPoint;

// Follows the races from start-up on (call once the services exist).
void StartReplays();
void StopReplays();

// Where the record lap's ghost is drawn in this frame, or null.
const GhostPoint* ShownGhost();

// Where the race runner reports the steps it runs: the shown ones are
// heard, and the confirmed ones, whatever their source, are the recorder's
// one way in (a network race's steps stand only once confirmed: they are
// run again whenever a late input corrects a guess).
class RaceStepSink;
RaceStepSink& GameRaceSink();
// Saves the race being recorded as it stands (a race that cannot go on).
void KeepUnfinishedRace();

// Watching. Begins the recorded race in the window; returns why it cannot.
// Leaving it (BackSpace, a pad's east button, Delete held) goes back to where
// it was started from: the title, or the results of the race just run.
enum class WatchedFrom { CommandLine, Results };
std::string WatchReplay(const Replay& replay, WatchedFrom from);
bool WatchingReplay();
// A race frame while watching: one recorded step (four while Accelerate is
// held, none while P or Start has paused it), then the drawing with a line
// saying it is a replay.
void RunWatchedRace();
// The results page's own key: R (or the pad's north button) pressed there
// watches the race just run. Call every frame before the scene runs.
void CheckResultsReplayKey();
// The key (or pad button, on player 1's pad) that watches the race again
// from the results, and whether there is a race to watch.
std::string ResultsReplayKeyName();
bool ResultsReplayAvailable();
// Where the menus go next: after a race watched from the command line its
// results lead back to the title instead of the course page.
void RedirectAfterWatching();

inline constexpr const char* kLastReplayPath = "Data/Replay/last.zrp";
inline constexpr const char* kPreviousReplayPath = "Data/Replay/last-1.zrp";
