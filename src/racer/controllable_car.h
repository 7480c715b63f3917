/*
 * Turns one frame of a player's controls into throttle, turn rate and heading, kept in the racer's
 * state.
 */
#pragma once
#include <memory>

#include "racer/car.h"
#include "input/seat_controls.h"

// A racer driven by a player: throttle, brake, and free or handle steering.
class ControllableCar : public Car {
public:
    ControllableCar(int seat, const SCarParameter& parameter, const VectorD& startPosition, double startHeading,
                    RacerState* raceState = nullptr);

    int SetFreeSteering(bool freeSteering) override;
    bool IsFreeSteering() const override;
    // Changes throttle and heading by one frame's step, so call it once per frame; without an
    // active direction the heading stays as it was.
    void Control(const SeatControls& controls) override;
};

std::unique_ptr<ControllableCar> MakeControllableCar(int seat, const SCarParameter& parameter,
                                                     const VectorD& startPosition, double startHeading,
                                                     RacerState* raceState = nullptr);
