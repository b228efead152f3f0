#!/usr/bin/env bash
# Installs what the tests need, then builds and runs them twice: a release build with
# warnings as errors, and a build under AddressSanitizer and UndefinedBehaviorSanitizer.
# Also checks the formatting, and runs each fuzz target for FUZZ_SECONDS (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing g++ cmake make pkg-config libsdl2-dev libpng-dev zlib1g-dev libgtest-dev \
    console-data freedoom xvfb xdotool x11-utils imagemagick clang-format clang-14 \
    libclang-rt-14-dev dosbox emscripten chromium firefox-esr nodejs python3 chocolate-doom \
    g++-mingw-w64-x86-64 wine wine64 lintian dpkg-dev desktop-file-utils appstream zip unzip \
    man-db groff-base git strace
# npm comes with some builds of nodejs; Debian's own is a package of its own.
command -v npm >/dev/null || install_missing npm

jobs=$(nproc)
echo "== formatting"
unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -c 'warning:' || true)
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

echo "== fuzzing"
# Each target runs for FUZZ_SECONDS; a crash, a broken invariant or a timeout fails the stage
# with the target's log. What ran is reported from libFuzzer's own statistics.
fuzz_targets=(fuzz_run fuzz_title fuzz_backup fuzz_keys fuzz_report fuzz_addon)
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -DKVELDAR_FUZZ=ON -DKVELDAR_TESTS=OFF \
    -DKVELDAR_SDL=OFF -DKVELDAR_DOS=OFF -DKVELDAR_WEB=OFF -DKVELDAR_WINDOWS=OFF -DKVELDAR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j"$jobs" --target "${fuzz_targets[@]}"
fuzz() {
    local target=$1 log="build/fuzz/$1.log"
    mkdir -p "build/fuzz/work-$target"
    if build/fuzz/fuzz/"$target" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/crash-$target-" "build/fuzz/work-$target" \
        "fuzz/corpus/$target" >"$log" 2>&1; then
        local runs
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "$target: ${runs:-?} inputs in ${FUZZ_SECONDS:-60} s, no fault"
    else
        tail -n 40 "$log"
        echo "$target: failed, see $log"
        return 1
    fi
}
# Two targets at a time, one per core.
status=0
for ((i = 0; i < ${#fuzz_targets[@]}; i += 2)); do
    pids=()
    for target in "${fuzz_targets[@]:i:2}"; do
        fuzz "$target" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || status=1
    done
done
[ "$status" -eq 0 ] || { echo "fuzzing found a fault"; exit 1; }
