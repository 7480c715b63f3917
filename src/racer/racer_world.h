#pragma once
// What a racer moves among in a race frame: the racers on the other seats,
// and what items leave on the course. The race hands one to every racer it
// seats, so a racer reaches nothing else of the race.
#include <memory>
#include <vector>

#include "course/course_data.h"
#include "course/field_item.h"

class Car;
struct RaceEvents;

struct RacerWorld {
    const std::unique_ptr<Car>* racers = nullptr;  // the race's seats, kSeatCount of them; empty ones null
    std::vector<Blackhole>* slicks = nullptr;
    std::vector<IkuraBall>* roe = nullptr;
    RaceEvents* events = nullptr;  // where racers report the sounds they cause
};
