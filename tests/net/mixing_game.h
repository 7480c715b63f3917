#pragma once
// A small stand-in for the race whose state depends on every input of every
// frame, so machines that disagree on any input end apart.
#include <array>
#include <cstdint>

#include "net/rollback_session.h"

class MixingGame : public RollbackGame {
public:
    void SaveState(int slot) override { saved[slot] = state; }
    void LoadState(int slot) override { state = saved[slot]; }
    void Step(int frame, const SeatControls (&seats)[kSeatCount], bool resimulating) override {
        for (int seat = 0; seat < kSeatCount; ++seat) {
            std::uint64_t word = static_cast<std::uint64_t>(seats[seat].holdFrames[Accelerate] > 0) |
                                 (static_cast<std::uint64_t>(seats[seat].directionActive) << 1);
            state = (state ^ (word + static_cast<std::uint64_t>(frame) * 31 + seat)) * 0x100000001b3ull;
        }
        if (apartFrom >= 0 && frame >= apartFrom) state += 1;
        if (!resimulating) shownFrames += 1;
    }
    std::uint64_t StateHash() const override { return state; }

    std::uint64_t state = 1469598103934665603ull;
    std::array<std::uint64_t, RollbackSession::kRingFrames> saved{};
    int shownFrames = 0;
    // From this frame on, this machine's race runs unlike everyone else's.
    int apartFrom = -1;
};
