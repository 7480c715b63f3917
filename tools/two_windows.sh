#!/usr/bin/env bash
# Two real game windows on one machine race each other over the network, as
# two people would: one hosts, one joins 127.0.0.1, each claims a seat with
# its own accelerate key, a computer takes a third seat, and each window's
# player 1 is steered by key presses sent to that window alone (xdotool) by a
# small pilot that watches the window (tools/two_windows_pilot.py). Both race
# one lap to the results, which must agree; "ロビーへ戻る" must bring both back
# to their lobby pages; then a second race is played the same way.
#
#   tools/two_windows.sh OUTDIR [RACES]
#
# OUTDIR gets screenshots of both windows at each step (results-host-1.png,
# results-guest-1.png, ...), each machine's replay of each race and the logs.
# RACES is 2 by default. Environment: GAME (the game binary, default
# build-test/zarnetto), DISPLAY_NUMBER (default 57), PORT (UDP, default 27957).
# With LOBBY=HOST:PORT the two meet by invite code instead, both started
# knowing nothing but that lobby service and led from their title pages by
# keys: the host opens "ネット対戦" and "ゲームを開く" (hosting on 27960), the
# guest "ネット対戦" and "招待コードで参加" and types the code the host's game
# printed, and nothing else. HOST_NETNS and GUEST_NETNS run each game inside
# a network namespace of that name (behind a router of its own, say); the
# windows are still on this machine's X server. Each game's log tells the
# path it took; "timing:" lines tell when each step was reached.
# It starts its own Xvfb and games, each game in its own working copy (media
# linked, players' files its own), stops all of them at the end, and exits
# non-zero when something clearly fails: a window died, a page did not come,
# the race did not start or end, or the two machines' results differ.
# Run it from the checkout's root; test_lobby's windows tests run it too.
set -u

out=${1:?usage: tools/two_windows.sh OUTDIR [RACES]}
races=${2:-2}
root=$(pwd)
game=${GAME:-$root/build-test/zarnetto}
display=${DISPLAY_NUMBER:-57}
port=${PORT:-27957}
pilot="$root/tools/two_windows_pilot.py"
course=o_lane   # the host keeps the first course, 回転

for tool in Xvfb xdotool import compare python3; do
    command -v "$tool" >/dev/null || { echo "two_windows: $tool is missing" >&2; exit 2; }
done
[ -x "$game" ] || { echo "two_windows: no game at $game (build it first)" >&2; exit 2; }
[ -d "$root/Data/Font" ] || { echo "two_windows: run it from the checkout's root" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d /tmp/two_windows.XXXXXX)

pids=()
# shellcheck disable=SC2317  # run by the trap
cleanup() {
    local pid i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "two_windows: FAILED: $*" >&2
    shot "failed" || true
    xwininfo -root -tree >"$out/failed-windows.txt" 2>&1
    exit 1
}
say() { echo "two_windows: $*"; }

export DISPLAY=":$display" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
[ -e "/tmp/.X11-unix/X$display" ] && { echo "two_windows: display :$display is taken; set DISPLAY_NUMBER" >&2; exit 2; }
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$display" ] || fail "Xvfb did not start"

# Each game plays from a folder of its own: the media linked, the players'
# files (bindings, records, replays) its own.
for side in host guest; do
    mkdir -p "$work/$side/Data/Config" "$work/$side/Data/Replay"
    for media in Font Graphic Model Music; do ln -s "$root/Data/$media" "$work/$side/Data/$media"; done
    cp -r "$root/Data/Course" "$work/$side/Data/Course"
    rm -f "$work/$side/Data/Course/BestLap.dat"
done

declare -A pid_of window_of netns_of
netns_of[host]=${HOST_NETNS:-}
netns_of[guest]=${GUEST_NETNS:-}
lobby=${LOBBY:-}
start_game() {  # side, arguments...
    local side=$1 wrap=()
    shift
    [ -n "${netns_of[$side]}" ] && wrap=(ip netns exec "${netns_of[$side]}")
    (cd "$work/$side" && exec "${wrap[@]}" "$game" "$@") >"$out/$side.log" 2>&1 &
    pid_of[$side]=$!
    pids+=($!)
    local w=""
    for _ in $(seq 300); do
        w=$(xdotool search --pid "${pid_of[$side]}" 2>/dev/null | tail -n 1)
        [ -n "$w" ] && break
        alive "$side" || fail "the $side game died at start ($(tail -n 3 "$out/$side.log"))"
        sleep 0.2
    done
    [ -n "$w" ] || fail "the $side game opened no window"
    window_of[$side]=$w
}
alive() { [ -n "${pid_of[$1]:-}" ] && kill -0 "${pid_of[$1]}" 2>/dev/null; }
check_alive() {
    local side
    for side in host guest; do
        [ -z "${pid_of[$side]:-}" ] || alive "$side" || fail "the $side window died"
    done
}

