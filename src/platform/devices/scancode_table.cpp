/*
 * Turns an SDL key into a DirectInput scan code by one of two routes: punctuation keys are looked
 * up by the character the layout puts on them, falling back to position, and other keys go by
 * position alone. KeyboardLayoutCodes applies this to a whole layout: its constructor finds out
 * whether the Japanese '@' and ':' codes can be produced, and CodesOf adds a missing one as a
 * second code to the key in its place. The answer is fixed at construction, so a new object is
 * needed after a layout change.
 */
#include "platform/devices/scancode_table.h"

#include <SDL.h>

#include <utility>

namespace {
// SDL keycodes of printable keys are the unshifted character itself, hence the character cases. 0
// means the character has no code here and the caller goes by position.
int ScanCodeFromLayout(int keycode) {
    switch (keycode) {
        case '-': return 0x0C;
        case '=': return 0x0D;
        case '[': return 0x1A;
        case ']': return 0x1B;
        case ';': return 0x27;
        case '\'': return 0x28;
        case '`': return 0x29;
        case '\\': return 0x2B;
        case ',': return 0x33;
        case '.': return 0x34;
        case '/': return 0x35;
        case '^': return 0x90;
        case '@': return 0x91;
        case ':': return 0x92;
        default: return 0;
    }
}

// Ignores the layout: the key labelled A on a French keyboard sits at SDL's Q position and gives
// 0x10, the code of Q.
int ScanCodeFromPosition(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        // Letters by their place on the keyboard rows.
        static const unsigned char letters[26] = {
            0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
            0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        // SDL numbers the letters alphabetically, so the table is indexed from A; the codes
        // themselves follow the rows.
        return letters[scancode - SDL_SCANCODE_A];
    }
    // SDL places 0 after 9, as the scan codes do, so one offset covers all ten: 1 gives 0x02 and 0
    // gives 0x0B.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) return 0x02 + (scancode - SDL_SCANCODE_1);
    // The run ends at F10, 0x44. F11 and later do not continue it and have their own cases below.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) return 0x3B + (scancode - SDL_SCANCODE_F1);
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE: return 0x01;
        case SDL_SCANCODE_MINUS: return 0x0C;
        case SDL_SCANCODE_EQUALS: return 0x0D;
        case SDL_SCANCODE_BACKSPACE: return 0x0E;
        case SDL_SCANCODE_TAB: return 0x0F;
        case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
        case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
        case SDL_SCANCODE_RETURN: return 0x1C;
        case SDL_SCANCODE_LCTRL: return 0x1D;
        case SDL_SCANCODE_SEMICOLON: return 0x27;
        case SDL_SCANCODE_APOSTROPHE: return 0x28;
        case SDL_SCANCODE_GRAVE: return 0x29;
        case SDL_SCANCODE_LSHIFT: return 0x2A;
        case SDL_SCANCODE_BACKSLASH: return 0x2B;
        // Several positions share 0x2B. Whoever collects codes by key must expect two keys to set
        // the same one.
        case SDL_SCANCODE_NONUSHASH: return 0x2B;
        case SDL_SCANCODE_COMMA: return 0x33;
        case SDL_SCANCODE_PERIOD: return 0x34;
        case SDL_SCANCODE_SLASH: return 0x35;
        case SDL_SCANCODE_RSHIFT: return 0x36;
        case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
        case SDL_SCANCODE_LALT: return 0x38;
        case SDL_SCANCODE_SPACE: return 0x39;
        case SDL_SCANCODE_CAPSLOCK: return 0x3A;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
        case SDL_SCANCODE_SCROLLLOCK: return 0x46;
        case SDL_SCANCODE_KP_7: return 0x47;
        case SDL_SCANCODE_KP_8: return 0x48;
        case SDL_SCANCODE_KP_9: return 0x49;
        case SDL_SCANCODE_KP_MINUS: return 0x4A;
        case SDL_SCANCODE_KP_4: return 0x4B;
        case SDL_SCANCODE_KP_5: return 0x4C;
        case SDL_SCANCODE_KP_6: return 0x4D;
        case SDL_SCANCODE_KP_PLUS: return 0x4E;
        case SDL_SCANCODE_KP_1: return 0x4F;
        case SDL_SCANCODE_KP_2: return 0x50;
        case SDL_SCANCODE_KP_3: return 0x51;
        case SDL_SCANCODE_KP_0: return 0x52;
        case SDL_SCANCODE_KP_PERIOD: return 0x53;
        case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
        case SDL_SCANCODE_F11: return 0x57;
        case SDL_SCANCODE_F12: return 0x58;
        case SDL_SCANCODE_F13: return 0x64;
        case SDL_SCANCODE_F14: return 0x65;
        case SDL_SCANCODE_F15: return 0x66;
        case SDL_SCANCODE_INTERNATIONAL2: return 0x70;  // kana
        case SDL_SCANCODE_INTERNATIONAL1: return 0x2B;  // ro, the Japanese backslash key
        case SDL_SCANCODE_INTERNATIONAL4: return 0x79;  // henkan
        case SDL_SCANCODE_INTERNATIONAL5: return 0x7B;  // muhenkan
        case SDL_SCANCODE_INTERNATIONAL3: return 0x7D;  // yen
        case SDL_SCANCODE_KP_EQUALS: return 0x8D;
        case SDL_SCANCODE_LANG5: return 0x94;  // kanji
        // Many keys with a twin elsewhere take the twin's code plus 0x80: Enter 0x1C gives keypad
        // Enter 0x9C, and keypad 8, 0x48, gives the up arrow 0xC8.
        case SDL_SCANCODE_KP_ENTER: return 0x9C;
        case SDL_SCANCODE_RCTRL: return 0x9D;
        case SDL_SCANCODE_MUTE: return 0xA0;
        case SDL_SCANCODE_VOLUMEDOWN: return 0xAE;
        case SDL_SCANCODE_VOLUMEUP: return 0xB0;
        case SDL_SCANCODE_KP_COMMA: return 0xB3;
        case SDL_SCANCODE_KP_DIVIDE: return 0xB5;
        case SDL_SCANCODE_PRINTSCREEN: return 0xB7;
        case SDL_SCANCODE_RALT: return 0xB8;
        case SDL_SCANCODE_PAUSE: return 0xC5;
        case SDL_SCANCODE_HOME: return 0xC7;
        case SDL_SCANCODE_UP: return 0xC8;
        case SDL_SCANCODE_PAGEUP: return 0xC9;
        case SDL_SCANCODE_LEFT: return 0xCB;
        case SDL_SCANCODE_RIGHT: return 0xCD;
        case SDL_SCANCODE_END: return 0xCF;
        case SDL_SCANCODE_DOWN: return 0xD0;
        case SDL_SCANCODE_PAGEDOWN: return 0xD1;
        case SDL_SCANCODE_INSERT: return 0xD2;
        case SDL_SCANCODE_DELETE: return 0xD3;
        case SDL_SCANCODE_LGUI: return 0xDB;
        case SDL_SCANCODE_RGUI: return 0xDC;
        case SDL_SCANCODE_APPLICATION: return 0xDD;
        case SDL_SCANCODE_POWER: return 0xDE;
        case SDL_SCANCODE_SLEEP: return 0xDF;
        default: return 0;
    }
}

