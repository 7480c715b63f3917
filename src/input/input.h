#pragma once
// The players' view of the keyboard and the four pads: hold counts per action,
// steering directions, the fixed menu keys, and the key bindings.
#include <cstdint>

#include "platform/singleton_template.h"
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

    // Past the players' bindings, every pad drives the menus as the fixed menu
    // keys do (D-pad or stick, south face button to confirm, east to go back),
    // Start or P / Pause pauses a race, and Back / Select held leaves it. A
    // button or key a player has bound keeps doing only that player's action.
    bool PausePressed() const { return pauseHoldFrames == 1; }
    bool LeaveButtonHeld() const { return leaveButtonHoldFrames > 0; }
    // Pads 1..4 as of the last Update, and whether that changed in it.
    bool IsPadConnected(int pad) const;
    bool PadJustConnected(int pad) const;
    bool PadJustDisconnected(int pad) const;
    // A short rumble of the player's pad, for a player on a pad (strength 0..1000).
    void Rumble(int player, int strength, int ms) const;

    std::uint8_t keyState[256] = {};
    PadState padStates[kPlayerCount] = {};
    int devices[kPlayerCount] = {};
    int keyBindings[kPlayerCount][kActionCount] = {};
    int padButtonBindings[kPlayerCount][2] = {};
    int holdFrames[kPlayerCount][kActionCount] = {};
    int menuKeyHoldFrames[kActionCount] = {};
    double directionAngles[kPlayerCount] = {-1.0, -1.0, -1.0, -1.0};

    PadState pads[kPlayerCount] = {};  // pads 1..4 this frame, whoever plays on them
    // How long each key, pad button and stick direction has been held, whoever
    // it belongs to: a press that moves from one counter to another (a player
    // switched to the pad while holding its button) is not pressed again.
    int keyHoldFrames[256] = {};
    int padButtonHoldFrames[kPlayerCount][kPadButtonCount] = {};
    int padStickHoldFrames[kPlayerCount][kActionCount] = {};  // Up..Right only
    bool padConnected[kPlayerCount] = {};
    bool padWasConnected[kPlayerCount] = {};
    int padMenuHoldFrames[kActionCount] = {};
    int pauseHoldFrames = 0;
    int leaveButtonHoldFrames = 0;

private:
    void ReadPads();
    void CountHeldKeysAndButtons();
    void UpdateKeyboardPlayer(int player);
    void UpdatePadPlayer(int player);
    void UpdatePadMenuKeys();
    void UpdatePauseAndLeave();
    bool IsFreePadButtonDown(int padIndex, int button) const;
    bool IsBoundKey(int scanCode) const;
    void ResetPlayerBindings(int player);
};
