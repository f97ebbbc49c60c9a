#!/usr/bin/env python3
"""Draws the shell's panel arrows as small anti-aliased PNGs (pure Python).

usage: draw_arrows.py OUTPUT_FOLDER
"""
import struct
import sys
import zlib


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def triangle(up, size=18):
    # Coverage of a triangle pointing up or down, sampled 4x4 per pixel.
    def inside(px, py):
        t = py / size if up else 1 - py / size
        half = 0.42 * size * t
        return 0.15 * size <= py <= 0.85 * size and abs(px - size / 2) <= half
    def pixel(x, y):
        hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
        return (60, 60, 70, int(255 * hits / 16))
    return size, size, pixel


if __name__ == "__main__":
    out = sys.argv[1]
    png(out + "/ButtonGraphic_MacUp.png", *triangle(True))
    png(out + "/ButtonGraphic_MacDown.png", *triangle(False))
