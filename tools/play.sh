#!/usr/bin/env bash
# Builds kveldar and runs it on a copy of the Freedoom WAD in play/. Without a display (a
# server, a container, SSH) it runs kveldar-headless in the terminal instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing g++ cmake make pkg-config libsdl2-dev libpng-dev zlib1g-dev console-data freedoom
cmake -S . -B build/play -DCMAKE_BUILD_TYPE=Release -DKVELDAR_TESTS=OFF >/dev/null
cmake --build build/play -j"$(nproc)"
mkdir -p play
[ -f play/doom1.wad ] || cp /usr/share/games/doom/freedoom1.wad play/doom1.wad
cp build/play/KVELDAR.DOC play/
cd play
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ../build/play/kveldar
fi
echo "play.sh: no display (DISPLAY and WAYLAND_DISPLAY are not set), so kveldar-headless runs here in the terminal instead: type a number and Enter, then Enter twice."
status=0
../build/play/kveldar-headless || status=$?
echo "play.sh: the screens it showed are in $PWD/ as screen-01.png, screen-02.png, ..."
exit "$status"
