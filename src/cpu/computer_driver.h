#pragma once
// A computer driver: from what it sees of the race, the controls a player
// would give this frame. It drives through the same controls as a player
// (accelerate, brake, free steering) and nothing else; what it remembers
// between frames lives in a plain record the race keeps per seat.
#include <cstdint>

#include "cpu/driving_line.h"
#include "input/seat_controls.h"
#include "cpu/seat_driver.h"

// The racer being driven, as the driver sees it.
struct DriverCarView {
    double x = 0.0, z = 0.0;
    double vx = 0.0, vz = 0.0;
    double heading = 0.0;
    double throttle = 0.0;
    double spinFrames = 0.0;
    int itemKind = -1;  // the item effect in force, -1 for none
    double topSpeed = 0.0;
    double turnRate = 0.0;  // the handling's turn rate
    double brakeRate = 0.0;
    double accelRate = 0.0;
    double drag = 0.0;  // the handling's, not the ground's
};

// Something on the course the driver may steer for or around.
struct DriverThing {
    double x = 0.0, z = 0.0;
    int kind = 0;  // ItemKind of an item lying there, or kSlickThing
};
inline constexpr int kSlickThing = 4;  // a soy-sauce slick

// What the driver reads from the race this frame.
struct DriverView {
    DriverCarView car;
    bool started = false;  // the start signal has gone
    int nextGate = -1;     // the gate the racer needs next, from the race's count; -1 to drive by the line alone
    const DriverThing* things = nullptr;
    int thingCount = 0;
};

// What a computer driver remembers from one frame to the next. Plain data, so
// the race can copy it, compare it and hash it with the rest of its state.
struct DriverMemory {
    int lineIndex = -1;        // where on the driving line the racer was last frame
    int stuckFrames = 0;       // frames without coming any nearer the next gate along the line
    int recoveryFrames = 0;    // frames left of getting free again
    int mistakeFrames = 0;     // frames left of the current slip (the weak driver's)
    int mistakeKind = 0;
    double mistakeSteer = 0.0;
    std::uint32_t randomState = 1;  // the weak driver's own generator
    int holdFrames[kActionCount] = {};
    int progressGate = -1;     // the gate progress is counted towards
    int bestProgress = 0;      // the furthest point on the way to it reached so far
    int recoveryTries = 0;     // ways out tried since the racer last got on

    bool operator==(const DriverMemory&) const = default;
};

// A brake share that leaves the share to BrakesWorthCountingOn.
inline constexpr double kBrakesByHandling = -1.0;

// How a level drives. The strong driver aims far along the line, so that it
// cuts the corners, takes them as fast as its sushi turns and counts on its
// brakes as far as its handling makes late braking pay; the others leave a
// margin, and the weak one slips now and then.
struct DriverStyle {
    double speedShare = 1.0;   // of the top speed on the straights
    double cornerShare = 1.0;  // of the speed a corner allows
    double lookBase = 24.0;    // how far ahead the aim lies at standstill
    double cornerSlack = 20.0; // room a corner leaves for turning in
    double brakeShare = kBrakesByHandling;  // of the brakes' power counted on before a corner
    bool usesItems = true;     // goes for wasabi and roe, steers round slicks
    int slipOdds = 0;          // one slip in this many frames on average; 0 for none
    double gariSight = 60.0;  // how far beyond what its turning needs it sees gari to pass; 0 for not at all
};
DriverStyle StyleOf(SeatDriver level);
// Of its brakes' power, how much a sushi with this handling does well to
// count on before a corner: braking late pays only when the brakes take off
// more than the speed costs to win back.
double BrakesWorthCountingOn(const DriverCarView& car);
// The lap tool's search tries other settings for a level; null restores the level's own.
void OverrideDriverStyle(SeatDriver level, const DriverStyle* style);

// A fresh memory for a race: its slips come from the seat and the course only.
DriverMemory StartDriverMemory(int seat, int courseIndex);

// This frame's controls; updates the memory.
SeatControls DecideControls(SeatDriver level, const DrivingLine& line, const DriverView& view, DriverMemory& memory);
