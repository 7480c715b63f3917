#!/usr/bin/env bash
# Fuzzes one reader of outside data for a while:
#   tools/fuzz.sh course|courseload|model|keyconfig|bestlap|netmessage|invite|replay|coursepackage SECONDS
# The corpus starts from the real files, the test fixtures and the seeds kept
# in fuzz/seeds/<target>/ (for replay: real replays and a ghost, whole and as
# their inflated payloads); inputs that
# crash are written to fuzz-out/<target>/ (copy them to
# tests/fixtures/fuzz/<target>/ once fixed, and the test suite replays them).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target: course, courseload, model, keyconfig, bestlap, netmessage, invite, replay or coursepackage}
seconds=${2:-60}
command -v clang++ >/dev/null || { echo "needs clang (Debian: clang, libclang-rt-14-dev)"; exit 1; }

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZARNETTO_FUZZ=ON -DZARNETTO_TESTS=OFF -DZARNETTO_BENCHMARKS=OFF >/dev/null
fi
cmake --build build-fuzz --target "fuzz_$target" -j"$(nproc)"

corpus=fuzz-out/$target/corpus
mkdir -p "$corpus" "fuzz-out/$target/crashes"
seed() { for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$corpus/" || true; done; }
case $target in
  course|courseload) seed Data/Course/*.scsd tests/fixtures/course/* ;;
  model) seed Data/Model/*.mqo tests/fixtures/model/* ;;
  keyconfig) printf '0 44 45 17 31 30 32 1 2\n0 47 48 20 34 33 35 1 2\n0 50 51 23 37 36 38 1 2\n0 53 43 145 146 39 27 1 2' > "$corpus/default.cfg" ;;
  invite|coursepackage) ;;  # the seeds in fuzz/seeds/<target>/
  netmessage) printf 'Y\001' > "$corpus/ready.bin"; printf 'Q' > "$corpus/leave.bin"
    printf 'X\130\002\000\000\357\276\255\336\357\276\255\336' > "$corpus/hash.bin"
    printf 'I\000\000\000\000\001\000\000\000\000\000\001\003\101\000\100' > "$corpus/inputs.bin" ;;
  replay) seed Data/Replay/*.zrp Data/Replay/*.zgh ;;
  bestlap) printf '5999999\n5999999\n5999999\n' > "$corpus/none.dat"; printf '83456\n9001\n12000\n' > "$corpus/some.dat" ;;
esac
seed tests/fixtures/fuzz/"$target"/* fuzz/seeds/"$target"/*

# Small inputs reach the readers' corners far faster than whole game files;
# a replay of one lap needs a few kilobytes more.
max_len=4096
{ [ "$target" = replay ] || [ "$target" = coursepackage ]; } && max_len=8192
"build-fuzz/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="fuzz-out/$target/crashes/" -print_final_stats=1 2>&1 | tail -25
