# Sourced by the tests that need an X display. start_xvfb SCREEN (e.g. 640x480x24) starts
# Xvfb in the current folder on a display it picks itself, leaves its process id in $xvfb
# and exports DISPLAY once the server answers. Set the EXIT trap that stops it first, with
# stop_xvfb in it, so that a failed start leaves no server behind.
#
# -noreset keeps the server from restarting (and refusing clients) when one disconnects.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>display.txt >xvfb.log 2>&1 &
    xvfb=$!
    for _ in $(seq 300); do [ -s display.txt ] && break; sleep 0.1; done
    [ -s display.txt ] || { echo "Xvfb did not start"; cat xvfb.log; exit 1; }
    export DISPLAY=:$(head -n 1 display.txt)
    # The number can come before the server takes clients; wait until it answers.
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

# Stops the server and waits for it to be gone, so that the next test cannot meet it on the
# same display.
stop_xvfb() {
    [ -z "${xvfb:-}" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; }
}
