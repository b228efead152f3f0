#!/usr/bin/env bash
# kveldar-headless.exe under Wine against the Linux kveldar-headless: for each setting -1
# to 6 and then 0, run one after the other on one copy of the Freedoom WAD each, the WAD
# and KVELDAR.BAK the same bytes and every screen the same pixels. Then the paths Windows
# users have: a folder with spaces and non-ASCII letters given as PATH in Windows' own
# form, DOOM1.WAD in capitals found without PATH, a DOOM II WAD refused with nothing
# written, and the command line's answers and statuses.
#
#   windows_headless_test.sh KVELDAR-HEADLESS.EXE KVELDAR-HEADLESS FREEDOOM_WAD SCRATCH_DIR WINEPREFIX
set -euo pipefail
support="$(cd "$(dirname "$0")" && pwd)/support"
source "$support/wine.sh"
source "$support/wad.sh"
exe=$1 linux=$2 wad=$3 dir=$4
boot_wine "$5"
rm -rf "$dir" && mkdir -p "$dir/linux" "$dir/windows"
cd "$dir"

fail() {
    echo "$1" >&2
    exit 1
}

# The same files and screens in folders $1 and $2: WAD and backup by bytes, screens by
# pixels (ImageMagick counts the pixels that differ).
same_results() {
    local a=$1 b=$2
    cmp "$a/doom1.wad" "$b/doom1.wad" || fail "$3: the WADs differ"
    cmp "$a/KVELDAR.BAK" "$b/KVELDAR.BAK" || fail "$3: KVELDAR.BAK differs"
    [ "$(cd "$a" && ls screen-*.png)" = "$(cd "$b" && ls screen-*.png)" ] ||
        fail "$3: other screens: $(cd "$a" && echo screen-*.png) / $(cd "$b" && echo screen-*.png)"
    for screen in "$a"/screen-*.png; do
        local name=${screen##*/} differ
        differ=$(compare -metric AE "$screen" "$b/$name" null: 2>&1) || true
        [ "$differ" = 0 ] || fail "$3: $name differs in $differ pixels"
        [ "$(identify -format '%wx%h' "$screen")" = "$(identify -format '%wx%h' "$b/$name")" ] ||
            fail "$3: $name is of another size"
    done
}

# 1. Every setting, in the order a user might try them, on one WAD each.
cp "$wad" linux/doom1.wad
cp "$wad" windows/doom1.wad
for setting in -1 1 2 3 4 5 6 0; do
    (cd linux && printf '%s\r\r\r' "$setting" | "$linux" >/dev/null 2>&1)
    status=0
    (cd windows && printf '%s\r\r\r' "$setting" | wine "$exe" >/dev/null 2>err.txt) || status=$?
    [ "$status" -eq 0 ] || fail "setting $setting: exit status $status: $(cat windows/err.txt)"
    same_results linux windows "setting $setting"
    echo "setting $setting: the same WAD, backup and $(ls windows/screen-*.png | wc -l) screens"
done
cmp -s windows/doom1.wad "$wad" || fail "setting 0 did not bring the original maps back"

# 2. A folder whose name has spaces and letters beyond ASCII, named as Windows users write
# it; the WAD has a name of its own there. The backup goes beside it.
folder="DOOM – Édition spéciale"
mkdir -p "$folder" expected
cp "$wad" "$folder/Freedoom Phase 1.wad"
cp "$wad" expected/doom1.wad
(cd expected && printf '4\r\r\r' | "$linux" >/dev/null 2>&1)
windows_path=$(winepath -w "$PWD/$folder/Freedoom Phase 1.wad")
status=0
printf '4\r\r\r' | wine "$exe" "$windows_path" >/dev/null 2>err.txt || status=$?
[ "$status" -eq 0 ] || fail "PATH $windows_path: exit status $status: $(cat err.txt)"
cmp "$folder/Freedoom Phase 1.wad" expected/doom1.wad || fail "PATH: the WAD differs"
cmp "$folder/KVELDAR.BAK" expected/KVELDAR.BAK || fail "PATH: no KVELDAR.BAK beside the WAD"
echo "PATH $windows_path: the same WAD, the backup beside it"

# 3. DOOM1.WAD in capitals, without PATH.
mkdir capitals
cp "$wad" capitals/DOOM1.WAD
status=0
(cd capitals && printf '4\r\r\r' | wine "$exe" >/dev/null 2>err.txt) || status=$?
[ "$status" -eq 0 ] || fail "DOOM1.WAD: exit status $status: $(cat capitals/err.txt)"
cmp capitals/DOOM1.WAD expected/doom1.wad || fail "DOOM1.WAD: the WAD differs"
cmp capitals/KVELDAR.BAK expected/KVELDAR.BAK || fail "DOOM1.WAD: KVELDAR.BAK differs"
echo "DOOM1.WAD in capitals: found and changed"

# 4. A DOOM II WAD: maps MAP01 on, no E1M1 to E1M9. Refused, one line on standard error,
# nothing written.
mkdir doom2
write_iwad doom2/doom1.wad <<'PY'
lumps = [("PLAYPAL", bytes(14 * 768)), ("MAP01", b""), ("THINGS", struct.pack("<5h", 0, 0, 0, 1, 7))]
PY
before=$(md5sum <doom2/doom1.wad)
status=0
(cd doom2 && printf '4\r\r\r' | wine "$exe" >/dev/null 2>../doom2-err.txt) || status=$?
[ "$status" -eq 1 ] || fail "DOOM II WAD: exit status $status, not 1"
[ "$(wc -l <doom2-err.txt)" -eq 1 ] && grep -q '^kveldar-headless: .*DOOM II' doom2-err.txt ||
    fail "DOOM II WAD: not the one line that says why: $(cat doom2-err.txt)"
[ "$(md5sum <doom2/doom1.wad)" = "$before" ] || fail "DOOM II WAD: the WAD changed"
[ "$(cd doom2 && ls | grep -v '^screen-')" = doom1.wad ] || fail "DOOM II WAD: files written: $(ls doom2)"
echo "DOOM II WAD: refused, $(cat doom2-err.txt)"

# 5. The add-on: --pwad=FILE beside a read-only WAD, the same bytes as the Linux program's;
# a second run replaces it (the rename that replaces), setting 0 removes it.
mkdir -p addon/linux addon/windows
cp "$wad" addon/doom1.wad
chmod a-w addon/doom1.wad
for setting in 6 3; do
    (cd addon/linux && printf '%s\r\r\r' "$setting" | "$linux" --pwad ../doom1.wad >/dev/null 2>&1)
    status=0
    (cd addon && printf '%s\r\r\r' "$setting" |
        wine "$exe" '--pwad=windows\KVELDAR.WAD' doom1.wad >/dev/null 2>err.txt) || status=$?
    [ "$status" -eq 0 ] || fail "--pwad, setting $setting: exit status $status: $(cat addon/err.txt)"
    cmp addon/linux/KVELDAR.WAD addon/windows/KVELDAR.WAD || fail "--pwad, setting $setting: the add-ons differ"
    cmp "$wad" addon/doom1.wad || fail "--pwad: the WAD changed"
    echo "--pwad, setting $setting: the same KVELDAR.WAD, the WAD untouched"
done
(cd addon && printf '0\r\r\r' | wine "$exe" '--pwad=windows\KVELDAR.WAD' doom1.wad >/dev/null 2>&1) ||
    fail "--pwad, setting 0 failed"
[ ! -e addon/windows/KVELDAR.WAD ] || fail "--pwad, setting 0: KVELDAR.WAD is still there"
[ -z "$(ls addon | grep -v '^screen-' | grep -v -e '^doom1.wad$' -e '^linux$' -e '^windows$' -e '^err.txt$')" ] ||
    fail "--pwad: files left beside the WAD: $(ls addon)"
echo "--pwad, setting 0: KVELDAR.WAD removed"

# 6. The command line: the same status as on Linux, the answers on standard output, and a
# failure's words on standard error.
mkdir -p empty
cd empty
while IFS='|' read -r args status_expected stream; do
    read -ra words <<<"$args"
    status=0
    wine "$exe" "${words[@]}" >out.txt 2>err.txt </dev/null || status=$?
    linux_status=0
    "$linux" "${words[@]}" >/dev/null 2>&1 </dev/null || linux_status=$?
    [ "$status" -eq "$status_expected" ] && [ "$linux_status" -eq "$status_expected" ] ||
        fail "'$args': exit status $status on Windows, $linux_status on Linux, not $status_expected"
    case $stream in
    help) grep -q '^Usage: kveldar-headless \[--pwad\[=FILE\]\] \[PATH\]' out.txt && [ ! -s err.txt ] ;;
    version) [ "$(tr -d '\r' <out.txt)" = "kveldar-headless $(cd .. && "$linux" --version | cut -d' ' -f2)" ] ;;
    usage) grep -q '^Usage: kveldar-headless \[--pwad\[=FILE\]\] \[PATH\]' err.txt && [ ! -s out.txt ] ;;
    line) [ "$(wc -l <err.txt)" -eq 1 ] && grep -q '^kveldar-headless: ' err.txt ;;
    esac || fail "'$args': out: $(cat out.txt) err: $(cat err.txt)"
    echo "'$args': status $status"
done <<'TABLE'
--help|0|help
--version|0|version
--bogus|2|usage
one two|2|usage
nothere.wad|1|line
|1|line
TABLE
echo "Windows headless test passed"
