#!/usr/bin/env bash
# KVELDAR.COM under DOSBox: on copies of the Freedoom WAD, a sequence of settings must leave
# the WAD and KVELDAR.BAK byte for byte as kveldar-headless leaves them for the same keys;
# without a WAD the program ends with status 1. After each run DUMP.COM saves the screen,
# the DAC and the BIOS data: a run that ends on a graphics screen must leave the picture
# and palette of kveldar-headless's last screen, and one that ends on the closing screen
# must leave the cursor shown on the last row, so that the DOS prompt comes below it.
#
#   dos_test.sh KVELDAR.COM DUMP.COM KVELDAR-HEADLESS FREEDOOM_WAD SCRATCH_DIR
set -euo pipefail
com=$1 dump=$2 headless=$3 wad=$4 dir=$5
check_screen=$(dirname "$0")/dos/check_screen.py
source "$(dirname "$0")/dos/dosbox.sh"
rm -rf "$dir" && mkdir -p "$dir/dos" "$dir/host"
cp "$com" "$dir/dos/KVELDAR.COM"
cp "$dump" "$dir/dos/DUMP.COM"

# Runs KVELDAR.COM in DOSBox with keys from KEYS.TXT (and the switches in $2), then DUMP.COM;
# prints the exit status it recorded.
run_dos() {
    printf '%b' "$1" >"$dir/dos/KEYS.TXT"
    rm -f "$dir/dos/STATUS.TXT" "$dir/dos/SCREEN.DMP"
    printf '%s\r\n' '@echo off' "KVELDAR.COM ${2:-}< KEYS.TXT > OUT.TXT" \
        'if errorlevel 131 goto other' 'if errorlevel 130 goto break' \
        'if errorlevel 2 goto other' 'if errorlevel 1 goto one' \
        'echo 0> STATUS.TXT' 'goto end' ':one' 'echo 1> STATUS.TXT' 'goto end' \
        ':break' 'echo 130> STATUS.TXT' 'goto end' ':other' 'echo other> STATUS.TXT' \
        ':end' 'DUMP.COM' >"$dir/dos/RUN.BAT"
    write_dosbox_conf "$dir/dosbox.conf" "$dir/dos" max
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
        dosbox -conf "$dir/dosbox.conf" -noconsole >"$dir/dosbox.log" 2>&1 || true
    [ -f "$dir/dos/STATUS.TXT" ] || { echo "DOSBox recorded no status"; tail "$dir/dosbox.log"; exit 1; }
    [ -f "$dir/dos/SCREEN.DMP" ] || { echo "DUMP.COM saved no screen"; exit 1; }
    tr -d '\r\n ' <"$dir/dos/STATUS.TXT"
}

# Runs kveldar-headless with the same keys (and the options in $2); prints its exit status.
run_host() {
    rm -f "$dir/host"/screen-*.png
    # shellcheck disable=SC2086 # the options are words
    (cd "$dir/host" && printf '%b' "$1" | "$headless" ${2:-} >/dev/null 2>&1) && echo 0 || echo $?
}

# The graphics screen DOSBox was left with is kveldar-headless's last screen.
same_last_screen() {
    local last
    last=$(ls "$dir/host"/screen-*.png | sort | tail -n 1)
    python3 "$check_screen" "$dir/dos/SCREEN.DMP" graphics "$last" ||
        { echo "$1: the screen differs from kveldar-headless's $(basename "$last")"; exit 1; }
}

same_files() {
    cmp "$dir/dos/DOOM1.WAD" "$dir/host/doom1.wad" || { echo "$1: the WADs differ"; exit 1; }
    cmp "$dir/dos/KVELDAR.BAK" "$dir/host/KVELDAR.BAK" || { echo "$1: the backups differ"; exit 1; }
}

# Runs the same keys in both programs; both must end with status EXPECTED. The switches of
# KVELDAR.COM and the options of kveldar-headless may follow.
run_both() {
    local dos_status host_status
    dos_status=$(run_dos "$1" "${4:-}")
    host_status=$(run_host "$1" "${5:-}")
    [ "$dos_status" = "$2" ] && [ "$host_status" = "$2" ] ||
        { echo "$3: DOS status $dos_status, headless $host_status, not $2"; exit 1; }
}

