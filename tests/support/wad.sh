# Sourced by the tests that make a small WAD of their own. write_iwad FILE runs the Python
# on its standard input, which sets lumps to a list of (name, bytes) pairs (struct is
# imported), and writes those lumps to FILE as an IWAD: the header, the lumps in order, then
# the directory.
write_iwad() {
    local lumps_code
    lumps_code=$(cat)
    python3 - "$1" <<PY
import struct, sys
${lumps_code}
data, directory, offset = b"", b"", 12
for name, body in lumps:
    directory += struct.pack("<ii8s", offset, len(body), name.encode())
    data += body
    offset += len(body)
with open(sys.argv[1], "wb") as f:
    f.write(b"IWAD" + struct.pack("<ii", len(lumps), offset) + data + directory)
PY
}
