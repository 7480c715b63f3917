// Placeholder: the racer's motion lands with the racers.
#include "racer/car.h"

Car::Car(int seat_, const SCarParameter&, const VectorD& start, double startHeading)
    : position(start), heading(startHeading), seat(seat_) {}
Car::~Car() = default;
int Car::SetFreeSteering(bool) { return 0; }
bool Car::IsFreeSteering() const { return true; }
void Car::Control() {}
void Car::PlaceModel() {}
void Car::ApplySlowZones(const std::vector<std::vector<IntPoint2>>&, const std::vector<Blackhole>&) {}
void Car::Move(const std::vector<std::vector<IntPoint2>>&) {}
int Car::TouchedWall(const std::vector<std::vector<IntPoint2>>&) const { return -1; }
int Car::TouchesOtherCar() const { return -1; }
int Car::TouchedGate(const std::vector<Gate>&) const { return -1; }
