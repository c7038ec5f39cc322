#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 60). A target's
# findings (an input that runs over 10 s among them) go to build/fuzz/findings/<target>/; a finding does
# not stop the targets after it, and the end says which targets found what (the exit status is 1 when any
# did).
# Usage: scripts/fuzz.sh [seconds] [target-name-regex]   (JOBS=n limits the build's parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
seconds=${1:-60}
filter=${2:-.}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVO_TESTS=OFF -DKAVO_FUZZ=ON
# Only the targets and the libraries they link: the player and the demo are not built for fuzzing.
cmake --build build/fuzz -j "${JOBS:-$(nproc)}" --target fuzz_targets
found=()
for f in build/fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  echo "$name" | grep -Eq "$filter" || continue
  corpus=build/fuzz/corpus/$name
  findings=build/fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  echo "== $name for ${seconds}s"
  # An input that runs longer than 10 s is a finding (a hang), saved at once.
  if ! "$f" -max_total_time="$seconds" -max_len=65536 -timeout=10 -artifact_prefix="$findings/" "$corpus"; then
    found+=("$name")
  fi
done
if [ ${#found[@]} -eq 0 ]; then
  echo "== no findings"
  exit 0
fi
echo "== findings:"
for name in "${found[@]}"; do
  echo "$name:"
  ls -1 "build/fuzz/findings/$name" | sed 's/^/  /'
done
exit 1
