#!/usr/bin/env bash
# Measures the real game under its own virtual X screen (Mesa's llvmpipe
# draws every frame on the CPU): over 5 runs, the medians of
#   - start-up: process start to the first presented title frame, beside the
#     floor measured in the same runs (an empty SDL2 + OpenGL window clearing
#     itself, tools/measure/empty_window_main.cpp) and the ratio of the two,
#     and the processor time both used to get there (all their threads),
#   - peak and current resident memory after 10 s on the title page, and the
#     part of it that is the game's own (anonymous memory: not the shared
#     libraries' pages, of which Mesa's LLVM alone is over 50 MB),
#   - CPU use while idle on the title page (10 s window),
#   - memory after one race on each course and after 200 races
#     (zarnetto_race_memory; `tools/measure.sh 5 0` leaves these out).
# The game is the Release build with one extra line on stderr at its first
# frame (target zarnetto_timed, tools/measure/first_frame_main.cpp); it runs
# in a temporary folder with the repository's media linked in, and music
# plays through SDL's dummy audio driver, so the tracks are opened as for a
# sound card.
#   tools/measure.sh [runs] [races]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
runs=${1:-5}
races=${2:-200}
build=${MEASURE_BUILD:-build-perf}  # another build folder to measure, e.g. build

if [ ! -f $build/CMakeCache.txt ]; then
  cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build $build --target zarnetto_timed zarnetto_empty_window zarnetto_race_memory >/dev/null
game=$repo/$build/bench/zarnetto_timed
floor=$repo/$build/bench/zarnetto_empty_window

work=$(mktemp -d /tmp/zarnetto-measure-XXXXXX)
mkdir -p "$work/Data/Config" "$work/Data/Course"
for folder in Graphic Model Music Font; do ln -s "$repo/Data/$folder" "$work/Data/$folder"; done
for course in "$repo"/Data/Course/*.scsd; do ln -s "$course" "$work/Data/Course/"; done

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
sleep 1

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
status_kb() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Starts a program that prints first-frame-ns and leaves it running as
# $game_pid; $shown_ms is the time from its start to that frame, $cpu_ms the
# processor time its threads used to get there (which other programs on the
# machine change far less than the wall time).
first_frame() {  # program log
  local start first
  start=$(date +%s%N)
  (cd "$work" && DISPLAY=$display SDL_AUDIODRIVER=dummy exec "$1" 2>"$2" >/dev/null) &
  game_pid=$!
  for _ in $(seq 200); do grep -q first-frame-ns "$2" && break; sleep 0.05; done
  first=$(awk '/first-frame-ns/ {print $2}' "$2")
  [ -n "$first" ] || { echo "no first frame from $1" >&2; exit 1; }
  shown_ms=$(( (first - start) / 1000000 ))
  cpu_ms=$(awk '/first-frame-cpu-ms/ {print $2}' "$2")
}

startups=() floors=() cpu_startups=() cpu_floors=() floor_peaks=() peaks=() steadies=() owns=() cpus=()
for run in $(seq "$runs"); do
  # The floor first, in the same run, so both see the machine alike.
  first_frame "$floor" "$work/floor$run.log"
  floors+=($shown_ms)
  cpu_floors+=($cpu_ms)
  sleep 2
  floor_peaks+=($(( $(status_kb $game_pid VmHWM) / 1024 )))
  kill "$game_pid"; wait "$game_pid" 2>/dev/null || true
  game_pid=
  first_frame "$game" "$work/run$run.log"
  startups+=($shown_ms)
  cpu_startups+=($cpu_ms)
  # 10 s on the title page; CPU counted over the last 10 s of 12.
  sleep 2
  before=$(cpu_ticks $game_pid)
  sleep 10
  after=$(cpu_ticks $game_pid)
  cpus+=($(awk -v t=$((after - before)) -v hz="$ticks" 'BEGIN {printf "%.1f", 100 * t / hz / 10}'))
  peaks+=($(( $(status_kb $game_pid VmHWM) / 1024 )))
  steadies+=($(( $(status_kb $game_pid VmRSS) / 1024 )))
  owns+=($(( $(status_kb $game_pid RssAnon) / 1024 )))
  kill "$game_pid"; wait "$game_pid" 2>/dev/null || true
  game_pid=
  echo "run $run: first frame ${startups[-1]} ms, CPU ${cpu_startups[-1]} ms (floor ${floors[-1]} ms, CPU ${cpu_floors[-1]} ms, peak ${floor_peaks[-1]} MB), peak ${peaks[-1]} MB, resident ${steadies[-1]} MB (own ${owns[-1]} MB), idle CPU ${cpus[-1]} %"
done

game_ms=$(printf '%s\n' "${startups[@]}" | median)
floor_ms=$(printf '%s\n' "${floors[@]}" | median)
echo "median over $runs runs:"
echo "  first title frame after process start: $game_ms ms"
echo "  the floor's first frame (empty window): $floor_ms ms"
echo "  game / floor:                           $(awk -v g="$game_ms" -v f="$floor_ms" 'BEGIN {printf "%.2f", g / f}')"
game_cpu=$(printf '%s\n' "${cpu_startups[@]}" | median)
floor_cpu=$(printf '%s\n' "${cpu_floors[@]}" | median)
echo "  processor time to it (all threads):    $game_cpu ms (floor $floor_cpu ms, $(awk -v g="$game_cpu" -v f="$floor_cpu" 'BEGIN {printf "%.2f", g / f}') ×)"
echo "  the floor's peak memory:                $(printf '%s\n' "${floor_peaks[@]}" | median) MB"
echo "  peak resident memory (VmHWM):          $(printf '%s\n' "${peaks[@]}" | median) MB"
echo "  resident memory at the title (VmRSS):  $(printf '%s\n' "${steadies[@]}" | median) MB"
echo "  of which the game's own (RssAnon):     $(printf '%s\n' "${owns[@]}" | median) MB"
echo "  CPU idle at the title (one core):      $(printf '%s\n' "${cpus[@]}" | median) %"

if [ "$races" -gt 0 ]; then
  echo "memory over races (four computer racers each, left after some seconds):"
  (cd "$work" && DISPLAY=$display SDL_AUDIODRIVER=dummy "$repo/$build/bench/zarnetto_race_memory" "$races") | sed 's/^/  /'
fi
