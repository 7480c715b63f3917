/*
 * Keeps the keyboard and up to four pads in one InputState, fed by SDL events and read by the game
 * on demand. HandleDeviceEvent notes key presses and gives pads their numbers as they come and go;
 * ReadKeyboardState and ReadPadState then combine those notes with SDL's live state, or report
 * scripted input instead. StartInputDevices must run first: until then events are ignored and
 * reads fail. StopInputDevices closes the pads it opened but leaves scripted keys and pads set.
 */
#include "platform/devices/input_devices.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "platform/devices/input_events.h"
#include "platform/call_log.h"
#include "platform/devices/scancode_table.h"
#include "platform/system.h"

namespace {
constexpr int kPadSlots = 4;

// What tells one pad from another across unplugging: its kind (GUID) and,
// where the pad reports one, its serial number.
struct PadIdentity {
    SDL_JoystickGUID guid{};
    std::string serial;

    // A missing serial on either side matches on the GUID alone, so two pads of one model without
    // serials count as the same pad. ChooseSlot settles such ties.
    bool SamePadAs(const PadIdentity& other) const {
        if (SDL_memcmp(&guid, &other.guid, sizeof guid) != 0) return false;
        return serial.empty() || other.serial.empty() || serial == other.serial;
    }
};

// At most one of the two handles is set, and the slot owns it until ClosePad. Copying the struct
// copies the handles, not the ownership.
struct ConnectedPad {
    SDL_JoystickID id = -1;                    // -1: the slot is free
    SDL_GameController* controller = nullptr;  // when SDL knows a mapping
    SDL_Joystick* joystick = nullptr;          // the raw device otherwise

    // With a mapping, the joystick belongs to the controller and must not be closed on its own.
    SDL_Joystick* Device() const { return controller ? SDL_GameControllerGetJoystick(controller) : joystick; }
};

struct InputState {
    bool started = false;
    bool realKeyboard = false;
    // Reported only while realKeyboard is false. Reading does not clear them, unlike
    // pressedSinceRead.
    std::array<std::uint8_t, 256> scriptedKeys{};
    // Keys pressed since the last read: a tap shorter than a frame still counts once.
    std::array<std::uint8_t, 256> pressedSinceRead{};
    // Keys taken by a window shortcut, hidden from the game until released.
    std::array<std::uint8_t, 256> heldForShortcut{};
    std::array<std::optional<PadState>, 4> scriptedPads;
    // Pad n is slot n - 1. A pad keeps its number until it is unplugged;
    // each number remembers the pad that held it last, to give it back.
    std::array<ConnectedPad, kPadSlots> slots;
    // Stays filled after an unplug and changes only when another pad takes the number or the
    // devices are started again.
    std::array<std::optional<PadIdentity>, kPadSlots> lastHolders;
    // When each number was last given up, so that of two pads alike the one
    // unplugged last is taken to be the one coming back.
    std::array<std::uint64_t, kPadSlots> freedAt{};
    // Counts unplugged pads; freedAt takes its values from here, so a larger value means a later
    // removal.
    std::uint64_t removals = 0;
};

InputState& State() {
    static InputState state;
    return state;
}

// The negative end reaches one step further than the positive: -32768 * 1000 / 32767 truncates to
// -1000, so both ends stay in range. 16384 gives 500.
std::int32_t AxisToRange(Sint16 value) {
    const int scaled = static_cast<int>(value) * 1000 / 32767;
    return std::clamp(scaled, -1000, 1000);
}

// Hundredths of a degree clockwise from up. Centred gives -1, and so do impossible combinations
// such as up with down.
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

// Free slots hold -1, so an id of -1 would look open; OpenPad turns negative ids away first.
bool IsOpen(SDL_JoystickID id) {
    const auto& slots = State().slots;
    return std::any_of(slots.begin(), slots.end(), [&](const ConnectedPad& pad) { return pad.id == id; });
}

// A pad plugged back gets its old number if that is free; any other pad the
// lowest free number. -1 when all four are taken.
int ChooseSlot(const PadIdentity& identity) {
    // If slots 0 and 2 are free and both last held a matching pad, with freedAt 1 and 2, slot 2
    // wins and the pad is number 3 again.
    const InputState& s = State();
    int returning = -1;
    for (int slot = 0; slot < kPadSlots; ++slot) {
        if (s.slots[slot].id != -1 || !s.lastHolders[slot] || !s.lastHolders[slot]->SamePadAs(identity)) continue;
        if (returning == -1 || s.freedAt[slot] > s.freedAt[returning]) returning = slot;
    }
    if (returning != -1) return returning;
    for (int slot = 0; slot < kPadSlots; ++slot)
        if (s.slots[slot].id == -1) return slot;
    return -1;
}

// Takes SDL's device index, which shifts as pads come and go, and keeps the instance id, which
// does not. May be called again for a pad already open: it then does nothing.
void OpenPad(int deviceIndex) {
    InputState& s = State();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || IsOpen(id)) return;
    ConnectedPad pad;
    pad.id = id;
    // If SDL knows a mapping but the controller fails to open, the pad is still tried as a raw
    // joystick.
    if (SDL_IsGameController(deviceIndex)) pad.controller = SDL_GameControllerOpen(deviceIndex);
    if (!pad.controller) pad.joystick = SDL_JoystickOpen(deviceIndex);
    if (!pad.controller && !pad.joystick) return;
    PadIdentity identity;
    identity.guid = SDL_JoystickGetDeviceGUID(deviceIndex);
    // The serial can only be read from an open device, so the pad is opened before it is known
    // whether a number is free.
    if (const char* serial = SDL_JoystickGetSerial(pad.Device())) identity.serial = serial;
    const int slot = ChooseSlot(identity);
    if (slot < 0) {
        // A fifth pad waits unopened until a number is free.
        if (pad.controller) SDL_GameControllerClose(pad.controller);
        if (pad.joystick) SDL_JoystickClose(pad.joystick);
        return;
    }
    s.slots[slot] = pad;
    // From here the number is remembered for this pad; whichever pad held it before loses its
    // claim.
    s.lastHolders[slot] = identity;
}

