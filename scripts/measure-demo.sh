#!/usr/bin/env bash
# Plays the demo on a virtual X server without a graphics card and prints what the player costs: its
# processor time as a share of one core, the time from start to the first frame shown, the peak resident
# memory and the most threads seen. Goals for the demo: below 25 % of a core, first frame within 200 ms,
# at most 40 MB. Start-up time depends on the machine (loading SDL's libraries alone takes a good part of
# it), so each round also starts a reference program that only opens the same window, hides the
# pointer, opens the sound device, lists the display modes, copies a black frame of the project's screen
# size into a texture and presents it
# (scripts/first_frame_reference.c), and the player's first frame is given as a ratio to that
# reference's in the same round, the median over the rounds. The other figures come from one run of the
# given seconds. The player ends in order when it is told to (SIGTERM), with status 0, as it does when the
# demo ends by itself. A figure that cannot be measured (a round in which either program shows no frame,
# a player that ends before it is sampled) or that a player's other end leaves in doubt (a crash, any
# status but 0: in a round, the first frame's; in the run, the others') is printed as "none:" with the
# reason, and the status is 1.
# Usage: scripts/measure-demo.sh [seconds of the run, default 5] [rounds, default 15]
#        [project folder, default the demo] [its screen size, default the demo's 640x480]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
rounds=${2:-15}
build=build/release
project=${3:-$build/shell/demo}
size=${4:-640x480}

