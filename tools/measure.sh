#!/usr/bin/env bash
# Measures the real game under its own virtual X screen (Mesa's llvmpipe
# draws every frame on the CPU): over 5 runs, the medians of
#   - start-up: process start to the first presented title frame,
#   - peak and current resident memory after 10 s on the title page, and the
#     part of it that is the game's own (anonymous memory: not the shared
#     libraries' pages, of which Mesa's LLVM alone is over 50 MB),
#   - CPU use while idle on the title page (10 s window).
# The game is the Release build with one extra line on stderr at its first
# frame (target zarnetto_timed, tools/measure/first_frame_main.cpp); it runs
# in a temporary folder with the repository's media linked in, and music
# plays through SDL's dummy audio driver, so the tracks are opened as for a
# sound card.
#   tools/measure.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
runs=${1:-5}
build=build-perf

if [ ! -f $build/CMakeCache.txt ]; then
  cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build $build --target zarnetto_timed >/dev/null
game=$repo/$build/bench/zarnetto_timed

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

startups=() peaks=() steadies=() owns=() cpus=()
for run in $(seq "$runs"); do
  log=$work/run$run.log
  start=$(date +%s%N)
  (cd "$work" && DISPLAY=$display SDL_AUDIODRIVER=dummy exec "$game" 2>"$log") &
  game_pid=$!
  for _ in $(seq 200); do grep -q first-frame-ns "$log" && break; sleep 0.05; done
  first=$(awk '/first-frame-ns/ {print $2}' "$log")
  [ -n "$first" ] || { echo "run $run: no first frame" >&2; exit 1; }
  startups+=($(( (first - start) / 1000000 )))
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
  echo "run $run: first frame ${startups[-1]} ms, peak ${peaks[-1]} MB, resident ${steadies[-1]} MB (own ${owns[-1]} MB), idle CPU ${cpus[-1]} %"
done

echo "median over $runs runs:"
echo "  first title frame after process start: $(printf '%s\n' "${startups[@]}" | median) ms"
echo "  peak resident memory (VmHWM):          $(printf '%s\n' "${peaks[@]}" | median) MB"
echo "  resident memory at the title (VmRSS):  $(printf '%s\n' "${steadies[@]}" | median) MB"
echo "  of which the game's own (RssAnon):     $(printf '%s\n' "${owns[@]}" | median) MB"
echo "  CPU idle at the title (one core):      $(printf '%s\n' "${cpus[@]}" | median) %"