// SDL numbers minus to slash without a gap, with the brackets, backslash, semicolon, apostrophe,
// grave, comma and period between. The yen key is left out and so keeps its positional code on
// every layout.
bool IsPunctuationPosition(int scancode) {
    return (scancode >= SDL_SCANCODE_MINUS && scancode <= SDL_SCANCODE_SLASH) ||
           scancode == SDL_SCANCODE_NONUSBACKSLASH || scancode == SDL_SCANCODE_INTERNATIONAL1;
}

// Keys of the Japanese layout that other layouts lack, each with the key in
// its place elsewhere ('[' and '\'' on a US keyboard).
struct StandIn {
    int code;
    SDL_Scancode place;
};
// Entry i belongs to standInNeeded_[i], so both must keep the same length and order.
constexpr StandIn kStandIns[] = {{0x91, SDL_SCANCODE_LEFTBRACKET}, {0x92, SDL_SCANCODE_APOSTROPHE}};

// Gives SDL's function the int-to-int shape the constructor asks for.
int KeycodeOfCurrentLayout(int scancode) { return SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode)); }
}  // namespace

int ScanCodeFromSdl(int sdlScancode, int sdlKeycode) {
    if (IsPunctuationPosition(sdlScancode)) {
        const int byLayout = ScanCodeFromLayout(sdlKeycode);
        // On a German layout the key right of P carries a letter with no code in the table, so it
        // falls through to its position, 0x1A. On a Japanese one the same key carries '@' and
        // gives 0x91.
        if (byLayout != 0) return byLayout;
    }
    return ScanCodeFromPosition(sdlScancode);
}

KeyboardLayoutCodes::KeyboardLayoutCodes(std::function<int(int)> keycodeAt) : keycodeAt_(std::move(keycodeAt)) {
    // Only punctuation follows the layout, so only it can give these codes.
    standInNeeded_.fill(true);
    for (int scancode = SDL_SCANCODE_A; scancode < SDL_NUM_SCANCODES; ++scancode) {
        if (!IsPunctuationPosition(scancode)) continue;
        const int code = ScanCodeFromSdl(scancode, keycodeAt_(scancode));
        for (std::size_t i = 0; i < standInNeeded_.size(); ++i)
            if (code == kStandIns[i].code) standInNeeded_[i] = false;
    }
}

// Reads the layout at the moment of the call and goes through its punctuation keys each time, so
// keep the object when looking up many keys at once.
KeyboardLayoutCodes KeyboardLayoutCodes::Current() { return KeyboardLayoutCodes(&KeycodeOfCurrentLayout); }

std::array<int, 2> KeyboardLayoutCodes::CodesOf(int sdlScancode) const {
    // On a US layout '[' gives 0x1A and 0x91, and the apostrophe key 0x28 and 0x92. A key with no
    // code of its own gives 0 first, so callers have to skip zeros.
    std::array<int, 2> codes = {ScanCodeFromSdl(sdlScancode, keycodeAt_(sdlScancode)), 0};
    for (std::size_t i = 0; i < standInNeeded_.size(); ++i)
        if (standInNeeded_[i] && sdlScancode == kStandIns[i].place && codes[0] < kStandIns[i].code)
            codes[1] = kStandIns[i].code;
    return codes;
}
