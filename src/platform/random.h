#pragma once
#include <cstdint>
#include <functional>

// Uniform integer in 0..n inclusive; 0 for n <= 0.
int RandomUpTo(int n);
// The same for ranges past int; within int's range it draws exactly as RandomUpTo.
std::int64_t RandomUpTo64(std::int64_t n);
// Reseeds the game's generator (tests use it for repeatable races).
void SeedRandom(std::uint32_t seed);
// Tests may script the draws: the source gets n and returns the value to use.
// An empty function restores the seeded generator.
void SetRandomSource(std::function<std::int64_t(std::int64_t)> source);
