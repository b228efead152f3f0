# Sourced, after xvfb.sh, by the tests that type keys into the kveldar window: the SDL
# program, and kveldar.exe under Wine. start_app starts the program in a folder and waits
# for its window, finish_app waits for it to end, and $app holds its process id while it
# runs. Put stop_app in the EXIT trap, before stop_xvfb.
app=

# start_app FOLDER SECONDS COMMAND [ARGUMENT...]: runs the command in FOLDER, its standard
# output and error into out.log and err.log there, and waits up to SECONDS for its window
# to appear and have the focus.
start_app() {
    local folder=$1 seconds=$2
    shift 2
    (cd "$folder" && exec "$@" >out.log 2>err.log) &
    app=$!
    wait_for "$seconds" find_window '^kveldar$' ||
        { echo "no kveldar window appeared on $DISPLAY"; cat "$folder/err.log"; exit 1; }
    # Keys go to the focused window: make sure it is ours before typing.
    wait_for 60 focus_window "$window" || { echo "cannot focus the window"; exit 1; }
    sleep 0.3
}

# finish_app: waits for the program to end and sets status to its exit status. It runs in
# this shell, never in a $(...) subshell: only the shell that started the program can wait
# for it and learn how it ended.
finish_app() {
    wait_for 120 ended "$app" || { echo "kveldar did not end after its keys" >&2; exit 1; }
    status=0
    wait "$app" || status=$?
    app=
}

# stop_app: ends the program if it still runs.
stop_app() {
    [ -z "$app" ] || kill "$app" 2>/dev/null || true
}

# headless_wad HEADLESS KEYS: what kveldar-headless (the program HEADLESS) does with KEYS
# (as printf %b reads them), in headless/, a fresh copy of the files of window/.
headless_wad() {
    rm -rf headless && cp -r window headless
    rm -f headless/*.log
    (cd headless && printf '%b' "$2" | "$1" >/dev/null 2>&1) || true
}
