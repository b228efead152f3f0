#!/usr/bin/env bash
# The include graph keeps to the layers (tools/check_layers.sh), and the check finds each
# kind of fault when one is put into a copy of the sources.
#   layers_test.sh SCRATCH_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
check=$top/tools/check_layers.sh
dir=$1

bash "$check" "$top"
echo "the sources keep to the layers"

# Each case: a file, the line put on top of it, and what the check must say.
while IFS='|' read -r file line says; do
    rm -rf "$dir" && mkdir -p "$dir"
    cp -r "$top/src" "$top/assets" "$dir/"
    printf '%s\n' "$line" | cat - "$top/$file" >"$dir/$file.new" && mv "$dir/$file.new" "$dir/$file"
    if out=$(bash "$check" "$dir" 2>&1); then
        echo "not found: $line in $file"
        exit 1
    fi
    grep -q "^$file: .*$says" <<<"$out" || { echo "$file: $line gave: $out"; exit 1; }
    echo "found: $file with $line"
done <<'CASES'
src/platform/sdl/sdl.cpp|#include "main/sequence.h"|from a layer above
src/platform/stream.cpp|#include "wad/wad.h"|from a layer above
src/wad/wad.cpp|#include "episode/episode.h"|from a layer above
src/episode/episode.cpp|#include "report/report.h"|from a layer above
src/display/screen.cpp|#include "platform/host/adapter.h"|platform.h only
src/main/sequence.cpp|#include "platform/backend.h"|platform.h only
src/episode/rules.cpp|#include <stdio.h>|system header <stdio.h>
assets/font.cpp|#include "display/screen.h"|from a layer above
src/platform/host/folder.cpp|#include <unistd.h>|a system's own
src/platform/host/adapter.cpp|#include "platform/windows/text.h"|a system's own
CASES
