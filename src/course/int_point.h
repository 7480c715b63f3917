#pragma once
// A point of a course file: whole world units on the ground plane.
#include <cstdint>

struct IntPoint2 {
    std::int32_t x = 0;
    std::int32_t z = 0;
};
