#!/usr/bin/env bash
# Builds KVELDAR.COM, the DOS program, from the unchanged core and the DOS platform layer
# with the machine's own g++ and binutils.
#   bash tools/build_dos.sh [OUT_DIR]      (default build/dos)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/dos}
mkdir -p "$out/obj"

# 386 code for real mode. -march=i386: no later instructions (DOSBox 0.74 hangs on cmov);
# libcall string operations: gcc's inline rep movs/stos would use 16-bit SI and DI;
# -fpie -fvisibility=hidden: globals through 32-bit GOT-relative addresses, never 16-bit
# absolute ones.
flags=(-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
       -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
       -fpie -fvisibility=hidden -mstringop-strategy=libcall
       -fno-tree-loop-distribute-patterns -Os -std=c++17 -Wall -Wextra -Werror -Isrc -I.)
sources=(assets/font.cpp assets/closing_screen.cpp src/main/sequence.cpp
         src/episode/episode.cpp src/episode/rules.cpp src/wad/wad.cpp
         src/display/screen.cpp src/display/picture.cpp src/display/title.cpp
         src/platform/stream.cpp src/platform/dos/dos.cpp src/platform/dos/runtime.cpp)
objects=()
for source in "${sources[@]}"; do
    name="$out/obj/$(echo "$source" | tr / _)"
    g++ "${flags[@]}" -S "$source" -o "$name.s"
    # gcc sometimes takes a global's address as "leal sym@GOTOFF, %reg" with no base
    # register, which real-mode assembly would encode with a 16-bit displacement; the same
    # value as an immediate keeps all 32 bits.
    sed -i -E 's/^\tleal\t([^,(]*@GOTOFF), /\tmovl\t$\1, /' "$name.s"
    if grep -nE '^\t[a-z]+\t[^$%(,]*@GOTOFF[^(]*$|^\t[a-z]+\t[^$%(,]*@GOTOFF,' "$name.s"; then
        echo "$source: a global addressed without a base register" >&2
        exit 1
    fi
    as --32 "$name.s" -o "$name.o"
    objects+=("$name.o")
done
as --32 src/platform/dos/startup.S -o "$out/obj/startup.o"
ld -m elf_i386 -static -nostdlib -z noexecstack --no-warn-rwx-segments -T src/platform/dos/com.ld -o "$out/kveldar.elf" \
    "$out/obj/startup.o" "${objects[@]}"
objcopy -O binary --only-section=.text --only-section=.rodata --only-section=.data \
    "$out/kveldar.elf" "$out/KVELDAR.COM"
cp KVELDAR.DOC "$out/"
size=$(stat -c %s "$out/KVELDAR.COM")
echo "$out/KVELDAR.COM: $size bytes"