# A key pressed and let go in one window only; menus read a press per frame,
# so it is held a little and the next key waits for the page to answer.
key() {  # side, key...
    local side=$1 k
    shift
    for k in "$@"; do
        check_alive
        xdotool keydown --window "${window_of[$side]}" "$k"
        sleep 0.2
        xdotool keyup --window "${window_of[$side]}" "$k"
        sleep "${KEY_GAP:-0.4}"
    done
}

shot() {  # name: both windows side by side, and each alone
    import -window root -crop 1920x600+0+0 +repage "$out/$1.png" 2>/dev/null || return 1
    local side
    for side in host guest; do
        alive "$side" && [ -n "${window_of[$side]:-}" ] && import -window "${window_of[$side]}" "$out/$1-$side.png" 2>/dev/null
    done
    return 0
}

# The top band of a window (its title only), to tell its pages apart.
band() {  # side, file
    local height=75
    [ "$1" = guest ] && height=58  # the seats page shows the laps below its title
    import -window "${window_of[$1]}" -crop "960x${height}+0+0" +repage "$2" 2>/dev/null
}
same_band() {  # side, reference file: the window shows the page the reference shows
    band "$1" "$work/now.png" || return 1
    local differ
    differ=$(compare -metric AE -fuzz 12% "$work/now.png" "$2" null: 2>&1 | awk '{ printf "%d", $1 }')
    [ -n "$differ" ] && [ "$differ" -lt 300 ]
}
# A page of the menus: its top band is the dark menu background, where the
# race and its fade to the results are bright.
menu_page() {  # side
    band "$1" "$work/now.png" || return 1
    local mean
    mean=$(identify -format '%[fx:mean]' "$work/now.png" 2>/dev/null)
    awk -v m="${mean:-1}" 'BEGIN { exit !(m < 0.4) }'
}
wait_menu_page() {  # side, seconds, what
    local until=$((SECONDS + $2))
    while [ $SECONDS -lt $until ]; do
        check_alive
        menu_page "$1" && return 0
        sleep 1
    done
    fail "$3"
}
# Waits for the window to show the reference's page, pressing the key again
# every ten seconds in case a press went to a page still fading in.
wait_band() {  # side, reference file, key, seconds, what
    local until=$((SECONDS + $4)) nudge=$((SECONDS + 10))
    while [ $SECONDS -lt $until ]; do
        check_alive
        same_band "$1" "$2" && return 0
        if [ $SECONDS -ge $nudge ]; then
            key "$1" "$3"
            nudge=$((SECONDS + 10))
        fi
        sleep 1
    done
    fail "$5"
}

# The window has drawn a page (not blank) that holds still: its band is kept
# in the file.
settled() {  # side, file
    band "$1" "$work/settling.png" || return 1
    sleep 0.3
    band "$1" "$2" || return 1
    local differ mean
    differ=$(compare -metric AE -fuzz 12% "$work/settling.png" "$2" null: 2>&1 | awk '{ printf "%d", $1 }')
    mean=$(identify -format '%[fx:mean]' "$2" 2>/dev/null)
    [ -n "$differ" ] && [ "$differ" -lt 300 ] && awk -v m="${mean:-0}" 'BEGIN { exit !(m > 0.03) }'
}
# Waits for a page other than the one of the reference band, drawn and
# holding still; its band goes into the file.
wait_page() {  # side, reference file (or "" for any page), file, seconds, what
    local until=$((SECONDS + $4))
    while [ $SECONDS -lt $until ]; do
        check_alive
        if settled "$1" "$3" && { [ -z "$2" ] || ! same_band "$1" "$2"; }; then return 0; fi
        sleep 0.3
    done
    fail "$5"
}
# The choices of the title page, where its cursor shows.
choices() {  # side, file
    import -window "${window_of[$1]}" -crop 960x200+0+380 +repage "$2" 2>/dev/null
}
# The title page reads keys from its second frame on (the first is shown
# while the rest of the game is read): Down is pressed until the cursor is
# seen to move, a press the game did not read being lost whole. The cursor
# is then on the title's second choice.
title_answers() {  # side
    local tries now differ
    choices "$1" "$work/choices-before.png" || fail "the $1 window cannot be read"
    for tries in 1 2 3 4 5 6; do
        key "$1" Down
        for now in 1 2 3 4 5 6 7 8; do
            choices "$1" "$work/choices-now.png" || break
            differ=$(compare -metric AE -fuzz 12% "$work/choices-before.png" "$work/choices-now.png" null: 2>&1 |
                awk '{ printf "%d", $1 }')
            [ -n "$differ" ] && [ "$differ" -gt 100 ] && return 0
            sleep 0.5
        done
    done
    fail "the $1 title page does not answer its keys"
}
timing() { say "timing: $1 at $((SECONDS - began)) s"; }
began=$SECONDS

