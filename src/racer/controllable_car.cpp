// Placeholder: player control lands with the racers.
#include "racer/controllable_car.h"

ControllableCar::ControllableCar(int seat_, const SCarParameter& p, const VectorD& start, double startHeading)
    : Car(seat_, p, start, startHeading) {}
int ControllableCar::SetFreeSteering(bool value) {
    freeSteering = value;
    return 0;
}
bool ControllableCar::IsFreeSteering() const { return freeSteering; }
void ControllableCar::Control() {}
std::unique_ptr<ControllableCar> MakeControllableCar(int seat, const SCarParameter& p, const VectorD& start,
                                                     double startHeading) {
    return std::make_unique<ControllableCar>(seat, p, start, startHeading);
}
