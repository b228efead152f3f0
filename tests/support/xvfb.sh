# Sourced by the tests that need an X display. start_xvfb SCREEN (e.g. 640x480x24) starts
# Xvfb in the current folder on a display it picks itself, leaves its process id in $xvfb
# and exports DISPLAY once the server answers. Set the EXIT trap that stops it first, with
# stop_xvfb in it, so that a failed start leaves no server behind.
#
# Every wait here is for the thing itself, with a generous limit: the tests run beside
# others (ctest -j) on a machine with few cores, where a window can take many seconds.
#
# -noreset keeps the server from restarting (and refusing clients) when one disconnects. -r
# turns the keyboard's auto-repeat off: a busy machine can hold xdotool between a key's press
# and its release for longer than the repeat delay (660 ms), and the server would then type
# the key again and again.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset -r 3>display.txt >xvfb.log 2>&1 &
    xvfb=$!
    wait_for 60 test -s display.txt || { echo "Xvfb did not start"; cat xvfb.log; exit 1; }
    export DISPLAY=:$(head -n 1 display.txt)
    # The number can come before the server takes clients; wait until it answers.
    wait_for 60 quietly xdpyinfo || { echo "Xvfb on $DISPLAY does not answer"; cat xvfb.log; exit 1; }
}

# Stops the server and waits for it to be gone, so that the next test cannot meet it on the
# same display.
stop_xvfb() {
    [ -z "${xvfb:-}" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; }
}

# wait_for SECONDS COMMAND [ARGUMENT...]: runs the command (in this shell, so that it may set
# variables) every tenth of a second until it succeeds; fails once SECONDS have gone by
# without that.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

quietly() {
    "$@" >/dev/null 2>&1
}

# find_window NAME: sets window to the first visible window whose name matches NAME.
find_window() {
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$window" ]
}

# focus_window WINDOW: gives the window the keyboard focus and succeeds when it has it (keys
# typed with xdotool go to the focused window).
focus_window() {
    xdotool windowfocus "$1" 2>/dev/null || true
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# ended PID: succeeds once the process PID has ended.
ended() {
    ! kill -0 "$1" 2>/dev/null
}
