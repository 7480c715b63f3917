#pragma once
// A racer built without the game's services: it has no model, so nothing
// collides with it; enough for the driving physics.
#include <memory>

#include "racer/controllable_car.h"
#include "racer/sushi_type.h"

inline std::unique_ptr<ControllableCar> MakeLooseCar(int type = Tuna, VectorD position = {}, double heading = 0.0) {
    auto car = MakeControllableCar(0, *MakeSushiHandling(type), position, heading);
    // What the race sets at the start of every frame.
    car->state.drag = car->baseDrag;
    car->state.powerBonus = car->state.accelFactor = car->state.topSpeedFactor = 1.0;
    return car;
}
