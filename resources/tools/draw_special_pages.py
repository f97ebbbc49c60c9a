#!/usr/bin/env python3
"""Draws the pictures of the Special Pages panel and its dialogs: the panel's
button pictures as ICNS files (32x32 and 16x16 RGB with 8-bit masks), and
the GIF pictures of the covers, inserts and exceptions dialogs. Plain
Python, no libraries; the GIF encoder is the one of draw_tab_shift.py.

usage: draw_special_pages.py OUTPUT_FOLDER
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_tab_shift import lzw  # noqa: E402

WHITE, INK, GREY, BLUE, GREEN, RED, PALE, YELLOW = range(8)
PALETTE = [(255, 255, 255), (50, 52, 60), (190, 195, 205), (40, 110, 200),
           (40, 160, 80), (200, 50, 45), (235, 238, 245), (240, 200, 60)]


class Canvas:
    def __init__(self, w, h, background=WHITE):
        self.w, self.h = w, h
        self.px = [[background] * w for _ in range(h)]
        self.mask = [[0] * w for _ in range(h)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c
            self.mask[y][x] = 255

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c)
            self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c)
            self.dot(x1, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            for ox in range(width):
                for oy in range(width):
                    self.dot(x0 + ox, y0 + oy, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def sheet(self, x0, y0, x1, y1, paper=WHITE, text=True):
        self.fill(x0, y0, x1, y1, paper)
        self.frame(x0, y0, x1, y1, INK)
        if text:
            for y in range(y0 + 3, y1 - 2, 3):
                self.line(x0 + 3, y, x1 - 3, y, GREY)

    def arrow(self, x, y0, y1, c, head=4):
        """A vertical arrow from y0 to y1 (the head at y1)."""
        self.line(x, y0, x, y1, c, 2)
        step = 1 if y1 > y0 else -1
        for i in range(head + 1):
            self.line(x - i, y1 - step * i, x + i + 1, y1 - step * i, c)

    def harrow(self, x0, x1, y, c, head=4):
        self.line(x0, y, x1, y, c, 2)
        step = 1 if x1 > x0 else -1
        for i in range(head + 1):
            self.line(x1 - step * i, y - i, x1 - step * i, y + i + 1, c)

    def plus(self, cx, cy, c, r=4):
        self.fill(cx - r, cy - 1, cx + r, cy + 1, c)
        self.fill(cx - 1, cy - r, cx + 1, cy + r, c)

    def cross(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y1, c, 2)
        self.line(x0, y1, x1, y0, c, 2)

    def scaled(self, w, h):
        out = Canvas(w, h)
        for y in range(h):
            for x in range(w):
                sx, sy = x * self.w // w, y * self.h // h
                out.px[y][x] = self.px[sy][sx]
                out.mask[y][x] = self.mask[sy][sx]
        return out


def write_gif(canvas, path):
    data = lzw([canvas.px[y][x] for y in range(canvas.h) for x in range(canvas.w)], 3)
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", canvas.w, canvas.h, 0x82, 0, 0))
        for r, g, b in PALETTE:
            f.write(bytes((r, g, b)))
        f.write(b"," + struct.pack("<HHHHB", 0, 0, canvas.w, canvas.h, 0) + bytes((3,)))
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            f.write(bytes((len(block),)) + block)
        f.write(b"\x00;")


def packbits(channel):
    """ICNS run-length coding: literal runs only (header n-1, n <= 128)."""
    out = bytearray()
    for i in range(0, len(channel), 128):
        run = channel[i:i + 128]
        out.append(len(run) - 1)
        out.extend(run)
    return bytes(out)


def icns_entries(canvas, rgb_type, mask_type):
    pixels = [(x, y) for y in range(canvas.h) for x in range(canvas.w)]
    data = b""
    for k in range(3):
        data += packbits(bytes(PALETTE[canvas.px[y][x]][k] if canvas.mask[y][x] else 255
                               for x, y in pixels))
    mask = bytes(canvas.mask[y][x] for x, y in pixels)
    return [(rgb_type, data), (mask_type, mask)]


def write_icns(canvas, path):
    entries = icns_entries(canvas, b"il32", b"l8mk") + icns_entries(canvas.scaled(16, 16), b"is32", b"s8mk")
    body = b"".join(t + struct.pack(">I", len(d) + 8) + d for t, d in entries)
    with open(path, "wb") as f:
        f.write(b"icns" + struct.pack(">I", len(body) + 8) + body)


# ---- the button pictures (32x32) ------------------------------------------

def button(kind):
    c = Canvas(32, 32)
    if kind == "AddCovers":
        c.sheet(6, 4, 24, 28)
        c.sheet(4, 2, 22, 26, BLUE, False)
        c.plus(24, 24, GREEN)
    elif kind == "AddInserts":
        c.sheet(8, 2, 26, 24)
        c.sheet(6, 5, 24, 27, YELLOW, False)
        c.sheet(4, 8, 22, 30)
        c.plus(25, 25, GREEN)
    elif kind == "AddExceptions":
        c.sheet(5, 2, 25, 29)
        c.fill(8, 11, 22, 18, YELLOW)
        c.line(8, 14, 22, 14, INK)
        c.plus(25, 25, GREEN)
    elif kind == "Edit":
        c.sheet(4, 3, 22, 29)
        c.line(27, 6, 13, 22, YELLOW, 3)
        c.line(13, 22, 11, 26, INK, 2)
    elif kind == "Delete":
        c.sheet(6, 3, 24, 29)
        c.cross(8, 8, 24, 24, RED)
    elif kind == "DeleteAll":
        c.sheet(9, 2, 27, 26)
        c.sheet(5, 6, 23, 30)
        c.cross(6, 8, 26, 28, RED)
    elif kind == "Undo":
        # A hook arrow turning back to the left.
        for x in range(10, 24):
            c.dot(x, 9, BLUE)
            c.dot(x, 10, BLUE)
        c.line(23, 10, 27, 15, BLUE, 2)
        c.line(27, 15, 23, 21, BLUE, 2)
        c.line(23, 21, 12, 21, BLUE, 2)
        for i in range(6):
            c.line(10 - i, 9 - i, 10 - i, 10 + i, BLUE)
    elif kind == "Move_Up":
        c.arrow(16, 28, 4, BLUE, 8)
    elif kind == "Move_Down":
        c.arrow(16, 4, 28, BLUE, 8)
    return c


# ---- the dialogs' pictures --------------------------------------------------

def pages(c, x, y, n, papers):
    """n sheets fanned to the right; papers[i] colours sheet i (front first)."""
    for i in reversed(range(n)):
        paper = papers.get(i, WHITE)
        c.sheet(x + i * 9, y + i * 3, x + i * 9 + 24, y + i * 3 + 32, paper, paper == WHITE)


def cover_option(kind):
    c = Canvas(80, 60)
    covers = {"None": {}, "FrontOnly": {0: BLUE}, "BackOnly": {3: BLUE},
              "Same": {0: BLUE, 3: BLUE}, "Different": {0: BLUE, 3: GREEN}}[kind]
    pages(c, 10, 10, 4, covers)
    return c


def cover_printing(kind):
    c = Canvas(60, 40)
    c.sheet(8, 4, 30, 36, PALE, False)
    c.sheet(24, 4, 46, 36, PALE, False)
    if kind in ("FrontSide", "BothSides"):
        for y in range(8, 33, 4):
            c.line(11, y, 27, y, INK)
    if kind in ("BackSide", "BothSides"):
        for y in range(8, 33, 4):
            c.line(27, y, 43, y, GREY)
    return c


def insert_option(kind):
    c = Canvas(80, 60)
    if kind == "BeforePage1":
        pages(c, 10, 10, 3, {0: YELLOW})
    else:
        pages(c, 10, 10, 4, {1: YELLOW})
    return c


def two_sided(kind):
    c = Canvas(60, 40)
    if kind == "1Sided":
        c.sheet(18, 4, 42, 36)
    elif kind == "2Sided":
        c.sheet(6, 4, 28, 36)
        c.sheet(32, 4, 54, 36)
        c.harrow(24, 36, 20, BLUE, 3)
    elif kind == "2SidedFlip":
        c.sheet(6, 4, 28, 36)
        c.sheet(32, 4, 54, 36)
        c.arrow(43, 30, 10, BLUE, 3)
    else:  # the printer's own setting
        c.fill(10, 14, 50, 30, GREY)
        c.frame(10, 14, 50, 30, INK)
        c.sheet(18, 4, 42, 16, WHITE, False)
        c.fill(18, 24, 42, 26, INK)
    return c


def image_shift():
    c = Canvas(64, 64)
    c.sheet(8, 6, 48, 58, WHITE, False)
    c.fill(18, 16, 38, 40, BLUE)
    c.harrow(40, 58, 28, RED, 4)
    return c


def main(out):
    for kind in ("AddCovers", "AddInserts", "AddExceptions", "Edit", "Delete", "DeleteAll", "Undo",
                 "Move_Up", "Move_Down"):
        write_icns(button(kind), os.path.join(out, "ButtonGraphic_%s.icns" % kind))
    for kind in ("None", "FrontOnly", "BackOnly", "Same", "Different"):
        write_gif(cover_option(kind), os.path.join(out, "SpclPgs_CoversOptions_%s.gif" % kind))
    for kind in ("Blank", "FrontSide", "BackSide", "BothSides"):
        write_gif(cover_printing(kind), os.path.join(out, "SpclPgs_CoversPrinting-%s.gif" % kind))
    write_gif(insert_option("BeforePage1"), os.path.join(out, "SpclPgs_InsertsOptions-BeforePage1.gif"))
    write_gif(insert_option("AfterPages"), os.path.join(out, "SpclPgs_InsertsOptions-AfterPage(s).gif"))
    # The one-sided and two-sided pictures come from draw_paper_output_pictures.py.
    write_gif(two_sided("PrnDef"), os.path.join(out, "2SidedPrinting_PrnDef.gif"))
    write_gif(image_shift(), os.path.join(out, "ImageOptions_ImageShift.gif"))


if __name__ == "__main__":
    main(sys.argv[1])
