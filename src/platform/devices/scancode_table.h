#pragma once
// Turns SDL's keys into the DirectInput scan codes the game and its key
// bindings file use.

// The scan code for an SDL scancode (key position) whose unshifted key in the
// current layout is `keycode` (SDL keycode). Punctuation follows the layout,
// so the '@' and ':' keys of a Japanese keyboard get their own codes; other
// keys follow their position. 0 when the key has no scan code.
int ScanCodeFromSdl(int sdlScancode, int sdlKeycode);
