#!/usr/bin/env bash
# Builds the player and plays the demo project.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVO_TESTS=OFF
cmake --build build/release --target KavoPlayerSS -j "$(nproc)"
exec build/release/shell/KavoPlayerSS /S demo
