#pragma once
// Keyboard and game pads, in the DirectInput numbering the key bindings file uses.
#include <cstdint>

// The 80-byte pad record: axes -1000..1000 with Y positive downwards.
struct PadState {
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t rx = 0, ry = 0, rz = 0;
    std::int32_t sliders[2] = {0, 0};
    std::int32_t hats[4] = {-1, -1, -1, -1};
    std::uint8_t buttons[32] = {};
};
static_assert(sizeof(PadState) == 80, "PadState keeps the 80-byte layout");

// Button numbers (index into PadState::buttons) of pads SDL knows the layout
// of, by position: the bindings' default buttons 1 and 2 are the south and
// east face buttons (A and B on Xbox pads, cross and circle on PlayStation
// pads). The triggers count as pressed from a quarter of their travel. Pads of
// unknown layout keep SDL's own button numbers.
enum PadButton {
    PadWest = 0,
    PadSouth = 1,
    PadEast = 2,
    PadNorth = 3,
    PadLeftShoulder = 4,
    PadRightShoulder = 5,
    PadLeftTrigger = 6,
    PadRightTrigger = 7,
    PadLeftStickClick = 8,
    PadRightStickClick = 9,
    PadBack = 10,
    PadStart = 11,
    PadGuide = 12,
    PadMisc = 13,  // share / capture / microphone
    PadPaddle1 = 14,
    PadPaddle2 = 15,
    PadPaddle3 = 16,
    PadPaddle4 = 17,
    PadTouchpad = 18,
};

// Fills 256 flags (1 = down) indexed by scan code. Returns 0, or -1 when the
// library is not running (the buffer is then left as it was).
int ReadKeyboardState(std::uint8_t keys[256]);
// pad 1..4. Returns 0, or -1 with a zeroed record (hats -1) when absent.
int ReadPadState(int pad, PadState* state);
// Pads keep their number (1..4) from being plugged in until they are
// unplugged; a new pad takes the lowest free number, a pad plugged back its
// old one when that is free.
bool IsPadConnected(int pad);
// Whether the pad's buttons follow the PadButton numbering.
bool HasStandardButtons(int pad);
// A short rumble, strength 0..1000, where the pad has motors. 0, or -1 when
// the pad is absent or cannot rumble.
int RumblePad(int pad, int strength, int ms);

// ---- Scripted input (Headless/Offscreen backends) ----
// The keyboard state the next ReadKeyboardState reports.
void SetScriptedKey(int scanCode, bool down);
void ClearScriptedKeys();
// A scripted pad for pad 1..4; clears with ClearScriptedPad.
void SetScriptedPad(int pad, const PadState& state);
void ClearScriptedPad(int pad);
