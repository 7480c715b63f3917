#pragma once
// One racer's changing state: what its race step moves, and all a saved race
// needs to put it back. Plain data, so the race can copy it whole; its sushi's
// handling and its model belong to the racer (Car), not here.
#include "platform/math.h"

struct RacerState {
    VectorD position, velocity, acceleration;
    double throttle = 0.0, heading = 0.0, turnRate = 0.0, drag = 0.0;
    double powerBonus = 0.0, accelFactor = 0.0, topSpeedFactor = 0.0, spinFrames = 0.0;
    int itemKind = -1, itemFrames = 0;
    bool freeSteering = true;
    // Where the racer's collision part was last placed (other racers meet it
    // there): a restored race places it there again.
    VectorD placedPosition;
    double placedHeading = 0.0;
    int bumps = 0;  // times it has hit a wall or another racer (the player's pad rumbles)
};