if [ -z "${KAVO_MEASURE_NO_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVO_TESTS=OFF >/dev/null
  cmake --build "$build" --target KavoPlayerSS -j "${KAVO_JOBS:-$(nproc)}" >/dev/null
fi
work=$(mktemp -d)
xvfb=
player=
cleanup() {
  if [ -n "$player" ]; then kill "$player" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -shared -fPIC -o "$work/probe.so" scripts/first_present_probe.c -ldl
# shellcheck disable=SC2046
cc -O2 -o "$work/reference" scripts/first_frame_reference.c $(pkg-config --cflags --libs sdl2)

# A display number nobody uses.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done

ticks=$(getconf CLK_TCK)

# Runs a program with the probe, its standard error to $errors; first_ms then gives the milliseconds
# from its start to its first frame, or "none" when it showed none.
start_probed() {
  rm -f "$work/first"
  # The X server frees the last program's window after that program has ended; a program started
  # meanwhile waits for it. Each starts on a settled server.
  sleep 1
  start=$(date +%s%N)
  env -u WAYLAND_DISPLAY DISPLAY=":$display" KAVO_MEASURE_FIRST_FRAME="$work/first" \
    LD_PRELOAD="$work/probe.so" "$@" 2>>"$errors" &
  pid=$!
}
first_ms() {
  if [ -s "$work/first" ]; then
    read -r shown _ <"$work/first"
    echo $(((shown - start) / 1000000))
  else
    echo none
  fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : 0) }'; }

# A status in words: a signal by its name.
described() {
  if [ "$1" -gt 128 ]; then echo "status $1, SIG$(kill -l $(($1 - 128)) 2>/dev/null || echo '?')"; else echo "status $1"; fi
}

: >"$work/stderr"
# The first frame: in each round the reference and then the player, each started alone on a settled
# server; the player is ended once its first frame is shown. A start varies by a fifth from one run to
# the next, so there are many rounds.
for _ in $(seq "$rounds"); do
  # Only the player's standard error is shown: the reference's sound drivers that find no device talk.
  errors=/dev/null start_probed "$work/reference" "${size%x*}" "${size#*x}"
  wait "$pid" || true
  first_ms >>"$work/reference_first"

  errors=$work/stderr start_probed "$build/shell/KavoPlayerSS" /S "$project"
  player=$pid
  # Nothing else is started while the player starts: a process started beside it slows its start.
  sleep 0.5
  for _ in $(seq 50); do
    [ -s "$work/first" ] || ! kill -0 "$player" 2>/dev/null && break
    sleep 0.1
  done
  kill "$player" 2>/dev/null || true
  ended=0
  wait "$player" 2>/dev/null || ended=$?
  player=
  if [ "$ended" -ne 0 ]; then described "$ended" >>"$work/player_ends"; fi
  first_ms >>"$work/player_first"
  # Each round's own ratio: the two programs ran back to back, so a slower stretch of the machine
  # weighs on both. A round without both frames has none.
  awk -v p="$(tail -n 1 "$work/player_first")" -v r="$(tail -n 1 "$work/reference_first")" \
    'BEGIN { print (p != "none" && r != "none" && r > 0 ? p / r : "none") }' >>"$work/ratio"
done
# A round without a frame takes no time: its figures are no figures, and the first frame is not measured.
unshown=$(grep -c none "$work/player_first" || true)
unshownReference=$(grep -c none "$work/reference_first" || true)
# A player that crashed or failed after its first frame leaves the round's figure in doubt.
failedRounds=0
roundEnds=
if [ -s "$work/player_ends" ]; then
  failedRounds=$(wc -l <"$work/player_ends")
  roundEnds=$(sort "$work/player_ends" | uniq | paste -sd ',' | sed 's/,/, /g')
fi

# The costs of playing: one run of the given seconds, sampled from its second second on (the samples
# are totals and peaks, which a later start does not change).
errors=$work/stderr start_probed "$build/shell/KavoPlayerSS" /S "$project"
player=$pid
sleep 1
cpu=0 peak=0 threads=0 elapsed=0 sampled=0 told=0
# Until the time is up or the demo ends by itself; the last sample counts.
while kill -0 "$player" 2>/dev/null; do
  now=$(date +%s%N)
  if stat=$(cat "/proc/$player/stat" 2>/dev/null) &&
    status=$(cat "/proc/$player/status" 2>/dev/null); then
    # shellcheck disable=SC2206
    fields=(${stat##*) })
    cpu=$((fields[11] + fields[12]))
    elapsed=$(((now - start) / 1000000))
    hwm=$(awk '/^VmHWM:/ {print $2}' <<<"$status")
    peak=${hwm:-$peak}
    count=$(awk '/^Threads:/ {print $2}' <<<"$status")
    [ "${count:-0}" -gt "$threads" ] && threads=$count
    sampled=1
  fi
  if [ "$elapsed" -ge $((seconds * 1000)) ]; then
    told=1
    break
  fi
  sleep 0.1
done
kill "$player" 2>/dev/null || true
ended=0
wait "$player" 2>/dev/null || ended=$?
player=
# Why the run's figures are in doubt, if they are: a player that crashed or failed, told to end or not.
runEnd=
if [ "$ended" -ne 0 ] && [ "$told" -eq 1 ]; then
  runEnd="the player ended with $(described "$ended") when told to end"
elif [ "$ended" -ne 0 ]; then
  runEnd="the player ended by itself with $(described "$ended") after $((elapsed / 1000)) s"
fi
share=$(awk -v c="$cpu" -v t="$ticks" -v ms="$elapsed" 'BEGIN { print (ms > 0 ? 100 * c / t / (ms / 1000) : 0) }')

awk -v share="$share" -v player="$(median <"$work/player_first")" \
    -v reference="$(median <"$work/reference_first")" -v kb="$peak" \
    -v threads="$threads" -v ratio="$(median <"$work/ratio")" -v rounds="$rounds" \
    -v elapsed="$elapsed" -v sampled="$sampled" -v unshown="$unshown" \
    -v unshownReference="$unshownReference" -v failedRounds="$failedRounds" -v roundEnds="$roundEnds" \
    -v runEnd="$runEnd" 'BEGIN {
  unsampled = "the player ended before it was sampled"
  if (runEnd != "")
    printf "processor share   none: %s (goal: below 25 %%)\n", runEnd
  else if (sampled)
    printf "processor share   %5.1f %% of one core over %.1f s (goal: below 25 %%)\n", share, elapsed / 1000
  else
    printf "processor share   none: %s (goal: below 25 %%)\n", unsampled
  goal = "(goal: within 200 ms and 1.3 times the reference)"
  if (failedRounds)
    printf "first frame       none: the player ended with %s in %d of %d rounds %s\n", roundEnds, failedRounds,
           rounds, goal
  else if (unshown || unshownReference)
    printf "first frame       none: no frame in %d of %d rounds from the player, %d from the reference %s\n",
           unshown, rounds, unshownReference, goal
  else
    printf "first frame       %5d ms, reference %d ms, ratio %.2f %s\n", player, reference, ratio, goal
  if (runEnd != "")
    printf "peak resident     none: %s (goal: at most 40 MB)\n", runEnd
  else if (sampled)
    printf "peak resident     %5.1f MB (goal: at most 40 MB)\n", kb / 1024
  else
    printf "peak resident     none: %s (goal: at most 40 MB)\n", unsampled
  printf "threads           %5d\n", threads
  printf "(first frames: medians of %d rounds)\n", rounds
}'
if [ -s "$work/stderr" ]; then
  echo "standard error:"
  sort "$work/stderr" | uniq -c | sed 's/^/  /'
fi
[ "$sampled" -eq 1 ] && [ "$unshown" -eq 0 ] && [ "$unshownReference" -eq 0 ] && [ "$failedRounds" -eq 0 ] &&
  [ -z "$runEnd" ]
