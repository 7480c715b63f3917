#pragma once
// What one race frame did that players should hear: the race only reports
// it, and whoever shows the race (the game, a replay being watched, a race
// run ahead over the network) decides what is heard.
#include <array>

struct RaceEvents {
    // More than a frame ever has: four racers' bumps and items, the countdown, finishes.
    static constexpr int kMaxEffects = 32;

    std::array<int, kMaxEffects> effects{};  // sound slots, in the order caused
    int effectCount = 0;

    void Clear() { effectCount = 0; }
    void Effect(int slot) {
        if (effectCount < kMaxEffects) effects[static_cast<std::size_t>(effectCount++)] = slot;
    }
    const int* begin() const { return effects.data(); }
    const int* end() const { return effects.data() + effectCount; }
};
