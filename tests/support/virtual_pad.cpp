/*
 * Attaches a virtual device to SDL and passes button, axis and hat states to it. joystick_ is set
 * while the pad is plugged in; without it the input calls do nothing. Plug needs SDL's joystick
 * subsystem running and ends with LetGo, so a new pad starts at rest. SDL keeps this object's
 * address for OnRumble, so the object must stay where it is while plugged in.
 */
#include "support/virtual_pad.h"

namespace {
constexpr int kRawButtons = 12;
constexpr int kRawAxes = 4;
}  // namespace

VirtualPad::VirtualPad(Kind kind) : kind_(kind) { Plug(); }

VirtualPad::~VirtualPad() { Unplug(); }

void VirtualPad::Plug() {
    if (Plugged() || !SDL_WasInit(SDL_INIT_JOYSTICK)) return;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.userdata = this;
    desc.Rumble = &VirtualPad::OnRumble;
    if (kind_ == Controller) {
        // SDL reads a virtual pad's trigger axes over their whole range: at rest they are at -32768.
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // One bit for each button or axis the pad claims: 6 axes give (1 << 6) - 1 = 0x3F.
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "Virtual controller";
    } else {
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = kRawAxes;
        desc.nbuttons = kRawButtons;
        desc.nhats = 1;
        desc.name = "Virtual joystick";
    }
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return;
    // Device indices shift when other pads come and go, so Unplug finds the pad again by its
    // instance id.
    id_ = SDL_JoystickGetDeviceInstanceID(index);
    joystick_ = SDL_JoystickOpen(index);
    LetGo();
}

void VirtualPad::Unplug() {
    if (!Plugged()) return;
    // Once SDL has shut its joysticks down the handle is no longer valid, so just the fields are
    // cleared.
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) {
        SDL_JoystickClose(joystick_);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }
    joystick_ = nullptr;
    id_ = -1;
}

void VirtualPad::Button(int button, bool down) {
    if (Plugged()) SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
}

void VirtualPad::Axis(int axis, int value) {
    if (Plugged()) SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
}

void VirtualPad::Stick(int x, int y) {
    Axis(0, x);
    Axis(1, y);
}

void VirtualPad::Hat(Uint8 hat) {
    if (Plugged()) SDL_JoystickSetVirtualHat(joystick_, 0, hat);
}

void VirtualPad::LetGo() {
    const int buttons = kind_ == Controller ? SDL_CONTROLLER_BUTTON_MAX : kRawButtons;
    for (int b = 0; b < buttons; ++b) Button(b, false);
    const int axes = kind_ == Controller ? SDL_CONTROLLER_AXIS_MAX : kRawAxes;
    for (int a = 0; a < axes; ++a) Axis(a, 0);
    // Must follow the loop, which puts the triggers at 0 as well: over their whole range that is
    // half pressed.
    if (kind_ == Controller) {
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    if (kind_ == RawJoystick) Hat(SDL_HAT_CENTERED);
}

int SDLCALL VirtualPad::OnRumble(void* self, Uint16 low, Uint16 /*high*/) {
    auto* pad = static_cast<VirtualPad*>(self);
    ++pad->rumbles_;
    pad->lastLow_ = low;
    return 0;
}
