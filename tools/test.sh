#!/usr/bin/env bash
# Installs what the tests need, then builds and runs them twice: a release build with
# warnings as errors, and a build under AddressSanitizer and UndefinedBehaviorSanitizer.
# Also checks the formatting.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing g++ cmake make pkg-config libsdl2-dev libpng-dev zlib1g-dev libgtest-dev \
    console-data freedoom xvfb xdotool x11-utils imagemagick clang-format

jobs=$(nproc)
echo "== formatting"
unformatted=$(git ls-files '*.cpp' '*.h' | grep -v '^assets/closing_screen.cpp$' |
    xargs clang-format --dry-run 2>&1 | grep -c 'warning:' || true)
if [ "$unformatted" -ne 0 ]; then
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | head -20
    echo "clang-format: $unformatted places to format (run clang-format -i)"
    exit 1
fi

echo "== release build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKVELDAR_WERROR=ON >/dev/null
cmake --build build/release -j"$jobs"
(cd build/release && ctest -j"$jobs" --output-on-failure)

echo "== sanitizer build"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DKVELDAR_WERROR=ON \
    -DKVELDAR_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
(cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 ctest -j"$jobs" --output-on-failure)
