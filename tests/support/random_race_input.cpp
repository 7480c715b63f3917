/*
 * Builds input frames by changing one state step by step and copying it into each frame. The draws
 * come straight from std::mt19937, whose sequence the standard fixes, so a seed gives the same
 * input with any standard library. Adding, dropping or reordering a draw changes what follows it.
 */
#include "support/random_race_input.h"

#include <cmath>
#include <numbers>
#include <random>

std::vector<RaceInputFrame> RandomRaceInput(std::uint32_t seed, int frames) {
    std::mt19937 random(seed);
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    std::vector<RaceInputFrame> out(static_cast<std::size_t>(frames));
    RaceInputFrame state;
    state.clockMs = 1000 + static_cast<int>(random() % 5000);
    bool held[kSeatCount][kActionCount] = {};
    for (RaceInputFrame& frame : out) {
        // On average 0.67 * 17 + 0.33 * 16 = 16.67 ms, a frame at 60 per second.
        state.clockMs += chance(67) ? 17 : 16;
        state.leaveHeld = false;
        for (int seat = 0; seat < kSeatCount; ++seat) {
            SeatControls& c = state.seats[seat];
            bool* h = held[seat];
            // A released key is pressed for certain here, a held one let go one time in five.
            if (chance(3)) h[Accelerate] = !h[Accelerate] || chance(80);
            if (chance(2)) h[Brake] = !h[Brake] && chance(30);
            if (chance(4)) {
                for (int a = Up; a <= Right; ++a) h[a] = chance(35);
            }
            for (int a = 0; a < kActionCount; ++a) c.holdFrames[a] = h[a] ? c.holdFrames[a] + 1 : 0;
            const int dx = h[Right] - h[Left], dy = h[Down] - h[Up];
            c.directionActive = dx != 0 || dy != 0;
            if (c.directionActive && seat == 3) {
                // A stick: any angle, wandering a little each frame.
                const double base = c.directionAngle >= 0 ? c.directionAngle : std::atan2(dy, dx) + std::numbers::pi;
                // The nudge is at most 0.03 radians; adding a full turn first keeps fmod's result
                // from going negative.
                c.directionAngle = std::fmod(base + (static_cast<int>(random() % 21) - 10) * 0.003 + 2 * std::numbers::pi,
                                             2 * std::numbers::pi);
            } else if (c.directionActive) {
                double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
                // Up alone gives atan2(-1, 0) = -pi/2, which becomes 3 * pi/2.
                if (angle < 0) angle += 2 * std::numbers::pi;
                c.directionAngle = angle;
            } else {
                c.directionAngle = -1.0;
            }
        }
        frame = state;
    }
    return out;
}
