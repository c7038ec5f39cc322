#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them all; pass a filter regex to run fewer. Each pair runs
# our code and its reference interleaved in one loop and reports their ratio (and its goal, where there is
# one); benchmarks that load the whole machine run last, alone. Each benchmark runs three times
# (KAVO_BENCH_REPETITIONS) and the table takes the median ratio: a burst of load from elsewhere on a
# shared machine moves one run, not the median. The run ends with one table of every pair, followed,
# when no filter is given, by the demo's costs from scripts/measure-demo.sh against their goals.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVO_TESTS=OFF -DKAVO_BENCH=ON
cmake --build build/bench -j "$(nproc)"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
# Benchmarks that keep every core busy and would disturb whatever runs beside or after them: they run
# after every other program, alone.
alone='TimerJitter'
repetitions=${KAVO_BENCH_REPETITIONS:-3}
# A filter that matches exactly the given benchmark names, one a line.
exactly() {
  printf '^(%s)$' "$(sed 's/[][\\.*^$(){}?+|]/\\&/g' <<<"$1" | paste -sd '|')"
}
run() {
  echo "== $(basename "$1")" | tee -a "$results"
  "$1" --benchmark_color=false --benchmark_filter="$(exactly "$2")" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true | tee -a "$results"
}
later=()
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  names=$("$b" --benchmark_list_tests ${1:+--benchmark_filter="$1"})
  quiet=$(grep -Ev "$alone" <<<"$names" || true)
  loud=$(grep -E "$alone" <<<"$names" || true)
  if [ -n "$quiet" ]; then run "$b" "$quiet"; fi
  if [ -n "$loud" ]; then later+=("$b" "$loud"); fi
done
for ((i = 0; i < ${#later[@]}; i += 2)); do
  run "${later[i]}" "${later[i + 1]}"
done
echo
awk '
  # Counters print with SI suffixes (9.4m, 1.2k).
  function value(text,   unit) {
    unit = substr(text, length(text))
    if (unit == "k") return substr(text, 1, length(text) - 1) * 1e3
    if (unit == "M") return substr(text, 1, length(text) - 1) * 1e6
    if (unit == "m") return substr(text, 1, length(text) - 1) * 1e-3
    if (unit == "u") return substr(text, 1, length(text) - 1) * 1e-6
    return text + 0
  }
  /^== / { program = $2 }
  # Of the repetitions, the median; a single repetition prints no aggregates.
  /^BM_/ && / ratio=/ && ($1 ~ /_median$/ || $1 !~ /_(mean|median|stddev|cv)$/) {
    name = $1
    sub(/_median$/, "", name)
    ratio = ""; goal = ""
    for (i = 2; i <= NF; ++i) {
      if ($i ~ /^ratio=/) ratio = substr($i, 7)
      if ($i ~ /^goal=/) goal = substr($i, 6)
    }
    met = goal == "" ? "-" : (value(ratio) <= value(goal) ? "met" : "NOT MET")
    rows[++n] = sprintf("%-84s %9.3g %7s  %s", program "/" name, value(ratio), goal == "" ? "-" : goal, met)
  }
  END {
    printf "%-84s %9s %7s  %s\n", "pair (ours / reference)", "ratio", "goal", "met"
    for (i = 1; i <= n; ++i) print rows[i]
  }' "$results"
[ -n "${1:-}" ] && exit 0
demo=$(bash scripts/measure-demo.sh)
awk '
  function row(name, value, goal) {
    printf "%-84s %9.3g %7s  %s\n", "demo: " name, value, goal,
           goal == "-" ? "-" : (value <= goal ? "met" : "NOT MET")
  }
  /^processor share/ { row("processor share, % of one core", $3, 25) }
  # The reference program shows a first frame and does nothing else: the least a first frame costs.
  /^first frame/ { row("first frame, ms", $3, 200); row("first frame over the reference program'"'"'s", $9, 1.3) }
  /^peak resident/ { row("peak resident, MB", $3, 40) }' <<<"$demo"
