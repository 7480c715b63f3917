/*
 * Draws whole numbers from a 64-bit state. UpTo and UpTo64 ask the scripted source first and only
 * then step the generator, so scripted draws leave the state as it was. The free functions forward
 * to one generator built on first use, while the scripted source is shared by every
 * RandomGenerator, a race's own included.
 */
#include "platform/random.h"

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

namespace {
std::function<std::int64_t(std::int64_t)>& ScriptedSource() {
    static std::function<std::int64_t(std::int64_t)> source;
    return source;
}

RandomGenerator& GameGenerator() {
    static RandomGenerator generator((static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                     std::random_device{}());
    return generator;
}
}  // namespace

// SplitMix64: one 64-bit word of state, fully defined arithmetic, so a seed
// gives the same draws whatever the compiler or standard library.
std::uint64_t RandomGenerator::NextWord() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in 0..n; rejection keeps every value equally likely.
std::uint64_t RandomGenerator::DrawUpTo(std::uint64_t n) {
    const std::uint64_t range = n + 1;
    // The largest multiple of range that fits; words from there up are drawn again. For n = 5,
    // range is 6 and UINT64_MAX % 6 is 3, so the top four words are rejected. n must stay below
    // UINT64_MAX, or range wraps to 0.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t word;
    do word = NextWord();
    while (word >= limit);
    return word % range;
}

int RandomGenerator::UpTo(int n) {
    if (n <= 0) return 0;
    if (ScriptedSource()) return static_cast<int>(ScriptedSource()(n));
    return static_cast<int>(DrawUpTo(static_cast<std::uint64_t>(n)));
}

std::int64_t RandomGenerator::UpTo64(std::int64_t n) {
    // Negative values become 0 before the narrowing, which could otherwise turn them into positive
    // ints.
    if (n <= std::numeric_limits<int>::max()) return UpTo(static_cast<int>(std::max<std::int64_t>(n, 0)));
    if (ScriptedSource()) return ScriptedSource()(n);
    return static_cast<std::int64_t>(DrawUpTo(static_cast<std::uint64_t>(n)));
}

int RandomUpTo(int n) { return GameGenerator().UpTo(n); }

std::int64_t RandomUpTo64(std::int64_t n) { return GameGenerator().UpTo64(n); }

void SeedRandom(std::uint32_t seed) { GameGenerator().Seed(seed); }

std::uint64_t RandomState() { return GameGenerator().State(); }

void SetRandomState(std::uint64_t state) { GameGenerator() = RandomGenerator(state); }

std::uint32_t NewRaceSeed() { return GameGenerator().NextSeed(); }

void SetRandomSource(std::function<std::int64_t(std::int64_t)> source) { ScriptedSource() = std::move(source); }
