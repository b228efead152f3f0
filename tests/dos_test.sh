#!/usr/bin/env bash
# KVELDAR.COM under DOSBox: on copies of the Freedoom WAD, a sequence of settings must leave
# the WAD and KVELDAR.BAK byte for byte as kveldar-headless leaves them for the same keys;
# without a WAD the program ends with status 1.
#
#   dos_test.sh KVELDAR.COM KVELDAR-HEADLESS FREEDOOM_WAD SCRATCH_DIR
set -euo pipefail
com=$1 headless=$2 wad=$3 dir=$4
rm -rf "$dir" && mkdir -p "$dir/dos" "$dir/host"
cp "$com" "$dir/dos/KVELDAR.COM"

# Runs KVELDAR.COM in DOSBox with keys from KEYS.TXT; prints the exit status it recorded.
run_dos() {
    printf '%b' "$1" >"$dir/dos/KEYS.TXT"
    rm -f "$dir/dos/STATUS.TXT"
    printf '%s\r\n' '@echo off' 'KVELDAR.COM < KEYS.TXT > OUT.TXT' \
        'if errorlevel 131 goto other' 'if errorlevel 130 goto break' \
        'if errorlevel 2 goto other' 'if errorlevel 1 goto one' \
        'echo 0> STATUS.TXT' 'goto end' ':one' 'echo 1> STATUS.TXT' 'goto end' \
        ':break' 'echo 130> STATUS.TXT' 'goto end' ':other' 'echo other> STATUS.TXT' \
        ':end' >"$dir/dos/RUN.BAT"
    cat >"$dir/dosbox.conf" <<CONF
[dosbox]
memsize=16
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$dir/dos"
c:
call RUN.BAT
exit
CONF
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
        dosbox -conf "$dir/dosbox.conf" -noconsole >"$dir/dosbox.log" 2>&1 || true
    [ -f "$dir/dos/STATUS.TXT" ] || { echo "DOSBox recorded no status"; tail "$dir/dosbox.log"; exit 1; }
    tr -d '\r\n ' <"$dir/dos/STATUS.TXT"
}

run_host() {
    (cd "$dir/host" && printf '%b' "$1" | "$headless" >/dev/null 2>&1) && echo 0 || echo $?
}

status=$(run_dos '3\r\r\r')
[ "$status" = 1 ] || { echo "without a WAD: status $status, not 1"; exit 1; }
echo "no WAD: status 1"

cp "$wad" "$dir/dos/DOOM1.WAD"
cp "$wad" "$dir/host/doom1.wad"
for setting in 3 6 -1 1 0 5; do
    keys="$setting\\r\\r\\r"
    dos_status=$(run_dos "$keys")
    host_status=$(run_host "$keys")
    [ "$dos_status" = 0 ] && [ "$host_status" = 0 ] ||
        { echo "setting $setting: DOS status $dos_status, headless $host_status"; exit 1; }
    cmp "$dir/dos/DOOM1.WAD" "$dir/host/doom1.wad" ||
        { echo "setting $setting: the WADs differ"; exit 1; }
    cmp "$dir/dos/KVELDAR.BAK" "$dir/host/KVELDAR.BAK" ||
        { echo "setting $setting: the backups differ"; exit 1; }
    echo "setting $setting: WAD and KVELDAR.BAK identical to kveldar-headless"
done

# The end of the redirected keys acts as a break.
status=$(run_dos '')
[ "$status" = 130 ] || { echo "keys ran out: status $status, not 130"; exit 1; }
echo "end of keys: status 130"
