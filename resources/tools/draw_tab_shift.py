#!/usr/bin/env python3
"""Draws Paper_Pre-CutTabs_TabMarginShift.gif for the tab stock setup
dialog: a sheet with a column of pre-cut tabs and the printed image shifted
towards them (arrow). A small GIF writer, no libraries needed.

usage: draw_tab_shift.py OUTPUT_FOLDER
"""
import struct
import sys

W, H = 120, 90
PALETTE = [(255, 255, 255), (60, 60, 70), (200, 205, 215), (40, 110, 200)]


def pixel(x, y):
    if 44 <= y <= 46 and 72 <= x <= 84:             # arrow towards the tabs
        return 3
    if 84 <= x <= 88 and abs(y - 45) <= 88 - x:
        return 3
    if 20 <= x <= 90 and 10 <= y <= 80:           # the sheet
        if x in (20, 90) or y in (10, 80):
            return 1
        if 30 <= x <= 70 and y % 8 < 3 and 18 <= y <= 70:
            return 2                                # lines of the printed image
        return 0
    if 91 <= x <= 102:                              # tabs down the right edge
        for top in (14, 34, 54):
            if top <= y <= top + 14:
                return 1 if x == 102 or y in (top, top + 14) else 2
    return 0


def lzw(indices, min_size=2):
    # Emit one code per pixel and clear before codes grow past 3 bits, which
    # keeps the encoder trivial and the file valid.
    clear, end = 1 << min_size, (1 << min_size) + 1
    bits, acc, nbits, out = min_size + 1, 0, 0, bytearray()
    def put(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += bits
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    run = 0
    put(clear)
    for i in indices:
        put(i)
        run += 1
        if run == (1 << bits) - end - 2:
            put(clear)
            run = 0
    put(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(path):
    data = lzw([pixel(x, y) for y in range(H) for x in range(W)])
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", W, H, 0x81, 0, 0))
        for r, g, b in PALETTE:
            f.write(bytes((r, g, b)))
        f.write(b"," + struct.pack("<HHHHB", 0, 0, W, H, 0) + bytes((2,)))
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            f.write(bytes((len(block),)) + block)
        f.write(b"\x00;")


if __name__ == "__main__":
    gif(sys.argv[1] + "/Paper_Pre-CutTabs_TabMarginShift.gif")
