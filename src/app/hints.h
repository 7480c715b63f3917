#pragma once
// Short hints at the edge of the screen naming player 1's own keys or pad
// buttons where a player needs them: the fullscreen keys on the title page,
// the replay key on the results, the pause key during the countdown. Shown
// only while the options show hints.
#include <string>

class CInput;
class CFont;
class CCourse;

// Player 1's key, or pad button, that pauses a race.
std::string PauseKeyName(const CInput& input);

// The hint of the frame's scene, if any; "" for none.
std::string HintOfTheScene(const CInput* input, const CCourse* course, bool racePaused);
void DrawHint(const CFont* font, const std::string& hint, int sceneState);
