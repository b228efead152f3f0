#!/usr/bin/env bash
# The SDL window for real: kveldar under Xvfb on a copy of the Freedoom WAD, keys typed
# with xdotool. A number typed and Enter: a screenshot shows a picture, the run ends with
# status 0 and leaves the WAD as kveldar-headless does for the same keys. The up arrow
# (0, then 72) at the prompt: the same as "\0H" for kveldar-headless. Ctrl+C at the menu:
# status 130 and the WAD untouched. SDL's event waits failing (FAILING_WAIT preloaded): status
# 130 at once with the reason on standard error, the WAD untouched.
#
#   window_test.sh KVELDAR KVELDAR-HEADLESS FREEDOOM_WAD SCRATCH_DIR FAILING_WAIT
set -euo pipefail
support="$(cd "$(dirname "$0")" && pwd)/support"
source "$support/xvfb.sh"
source "$support/window.sh"
source "$support/wad.sh"
program=$1 headless=$2 wad=$3 dir=$4 failing_wait=$5
rm -rf "$dir" && mkdir -p "$dir/window" "$dir/headless"
cd "$dir"

trap 'stop_app; stop_xvfb' EXIT
start_xvfb 1280x1024x24

# Starts kveldar in FOLDER (default window/) and waits until its window is there and has
# the focus.
start() {
    start_app "${1:-window}" 120 "$program"
}

# Answers the two closing waits with Enter; the run must then end with status 0.
close_and_expect_success() {
    xdotool key Return
    sleep 0.3
    xdotool key Return
    finish_app
    echo "$1: exit status $status"
    [ "$status" -eq 0 ] || exit 1
}

# 0. An even picture: on a WAD whose floor flat is stripes one pixel row high, black and
# white, the stripes measure the same height all down the default 960x720 window (200 rows
# in 720 pixels: 3.6 each, where nearest-neighbour scaling gives 4, 4, 3, 4, 3 ...). A
# stripe's height is the light it gives (white) or takes (black), in pixels: the sum of
# its pixels' brightness, 0 to 1, along one column right of the menu text.
mkdir -p stripes
write_iwad stripes/doom1.wad <<'PY'
playpal = bytearray(14 * 768)
for p in range(14):
    playpal[p * 768 + 6:p * 768 + 9] = b"\x3f\x3f\x3f"  # colour 2 white, colour 1 black
flat = bytes(1 if y % 2 == 0 else 2 for y in range(64) for x in range(64))
lumps = [("PLAYPAL", bytes(playpal)), ("FLOOR4_8", flat), ("E1M1", b""),
         ("THINGS", struct.pack("<5h", 0, 0, 0, 1, 7))]
PY
# Prints "rows N, min H, max H" for the stripes inside column X of the screenshot PNG.
measure_rows() {
    convert "$1" -crop "1x720+$2+0" +repage -channel R -separate -depth 8 gray:- | python3 -c '
import sys
column = [v / 255 for v in sys.stdin.buffer.read()]
rows = []
for light in (column, [1 - v for v in column]):
    run = None
    for v in light:
        if v > 0:
            run = (run or 0) + v
        elif run is not None:
            rows.append(run)
            run = None
    rows += [run] if run is not None else []
print("rows %d, min %.3f, max %.3f" % (len(rows), min(rows, default=0), max(rows, default=0)))'
}
start stripes
# The stripes once the window shows them all.
stripes_shown() {
    import -window "$window" stripes.png
    rows=$(measure_rows stripes.png 931)
    [ "${rows%%,*}" = "rows 200" ]
}
rows=
wait_for 60 stripes_shown || true
echo "screenshot $(identify -format '%wx%h' stripes.png), stripes in column 931: $rows"
[ "$(identify -format '%wx%h' stripes.png)" = 960x720 ] || { echo "not the default size"; exit 1; }
[ "${rows%%,*}" = "rows 200" ] || { echo "the stripes are not all there"; exit 1; }
python3 -c 'import sys; sys.exit(not (3.45 < float(sys.argv[1]) and float(sys.argv[2]) < 3.75))' \
    "$(sed 's/.*min \([0-9.]*\).*/\1/' <<<"$rows")" "$(sed 's/.*max \([0-9.]*\).*/\1/' <<<"$rows")" ||
    { echo "the stripes differ in height"; exit 1; }
xdotool key ctrl+c
finish_app
[ "$status" -eq 130 ] || { echo "stripes: exit status $status"; exit 1; }

cp "$wad" window/doom1.wad

# 1. A number and Enter.
headless_wad "$headless" '2\r\r\r'
start
xdotool type --delay 60 "2"
xdotool key Return
# The picture comes once the program has read the maps: wait for it.
picture_shown() {
    import -window "$window" menu.png
    colours=$(identify -format '%k' menu.png)
    [ "$colours" -gt 100 ]
}
colours=
wait_for 60 picture_shown || true
echo "screenshot: $(identify -format '%wx%h' menu.png), $colours colours"
[ "$colours" -gt 100 ] || { echo "the window looks blank"; exit 1; }
close_and_expect_success "typed 2"
cmp -s window/doom1.wad "$wad" && { echo "the WAD was not rewritten"; exit 1; }
cmp window/doom1.wad headless/doom1.wad || { echo "the WAD differs from kveldar-headless"; exit 1; }
cmp window/KVELDAR.BAK headless/KVELDAR.BAK || { echo "KVELDAR.BAK differs"; exit 1; }

# 2. The up arrow at the prompt is 0 then 72, as on a PC: with the 5 after it the line reads
# as -1 (the zero byte ends it), where a lost arrow would give 5 and a lone 72 would give 6.
headless_wad "$headless" '\0H5\r\r\r'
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
finish_app
echo "Ctrl+C: exit status $status"
[ "$status" -eq 130 ] || exit 1
[ "$(md5sum <window/doom1.wad)" = "$before" ] || { echo "Ctrl+C changed the WAD"; exit 1; }

# 4. A wait for events that fails ends the run as a break, where waiting again would spin.
# (ASan's check that its library loads first would refuse the preloaded one.)
status=0
(cd window && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD="$failing_wait" timeout -s KILL 120 "$program" >out.log 2>err.log) || status=$?
echo "failing wait: exit status $status, $(cat window/err.log)"
[ "$status" -eq 130 ] || exit 1
grep -q 'waiting for a key in the window failed (the event queue is gone (test))' window/err.log ||
    { echo "the reason is not on standard error"; exit 1; }
[ "$(md5sum <window/doom1.wad)" = "$before" ] || { echo "the failed wait changed the WAD"; exit 1; }
echo "window test passed"
