#!/usr/bin/env bash
# Builds the web page and runs Lighthouse on it (bench/web_lighthouse.mjs): the four
# category scores and the layout shift on its mobile and desktop settings, served
# compressed and with caching headers. Lighthouse is a dev dependency of tests/web's
# lockfile, which the tests leave out.
#   bash bench/web_lighthouse.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKVELDAR_TESTS=OFF -DKVELDAR_SDL=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" --target kveldar_web >/dev/null
driver=build/bench/web-lighthouse
mkdir -p "$driver"
cp tests/web/package.json tests/web/package-lock.json "$driver/"
(cd "$driver" && npm ci --no-audit --no-fund --loglevel=error)
node bench/web_lighthouse.mjs build/bench/web "$driver" "$(command -v chromium)" "${1:-3}"