run_both '3\r\r\r' 1 "without a WAD"
same_last_screen "without a WAD"
echo "no WAD: status 1, the same screen as kveldar-headless"

cp "$wad" "$dir/dos/DOOM1.WAD"
cp "$wad" "$dir/host/doom1.wad"

# The end of the redirected keys at the menu acts as a break: the title and the menu stay.
run_both '' 130 "keys ran out"
cmp "$wad" "$dir/dos/DOOM1.WAD" || { echo "keys ran out: the WAD changed"; exit 1; }
same_files "keys ran out"
same_last_screen "keys ran out"
echo "end of keys at the menu: status 130, WAD untouched, title and menu as kveldar-headless"

for setting in 3 6 -1 1 0 5; do
    run_both "$setting\\r\\r\\r" 0 "setting $setting"
    same_files "setting $setting"
    python3 "$check_screen" "$dir/dos/SCREEN.DMP" cursor ||
        { echo "setting $setting: the closing screen left the cursor wrong"; exit 1; }
    echo "setting $setting: WAD and KVELDAR.BAK identical to kveldar-headless, cursor on the last row"
done

# Byte 3, what Ctrl-C types, in the redirected keys is a break like the end of the keys:
# at the menu nothing changes; after the work, at the closing lines, the maps stay written
# and the screen shows how the run went; at the closing screen the cursor comes back.
cp "$dir/dos/DOOM1.WAD" "$dir/before.wad"
run_both '\003' 130 "Ctrl-C at the menu"
cmp "$dir/before.wad" "$dir/dos/DOOM1.WAD" || { echo "Ctrl-C at the menu: the WAD changed"; exit 1; }
same_last_screen "Ctrl-C at the menu"
run_both '6\r\003' 130 "Ctrl-C at the closing lines"
same_files "Ctrl-C at the closing lines"
same_last_screen "Ctrl-C at the closing lines"
status=$(run_dos '0\r\r\003')
[ "$status" = 130 ] || { echo "Ctrl-C at the closing screen: status $status, not 130"; exit 1; }
python3 "$check_screen" "$dir/dos/SCREEN.DMP" cursor ||
    { echo "Ctrl-C at the closing screen left the cursor wrong"; exit 1; }
echo "Ctrl-C in the keys: status 130; at the menu the WAD untouched, at the closing lines as"
echo "  kveldar-headless, at the closing screen the cursor on the last row"

# The add-on: /PWAD leaves the WAD as it is and writes KVELDAR.WAD beside it, byte for byte
# as kveldar-headless --pwad writes it; setting 0 removes it. /? says how.
cp "$wad" "$dir/dos/DOOM1.WAD"
cp "$wad" "$dir/host/doom1.wad"
rm -f "$dir/dos/KVELDAR.BAK" "$dir/host/KVELDAR.BAK"
for setting in 6 -1; do
    run_both "$setting\\r\\r\\r" 0 "/PWAD, setting $setting" "/PWAD " --pwad
    cmp "$wad" "$dir/dos/DOOM1.WAD" || { echo "/PWAD: the WAD changed"; exit 1; }
    cmp "$dir/dos/KVELDAR.WAD" "$dir/host/KVELDAR.WAD" ||
        { echo "/PWAD, setting $setting: the add-ons differ"; exit 1; }
    [ ! -e "$dir/dos/KVELDAR.BAK" ] || { echo "/PWAD wrote KVELDAR.BAK"; exit 1; }
    echo "/PWAD, setting $setting: KVELDAR.WAD identical to kveldar-headless --pwad, WAD untouched"
done
run_both '0\r\r\r' 0 "/PWAD, setting 0" "/pwad " --pwad
[ ! -e "$dir/dos/KVELDAR.WAD" ] || { echo "/PWAD, setting 0: KVELDAR.WAD is still there"; exit 1; }
echo "/PWAD, setting 0: KVELDAR.WAD removed"
status=$(run_dos '' '/? ')
[ "$status" = 0 ] && grep -q 'KVELDAR \[/PWAD\]' "$dir/dos/OUT.TXT" ||
    { echo "/?: status $status"; cat "$dir/dos/OUT.TXT"; exit 1; }
echo "/?: the switches on standard output, status 0"
