#!/usr/bin/env python3
"""Prints how many pixels of a window capture differ from a screen after the windows'
scaling rule: 4:3 in the middle of the capture, by a whole factor where that loses little;
along each axis the screen blown up by the first whole factor that reaches the place, then
one linear pass down to it, in 1/256 weights, each colour channel on its own.

    scale_picture.py SCREEN.png CAPTURE.png
"""
import subprocess
import sys


def rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return int(size[0]), int(size[1]), data


def plan(from_size, to_size):
    factor = (to_size + from_size - 1) // from_size
    blown = from_size * factor
    steps = []
    for i in range(to_size):
        at = max(0, (2 * i + 1) * blown * 256 // (2 * to_size) - 128)
        texel = min(at // 256, blown - 1)
        steps.append((texel // factor, min(texel + 1, blown - 1) // factor, at % 256))
    return steps


def mix(a, b, w):
    return a if w == 0 else (a * (256 - w) + b * w) >> 8


def main():
    sw, sh, screen = rgb(sys.argv[1])
    cw, ch, capture = rgb(sys.argv[2])
    shown_h = sw * 3 // 4  # the 4:3 height at the screen's own width
    scale = min(cw / sw, ch / shown_h)
    whole = int(scale)
    if whole >= 1 and whole / scale >= 0.8:
        scale = whole
    w, h = int(sw * scale), int(shown_h * scale)
    x0, y0 = (cw - w) // 2, (ch - h) // 2
    across, down = plan(sw, w), plan(sh, h)
    differ = 0
    for y in range(ch):
        if y < y0 or y >= y0 + h:
            expected_row = bytes(3 * cw)
        else:
            first, second, wy = down[y - y0]
            row = bytearray(3 * cw)
            for x, (f, s, wx) in enumerate(across):
                for c in range(3):
                    upper = mix(screen[3 * (first * sw + f) + c], screen[3 * (first * sw + s) + c], wx)
                    lower = mix(screen[3 * (second * sw + f) + c], screen[3 * (second * sw + s) + c], wx)
                    row[3 * (x0 + x) + c] = mix(upper, lower, wy)
            expected_row = bytes(row)
        got = capture[3 * cw * y:3 * cw * (y + 1)]
        if got != expected_row:
            differ += sum(1 for x in range(cw) if got[3 * x:3 * x + 3] != expected_row[3 * x:3 * x + 3])
    print(differ)


main()
