#pragma once
// A game pad plugged in through SDL's virtual joysticks, seen by the game as
// a real one: a game controller of the common Xbox layout (SDL makes its
// mapping), or a plain joystick SDL has no mapping for. Make it after the
// library has started; the game notices plugging and unplugging when it next
// pumps its window messages.
#include <SDL.h>

class VirtualPad {
public:
    enum Kind { Controller, RawJoystick };
    explicit VirtualPad(Kind kind = Controller);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Plugged() const { return joystick_ != nullptr; }
    // Plugging back gives a pad that SDL sees as the same kind of pad.
    void Plug();
    void Unplug();

    // Controller: an SDL_GameControllerButton; raw joystick: its button number.
    void Button(int button, bool down);
    // Axes in SDL's range -32768..32767; the left stick is axes 0 and 1.
    void Axis(int axis, int value);
    void Stick(int x, int y);
    // Raw joysticks only: the first hat (SDL_HAT_*).
    void Hat(Uint8 hat);
    // Every button up, sticks centred.
    void LetGo();

    int RumbleCount() const { return rumbles_; }
    Uint16 LastRumbleLow() const { return lastLow_; }

private:
    static int SDLCALL OnRumble(void* self, Uint16 low, Uint16 high);

    Kind kind_;
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
    int rumbles_ = 0;
    Uint16 lastLow_ = 0;
};
