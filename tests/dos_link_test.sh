#!/usr/bin/env bash
# The DOS link refuses code that KVELDAR.COM would never run: start-up calls no static
# constructors or destructors, so an object that needs one must fail the link with the
# linker script's message, not vanish from the program. A constant-initialised object links.
#
#   dos_link_test.sh TOOLS_SH STARTUP_OBJECT SCRATCH_DIR
set -euo pipefail
source "$1"
startup=$2 dir=$3
top=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$dir" && mkdir -p "$dir"

# Prints the linker's complaint for SOURCE_TEXT; empty when the link succeeds.
link() {
    printf '%s\n' "$1" >"$dir/probe.cpp"
    bash "$top/tools/dos_compile.sh" "${KVELDAR_DOS_CXX[@]}" "${KVELDAR_DOS_AS[@]}" \
        "$dir/probe.cpp" "$dir/probe.o" "${KVELDAR_DOS_FLAGS[@]}"
    "${KVELDAR_DOS_LD[@]}" "${dos_ld_flags[@]}" -T "$top/src/platform/dos/com.ld" \
        -o "$dir/probe.elf" "$startup" "$dir/probe.o" 2>&1 || true
}

entry='extern "C" int kveldar_main() { return counter.value; }
extern "C" void dos_exit(int) {}
extern "C" void dos_break() {}'
ok=$(link "struct Counter { int value; };
Counter counter = {3};
$entry")
[ -z "$ok" ] || { echo "a constant-initialised object does not link: $ok"; exit 1; }

for case in "struct Counter { int value; Counter() : value(rand()) {} };" \
            "struct Counter { int value; ~Counter() { value = rand(); } };"; do
    refused=$(link "extern \"C\" int rand();
$case
Counter counter;
$entry")
    grep -q 'would never run' <<<"$refused" ||
        { echo "linked although it needs start-up code: $case"; echo "$refused"; exit 1; }
done
echo "constructors and destructors refused, constant data linked"
