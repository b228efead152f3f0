#!/usr/bin/env bash
# Builds the release programs and measures one run of kveldar-headless on the Freedoom WAD
# (setting 6), many times: median wall time and peak resident memory.
#   bash bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKVELDAR_TESTS=OFF -DKVELDAR_SDL=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" --target kveldar-headless kveldar-bench >/dev/null
build/bench/kveldar-bench build/bench/kveldar-headless /usr/share/games/doom/freedoom1.wad "${1:-50}"
