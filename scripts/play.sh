#!/usr/bin/env bash
# Builds the player and plays the demo project, or the project folder given as the argument.
# The player covers the display; a key, a mouse button or a mouse movement ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
project=${1:-build/release/shell/demo}
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVO_TESTS=OFF
cmake --build build/release --target KavoPlayerSS -j "$(nproc)"
exec build/release/shell/KavoPlayerSS /S "$project"
