#!/usr/bin/env bash
# Speed of KVELDAR.COM in DOSBox at a fixed cycle count (a benchmark, not a test).
#
# Builds the release KVELDAR.COM, then runs DOSBox with dummy video and audio on a fresh
# copy of the Freedoom WAD (no KVELDAR.BAK, so each run makes its backup) and prints the
# median wall time, beyond an empty run of the same configuration, of:
#   title+menu  the title and menu on screen (the keys end at the menu),
#   setting 6   a whole run with setting 6, to the closing screen and its key.
#
#   bash bench/dos.sh [CYCLES] [RUNS]     (default 3000 cycles, 5 runs; CYCLES may be "max")
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/dos/dosbox.sh
cycles=${1:-3000}
runs=${2:-5}
wad=/usr/share/games/doom/freedoom1.wad
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKVELDAR_TESTS=OFF -DKVELDAR_SDL=OFF \
    -DKVELDAR_DOS=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target kveldar_dos >/dev/null
dir=$(mktemp -d "${TMPDIR:-/tmp}/kveldar-dos-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/c"
cp build/bench/dos/KVELDAR.COM "$dir/c/"

# Runs DOSBox once with COMMAND as the batch line and KEYS as the redirected input;
# prints the wall time in seconds.
run() {
    printf '%b' "$2" >"$dir/c/KEYS.TXT"
    printf '@echo off\r\n%s\r\n' "$1" >"$dir/c/RUN.BAT"
    cp "$wad" "$dir/c/DOOM1.WAD"
    rm -f "$dir/c/KVELDAR.BAK"
    write_dosbox_conf "$dir/dosbox.conf" "$dir/c" "$cycles"
    local start end
    start=$(date +%s.%N)
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$dir/dosbox.conf" -noconsole \
        >"$dir/dosbox.log" 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# A time counts only for a run that did its work: the backup made, the maps changed or not.
did() {
    [ -s "$dir/c/KVELDAR.BAK" ] && { cmp -s "$wad" "$dir/c/DOOM1.WAD"; [ $? = "$1" ]; } || {
        echo "bench/dos.sh: the $2 run did not do its work; see $dir/dosbox.log" >&2
        trap - EXIT
        exit 1
    }
}

# Runs each case RUNS times, interleaved so that a busy moment of the machine falls on all.
empty=() menu=() whole=()
for ((i = 0; i < runs; ++i)); do
    empty+=("$(run 'rem' '')")
    menu+=("$(run 'KVELDAR.COM < KEYS.TXT > NUL' '')")
    did 0 "title+menu"
    whole+=("$(run 'KVELDAR.COM < KEYS.TXT > NUL' '6\r\r\r')")
    did 1 "setting-6"
done
base=$(printf '%s\n' "${empty[@]}" | median)
report() {
    local m
    m=$(printf '%s\n' "${@:2}" | median)
    printf '%-12s %6.2f s beyond the empty run (median of %d)\n' "$1" "$(awk -v a="$m" -v b="$base" 'BEGIN { print a - b }')" "$runs"
}
echo "KVELDAR.COM in DOSBox, cycles=$cycles; the empty run takes $(printf '%.2f' "$base") s"
report "title+menu" "${menu[@]}"
report "setting 6" "${whole[@]}"
