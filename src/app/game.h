#pragma once
// The entry routine, split so that tests can run the game frame by frame.
#include "app/display_settings.h"

// Configures and starts the library, creates the services. 0, or -1 when
// the library cannot start (nothing else is then done). The game's screen is
// 960 x 600 whatever the display settings; they only say how it is shown.
int GameStartup(const DisplaySettings& display = DisplaySettings{});
// Whether the loop goes on: the window is open and the state is not Quit.
bool GameShouldContinue();
// One frame. Returns false when Escape ended the game in this frame.
bool GameFrame();
// Releases resources, saves best laps, destroys the services, ends the library.
void GameShutdown();
class RacePause;
// The pause of the race being run.
const RacePause& CurrentRacePause();
class PadNotices;
// The pad notices shown at the foot of the screen.
const PadNotices& CurrentPadNotices();
struct CommandLine;
// The whole game: startup (the player's display settings with the options
// over them), loop, shutdown (keeping a display choice the player made). 0
// after a normal end, -1 when the library cannot be started. With a replay
// file: 2 when it cannot be used; checking one (verify) gives 0, 3 at a frame
// that differs, or 2.
int RunGame(const CommandLine& options);
