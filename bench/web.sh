#!/usr/bin/env bash
# Builds the web page and measures its size, the time to the title and menu and the page's
# memory in Debian's Chromium, for the Freedoom WAD and for it padded to 400 MB
# (bench/web_title.mjs); then, for both, the time from the Enter after the number to the
# files written in the user's folder, the add-on beside the run in place
# (bench/web_write.mjs, RUNS visits of each, 5 at most).
#   bash bench/web.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKVELDAR_TESTS=OFF -DKVELDAR_SDL=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" --target kveldar-headless kveldar_web >/dev/null
driver=build/bench/web-driver
mkdir -p "$driver"
cp tests/web/package.json tests/web/package-lock.json "$driver/"
(cd "$driver" && npm ci --omit=dev --no-audit --no-fund --loglevel=error)
node bench/web_title.mjs build/bench/web build/bench/kveldar-headless \
    /usr/share/games/doom/freedoom1.wad build/bench/web-scratch "$driver" "$(command -v chromium)" "${1:-10}"
node bench/web_write.mjs build/bench/web /usr/share/games/doom/freedoom1.wad build/bench/web-write-scratch \
    "$driver" "$(command -v chromium)" "$(( ${1:-10} < 5 ? ${1:-10} : 5 ))"
