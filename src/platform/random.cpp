#include "platform/random.h"

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(std::random_device{}());
    return generator;
}
std::function<std::int64_t(std::int64_t)>& ScriptedSource() {
    static std::function<std::int64_t(std::int64_t)> source;
    return source;
}
}  // namespace

int RandomUpTo(int n) {
    if (n <= 0) return 0;
    if (ScriptedSource()) return static_cast<int>(ScriptedSource()(n));
    return std::uniform_int_distribution<int>(0, n)(Generator());
}

std::int64_t RandomUpTo64(std::int64_t n) {
    if (n <= std::numeric_limits<int>::max()) return RandomUpTo(static_cast<int>(std::max<std::int64_t>(n, 0)));
    if (ScriptedSource()) return ScriptedSource()(n);
    return std::uniform_int_distribution<std::int64_t>(0, n)(Generator());
}

void SeedRandom(std::uint32_t seed) { Generator().seed(seed); }

void SetRandomSource(std::function<std::int64_t(std::int64_t)> source) { ScriptedSource() = std::move(source); }
