#pragma once
// The line shown at the top of a race being watched: that it is a replay,
// which key speeds it up and which goes back, named as player 1 has them.
#include <string>

class CInput;
class CFont;

std::string ReplayWatchLine(const CInput* input, bool paused);
void DrawReplayWatchLine(const CFont* font, const std::string& line);
