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

// Fills 256 flags (1 = down) indexed by scan code. Returns 0, or -1 when the
// library is not running (the buffer is then left as it was).
int ReadKeyboardState(std::uint8_t keys[256]);
// pad 1..4. Returns 0, or -1 with a zeroed record (hats -1) when absent.
int ReadPadState(int pad, PadState* state);

// ---- Scripted input (Headless/Offscreen backends) ----
// The keyboard state the next ReadKeyboardState reports.
void SetScriptedKey(int scanCode, bool down);
void ClearScriptedKeys();
// A scripted pad for pad 1..4; clears with ClearScriptedPad.
void SetScriptedPad(int pad, const PadState& state);
void ClearScriptedPad(int pad);
