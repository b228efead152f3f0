#!/usr/bin/env bash
# Compiles one C++ source of KVELDAR.COM to an object: g++ to assembly, a fix of the
# assembly, then as. CMake runs it for each source (cmake/dos.cmake).
#   dos_compile.sh CXX AS SOURCE OBJECT [FLAGS...]
set -euo pipefail
cxx=$1 as=$2 source=$3 object=$4
shift 4
asm=${object%.o}.s
"$cxx" "$@" -S "$source" -o "$asm"
# gcc sometimes takes a global's address as "leal sym@GOTOFF, %reg" with no base register,
# which real-mode assembly would encode with a 16-bit displacement; the same value as an
# immediate keeps all 32 bits.
sed -i -E 's/^\tleal\t([^,(]*@GOTOFF), /\tmovl\t$\1, /' "$asm"
if grep -nE '^\t[a-z]+\t[^$%(,]*@GOTOFF[^(]*$|^\t[a-z]+\t[^$%(,]*@GOTOFF,' "$asm"; then
    echo "$source: a global addressed without a base register" >&2
    exit 1
fi
"$as" --32 "$asm" -o "$object"
