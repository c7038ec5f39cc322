#!/usr/bin/env bash
# scripts/bench_table.awk on small results files, one per way a run can go wrong: each must give the row
# and the status wanted. Usage: bench_table_test.sh <bench_table.awk>
set -uo pipefail
table=$1
mark=0123abcd
failures=0

# check NAME STATUS TEXT...: the table of the results on standard input ends with STATUS and prints each
# TEXT (a fixed string: a row's start and its verdict).
check() {
  local name=$1 status=$2 output got=0 before=$failures
  shift 2
  output=$(awk -v mark="$mark" -f "$table") || got=$?
  if [ "$got" -ne "$status" ]; then
    echo "$name: status $got, wanted $status"
    failures=$((failures + 1))
  fi
  for text in "$@"; do
    if ! grep -qF -- "$text" <<<"$output"; then
      echo "$name: no \"$text\""
      failures=$((failures + 1))
    fi
  done
  if [ "$failures" -ne "$before" ]; then echo "$output"; fi
}

# A pair run three times, each within its goal.
met() {
  printf '+ %s\n' "$1"
  for _ in 1 2 3; do
    printf '%s   1.00 ms   1.00 ms   100 goal=1.3 ours_ms=1.1 ratio=1.1 reference_ms=1\n' "$1"
  done
}

check "all met" 0 "bench_a/BM_Pair " "1 rows: 1 met, 0 NOT MET" <<EOF
== bench_a
$(met BM_Pair)
EOF

# Results that read well, then a crash at exit (a static destructor): every row of the program misses.
check "a crash after the results" 1 "bench_a/BM_Pair" "NOT MET (the program ended with status 134, SIGABRT)" <<EOF
== bench_a
$(met BM_Pair)
!! the program ended with status 134, SIGABRT
EOF

check "a time-out" 1 "bench_a/BM_Pair" "NOT MET (stopped after 5 s (KAVO_BENCH_TIMEOUT), status 124)" \
  "bench_a/BM_Hangs" "NOT MET (no result: stopped after 5 s" <<EOF
== bench_a
$(met BM_Pair)
+ BM_Hangs
!! stopped after 5 s (KAVO_BENCH_TIMEOUT), status 124
EOF

# A pair that lost its goal is a miss, slow or not; only the list's names are for information, whatever
# their arguments, and a listed one that has a goal is a miss too.
check "no goal" 1 "bench_a/BM_LostGoal" "NOT MET (no goal, and not listed for information)" \
  "bench_rich_text/BM_ParseTags/2500" "-  - (timed alone)" \
  "bench_compression/BM_RoundTripBesideZlibDefaultLevel/iterations:3" "NOT MET (listed for information, yet it has a goal)" <<EOF
== bench_a
+ BM_LostGoal
BM_LostGoal   1.00 ms   1.00 ms   100 ours_ms=2 ratio=2 reference_ms=1
== bench_rich_text
+ BM_ParseTags/2500
BM_ParseTags/2500   84.5 us   84.5 us   167 items_per_second=30.4579M/s
== bench_compression
+ BM_RoundTripBesideZlibDefaultLevel/iterations:3
$(met BM_RoundTripBesideZlibDefaultLevel/iterations:3 | tail -n 3)
EOF

# Only kavo::bench::Skip, whose text carries the run's mark, skips.
check "skips" 1 "bench_a/BM_Fake" "NOT MET (skipped: no font)" "bench_a/BM_Real" "SKIPPED (no font)" <<EOF
== bench_a
+ BM_Fake
+ BM_Real
BM_Fake   ERROR OCCURRED: 'skipped: no font'
BM_Real   ERROR OCCURRED: 'skipped $mark: no font'
EOF

check "nothing measured" 1 "No benchmark ran" </dev/null

check "a source of no program" 1 "bench_new.cpp" "NOT MET (bench/CMakeLists.txt builds it into no program)" <<EOF
== bench_new.cpp
!! bench/CMakeLists.txt builds it into no program
== bench_a
$(met BM_Pair)
EOF

# The demo: figures that read well from a run that failed, and a player that died in the run.
demo() {
  echo "== measure-demo.sh"
  echo "processor share    ${1:-12.0 % of one core over 5.0 s} (goal: below 25 %)"
  echo "first frame          90 ms, reference 80 ms, ratio 1.12 (goal: within 200 ms and 1.3 times the reference)"
  echo "peak resident      ${2:-30.0 MB} (goal: at most 40 MB)"
}
check "the demo met" 0 "demo: processor share, % of one core" "demo: peak resident, MB" <<EOF
$(demo)
EOF
check "the demo failed" 1 "demo: first frame, ms" "NOT MET (measure-demo.sh ended with status 1)" <<EOF
$(demo)
!! measure-demo.sh ended with status 1
EOF
died="none: the player ended by itself with status 139, SIGSEGV after 2 s"
check "the demo's player died" 1 "demo: processor share" "NOT MET (the player ended by itself with status 139, SIGSEGV after 2 s)" <<EOF
$(demo "$died" "$died")
!! measure-demo.sh ended with status 1
EOF

[ "$failures" -eq 0 ]
