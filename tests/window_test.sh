#!/usr/bin/env bash
# The SDL window for real: kveldar under Xvfb on a copy of the Freedoom WAD, keys typed
# with xdotool, a screenshot of the window checked for a picture, the exit status 0.
#
#   window_test.sh KVELDAR FREEDOOM_WAD SCRATCH_DIR
set -euo pipefail
program=$1 wad=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" && cp "$wad" "$dir/doom1.wad"
cd "$dir"

# Xvfb picks a free display itself and writes its number once it accepts clients;
# -noreset keeps it from restarting (and refusing clients) when one disconnects.
app=
rm -f display.txt
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>display.txt >xvfb.log 2>&1 &
xvfb=$!
# Wait for the server to be gone, so that the next test cannot meet it on the same display.
trap '[ -z "$app" ] || kill $app 2>/dev/null || true; kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 300); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || { echo "Xvfb did not start"; cat xvfb.log; exit 1; }
export DISPLAY=:$(head -n 1 display.txt)
# The number can come before the server takes clients; wait until it answers.
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$program" >out.log 2>err.log &
app=$!
window=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^kveldar$' 2>/dev/null | head -n 1) &&
        [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no kveldar window appeared on $DISPLAY"; xdpyinfo | head -3; cat err.log; exit 1; }
# Keys go to the focused window: make sure it is ours before typing.
for _ in $(seq 100); do
    xdotool windowfocus "$window" 2>/dev/null || true
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
    sleep 0.1
done
[ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] || { echo "cannot focus the window"; exit 1; }
sleep 0.3

xdotool type --delay 60 "2"
xdotool key Return
sleep 0.5
import -window "$window" menu.png
colours=$(identify -format '%k' menu.png)
echo "screenshot: $(identify -format '%wx%h' menu.png), $colours colours"
[ "$colours" -gt 100 ] || { echo "the window looks blank"; exit 1; }

xdotool key Return
sleep 0.3
xdotool key Return
for _ in $(seq 300); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
kill -0 $app 2>/dev/null && { echo "kveldar did not end after its keys"; exit 1; }
status=0
wait $app || status=$?
echo "kveldar exit status: $status"
[ "$status" -eq 0 ] || exit 1
cmp -s doom1.wad "$wad" && { echo "the WAD was not rewritten"; exit 1; }
[ -f KVELDAR.BAK ] || { echo "no KVELDAR.BAK"; exit 1; }
echo "window test passed"
