#include "platform/random.h"

#include <random>
#include <utility>

namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(std::random_device{}());
    return generator;
}
std::function<int(int)>& ScriptedSource() {
    static std::function<int(int)> source;
    return source;
}
}  // namespace

int RandomUpTo(int n) {
    if (n <= 0) return 0;
    if (ScriptedSource()) return ScriptedSource()(n);
    return std::uniform_int_distribution<int>(0, n)(Generator());
}

void SeedRandom(std::uint32_t seed) { Generator().seed(seed); }

void SetRandomSource(std::function<int(int)> source) { ScriptedSource() = std::move(source); }
