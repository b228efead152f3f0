#!/usr/bin/env bash
# Checks every #include in src/ and assets/ against the layers (HACKING.md, "Layers"):
#   src/programs/   the entry points: may include anything
#   src/main/       the core, top down: a core folder includes its own headers and those
#   src/report/     of the folders below it, and of the platform only platform.h; no
#   src/episode/    system header but <stdint.h> and <string.h>
#   src/display/
#   src/wad/
#   assets/
#   src/platform/   the core's view of the machine (platform.h), the port (backend.h) and
#                   the backends: headers of src/platform/ only, never the core above;
#                   host/, what every host shares, no system's own headers (those are
#                   posix/'s, windows/'s and sdl/'s) and no header of those folders
# Prints each include that breaks them and fails; silent and 0 when all hold.
#   check_layers.sh [TOP]      (default: the folder above tools/)
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

# The height of a file's layer, or nothing for files outside the layers.
rank() {
    case $1 in
    src/programs/*) echo 9 ;;
    src/main/*) echo 6 ;;
    src/report/*) echo 5 ;;
    src/episode/*) echo 4 ;;
    src/display/*) echo 3 ;;
    src/wad/*) echo 2 ;;
    assets/*) echo 1 ;;
    src/platform/*) echo 0 ;;
    esac
}

faults=0
fault() {
    echo "$1: $2" >&2
    faults=$((faults + 1))
}

while IFS= read -r file; do
    own=$(rank "$file")
    [ -n "$own" ] || continue
    while IFS= read -r line; do
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([<\"])([^>\"]+) ]] || continue
        kind=${BASH_REMATCH[1]} header=${BASH_REMATCH[2]}
        [ "$own" = 9 ] && continue
        if [[ $file == src/platform/host/* ]]; then
            case $kind$header in
            "<"unistd.h | "<"dirent.h | "<"fcntl.h | "<"strings.h | "<"sys/* | "<"png.h | \
                "<"windows.h | "<"SDL.h | "<"X11/* | \"platform/posix/* | \"platform/windows/* | \
                \"platform/sdl/*)
                fault "$file" "what every host shares includes $header, a system's own"
                ;;
            esac
        fi
        if [ "$kind" = "<" ]; then
            # The core builds for a freestanding 16-bit target.
            if [ "$own" -ge 1 ] && [ "$header" != stdint.h ] && [ "$header" != string.h ]; then
                fault "$file" "the core includes the system header <$header>"
            fi
            continue
        fi
        if [ -f "src/$header" ]; then
            target=src/$header
        elif [ -f "$header" ]; then
            target=$header
        else
            fault "$file" "includes \"$header\", which is no file of src/ or the top folder"
            continue
        fi
        theirs=$(rank "$target")
        if [ -z "$theirs" ] || [ "$theirs" -gt "$own" ]; then
            fault "$file" "includes $target from a layer above it"
        elif [ "$own" -ge 1 ] && [ "$theirs" = 0 ] && [ "$target" != src/platform/platform.h ]; then
            fault "$file" "the core includes $target; of the platform it sees platform.h only"
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find src assets -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.S' \) | sort)

if [ "$faults" -gt 0 ]; then
    echo "check_layers: includes against the layers (see HACKING.md)" >&2
    exit 1
fi
