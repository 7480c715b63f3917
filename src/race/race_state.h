#pragma once
// The race as one value: everything the race update reads and writes, and
// nothing else. It is plain data with no pointers, so a copy is a saved race
// (the rollback keeps copies; putting one back makes the race go on exactly
// as it would have), and its hash tells two runs of a race apart frame by
// frame. What never changes during a race (the course's geometry, the driving
// line, the sushi's handling) and what only shows the race (models, drawing)
// live outside it.
#include <cstdint>
#include <vector>

#include "course/course_data.h"
#include "course/field_item.h"
#include "cpu/computer_driver.h"
#include "cpu/seat_driver.h"
#include "platform/random.h"
#include "race/race_input.h"
#include "race/race_phase.h"
#include "racer/racer_state.h"


struct RaceState {
    // What the race is: set by whoever starts it, between races.
    int courseIndex = 0;
    std::uint32_t lapCount = 7;
    int sushiType[kSeatCount] = {-1, -1, -1, -1};
    // Who drives each seat (the sushi page sets it); a computer seat steers freely.
    SeatDriver seatDriver[kSeatCount] = {SeatDriver::Player, SeatDriver::Player, SeatDriver::Player,
                                         SeatDriver::Player};
    // Seeds the random generator when the race starts; chosen by whoever
    // starts the race (a new one each race, or a recorded one to replay it).
    std::uint32_t raceSeed = 0;

    // How it stands.
    RacePhase phase = RacePhase::Countdown;
    RandomGenerator random;  // the race's own draws (items), seeded from raceSeed
    int endCounter = -1;
    int countdownFrames = -1;
    int abortHoldFrames = 0;
    int finishFlashFrames = 0;
    int backgroundFrame = 0;
    int backgroundTicks = 0;  // race frames shown with the current background image
    int raceStartTime = -1;
    int raceTime = -1;
    // The frame being stepped, computer seats' controls as decided: each seat
    // steers by it, and the next frame's hold counts follow on from it.
    RaceInputFrame raceInput;

    RacerState racers[kSeatCount];
    std::uint32_t lap[kSeatCount] = {1, 1, 1, 1};
    std::vector<bool> gatesPassed[kSeatCount];
    std::vector<int> lapTimes[kSeatCount];
    int totalTime[kSeatCount] = {NoTime, NoTime, NoTime, NoTime};
    unsigned finished = 0;  // one bit per seat

    std::vector<Blackhole> blackholes;
    std::vector<IkuraBall> ikuraBalls;
    // The items lying on the course, from the bottom of the screen up, and
    // the frames until the next one comes.
    std::vector<FieldItem> items;
    int spawnTimer = 0;

    // What each computer driver remembers between frames, reset by StartRace.
    DriverMemory driverMemory[kSeatCount];
    // Computer racers still on the course when the last player finished: one
    // bit per seat, and their places among themselves by progress (0 first).
    unsigned placedByProgress = 0;
    int progressPlace[kSeatCount] = {};
};

// 64-bit hash of the race. Cheap enough for every frame; allocates nothing.
std::uint64_t HashRaceState(const RaceState& race);
