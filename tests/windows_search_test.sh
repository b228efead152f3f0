#!/usr/bin/env bash
# kveldar-headless.exe under Wine, given no PATH in a folder without a WAD: where it finds
# the WAD (DOOMWADDIR, DOOMWADPATH, then the store installs the registry names, set here
# with `wine reg add` in the test's own prefix) and where the add-on goes (beside the WAD
# where it may write, else %LOCALAPPDATA%\kveldar). Each row: the exit status, the WAD's
# bytes unchanged and nothing beside it but the add-on, which must be the one the Linux
# kveldar-headless --pwad writes for the same keys.
#
#   windows_search_test.sh KVELDAR-HEADLESS.EXE KVELDAR-HEADLESS FREEDOOM_WAD SCRATCH_DIR WINEPREFIX
set -euo pipefail
support="$(cd "$(dirname "$0")" && pwd)/support"
source "$support/wine.sh"
exe=$1 linux=$2 wad=$3 dir=$4
boot_wine "$5"

# A folder the player may not write in, as Program Files is: immutable for root, read-only
# for anyone else; kept_open undoes it, also when the test stops part way.
immutable=()
close_folder() {
    if [ "$(id -u)" -eq 0 ]; then
        chattr +i "$1"
    else
        chmod a-w "$1"
    fi
    immutable+=("$1")
}
kept_open() {
    local folder
    for folder in "${immutable[@]}"; do
        chattr -i "$folder" 2>/dev/null || true
        chmod u+w "$folder" 2>/dev/null || true
    done
}
trap kept_open EXIT
[ ! -d "$dir" ] || chattr -R -i "$dir" 2>/dev/null || true
rm -rf "$dir" && mkdir -p "$dir/reference" "$dir/here"
cd "$dir"

fail() {
    echo "$1" >&2
    exit 1
}

# The add-on of setting 4 as the Linux program writes it.
cp "$wad" reference/doom1.wad
(cd reference && printf '4\r\r\r' | "$linux" --pwad >/dev/null 2>&1) ||
    fail "the Linux program wrote no add-on"

steam_key=HKLM\\Software\\Valve\\Steam
gog=HKLM\\Software\\GOG.com\\Games\\1435827232
forget_stores() {
    wine reg delete "$steam_key" /f /reg:32 >/dev/null 2>&1 || true
    wine reg delete "$gog" /f /reg:32 >/dev/null 2>&1 || true
}
# The 32-bit view, where the stores' installers (32-bit programs) write.
store() {
    wine reg add "$1" /v "$2" /t REG_SZ /d "$(winepath -w "$3")" /f /reg:32 >/dev/null 2>&1 ||
        fail "reg add $1 failed"
}
localappdata=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')")
[ -d "$localappdata" ] || fail "no %LOCALAPPDATA% in the prefix: $localappdata"

# run NAME WAD ADDON_FOLDER [VARIABLE=VALUE ...]: setting 4 in here/ with the variables
# given (paths in Windows' form); the WAD found must be WAD and the add-on in ADDON_FOLDER.
run() {
    local name=$1 found=$2 addon_folder=$3
    shift 3
    rm -f here/screen-*.png "$addon_folder/KVELDAR.WAD"
    local before status=0
    before=$(md5sum <"$found")
    (cd here && printf '4\r\r\r' | env "$@" wine "$exe" >/dev/null 2>../err.txt) || status=$?
    [ "$status" -eq 0 ] || fail "$name: exit status $status: $(cat err.txt)"
    [ "$(md5sum <"$found")" = "$before" ] || fail "$name: the WAD changed"
    cmp "$addon_folder/KVELDAR.WAD" reference/KVELDAR.WAD || fail "$name: not the add-on"
    [ ! -e "$(dirname "$found")/KVELDAR.BAK" ] || fail "$name: KVELDAR.BAK beside the WAD"
    [ -z "$(ls here | grep -v '^screen-')" ] || fail "$name: files written here: $(ls here)"
    echo "$name: $found found, the add-on in $addon_folder"
}

# Steam's The Ultimate DOOM, in a folder the player may write in: the add-on beside it.
steam="$dir/Steam"
base="$steam/steamapps/common/ultimate doom/base"
mkdir -p "$base"
cp "$wad" "$base/DOOM.WAD"
forget_stores
store "$steam_key" InstallPath "$steam"
run "Steam" "$base/DOOM.WAD" "$base" DOOMWADDIR= DOOMWADPATH=

# GOG.com's, searched before Steam's.
gog_folder="$dir/GOG Games/DOOM – Ultimate"
mkdir -p "$gog_folder"
cp "$wad" "$gog_folder/doom.wad"
store "$gog" PATH "$gog_folder"
run "GOG.com before Steam" "$gog_folder/doom.wad" "$gog_folder" DOOMWADDIR= DOOMWADPATH=
rm "$gog_folder/KVELDAR.WAD"

# DOOMWADDIR and then DOOMWADPATH (two folders, ';' between them) before the registry.
mkdir -p wads a b
cp "$wad" wads/DOOM1.WAD
cp "$wad" b/freedoom1.wad
run "DOOMWADDIR" "$dir/wads/DOOM1.WAD" "$dir/wads" "DOOMWADDIR=$(winepath -w "$dir/wads")"
run "DOOMWADPATH, two folders" "$dir/b/freedoom1.wad" "$dir/b" DOOMWADDIR= \
    "DOOMWADPATH=$(winepath -w "$dir/a");$(winepath -w "$dir/b")"

# Steam's folder where the player may not write: the add-on in %LOCALAPPDATA%\kveldar, made.
forget_stores
store "$steam_key" InstallPath "$steam"
rm -f "$base/KVELDAR.WAD"
close_folder "$base"
rm -rf "$localappdata/kveldar"
run "Steam, read-only" "$base/DOOM.WAD" "$localappdata/kveldar" DOOMWADDIR= DOOMWADPATH=
[ "$(ls "$base")" = DOOM.WAD ] || fail "read-only: files written beside the WAD: $(ls "$base")"
kept_open

# Nothing anywhere: the one line, status 1, nothing written.
forget_stores
status=0
(cd here && printf '4\r\r\r' | env DOOMWADDIR= DOOMWADPATH= wine "$exe" >/dev/null 2>../err.txt) ||
    status=$?
[ "$status" -eq 1 ] || fail "no WAD anywhere: exit status $status"
grep -q "^kveldar-headless: no WAD in .*, nor doom.wad, doom1.wad or freedoom1.wad where DOOM engines look (see --help)" err.txt ||
    fail "no WAD anywhere: $(cat err.txt)"
echo "no WAD anywhere: $(tr -d '\r' <err.txt)"
echo "Windows search test passed"
