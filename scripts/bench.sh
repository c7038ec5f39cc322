#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them all; pass a filter regex to run fewer. Each pair runs
# our code and its reference interleaved in one loop and reports their ratio (and its goal, where there is
# one); benchmarks that load the whole machine run last, alone. Each benchmark runs three times
# (KAVO_BENCH_REPETITIONS) and the table judges each run's slack (ratio over goal) and takes the median: a
# burst of load from elsewhere on a shared machine moves one run, not the median. The run ends with one
# table of every benchmark registered, followed, when no filter is given, by the demo's costs from
# scripts/measure-demo.sh against their goals. The status is 1 when any row is NOT MET: a ratio above its
# goal, a pair whose own check failed (its sides did not do the same work), a benchmark that gave no
# result, a program that failed (a crash at exit as well) or ran past its time-out, a benchmark without a
# goal that bench_table.awk does not list for information, a bench/bench_*.cpp that bench/CMakeLists.txt
# builds into no program, a demo figure that could not be measured; and when nothing was measured at all
# (a filter that matches nothing). A pair skipped for want of something optional on this machine (a font, a
# SoundFont, AVX2) through kavo::bench::Skip is SKIPPED with its reason, and counted.
# KAVO_BENCH_TIMEOUT: the seconds a program may run, every benchmark and repetition of it (default 1200).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVO_TESTS=OFF -DKAVO_BENCH=ON
cmake --build build/bench -j "${KAVO_JOBS:-$(nproc)}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results
: >"$results"
# Benchmarks that keep every core busy and would disturb whatever runs beside or after them: they run
# after every other program, alone.
alone='TimerJitter'
repetitions=${KAVO_BENCH_REPETITIONS:-3}
limit=${KAVO_BENCH_TIMEOUT:-1200}
# kavo::bench::Skip puts this run's mark into its text: an error that only reads "skipped: " is a miss.
KAVO_BENCH_SKIP_MARK=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
export KAVO_BENCH_SKIP_MARK
# The programs bench/CMakeLists.txt builds, each with its sources: only they run, never an old binary left
# in the build folder.
registered=build/bench/bench/programs.txt
# A status in words: a signal by its name.
described() {
  if [ "$1" -gt 128 ]; then echo "status $1, SIG$(kill -l $(($1 - 128)) 2>/dev/null || echo '?')"; else echo "status $1"; fi
}
# A filter that matches exactly the given benchmark names, one a line.
exactly() {
  printf '^(%s)$' "$(sed 's/[][\\.*^$(){}?+|]/\\&/g' <<<"$1" | paste -sd '|')"
}
# Runs the given benchmarks of a program, every repetition shown, stopped after $limit seconds. The results
# file gets, for the table, the program's name, the names it was asked to run ("+ name") and, when it
# failed, why ("!! ...").
run() {
  local status=0 start=$SECONDS
  echo "== $(basename "$1")"
  { echo "== $(basename "$1")"; sed 's/^/+ /' <<<"$2"; } >>"$results"
  timeout -k 30 "$limit" "$1" --benchmark_color=false --benchmark_filter="$(exactly "$2")" \
    --benchmark_repetitions="$repetitions" | tee -a "$results" || status=$?
  if [ $((SECONDS - start)) -ge "$limit" ]; then
    echo "!! stopped after $limit s (KAVO_BENCH_TIMEOUT), $(described "$status")" | tee -a "$results"
  elif [ "$status" -ne 0 ]; then
    echo "!! the program ended with $(described "$status")" | tee -a "$results"
  fi
}
# A source of no program would not run, and its rows would not be missed.
for source in bench/bench_*.cpp; do
  source=$(basename "$source")
  if ! awk -v source="$source" '{ for (i = 2; i <= NF; ++i) if ($i == source) found = 1 } END { exit !found }' \
    "$registered"; then
    printf '== %s\n!! bench/CMakeLists.txt builds it into no program\n' "$source" | tee -a "$results"
  fi
done
later=()
for name in $(awk '{ print $1 }' "$registered" | sort); do
  b=build/bench/bench/$name
  status=0
  names=$(timeout -k 30 120 "$b" --benchmark_list_tests ${1:+--benchmark_filter="$1"}) || status=$?
  if [ "$status" -ne 0 ]; then
    printf '== %s\n!! its benchmarks could not be listed (%s)\n' "$name" "$(described "$status")" |
      tee -a "$results"
    continue
  fi
  quiet=$(grep -Ev "$alone" <<<"$names" || true)
  loud=$(grep -E "$alone" <<<"$names" || true)
  if [ -n "$quiet" ]; then run "$b" "$quiet"; fi
  if [ -n "$loud" ]; then later+=("$b" "$loud"); fi
done
for ((i = 0; i < ${#later[@]}; i += 2)); do
  run "${later[i]}" "${later[i + 1]}"
done
if [ -z "${1:-}" ]; then
  echo "== measure-demo.sh"
  status=0
  demo=$(timeout -k 30 "$limit" bash scripts/measure-demo.sh) || status=$?
  echo "$demo"
  { echo "== measure-demo.sh"; echo "$demo"; } >>"$results"
  if [ "$status" -ne 0 ]; then
    echo "!! measure-demo.sh ended with $(described "$status")" | tee -a "$results"
  fi
fi
echo
awk -v mark="$KAVO_BENCH_SKIP_MARK" -f scripts/bench_table.awk "$results"
