#!/usr/bin/env bash
# Builds and runs every test: once normally, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits with the tests' status. Safe to run again.
#   scripts/test.sh          both builds
#   scripts/test.sh --quick  the normal build only
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh --tests
scripts/prepare-data.sh
generator=(); command -v ninja >/dev/null && generator=(-G Ninja)
jobs=$(nproc)

# Tests run headless: no sound device, software GL. LeakSanitizer stays off:
# fontconfig and the dynamically loaded GL drivers keep allocations to exit.
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0

run_suite() {  # build-dir extra-cmake-args...
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "${generator[@]}" "$@"
  fi
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600
}

run_suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${1:-}" != "--quick" ]; then
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DZARNETTO_SANITIZE=ON -DZARNETTO_BENCHMARKS=OFF
fi