// Also fine on a free slot: both handles are null and the slot is reset to free.
void ClosePad(ConnectedPad& pad) {
    if (pad.controller) SDL_GameControllerClose(pad.controller);
    if (pad.joystick) SDL_JoystickClose(pad.joystick);
    pad = ConnectedPad{};
}

// Goes over every attached device; OpenPad skips the open ones and closes again those that find no
// number.
void OpenWaitingPads() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
}

// Turns the game's number 1..4 into a slot. The pointer leads into the shared state, and its
// contents change when the pad is unplugged.
const ConnectedPad* ConnectedSlot(int pad) {
    if (pad < 1 || pad > kPadSlots) return nullptr;
    const ConnectedPad& slot = State().slots[pad - 1];
    return slot.id == -1 ? nullptr : &slot;
}

// The pad's buttons by position, so that the bindings' default buttons 1 and 2
// land on the south and east face buttons whatever the pad's labels. The two
// triggers (6 and 7) are read from their axes.
constexpr SDL_GameControllerButton kNoButton = SDL_CONTROLLER_BUTTON_INVALID;
// Entry n is the SDL button behind PadButton n, so the order must follow that enum; the assertion
// below checks only the length. The two empty entries hold the triggers' places.
constexpr SDL_GameControllerButton kStandardButtonOrder[] = {
    SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    kNoButton,                        kNoButton,                        SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_GUIDE,      SDL_CONTROLLER_BUTTON_MISC1,      SDL_CONTROLLER_BUTTON_PADDLE1,
    SDL_CONTROLLER_BUTTON_PADDLE2,    SDL_CONTROLLER_BUTTON_PADDLE3,    SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD};
static_assert(sizeof(kStandardButtonOrder) / sizeof(kStandardButtonOrder[0]) == PadTouchpad + 1);

// A trigger counts as pressed from a quarter of its travel.
constexpr Sint16 kTriggerPressed = 8192;

bool TriggerPressed(SDL_GameController* c, SDL_GameControllerAxis axis) {
    return SDL_GameControllerGetAxis(c, axis) >= kTriggerPressed;
}

// Expects a freshly reset record: the sliders and hats 1 to 3 are not written, so they keep their
// defaults.
void FillFromController(SDL_GameController* c, PadState* out) {
    out->x = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
    out->y = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    // SDL triggers rest at 0 and go up to 32767, so z and rz run from 0 to 1000, not from -1000.
    out->z = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out->rx = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
    out->ry = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    out->rz = AxisToRange(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    int index = 0;
    for (SDL_GameControllerButton button : kStandardButtonOrder)
        out->buttons[index++] = SDL_GameControllerGetButton(c, button) ? 0x80 : 0;
    // Must come after the loop, which has just written 0 for the two places without a button.
    out->buttons[PadLeftTrigger] = TriggerPressed(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) ? 0x80 : 0;
    out->buttons[PadRightTrigger] = TriggerPressed(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) ? 0x80 : 0;
    // The four directions are gathered as hat bits so that diagonals come out right: up and right
    // together make SDL_HAT_RIGHTUP, 4500.
    Uint8 hat = SDL_HAT_CENTERED;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
    out->hats[0] = HatToAngle(hat);
}

// Without a mapping, axes, buttons and hats go in by SDL's own numbers. The limits of 8, 32 and 4
// are the sizes of the record's fields; anything beyond is dropped.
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
    // Forgetting the former holders makes numbering start afresh, from the lowest free number.
    s.lastHolders = {};
    s.freedAt = {};
    OpenWaitingPads();
}

void OpenConnectedPads() {
    if (State().started) OpenWaitingPads();
}

void StopInputDevices() {
    InputState& s = State();
    for (ConnectedPad& pad : s.slots) ClosePad(pad);
    s.heldForShortcut.fill(0);
    s.started = false;
}

