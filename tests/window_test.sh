#!/usr/bin/env bash
# The SDL window for real: kveldar under Xvfb on a copy of the Freedoom WAD, keys typed
# with xdotool. A number typed and Enter: a screenshot shows a picture, the run ends with
# status 0 and leaves the WAD as kveldar-headless does for the same keys. The up arrow
# (0, then 72) at the prompt: the same as "\0H" for kveldar-headless. Ctrl+C at the menu:
# status 130 and the WAD untouched.
#
#   window_test.sh KVELDAR KVELDAR-HEADLESS FREEDOOM_WAD SCRATCH_DIR
set -euo pipefail
program=$1 headless=$2 wad=$3 dir=$4
rm -rf "$dir" && mkdir -p "$dir/window" "$dir/headless"
cd "$dir"

# Xvfb picks a free display itself and writes its number once it accepts clients;
# -noreset keeps it from restarting (and refusing clients) when one disconnects.
app=
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>display.txt >xvfb.log 2>&1 &
xvfb=$!
# Wait for the server to be gone, so that the next test cannot meet it on the same display.
trap '[ -z "$app" ] || kill $app 2>/dev/null || true; kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 300); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || { echo "Xvfb did not start"; cat xvfb.log; exit 1; }
export DISPLAY=:$(head -n 1 display.txt)
# The number can come before the server takes clients; wait until it answers.
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Starts kveldar in window/ and waits until its window is there and has the focus.
start() {
    (cd window && exec "$program" >out.log 2>err.log) &
    app=$!
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name '^kveldar$' 2>/dev/null | head -n 1) &&
            [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "no kveldar window appeared on $DISPLAY"; cat window/err.log; exit 1; }
    # Keys go to the focused window: make sure it is ours before typing.
    for _ in $(seq 100); do
        xdotool windowfocus "$window" 2>/dev/null || true
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
        sleep 0.1
    done
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] || { echo "cannot focus the window"; exit 1; }
    sleep 0.3
}

# Waits for kveldar to end and sets status to its exit status. It runs in this shell, never
# in a $(...) subshell: only the shell that started kveldar can wait for it and learn how
# it ended.
finish() {
    for _ in $(seq 300); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
    kill -0 $app 2>/dev/null && { echo "kveldar did not end after its keys" >&2; exit 1; }
    status=0
    wait $app || status=$?
    app=
}

# Answers the two closing waits with Enter; the run must then end with status 0.
close_and_expect_success() {
    xdotool key Return
    sleep 0.3
    xdotool key Return
    finish
    echo "$1: exit status $status"
    [ "$status" -eq 0 ] || exit 1
}

# The WAD kveldar-headless leaves for these keys, starting from the same files as window/.
headless_wad() {
    rm -rf headless && cp -r window headless
    rm -f headless/*.log
    (cd headless && printf '%b' "$1" | "$headless" >/dev/null 2>&1) || true
}

cp "$wad" window/doom1.wad

# 1. A number and Enter.
headless_wad '2\r\r\r'
start
xdotool type --delay 60 "2"
xdotool key Return
sleep 0.5
import -window "$window" menu.png
colours=$(identify -format '%k' menu.png)
echo "screenshot: $(identify -format '%wx%h' menu.png), $colours colours"
[ "$colours" -gt 100 ] || { echo "the window looks blank"; exit 1; }
close_and_expect_success "typed 2"
cmp -s window/doom1.wad "$wad" && { echo "the WAD was not rewritten"; exit 1; }
cmp window/doom1.wad headless/doom1.wad || { echo "the WAD differs from kveldar-headless"; exit 1; }
cmp window/KVELDAR.BAK headless/KVELDAR.BAK || { echo "KVELDAR.BAK differs"; exit 1; }

# 2. The up arrow at the prompt is 0 then 72, as on a PC: with the 5 after it the line reads
# as -1 (the zero byte ends it), where a lost arrow would give 5 and a lone 72 would give 6.
headless_wad '\0H5\r\r\r'
start
xdotool key Up
xdotool type "5"
xdotool key Return
sleep 0.3
close_and_expect_success "up arrow"
cmp window/doom1.wad headless/doom1.wad || { echo "the up arrow did not act as 0, 72"; exit 1; }

# 3. Ctrl+C at the menu ends the program at once.
before=$(md5sum <window/doom1.wad)
start
xdotool key ctrl+c
finish
echo "Ctrl+C: exit status $status"
[ "$status" -eq 130 ] || exit 1
[ "$(md5sum <window/doom1.wad)" = "$before" ] || { echo "Ctrl+C changed the WAD"; exit 1; }
echo "window test passed"
