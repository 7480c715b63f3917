#pragma once
// The race's whole changing state, in one place: a hash of it (two runs of
// the same race agree frame by frame exactly when their hashes do), and a
// copy that can be put back (the race then goes on exactly as it would have).
// The courses, the handling sets and the drawing are not part of it.
#include <cstdint>
#include <vector>

#include "cpu/computer_driver.h"
#include "platform/random.h"
#include "course/course_data.h"
#include "course/field_item.h"
#include "race/race_input.h"
#include "race/race_phase.h"
#include "cpu/seat_driver.h"

class CCourse;

// 64-bit hash of the race state. Cheap enough for every frame; allocates nothing.
std::uint64_t HashRaceState(const CCourse& course);

// One racer's changing fields (its sushi type and handling come with its seat).
struct RacerState {
    VectorD position, velocity, acceleration;
    double throttle = 0, heading = 0, turnRate = 0, drag = 0;
    double powerBonus = 0, accelFactor = 0, topSpeedFactor = 0, spinFrames = 0;
    int itemKind = -1, itemFrames = 0;
    bool freeSteering = true;
    VectorD placedPosition;
    double placedHeading = 0;
};

struct RaceState {
    RacePhase phase = RacePhase::Countdown;
    int courseIndex = 0;
    std::uint32_t lapCount = 0;
    std::uint32_t raceSeed = 0;
    RandomGenerator random;
    int endCounter = -1, countdownFrames = -1, abortHoldFrames = 0, finishFlashFrames = 0;
    int backgroundFrame = 0, backgroundTicks = 0;
    int raceStartTime = -1, raceTime = -1;
    RaceInputFrame lastInput;
    int sushiType[kSeatCount] = {-1, -1, -1, -1};
    RacerState racers[kSeatCount];
    std::uint32_t lap[kSeatCount] = {};
    std::vector<bool> gatesPassed[kSeatCount];
    std::vector<int> lapTimes[kSeatCount];
    int totalTime[kSeatCount] = {};
    unsigned finished = 0;
    std::vector<Blackhole> blackholes;
    std::vector<IkuraBall> ikuraBalls;
    std::vector<FieldItem> items;
    int spawnTimer = 0;
    SeatDriver seatDriver[kSeatCount] = {};
    DriverMemory driverMemory[kSeatCount];
    unsigned placedByProgress = 0;
    int progressPlace[kSeatCount] = {};
};

RaceState CaptureRaceState(const CCourse& course);
// The same into a state kept for the purpose; allocates nothing once its
// lists have grown to the race's size.
void CaptureRaceState(const CCourse& course, RaceState& into);
// Puts a captured state back: seats whose sushi differs get a new racer first.
void RestoreRaceState(CCourse& course, const RaceState& state);
