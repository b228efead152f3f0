#!/usr/bin/env python3
"""Checks a SCREEN.DMP written by DUMP.COM (tests/dos/dump.S) after KVELDAR.COM ended.

  check_screen.py DUMP graphics PNG   the mode-13h screen and the DAC are the picture and
                                      palette of PNG, an indexed screen of kveldar-headless
  check_screen.py DUMP cursor         text mode, the cursor shown, on column 0 of row 24

Prints what differs and exits with status 1, or exits with 0.
"""
import struct
import sys
import zlib

BIOS, DAC, FRAME, TEXT = 256, 768, 64000, 4000


def read_indexed_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    pos, idat, palette = 8, b"", b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            assert (depth, colour_type) == (8, 3), f"{path}: not an 8-bit indexed PNG"
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    pixels, previous = bytearray(), bytearray(width)
    for y in range(height):
        kind, line = raw[y * (width + 1)], bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
        for x in range(width):
            left = line[x - 1] if x else 0
            up, up_left = previous[x], previous[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                near = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[x] = (line[x] + near) & 255
        pixels += line
        previous = line
    return (width, height), bytes(pixels), palette


def main():
    dump = open(sys.argv[1], "rb").read()
    assert len(dump) == BIOS + DAC + FRAME + TEXT, f"{sys.argv[1]}: {len(dump)} bytes"
    bios, dac = dump[:BIOS], dump[BIOS:BIOS + DAC]
    frame = dump[BIOS + DAC:BIOS + DAC + FRAME]
    faults = []
    if sys.argv[2] == "graphics":
        size, pixels, palette = read_indexed_png(sys.argv[3])
        if bios[0x49] != 0x13:
            faults.append(f"video mode {bios[0x49]:#x}, not 13h")
        if size != (320, 200) or pixels != frame:
            differ = sum(a != b for a, b in zip(pixels, frame))
            faults.append(f"the screen differs from {sys.argv[3]} in {differ} pixels")
        expanded = bytes((v * 255 + 31) // 63 for v in dac)
        if palette != expanded[:len(palette)] or len(palette) != DAC:
            faults.append(f"the DAC differs from the palette of {sys.argv[3]}")
    elif sys.argv[2] == "cursor":
        column, row, cursor_start = bios[0x50], bios[0x51], bios[0x61]
        if bios[0x49] != 3:
            faults.append(f"video mode {bios[0x49]:#x}, not 3")
        if (column, row) != (0, 24):
            faults.append(f"the cursor is on column {column} of row {row}, not 0 of 24")
        if cursor_start & 0x20:
            faults.append("the cursor is hidden")
    else:
        sys.exit(__doc__)
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


main()
