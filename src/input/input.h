#pragma once
// The players' view of the keyboard and the four pads: hold counts per action,
// steering directions, the fixed menu keys, and the key bindings.
#include <cstdint>

#include "app/singleton_template.h"
#include "input/input_action.h"
#include "input/seat_controls.h"
#include "platform/devices/input_devices.h"

class CInput : public SingletonTemplate<CInput> {
public:
    int Init() override;

    void Update();
    int LoadBindings();
    int SaveBindings();
    int ResetBindings();

    int GetDevice(int player) const;
    void SetDevice(int player, int device);
    int GetBinding(int player, int action) const;
    void SetBinding(int player, int action, int code);

    int HoldFrames(int player, int action) const;
    int MenuHoldFrames(int action) const;
    bool IsDirectionActive(int player) const;
    double DirectionAngle(int player) const;
    bool IsKeyDown(int scanCode) const;
    bool IsPadButtonDown(int player, int button) const;
    // A player's controls as a racer reads them this frame.
    SeatControls SeatControlsOf(int player) const;

    std::uint8_t keyState[256] = {};
    PadState padStates[kPlayerCount] = {};
    int devices[kPlayerCount] = {};
    int keyBindings[kPlayerCount][kActionCount] = {};
    int padButtonBindings[kPlayerCount][2] = {};
    int holdFrames[kPlayerCount][kActionCount] = {};
    int menuKeyHoldFrames[kActionCount] = {};
    double directionAngles[kPlayerCount] = {-1.0, -1.0, -1.0, -1.0};

private:
    void UpdateKeyboardPlayer(int player);
    void UpdatePadPlayer(int player);
    void ResetPlayerBindings(int player);
};
