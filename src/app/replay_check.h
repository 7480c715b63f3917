#pragma once
// Checking a replay file: the race is run again from its recorded frames with
// no window, no sound and none of the players' files.
#include <string>

// Prints each racer's lap times and the final state hash. 0 when the rerun
// agrees with the recording throughout, 3 at the first frame it does not, 2
// for a file it cannot use. Writes nothing anywhere but to the terminal.
int VerifyReplayFile(const std::string& path);
