#include "platform/devices/input_devices.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/devices/input_events.h"
#include "platform/devices/scancode_table.h"
#include "platform/system.h"

namespace {
struct ConnectedPad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;  // when SDL knows a mapping
    SDL_Joystick* joystick = nullptr;          // the raw device otherwise
};

struct InputState {
    bool started = false;
    bool realKeyboard = false;
    std::array<std::uint8_t, 256> scriptedKeys{};
    // Keys pressed since the last read: a tap shorter than a frame still counts once.
    std::array<std::uint8_t, 256> pressedSinceRead{};
    // Keys taken by a window shortcut, hidden from the game until released.
    std::array<std::uint8_t, 256> heldForShortcut{};
    std::array<std::optional<PadState>, 4> scriptedPads;
    std::vector<ConnectedPad> pads;  // in the order they were connected
};

InputState& State() {
    static InputState state;
    return state;
}

std::int32_t AxisToRange(Sint16 value) {
    const int scaled = static_cast<int>(value) * 1000 / 32767;
    return std::clamp(scaled, -1000, 1000);
}

std::int32_t HatToAngle(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return -1;
    }
}

void OpenPad(int deviceIndex) {
    InputState& s = State();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (const ConnectedPad& pad : s.pads)
        if (pad.id == id) return;
    ConnectedPad pad;
    pad.id = id;
    if (SDL_IsGameController(deviceIndex)) pad.controller = SDL_GameControllerOpen(deviceIndex);
    if (!pad.controller) pad.joystick = SDL_JoystickOpen(deviceIndex);
    if (pad.controller || pad.joystick) s.pads.push_back(pad);
}

void ClosePad(const ConnectedPad& pad) {
    if (pad.controller) SDL_GameControllerClose(pad.controller);
    if (pad.joystick) SDL_JoystickClose(pad.joystick);
}

void FillFromController(SDL_GameController* c, PadState* out) {
    out->x = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
    out->y = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    out->z = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out->rx = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
    out->ry = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    out->rz = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    // Face buttons first, in the order pads usually number them.
    static const SDL_GameControllerButton order[] = {
        SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,
        SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_GUIDE,      SDL_CONTROLLER_BUTTON_MISC1,
        SDL_CONTROLLER_BUTTON_PADDLE1,    SDL_CONTROLLER_BUTTON_PADDLE2,    SDL_CONTROLLER_BUTTON_PADDLE3,
        SDL_CONTROLLER_BUTTON_PADDLE4,    SDL_CONTROLLER_BUTTON_TOUCHPAD};
    int index = 0;
    for (SDL_GameControllerButton button : order) out->buttons[index++] = SDL_GameControllerGetButton(c, button) ? 0x80 : 0;
    Uint8 hat = SDL_HAT_CENTERED;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
    out->hats[0] = HatToAngle(hat);
}

void FillFromJoystick(SDL_Joystick* j, PadState* out) {
    std::int32_t* axes[] = {&out->x, &out->y, &out->z, &out->rx, &out->ry, &out->rz, &out->sliders[0], &out->sliders[1]};
    const int axisCount = std::min(SDL_JoystickNumAxes(j), 8);
    for (int i = 0; i < axisCount; ++i) *axes[i] = AxisToRange(SDL_JoystickGetAxis(j, i));
    const int buttonCount = std::min(SDL_JoystickNumButtons(j), 32);
    for (int i = 0; i < buttonCount; ++i) out->buttons[i] = SDL_JoystickGetButton(j, i) ? 0x80 : 0;
    const int hatCount = std::min(SDL_JoystickNumHats(j), 4);
    for (int i = 0; i < hatCount; ++i) out->hats[i] = HatToAngle(SDL_JoystickGetHat(j, i));
}
}  // namespace

void StartInputDevices(bool realKeyboard) {
    InputState& s = State();
    s.started = true;
    s.realKeyboard = realKeyboard;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
}

