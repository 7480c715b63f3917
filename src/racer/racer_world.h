#pragma once
// What a racer moves among in a race frame: the racers on the other seats,
// and what items leave on the course. The race hands one to every racer it
// seats, so a racer reaches nothing else of the race.
#include <array>
#include <vector>

#include "course/course_data.h"
#include "course/field_item.h"

class Car;
struct RaceEvents;

struct RacerWorld {
    std::array<Car*, kSeatCount> racers{};  // by seat; null for an empty seat
    std::vector<Blackhole>* slicks = nullptr;
    std::vector<IkuraBall>* roe = nullptr;
    RaceEvents* events = nullptr;  // where racers report the sounds they cause
};
