#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them all; pass a filter regex to run fewer. Each pair runs
# our code and its reference interleaved in one loop and reports their ratio (and its goal, where there is
# one); benchmarks that load the whole machine run last, alone. Each benchmark runs three times
# (KAVO_BENCH_REPETITIONS) and the table judges each run's slack (ratio over goal) and takes the median: a
# burst of load from elsewhere on a shared machine moves one run, not the median. The run ends with one
# table of every benchmark registered, followed, when no filter is given, by the demo's costs from
# scripts/measure-demo.sh against their goals. The status is 1 when any row is NOT MET: a ratio above its
# goal, a pair whose own check failed (its sides did not do the same work), a benchmark that gave no
# result, a demo figure that could not be measured. A pair skipped for want of something optional on this
# machine (a font, a SoundFont, AVX2) is SKIPPED with its reason, and counted.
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
# A filter that matches exactly the given benchmark names, one a line.
exactly() {
  printf '^(%s)$' "$(sed 's/[][\\.*^$(){}?+|]/\\&/g' <<<"$1" | paste -sd '|')"
}
# Runs the given benchmarks of a program, every repetition shown. The results file gets, for the table,
# the program's name, the names it was asked to run ("+ name") and, when it failed, its status ("!! ...").
run() {
  local status=0
  echo "== $(basename "$1")"
  { echo "== $(basename "$1")"; sed 's/^/+ /' <<<"$2"; } >>"$results"
  "$1" --benchmark_color=false --benchmark_filter="$(exactly "$2")" \
    --benchmark_repetitions="$repetitions" | tee -a "$results" || status=$?
  if [ "$status" -ne 0 ]; then echo "!! the program ended with status $status" | tee -a "$results"; fi
}
later=()
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  status=0
  names=$("$b" --benchmark_list_tests ${1:+--benchmark_filter="$1"}) || status=$?
  if [ "$status" -ne 0 ]; then
    printf '== %s\n!! its benchmarks could not be listed (status %s)\n' "$(basename "$b")" "$status" |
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
  demo=$(bash scripts/measure-demo.sh) || status=$?
  echo "$demo"
  { echo "== measure-demo.sh"; echo "$demo"; } >>"$results"
  if [ "$status" -ne 0 ]; then echo "!! measure-demo.sh ended with status $status" | tee -a "$results"; fi
fi
echo
awk -f scripts/bench_table.awk "$results"