void StopInputDevices() {
    InputState& s = State();
    for (const ConnectedPad& pad : s.pads) ClosePad(pad);
    s.pads.clear();
    s.heldForShortcut.fill(0);
    s.started = false;
}

bool IsFullscreenShortcut(const SDL_KeyboardEvent& key) {
    if (key.type != SDL_KEYDOWN || key.repeat) return false;
    const SDL_Keycode sym = key.keysym.sym;
    const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
    return sym == SDLK_F11 || (enter && (key.keysym.mod & KMOD_ALT) != 0);
}

void HandleDeviceEvent(const SDL_Event& event) {
    InputState& s = State();
    if (!s.started) return;
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
        const bool shortcutEnter = IsFullscreenShortcut(event.key) && event.key.keysym.sym != SDLK_F11;
        for (int code : KeyboardLayoutCodes::Current().CodesOf(event.key.keysym.scancode))
            if (code > 0 && code < 256) (shortcutEnter ? s.heldForShortcut : s.pressedSinceRead)[code] = 1;
    } else if (event.type == SDL_KEYUP) {
        for (int code : KeyboardLayoutCodes::Current().CodesOf(event.key.keysym.scancode))
            if (code > 0 && code < 256) s.heldForShortcut[code] = 0;
    } else if (event.type == SDL_JOYDEVICEADDED) {
        OpenPad(event.jdevice.which);
    } else if (event.type == SDL_JOYDEVICEREMOVED) {
        const auto gone = std::find_if(s.pads.begin(), s.pads.end(),
                                       [&](const ConnectedPad& p) { return p.id == event.jdevice.which; });
        if (gone != s.pads.end()) {
            ClosePad(*gone);
            s.pads.erase(gone);
        }
    }
}

int ReadKeyboardState(std::uint8_t keys[256]) {
    InputState& s = State();
    if (!s.started || !IsLibraryRunning()) return -1;
    if (!s.realKeyboard) {
        std::memcpy(keys, s.scriptedKeys.data(), 256);
    } else {
        std::memset(keys, 0, 256);
        int count = 0;
        const Uint8* sdlKeys = SDL_GetKeyboardState(&count);
        const KeyboardLayoutCodes layout = KeyboardLayoutCodes::Current();
        for (int scancode = 0; scancode < count; ++scancode) {
            if (!sdlKeys[scancode]) continue;
            for (int code : layout.CodesOf(scancode))
                if (code > 0 && code < 256) keys[code] = 1;
        }
        for (int code = 0; code < 256; ++code) keys[code] |= s.pressedSinceRead[code];
        s.pressedSinceRead.fill(0);
    }
    for (int code = 0; code < 256; ++code)
        if (s.heldForShortcut[code]) keys[code] = 0;
    return 0;
}

int ReadPadState(int pad, PadState* state) {
    if (!state) return -1;
    *state = PadState{};
    InputState& s = State();
    if (pad < 1 || pad > 4 || !s.started) return -1;
    if (s.scriptedPads[pad - 1]) {
        *state = *s.scriptedPads[pad - 1];
        return 0;
    }
    if (static_cast<std::size_t>(pad) > s.pads.size()) return -1;
    SDL_JoystickUpdate();
    const ConnectedPad& device = s.pads[pad - 1];
    if (device.controller) FillFromController(device.controller, state);
    else FillFromJoystick(device.joystick, state);
    return 0;
}

void SetScriptedKey(int scanCode, bool down) {
    if (scanCode >= 0 && scanCode < 256) State().scriptedKeys[scanCode] = down ? 1 : 0;
}
void ClearScriptedKeys() { State().scriptedKeys.fill(0); }
void SetScriptedPad(int pad, const PadState& state) {
    if (pad >= 1 && pad <= 4) State().scriptedPads[pad - 1] = state;
}
void ClearScriptedPad(int pad) {
    if (pad >= 1 && pad <= 4) State().scriptedPads[pad - 1].reset();
}
