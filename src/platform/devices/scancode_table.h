#pragma once
// Turns SDL's keys into the DirectInput scan codes the game and its key
// bindings file use.
#include <array>
#include <functional>

// The scan code for an SDL scancode (key position) whose unshifted key in the
// current layout is `keycode` (SDL keycode). Punctuation follows the layout,
// so the '@' and ':' keys of a Japanese keyboard get their own codes; other
// keys follow their position. 0 when the key has no scan code.
int ScanCodeFromSdl(int sdlScancode, int sdlKeycode);

// The scan codes of every key under one keyboard layout.
class KeyboardLayoutCodes {
public:
    // `keycodeAt`: the SDL keycode the layout puts on an SDL scancode.
    explicit KeyboardLayoutCodes(std::function<int(int)> keycodeAt);
    // The layout SDL reports now.
    static KeyboardLayoutCodes Current();

    // The codes a key sets while down, 0 for none. The first is its own.
    // The second: on a layout without the Japanese '@' or ':' key (US, for
    // one), the key in that key's place also gives its code, so the default
    // bindings of the fourth player steer on every keyboard. It is always
    // above the key's own code, so binding that key takes its own code.
    std::array<int, 2> CodesOf(int sdlScancode) const;

private:
    std::function<int(int)> keycodeAt_;
    std::array<bool, 2> standInNeeded_{};
};
