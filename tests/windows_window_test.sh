#!/usr/bin/env bash
# kveldar.exe for real: under Wine on Xvfb, on a copy of the Freedoom WAD, keys typed with
# xdotool. At the menu a capture of the window is the Linux kveldar-headless's menu screen
# after the scaling rule, to the pixel, in the window and in full screen (Alt+Enter); a number and Enter then leave the WAD and
# KVELDAR.BAK as kveldar-headless does for the same keys, with status 0. Closing the
# window at the menu (Alt+F4), or Ctrl+C, is status 130 with the WAD untouched.
#
#   windows_window_test.sh KVELDAR.EXE KVELDAR-HEADLESS FREEDOOM_WAD SCRATCH_DIR WINEPREFIX
set -euo pipefail
support="$(cd "$(dirname "$0")" && pwd)/support"
source "$support/xvfb.sh"
source "$support/wine.sh"
source "$support/window.sh"
program=$1 headless=$2 wad=$3 dir=$4
boot_wine "$5"
rm -rf "$dir" && mkdir -p "$dir/window"
cd "$dir"

trap 'stop_app; stop_xvfb' EXIT
start_xvfb 1280x1024x24

# Starts kveldar.exe in window/ and waits until its window is there and has the focus.
# Wine starts its server and desktop process with the program: that can take long.
start() {
    start_app window 180 wine "$program"
}

cp "$wad" window/doom1.wad

# 1. The menu's picture, then a number and Enter.
headless_wad "$headless" '2\r\r\r'
start
# shows PICTURE SIZE: a capture of the window into PICTURE has the size SIZE and is the
# headless menu screen after the scaling rule (differ: the pixels that are not).
shows() {
    differ=
    import -window "$window" "$1" &&
        [ "$(identify -format '%wx%h' "$1")" = "$2" ] &&
        differ=$(python3 "$support/scale_picture.py" headless/screen-01.png "$1") &&
        [ "$differ" = 0 ]
}
wait_for 60 shows menu.png 960x720 || true
echo "menu: $(identify -format '%wx%h' menu.png), $differ pixels differ from the scaled screen"
[ "$differ" = 0 ] || exit 1
# Alt+Enter: the whole screen, the picture 4:3 in its middle by the same rule; and back.
for expected in 1280x1024 960x720; do
    xdotool key alt+Return
    wait_for 60 shows full.png "$expected" || true
    echo "Alt+Enter: $(identify -format '%wx%h' full.png), $differ pixels differ from the scaled screen"
    [ "$(identify -format '%wx%h' full.png)" = "$expected" ] && [ "$differ" = 0 ] || exit 1
    # Wine may map the window anew as it changes its style, and the focus goes with that:
    # the next keys must reach the window all the same.
    wait_for 60 focus_window "$window" || { echo "cannot focus the window after Alt+Enter"; exit 1; }
done
xdotool type --delay 60 "2"
xdotool key Return
sleep 0.5
xdotool key Return
sleep 0.3
xdotool key Return
finish_app
echo "typed 2: exit status $status"
[ "$status" -eq 0 ] || { cat window/err.log; exit 1; }
cmp -s window/doom1.wad "$wad" && { echo "the WAD was not rewritten"; exit 1; }
cmp window/doom1.wad headless/doom1.wad || { echo "the WAD differs from kveldar-headless"; exit 1; }
cmp window/KVELDAR.BAK headless/KVELDAR.BAK || { echo "KVELDAR.BAK differs"; exit 1; }

# 2. Closing the window (Alt+F4) or Ctrl+C at the menu ends the program at once.
before=$(md5sum <window/doom1.wad)
for keys in alt+F4 ctrl+c; do
    start
    xdotool key $keys
    finish_app
    echo "$keys at the menu: exit status $status"
    [ "$status" -eq 130 ] || exit 1
    [ "$(md5sum <window/doom1.wad)" = "$before" ] || { echo "$keys changed the WAD"; exit 1; }
done
echo "Windows window test passed"
