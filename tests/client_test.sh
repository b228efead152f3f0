#!/usr/bin/env bash
# The changed maps in a real DOOM engine: after setting -1 and after setting 6 on a copy of
# the Freedoom WAD, Chocolate Doom plays each of E1M1..E1M9 for 140 tics (four seconds of
# game time) of a short demo - running forwards and back, turning, firing - without sound
# and without drawing, under Xvfb. An engine error (an unknown thing type, a map it cannot
# load) ends the demo early and fails the test. Deathmatch, which needs the deathmatch
# starts that settings 1..6 turn into monsters, is refused as the manual says.
# The same for the add-on (--pwad): the untouched, read-only WAD as -iwad and KVELDAR.WAD as
# -file; and an add-on whose first object of E1M1 has a type no engine knows must stop the
# engine, which shows that it spawns the add-on's objects, not the WAD's.
#
#   client_test.sh KVELDAR-HEADLESS FREEDOOM_WAD SCRATCH_DIR [CHOCOLATE_DOOM]
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/support/xvfb.sh"
headless=$1 wad=$2 dir=$3 engine=${4:-/usr/games/chocolate-doom}
rm -rf "$dir" && mkdir -p "$dir"
cd "$dir"
export HOME=$dir # the engine's configuration and saves stay here

trap stop_xvfb EXIT
start_xvfb 640x480x24

# A demo lump of map E1M<map>: the header of DOOM 1.9 (skill 4, ultra-violence, so that
# every object of the map is spawned; deathmatch as given; player 1 only), then one
# command of 4 bytes per tic, then the end marker. The file name must not be a map's
# name: the engine adds the demo as a lump named after it.
make_demo() {
    local map=$1 deathmatch=$2 tics=$3 t
    {
        printf "\\x6d\\x03\\x01\\x$(printf %02x "$map")\\x$(printf %02x "$deathmatch")"
        printf '\x00\x00\x00\x00\x01\x00\x00\x00'
        for ((t = 0; t < tics; t++)); do
            if (((t / 35) % 2 == 0)); then printf '\x32'; else printf '\xce'; fi
            if ((t % 10 == 0)); then printf '\x00\x04\x01'; else printf '\x00\x04\x00'; fi
        done
        printf '\x80'
    } >"kvdemo$map.lmp"
}

# Plays demo kvdemo<map>.lmp on wad (and the add-on given third) and prints what the engine
# said.
play() {
    "$engine" -iwad "$1" ${3:+-file "$3"} -nosound -nodraw -nogui -timedemo "kvdemo$2.lmp" \
        2>&1 || true
}

# expect SAID PATTERN PASSED FAILED: prints PASSED where the engine's output SAID holds
# PATTERN; otherwise FAILED, then the last five of its lines that are not indented, rules
# or blank, and marks the test failed.
failed=0
expect() {
    if grep -q "$2" <<<"$1"; then
        echo "$3"
    else
        echo "$4:"
        grep -v '^ \|^=\|^$' <<<"$1" | tail -n 5
        failed=1
    fi
}

for setting in -1 6; do
    rm -f doom1.wad KVELDAR.BAK && cp "$wad" doom1.wad
    printf '%s\n\n\n' "$setting" | "$headless" >/dev/null
    cmp -s "$wad" doom1.wad && { echo "setting $setting changed nothing"; exit 1; }
    cp doom1.wad "setting$setting.wad"
    for map in 1 2 3 4 5 6 7 8 9; do
        make_demo "$map" 0 140
        expect "$(play "setting$setting.wad" "$map")" '^timed 140 gametics' \
            "setting $setting, E1M$map: played" "setting $setting, E1M$map: the engine failed"
    done
done

mkdir -p untouched
cp "$wad" untouched/doom1.wad
chmod a-w untouched/doom1.wad
for setting in -1 6; do
    printf '%s\n\n\n' "$setting" |
        "$headless" --pwad="addon$setting.wad" untouched/doom1.wad >/dev/null
    cmp "$wad" untouched/doom1.wad || { echo "the add-on run changed the WAD"; exit 1; }
    for map in 1 2 3 4 5 6 7 8 9; do
        make_demo "$map" 0 140
        expect "$(play untouched/doom1.wad "$map" "addon$setting.wad")" '^timed 140 gametics' \
            "add-on of setting $setting, E1M$map: played" \
            "add-on of setting $setting, E1M$map: the engine failed"
    done
done

# The add-on's first lump after the directory's first entry (E1M1's marker) is E1M1's THINGS:
# its first record becomes type 12345 on every skill level.
cp addon6.wad unknown.wad
things_at=$(od -An -tu4 -j28 -N4 unknown.wad | tr -d ' ')
printf '\x39\x30\x07\x00' | dd of=unknown.wad bs=1 seek=$((things_at + 6)) conv=notrunc status=none
make_demo 1 0 35
expect "$(play untouched/doom1.wad 1 unknown.wad)" 'Unknown type 12345' \
    "an add-on with an unknown thing type stops the engine: it spawns the add-on's objects" \
    "an unknown thing type in the add-on did not stop the engine"

make_demo 1 1 35
expect "$(play setting6.wad 1)" 'Only 0 deathmatch spots, 4 required' \
    "setting 6: deathmatch refused for want of deathmatch starts" \
    "setting 6: deathmatch did not end as the manual says"
exit $failed