if [ -z "$lobby" ]; then
    start_game host --host "$port"
    xdotool windowmove "${window_of[host]}" 0 0
    sleep 3
    start_game guest --join "127.0.0.1:$port"
    xdotool windowmove "${window_of[guest]}" 960 0
    # The pointer stays off both windows, so neither takes the keyboard focus
    # (and the keys each one holds) from the other.
    xdotool mousemove 1919 1079
    say "host window ${window_of[host]} (pid ${pid_of[host]}), guest window ${window_of[guest]} (pid ${pid_of[guest]})"
    # Let both draw their first pages (llvmpipe on a loaded machine is slow).
    sleep 15
else
    # Both start plainly, knowing only the lobby service, and go from their
    # title pages: "ネット対戦" (fourth of the choices), then the host
    # "ゲームを開く" (first on the network page), the guest "招待コードで参加"
    # (second), Enter on the code's line, the code the host's game printed in
    # small letters, and Enter to join. A window that opens takes the
    # keyboard focus, and a game whose window loses it halts until it is
    # back, but for a network game: the guest starts first (and halts once
    # the host's window opens), and gets the focus back once the host hosts.
    start_game guest --lobby "$lobby"
    xdotool windowmove "${window_of[guest]}" 960 0
    wait_page guest "" "$work/guest-title.png" 60 "the guest window shows no title page"
    start_game host --lobby "$lobby"
    xdotool windowmove "${window_of[host]}" 0 0
    xdotool mousemove 1919 1079
    say "host window ${window_of[host]} (pid ${pid_of[host]}), guest window ${window_of[guest]} (pid ${pid_of[guest]})"
    wait_page host "" "$work/host-title.png" 60 "the host window shows no title page"
    timing "the host's title page"
    title_answers host
    key host Down Down Return
    wait_page host "$work/host-title.png" "$work/host-network.png" 30 "the host's network page did not come"
    key host Return
    code=""
    until=$((SECONDS + 30))
    while [ -z "$code" ] && [ $SECONDS -lt $until ]; do
        check_alive
        code=$(sed -n 's/^invite code \([0-9A-Z]\{6\}\)$/\1/p' "$out/host.log" | tail -n 1)
        [ -n "$code" ] || sleep 0.5
    done
    [ -n "$code" ] || fail "the host got no invite code"
    say "the host's code: $code"
    timing "the host's code"
    xdotool windowfocus "${window_of[guest]}"

    title_answers guest
    key guest Down Down Return
    wait_page guest "$work/guest-title.png" "$work/guest-network.png" 30 "the guest's network page did not come"
    key guest Down Return
    wait_page guest "$work/guest-network.png" "$work/guest-code.png" 30 "the guest's code page did not come"
    key guest Return
    KEY_GAP=0.3 key guest $(echo "$code" | tr 'A-Z' 'a-z' | sed 's/./& /g')
    shot code-typed
    # Enter joins; how long the guest then takes to connect (as its game
    # tells it, the path found) is timed from the key's press.
    xdotool keydown --window "${window_of[guest]}" Return
    pressed=$(date +%s%N)
    sleep 0.2
    xdotool keyup --window "${window_of[guest]}" Return
    until=$((SECONDS + 30))
    while ! grep -q '^connection to machine 1: ' "$out/guest.log" && [ $SECONDS -lt $until ]; do
        check_alive
        sleep 0.1
    done
    grep -q '^connection to machine 1: ' "$out/guest.log" || fail "the guest did not get in by the code"
    say "the guest is in: $(grep '^connection to machine 1: ' "$out/guest.log" | tail -n 1)"
    say "timing: the guest connected $((($(date +%s%N) - pressed) / 1000000)) ms after its Enter"
    timing "the guest in"
    # The host's course page and the guest's seats, drawn.
    wait_page host "$work/host-network.png" "$work/host-course.png" 30 "the host's course page did not come"
    wait_page guest "$work/guest-code.png" "$work/guest-seats.png" 30 "the guest's seats page did not come"
fi
check_alive
if [ -z "$lobby" ]; then
    band host "$work/host-course.png"
    band guest "$work/guest-seats.png"
    shot lobby-start
fi

# The host: one lap, then on to the network sushi page.
key host Down
KEY_GAP=0.3 key host Left Left Left Left Left Left
key host Down z

