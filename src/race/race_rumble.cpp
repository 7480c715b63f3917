/*
 * Turns changes in the race into pad rumbles by comparing each player's seat with values kept from
 * the previous call. Reset takes those values silently, so leftovers from an earlier race don't
 * count as changes. A seat starts at most one rumble per update: finish first, then spin, then
 * bump.
 */
#include "race/race_rumble.h"

#include "input/input.h"
#include "race/course.h"

namespace {
struct Rumble {
    int strength;  // 0..1000
    int ms;
};
constexpr Rumble kBump = {300, 120};
constexpr Rumble kSpin = {500, 350};
constexpr Rumble kFinish = {600, 400};
constexpr int kBumpQuietFrames = 20;

void Play(CInput& input, int seat, const Rumble& rumble) { input.Rumble(seat, rumble.strength, rumble.ms); }
}  // namespace

void RaceRumble::Reset(const CCourse& course) {
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const Car* car = course.cars[seat].get();
        bumps_[seat] = car ? car->state.bumps : 0;
        spinFrames_[seat] = car ? car->state.spinFrames : 0.0;
        bumpQuietFrames_[seat] = 0;
    }
    finished_ = course.race.finished;
}

void RaceRumble::Update(const CCourse& course, CInput& input) {
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const Car* car = course.cars[seat].get();
        if (!car || course.IsComputerSeat(seat)) continue;
        const unsigned bit = 1u << seat;
        // Counts down before the test below, so a racer bumping on every update rumbles on every
        // 20th.
        if (bumpQuietFrames_[seat] > 0) bumpQuietFrames_[seat] -= 1;
        if ((course.race.finished & bit) && !(finished_ & bit)) {
            Play(input, seat, kFinish);
        } else if (car->state.spinFrames > spinFrames_[seat]) {
            // A spin only ever runs down by itself: more of it is a new hit.
            Play(input, seat, kSpin);
        } else if (car->state.bumps != bumps_[seat] && bumpQuietFrames_[seat] == 0) {
            Play(input, seat, kBump);
            bumpQuietFrames_[seat] = kBumpQuietFrames;
        }
        // Stored even when no rumble played, so a bump during the quiet frames is dropped, not
        // played late.
        bumps_[seat] = car->state.bumps;
        spinFrames_[seat] = car->state.spinFrames;
    }
    // Replaced only after the loop, because every seat tests its bit against the old mask.
    finished_ = course.race.finished;
}