// Key repeats do not count, so holding the keys switches the window once.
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
        // Only the Enter of Alt+Enter is hidden from the game; F11 goes on to it like any other
        // key.
        const bool shortcutEnter = IsFullscreenShortcut(event.key) && event.key.keysym.sym != SDLK_F11;
        // CodesOf returns its array by value, so the loop does not depend on the temporary layout
        // object.
        for (int code : KeyboardLayoutCodes::Current().CodesOf(event.key.keysym.scancode))
            if (code > 0 && code < 256) (shortcutEnter ? s.heldForShortcut : s.pressedSinceRead)[code] = 1;
    } else if (event.type == SDL_KEYUP) {
        for (int code : KeyboardLayoutCodes::Current().CodesOf(event.key.keysym.scancode))
            if (code > 0 && code < 256) s.heldForShortcut[code] = 0;
    } else if (event.type == SDL_JOYDEVICEADDED) {
        // For an added pad `which` is a device index, for a removed one the instance id. Mixing
        // them up would open or close the wrong pad.
        OpenPad(event.jdevice.which);
    } else if (event.type == SDL_JOYDEVICEREMOVED) {
        for (int slot = 0; slot < kPadSlots; ++slot) {
            if (s.slots[slot].id != event.jdevice.which) continue;
            ClosePad(s.slots[slot]);
            s.freedAt[slot] = ++s.removals;
        }
        // A fifth pad that was waiting may take the number just freed. It then becomes the last
        // holder, and the unplugged pad can no longer claim that number.
        OpenWaitingPads();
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
        // Building this goes through the layout's punctuation keys, so it is done once per read
        // and not once per key.
        const KeyboardLayoutCodes layout = KeyboardLayoutCodes::Current();
        for (int scancode = 0; scancode < count; ++scancode) {
            if (!sdlKeys[scancode]) continue;
            for (int code : layout.CodesOf(scancode))
                if (code > 0 && code < 256) keys[code] = 1;
        }
        // Merged with the live state, then cleared: a tap that began and ended between two reads
        // shows as down in exactly one of them.
        for (int code = 0; code < 256; ++code) keys[code] |= s.pressedSinceRead[code];
        s.pressedSinceRead.fill(0);
    }
    // Comes last so that it also hides keys merged in above and scripted ones. After Alt+Enter,
    // Enter reads as up until its release event arrives.
    for (int code = 0; code < 256; ++code)
        if (s.heldForShortcut[code]) keys[code] = 0;
    return 0;
}

int ReadPadState(int pad, PadState* state) {
    if (!state) return -1;
    *state = PadState{};
    // The record is reset before any check, so every failure below leaves it neutral.
    InputState& s = State();
    if (pad < 1 || pad > 4 || !s.started) return -1;
    // A scripted pad hides a real one of the same number.
    if (s.scriptedPads[pad - 1]) {
        *state = *s.scriptedPads[pad - 1];
        return 0;
    }
    const ConnectedPad* device = ConnectedSlot(pad);
    if (!device) return -1;
    // Brings SDL's pad state up to date now, without waiting for the event pump.
    SDL_JoystickUpdate();
    if (device->controller) FillFromController(device->controller, state);
    else FillFromJoystick(device->joystick, state);
    return 0;
}

bool IsPadConnected(int pad) {
    if (pad < 1 || pad > kPadSlots || !State().started) return false;
    return State().scriptedPads[pad - 1] || ConnectedSlot(pad);
}

bool HasStandardButtons(int pad) {
    if (pad < 1 || pad > kPadSlots || !State().started) return false;
    // Scripted pads are taken to follow the PadButton numbering.
    if (State().scriptedPads[pad - 1]) return true;
    const ConnectedPad* device = ConnectedSlot(pad);
    return device && device->controller;
}

// Logged before the checks, so calls for absent pads show up too. Scripted pads never rumble; only
// a real one in that slot can.
int RumblePad(int pad, int strength, int ms) {
    if (IsCallLogging()) LogCall("RumblePad", {static_cast<double>(pad), static_cast<double>(strength), static_cast<double>(ms)});
    const ConnectedPad* device = State().started ? ConnectedSlot(pad) : nullptr;
    if (!device || ms <= 0) return -1;
    // Strength 500 gives 32767 for the low motor and 24575 for the high one. Clamping first keeps
    // the product within an int. Strength 0 is passed on and stops a running rumble.
    const Uint16 motor = static_cast<Uint16>(std::clamp(strength, 0, 1000) * 65535 / 1000);
    // The low-frequency motor a little stronger than the high one: a thud rather than a buzz.
    const Uint16 high = static_cast<Uint16>(motor * 3 / 4);
    const int result = device->controller ? SDL_GameControllerRumble(device->controller, motor, high, static_cast<Uint32>(ms))
                                          : SDL_JoystickRumble(device->joystick, motor, high, static_cast<Uint32>(ms));
    return result == 0 ? 0 : -1;
}

// Codes outside 0..255 are ignored. The key stays down over any number of reads until it is set up
// again or all are cleared.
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
