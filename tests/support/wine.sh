# Sourced by the tests that run the Windows programs. use_wine PREFIX points Wine at the
# prefix PREFIX (inside the build folder, never ~/.wine) and keeps its log quiet; boot_wine
# PREFIX makes the prefix once (wineboot, about ten seconds) and waits until its processes
# are gone. Each test has a prefix of its own: the desktop process Wine starts in a prefix
# keeps the display of the program that started it.
use_wine() {
    export WINEPREFIX=$1 WINEDEBUG=-all
    # No Mono or Gecko install prompts: the programs need neither.
    export WINEDLLOVERRIDES="mscoree,mshtml="
}

boot_wine() {
    use_wine "$1"
    mkdir -p "$(dirname "$1")"
    (
        flock 9
        [ -f "$1/system.reg" ] || wineboot -i >/dev/null 2>&1
        wineserver -w
    ) 9>"$1.lock"
    [ -f "$1/system.reg" ] || { echo "wineboot made no prefix in $1"; exit 1; }
}
