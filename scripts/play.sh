#!/usr/bin/env bash
# Builds the game in Release and starts it. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
scripts/prepare-data.sh
generator=(); command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DZARNETTO_TESTS=OFF -DZARNETTO_BENCHMARKS=OFF
fi
cmake --build build --target zarnetto -j"$(nproc)"
exec build/zarnetto
