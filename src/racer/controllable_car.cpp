#include "racer/controllable_car.h"

#include <algorithm>
#include <cmath>
#include <numbers>


namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kFullTurn = 2.0 * std::numbers::pi;
// Below this a braked velocity part counts as a true standstill.
constexpr double kStandstill = 1e-10;

// One step back into [0, 2pi]; a heading left far outside by a spin comes back one turn per frame.
double WrapOnce(double heading) {
    if (heading < 0.0) heading += kFullTurn;
    if (heading > kFullTurn) heading -= kFullTurn;
    return heading;
}

// One turn step from h toward the direction L, the shorter way round.
double TurnToward(double h, double L, double step) {
    if (L < kPi) return (L < h && h < L + kPi) ? h - step : h + step;
    return (L - kPi < h && h < L) ? h + step : h - step;
}
}  // namespace

ControllableCar::ControllableCar(int seat_, const SCarParameter& p, const VectorD& start, double startHeading,
                                 RacerState* raceState)
    : Car(seat_, p, start, startHeading, raceState) {}

int ControllableCar::SetFreeSteering(bool value) {
    state.freeSteering = value;
    return 0;
}

bool ControllableCar::IsFreeSteering() const { return state.freeSteering; }

void ControllableCar::Control(const SeatControls& controls) {
    const auto held = [&](int action) { return controls.IsHeld(action); };

    const double speed = VectorLengthD(state.velocity);
    const double ceiling = power + state.powerBonus;
    double next;
    if (held(Accelerate)) {
        next = state.throttle + (1.0 - speed / topSpeed) * (state.accelFactor * accelRate);
    } else {
        // Released, the drive falls away in proportion to the speed. A racer
        // whose factors the race has not set yet keeps its drive.
        const double limit = state.topSpeedFactor * topSpeed;
        next = limit > 0.0 ? state.throttle - speed * state.drag / limit : state.throttle;
    }
    state.throttle = std::max(0.0, std::min(ceiling, next));

    if (held(Brake)) {
        state.velocity = state.velocity * (1.0 - brakeRate);
        if (std::abs(state.velocity.x) < kStandstill) state.velocity.x = 0.0;
        if (std::abs(state.velocity.z) < kStandstill) state.velocity.z = 0.0;
        state.turnRate = brakeTurnFactor * baseTurnRate;
    } else {
        state.turnRate = baseTurnRate;
    }

    if (!controls.IsDirectionActive()) return;
    if (state.freeSteering) {
        const double target = controls.directionAngle;
        // Already facing it: stay, or the turn step below would overshoot by exactly
        // one step (missing the strict snap) and the racer would wobble every frame.
        if (state.heading == target) return;
        state.heading = WrapOnce(TurnToward(state.heading, target, state.turnRate));
        // Within one step: face the direction exactly, so a held direction gives a steady heading.
        if (target - state.turnRate < state.heading && state.heading < target + state.turnRate) state.heading = target;
    } else {
        if (held(Right)) state.heading += state.turnRate;
        if (held(Left)) state.heading -= state.turnRate;
        state.heading = WrapOnce(state.heading);
    }
}

std::unique_ptr<ControllableCar> MakeControllableCar(int seat, const SCarParameter& p, const VectorD& start,
                                                     double startHeading, RacerState* raceState) {
    auto car = std::make_unique<ControllableCar>(seat, p, start, startHeading, raceState);
    return car;
}
