#pragma once
// Frames of random but driver-like input for every seat: accelerate mostly
// held, a steering direction that changes now and then, brake taps, some
// stick angles, the clock moving on by 16 or 17 ms.
#include <cstdint>
#include <vector>

#include "race/race_input.h"

std::vector<RaceInputFrame> RandomRaceInput(std::uint32_t seed, int frames);
