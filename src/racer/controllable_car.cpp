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

ControllableCar::ControllableCar(int seat_, const SCarParameter& p, const VectorD& start, double startHeading)
    : Car(seat_, p, start, startHeading) {}

int ControllableCar::SetFreeSteering(bool value) {
    freeSteering = value;
    return 0;
}

bool ControllableCar::IsFreeSteering() const { return freeSteering; }

void ControllableCar::Control(const SeatControls& controls) {
    const auto held = [&](int action) { return controls.IsHeld(action); };

    const double speed = VectorLengthD(velocity);
    const double ceiling = power + powerBonus;
    double next;
    if (held(Accelerate)) {
        next = throttle + (1.0 - speed / topSpeed) * (accelFactor * accelRate);
    } else {
        // Released, the drive falls away in proportion to the speed. A racer
        // whose factors the race has not set yet keeps its drive.
        const double limit = topSpeedFactor * topSpeed;
        next = limit > 0.0 ? throttle - speed * drag / limit : throttle;
    }
    throttle = std::max(0.0, std::min(ceiling, next));

    if (held(Brake)) {
        velocity = velocity * (1.0 - brakeRate);
        if (std::abs(velocity.x) < kStandstill) velocity.x = 0.0;
        if (std::abs(velocity.z) < kStandstill) velocity.z = 0.0;
        turnRate = brakeTurnFactor * baseTurnRate;
    } else {
        turnRate = baseTurnRate;
    }

    if (!controls.IsDirectionActive()) return;
    if (freeSteering) {
        const double target = controls.directionAngle;
        // Already facing it: stay, or the turn step below would overshoot by exactly
        // one step (missing the strict snap) and the racer would wobble every frame.
        if (heading == target) return;
        heading = WrapOnce(TurnToward(heading, target, turnRate));
        // Within one step: face the direction exactly, so a held direction gives a steady heading.
        if (target - turnRate < heading && heading < target + turnRate) heading = target;
    } else {
        if (held(Right)) heading += turnRate;
        if (held(Left)) heading -= turnRate;
        heading = WrapOnce(heading);
    }
}

std::unique_ptr<ControllableCar> MakeControllableCar(int seat, const SCarParameter& p, const VectorD& start,
                                                     double startHeading) {
    auto car = std::make_unique<ControllableCar>(seat, p, start, startHeading);
    car->freeSteering = true;
    return car;
}
