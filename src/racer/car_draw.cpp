// Placeholder: racer drawing lands with the race.
#include "racer/car.h"

void Car::Draw() const {}
