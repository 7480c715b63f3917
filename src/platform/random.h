#pragma once
#include <cstdint>
#include <functional>

// A generator whose whole state is one word, so it can live in a value that
// is copied and compared (a race's). The same seed gives the same draws on
// every build and machine; the draws follow a scripted source when tests set one.
class RandomGenerator {
public:
    explicit RandomGenerator(std::uint64_t state = 0) : state_(state) {}
    void Seed(std::uint32_t seed) { state_ = seed; }
    // Uniform integer in 0..n inclusive; 0 for n <= 0.
    int UpTo(int n);
    // The same for ranges past int; within int's range it draws exactly as UpTo.
    std::int64_t UpTo64(std::int64_t n);
    // A raw draw for seeding something else; never scripted.
    std::uint32_t NextSeed() { return static_cast<std::uint32_t>(NextWord() >> 32); }
    std::uint64_t State() const { return state_; }
    bool operator==(const RandomGenerator&) const = default;

private:
    std::uint64_t NextWord();
    std::uint64_t DrawUpTo(std::uint64_t n);
    std::uint64_t state_;
};

// The game's own generator, outside any race.
// Uniform integer in 0..n inclusive; 0 for n <= 0.
int RandomUpTo(int n);
// The same for ranges past int; within int's range it draws exactly as RandomUpTo.
std::int64_t RandomUpTo64(std::int64_t n);
// Reseeds the game's generator: the same seed gives the same draws, on every
// build and machine.
void SeedRandom(std::uint32_t seed);
// The generator's whole state, for saving a race and checking that two runs
// agree; setting it back resumes the same draws.
std::uint64_t RandomState();
void SetRandomState(std::uint64_t state);
// A seed for a new race, drawn outside the race's own sequence (a scripted
// source is not asked).
std::uint32_t NewRaceSeed();
// Tests may script the draws: the source gets n and returns the value to use.
// An empty function restores the seeded generator.
void SetRandomSource(std::function<std::int64_t(std::int64_t)> source);
