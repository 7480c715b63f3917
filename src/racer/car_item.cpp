// Placeholder: item pick-up lands with the race.
#include "racer/car.h"

void Car::UpdateItem(std::vector<FieldItem>&) {}
