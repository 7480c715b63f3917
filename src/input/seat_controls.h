#pragma once
// What a racer's controls say in one frame: the hold count of each action and
// the direction pointed at. Players' input, a computer driver, a replay or a
// network peer all hand the race this same record, so the race never needs to
// know who is driving.
#include "input/input_action.h"

struct SeatControls {
    int holdFrames[kActionCount] = {};  // frames each action has been held; 1 = pressed this frame
    bool directionActive = false;       // a direction is held (stick pushed, or a direction key down)
    double directionAngle = -1.0;       // screen angle pointed at while a direction is held

    bool IsHeld(int action) const { return action >= 0 && action < kActionCount && holdFrames[action] > 0; }
    bool IsDirectionActive() const { return directionActive; }
};