for race in $(seq "$races"); do
    say "race $race: lobby"
    # The guest takes the second seat (a claim starts it with free steering)
    # and says it is ready; the host takes the first, gives the third to the
    # computer (中) and starts. The cursor starts on the first seat.
    if [ "$race" = 1 ]; then
        # Each window's keys at once: the guest claims its seat and says it
        # is ready while the host sets up the rest.
        key guest Right z Down Down Down z &
        guest_keys=$!
        sleep 1
        key host z Down Down Right Right z z Down
        wait "$guest_keys"
    else
        # Back in the lobby the seats are kept; the host goes on from its
        # course page, the guest says it is ready again.
        key host Down Down z
        sleep 3
        key host Up
        key guest Up z
    fi
    sleep 2
    shot "lobby-ready-$race"
    for side in host guest; do
        rm -f "$work/$side/Data/Replay/last.zrp"
    done
    timing "race $race: started"
    key host z

    # The pilots wait for the computer (seat 3) to move off: the race is on.
    say "race $race: racing"
    python3 "$pilot" "$display" "${window_of[host]}" 1 --course "$course" --seconds 900 --start-seat 3 \
        --other-window "${window_of[guest]}" --done-file "$work/host/Data/Replay/last.zrp" \
        >"$out/pilot-host-$race.log" 2>&1 &
    host_pilot=$!
    pids+=("$host_pilot")
    python3 "$pilot" "$display" "${window_of[guest]}" 2 --course "$course" --seconds 900 --start-seat 3 \
        --other-window "${window_of[host]}" --done-file "$work/guest/Data/Replay/last.zrp" \
        >"$out/pilot-guest-$race.log" 2>&1 &
    guest_pilot=$!
    pids+=("$guest_pilot")
    # A start the host's page did not take yet (the guest's readiness still
    # on its way) is asked for again.
    for _ in 1 2 3; do
        sleep 8
        menu_page host || break
        key host z
    done
    menu_page host && fail "race $race: the host's race did not start"
    shot "race-$race"
    wait "$host_pilot"
    host_status=$?
    wait "$guest_pilot"
    guest_status=$?
    cat "$out/pilot-host-$race.log" "$out/pilot-guest-$race.log"
    timing "race $race: both pilots done"
    check_alive
    if [ "$host_status" != 0 ] || [ "$guest_status" != 0 ]; then
        fail "race $race: a pilot gave up (see pilot logs)"
    fi

    # The results come once every machine has confirmed the race's end; each
    # keeps its replay then.
    until=$((SECONDS + 60))
    while [ ! -s "$work/host/Data/Replay/last.zrp" ] || [ ! -s "$work/guest/Data/Replay/last.zrp" ]; do
        [ $SECONDS -lt $until ] || fail "race $race: no results on both machines"
        check_alive
        sleep 1
    done
    for side in host guest; do
        wait_menu_page "$side" 60 "race $race: the $side window shows no results page"
    done
    sleep 1
    shot "results-$race"
    cp "$out/results-$race-host.png" "$out/results-host-$race.png"
    cp "$out/results-$race-guest.png" "$out/results-guest-$race.png"
    for side in host guest; do
        cp "$work/$side/Data/Replay/last.zrp" "$out/race-$race-$side.zrp"
        (cd "$work/$side" && "$game" --replay Data/Replay/last.zrp --verify) >"$out/verify-$race-$side.txt" 2>&1 ||
            fail "race $race: the $side replay does not verify"
    done
    # Both machines raced the same race: the same laps for every seat, and
    # the same state at its end.
    grep '^seat\|^state hash' "$out/verify-$race-host.txt" >"$work/host-laps.txt"
    grep '^seat\|^state hash' "$out/verify-$race-guest.txt" >"$work/guest-laps.txt"
    [ -s "$work/host-laps.txt" ] || fail "race $race: the host replay shows no laps"
    diff "$work/host-laps.txt" "$work/guest-laps.txt" >"$out/laps-differ-$race.txt" ||
        fail "race $race: the two machines' laps differ (laps-differ-$race.txt)"
    rm -f "$out/laps-differ-$race.txt"
    say "race $race: both machines agree:"
    sed 's/^/    /' "$work/host-laps.txt"

    # "ロビーへ戻る": the host to its course page, the guest to the seats.
    key host z
    key guest z
    wait_band host "$work/host-course.png" z 40 "race $race: the host did not come back to its course page"
    wait_band guest "$work/guest-seats.png" z 40 "race $race: the guest did not come back to the seats"
    sleep 2
    shot "lobby-after-$race"
    say "race $race: both back in the lobby"
    timing "race $race: both back in the lobby"
    check_alive
done

say "done; screenshots in $out"
exit 0
