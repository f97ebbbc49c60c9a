#!/usr/bin/env python3
"""Where a watermark's ink lies on a page rendered by Ghostscript.

usage: ink.py PPM [box|green]
Prints "x0 y0 x1 y1 count inbox" in pixels, y down: the bounding box of the
watermark-coloured pixels (clearly bluer than red and green), how many
there are, and how many lie inside the box of green pixels (the test
document's square) with "box". "none" when there is no such ink. With "green": only the
bounding box of the green square.
"""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(path + ": not an 8-bit P6 PPM")
    return int(fields[1]), int(fields[2]), data[at:]


def green_box(w, h, px):
    box = [w, h, -1, -1]
    for y in range(h):
        row = px[y * w * 3:(y + 1) * w * 3]
        for x in range(w):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if g > r + 60 and g > b + 60:
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    return box


def main():
    w, h, px = read_ppm(sys.argv[1])
    if sys.argv[2:] == ["green"]:
        print(*green_box(w, h, px))
        return
    want_box = len(sys.argv) > 2
    ink, green = [], [w, h, -1, -1]
    for y in range(h):
        row = px[y * w * 3:(y + 1) * w * 3]
        for x in range(w):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if b > r + 30 and b > g + 30:
                ink.append((x, y))
            elif want_box and g > r + 60 and g > b + 60:
                green = [min(green[0], x), min(green[1], y), max(green[2], x), max(green[3], y)]
    if not ink:
        print("none")
        return
    xs = [p[0] for p in ink]
    ys = [p[1] for p in ink]
    inbox = sum(1 for x, y in ink if green[0] <= x <= green[2] and green[1] <= y <= green[3])
    print(min(xs), min(ys), max(xs), max(ys), len(ink), inbox)


main()
