#!/usr/bin/env bash
# Builds kveldar and runs it on a copy of the Freedoom WAD in play/.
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
exec ../build/play/kveldar
