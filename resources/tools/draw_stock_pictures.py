#!/usr/bin/env python3
"""Draws the paper pictures of the stock icon and the transparency separators
dialog:

- Paper_<family>-<colour>.gif: a sheet (Plain), an envelope (Envelope), a
  sheet with one full-length tab (FullCutTab) or a column of tabs
  (Pre-CutTab), a stack with a reload arrow (Reloaded), in the paper colour;
- Paper_Overlay-<name>.gif: what the type or finish adds, on a transparent
  background of the same size, drawn over the base picture;
- Paper_TransparencySeparators_*.gif: transparencies with no separators, with
  blank coloured separators, or with printed coloured separators.

A small GIF writer (with a transparent colour), no libraries needed.

usage: draw_stock_pictures.py OUTPUT_FOLDER
"""
import struct
import sys

ICON_W, ICON_H = 64, 64
SEP_W, SEP_H = 120, 90

COLOURS = {
    "White": (255, 255, 255), "Blue": (120, 170, 235), "Yellow": (250, 235, 110),
    "Green": (140, 210, 140), "Pink": (245, 175, 200), "Clear": (215, 235, 245),
    "Buff": (235, 215, 170), "Goldenrod": (218, 165, 32), "Red": (220, 70, 60),
    "Ivory": (250, 245, 220), "Gray": (175, 175, 180), "Orange": (245, 150, 50),
}

# Palette indices. 0 is transparent.
CLEAR, INK, SHADE, PAPER, ACCENT, GREEN, GLOSS, BROWN, GOLD, HOLE = range(10)
BASE_PALETTE = [(255, 0, 255), (50, 50, 60), (150, 150, 160), (255, 255, 255),
                (40, 110, 200), (30, 150, 60), (250, 250, 255), (130, 90, 50),
                (200, 150, 20), (20, 20, 20)]

# A 3x5 pixel font for the short marks on the overlays.
FONT = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001001001001", "8": "111101111101111",
    "9": "111101111001111", "A": "010101111101101", "C": "111100100100111",
    "G": "111100101101111", "H": "101101111101101", "L": "100100100100111",
    "P": "111101111100100", "R": "110101110101101", "W": "101101101111101",
    "?": "111001011000010", "S": "111100111001111", "V": "101101101101010",
}


class Canvas:
    def __init__(self, w, h, palette, background=CLEAR):
        self.w, self.h = w, h
        self.palette = list(palette)
        self.px = [[background] * w for _ in range(h)]

    def colour(self, rgb):
        if rgb not in self.palette:
            self.palette.append(rgb)
        return self.palette.index(rgb)

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c, width=1):
        for i in range(width):
            for x in range(x0 + i, x1 - i + 1):
                self.put(x, y0 + i, c)
                self.put(x, y1 - i, c)
            for y in range(y0 + i, y1 - i + 1):
                self.put(x0 + i, y, c)
                self.put(x1 - i, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ring(self, cx, cy, r, c, gap=None):
        for y in range(cy - r - 1, cy + r + 2):
            for x in range(cx - r - 1, cx + r + 2):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if abs(d - r) < 0.8 and not (gap and gap(x - cx, y - cy)):
                    self.put(x, y, c)

    def text(self, x, y, s, c, scale=2):
        for ch in s:
            bits = FONT[ch]
            for i, b in enumerate(bits):
                if b == "1":
                    self.fill(x + (i % 3) * scale, y + (i // 3) * scale,
                              x + (i % 3) * scale + scale - 1, y + (i // 3) * scale + scale - 1, c)
            x += 4 * scale

    def gif(self, path, transparent=True):
        size = 1
        while (1 << size) < len(self.palette):
            size += 1
        size = max(size, 2)
        colours = self.palette + [(0, 0, 0)] * ((1 << size) - len(self.palette))
        data = lzw([i for row in self.px for i in row], size)
        with open(path, "wb") as f:
            f.write(b"GIF89a" + struct.pack("<HHBBB", self.w, self.h, 0x80 | (size - 1), 0, 0))
            for r, g, b in colours:
                f.write(bytes((r, g, b)))
            if transparent:
                f.write(b"\x21\xf9\x04\x01\x00\x00\x00\x00")
            f.write(b"," + struct.pack("<HHHHB", 0, 0, self.w, self.h, 0) + bytes((size,)))
            for i in range(0, len(data), 255):
                block = data[i:i + 255]
                f.write(bytes((len(block),)) + block)
            f.write(b"\x00;")


def lzw(indices, min_size):
    # One code per pixel, and a clear code before the codes would grow a
    # bit: a trivial encoder that still writes a valid stream.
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


# ---- base pictures ------------------------------------------------------------

SHEET = (14, 6, 49, 57)  # the sheet's corners in the icon


def sheet(cv, fill, x0=14, y0=6, x1=49, y1=57, fold=True):
    cv.fill(x0, y0, x1, y1, fill)
    cv.frame(x0, y0, x1, y1, INK)
    if fold:  # a folded top-right corner
        for i in range(9):
            cv.line(x1 - 8 + i, y0, x1, y0, CLEAR)
            cv.line(x1 - 8 + i, y0, x1, y0 + 8 - i, CLEAR)
        for i in range(8):
            cv.line(x1 - 8, y0 + i, x1 - 8 + i, y0 + i, SHADE)
        cv.line(x1 - 8, y0, x1, y0 + 8, INK)
        cv.line(x1 - 8, y0, x1 - 8, y0 + 8, INK)
        cv.line(x1 - 8, y0 + 8, x1, y0 + 8, INK)


def clear_look(cv, fill, x0, y0, x1, y1):
    # A transparency: pale, with a few diagonal glints.
    for k in range(3):
        cv.line(x0 + 4 + 9 * k, y1 - 6, x0 + 14 + 9 * k, y1 - 16, GLOSS)


def base(family, colour_name):
    cv = Canvas(ICON_W, ICON_H, BASE_PALETTE)
    fill = cv.colour(COLOURS[colour_name])
    if family == "Plain":
        sheet(cv, fill)
        if colour_name == "Clear":
            clear_look(cv, fill, *SHEET)
    elif family == "Envelope":
        x0, y0, x1, y1 = 6, 16, 57, 49
        cv.fill(x0, y0, x1, y1, fill)
        cv.frame(x0, y0, x1, y1, INK)
        cv.line(x0, y0, 31, 35, INK)   # the flap
        cv.line(x1, y0, 32, 35, INK)
        cv.line(x0, y1, 26, 31, SHADE)
        cv.line(x1, y1, 37, 31, SHADE)
    elif family == "FullCutTab":
        sheet(cv, fill, 10, 6, 45, 57, fold=False)
        cv.fill(46, 10, 53, 53, fill)   # one tab down the whole edge
        cv.frame(45, 10, 53, 53, INK)
    elif family == "Pre-CutTab":
        sheet(cv, fill, 10, 6, 45, 57, fold=False)
        for top in (10, 26, 42):        # a column of tabs
            cv.fill(46, top, 53, top + 11, fill)
            cv.frame(45, top, 53, top + 11, INK)
    elif family == "Reloaded":
        sheet(cv, fill, 20, 4, 53, 51, fold=False)   # the sheet behind
        sheet(cv, fill, 12, 11, 45, 58, fold=False)  # and the one in front
        cv.ring(29, 35, 8, ACCENT, gap=lambda dx, dy: dx > 0 and dy < 0)
        cv.line(29, 27, 33, 24, ACCENT)  # arrow head of the reload arrow
        cv.line(29, 27, 33, 30, ACCENT)
    return cv


# ---- overlays -----------------------------------------------------------------

def mark(cv, text, c=INK, x=None, y=44):
    w = len(text) * 8 - 2
    x = (ICON_W - w) // 2 if x is None else x
    cv.fill(x - 2, y - 2, x + w + 1, y + 11, PAPER)
    cv.frame(x - 2, y - 2, x + w + 1, y + 11, c)
    cv.text(x, y, text, c)


def heavy(cv, c=BROWN):
    cv.frame(SHEET[0] + 1, SHEET[1] + 9, SHEET[2] - 1, SHEET[3] - 1, c, width=3)


def gloss(cv, strong=False):
    for k in range(4 if strong else 2):
        x = 18 + 7 * k
        cv.line(x, 38, x + 12, 14, GLOSS)
        cv.line(x + 1, 38, x + 13, 14, GLOSS)
        if strong:
            cv.line(x + 2, 38, x + 14, 14, GLOSS)


def reload_arrow(cv):
    cv.ring(44, 50, 6, ACCENT, gap=lambda dx, dy: dx < 0 and dy > 0)
    cv.line(38, 50, 36, 46, ACCENT)
    cv.line(38, 50, 41, 47, ACCENT)


def overlay(name):
    cv = Canvas(ICON_W, ICON_H, BASE_PALETTE)
    if name == "Recycled":
        for k in range(3):  # three arrows chasing round a triangle
            pts = [(32, 20), (44, 40), (20, 40)]
            (ax, ay), (bx, by) = pts[k], pts[(k + 1) % 3]
            cv.line(ax, ay, bx, by, GREEN)
            cv.line(ax + 1, ay, bx + 1, by, GREEN)
            cv.disc(bx, by, 2, GREEN)
    elif name == "Labels":
        for row in range(4):
            for col in range(2):
                x, y = 18 + col * 15, 16 + row * 10
                cv.fill(x, y, x + 12, y + 7, PAPER)
                cv.frame(x, y, x + 12, y + 7, SHADE)
    elif name == "HolePunched":
        for y in (16, 32, 48):
            cv.disc(19, y, 2, HOLE)
    elif name == "HolePunchedEnvelope":
        for x in (16, 31, 46):
            cv.disc(x, 44, 2, HOLE)
    elif name == "LightweightGloss":
        gloss(cv)
    elif name == "LightweightGlossReloaded":
        gloss(cv)
        reload_arrow(cv)
    elif name == "HeavyweightGloss":
        heavy(cv)
        gloss(cv, strong=True)
    elif name == "HeavyweightGlossReloaded":
        heavy(cv)
        gloss(cv, strong=True)
        reload_arrow(cv)
    elif name == "Heavyweight":
        heavy(cv)
        mark(cv, "HW", BROWN)
    elif name == "HeavyweightReloaded":
        heavy(cv)
        mark(cv, "HW", BROWN, x=18)
        reload_arrow(cv)
    elif name == "LablesHeavyweight":
        heavy(cv)
        for row in range(3):
            x, y = 20, 18 + row * 9
            cv.fill(x, y, x + 22, y + 6, PAPER)
            cv.frame(x, y, x + 22, y + 6, SHADE)
    elif name == "Pre-Printed":
        for y in range(14, 36, 4):  # lines already printed on the sheet
            cv.line(19, y, 43 if y % 8 else 36, y, SHADE)
        mark(cv, "PP")
    elif name == "OrderedStock":
        for i, d in enumerate("123"):
            x = 17 + i * 10
            cv.fill(x, 20 + i * 3, x + 10, 34 + i * 3, PAPER)
            cv.frame(x, 20 + i * 3, x + 10, 34 + i * 3, INK)
            cv.text(x + 3, 23 + i * 3, d, ACCENT, scale=1)
        mark(cv, "123", ACCENT)
    elif name == "Letterhead":
        cv.fill(15, 15, 48, 21, ACCENT)  # the printed heading
        cv.disc(20, 18, 2, PAPER)
        for y in range(27, 40, 4):
            cv.line(19, y, 42, y, SHADE)
    elif name.startswith("Custom"):
        mark(cv, "C" + name[-1], ACCENT)
    elif name == "Other":
        mark(cv, "?")
    elif name == "RoughSurface":
        seed = 7
        for _ in range(140):  # speckles: a fixed pseudo-random pattern
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            x, y = 16 + seed % 32, 16 + (seed >> 8) % 40
            cv.put(x, y, SHADE if seed & 0x100 else INK)
    elif name == "Archival":
        cv.fill(20, 20, 43, 36, GOLD)  # an archive box
        cv.frame(20, 20, 43, 36, INK)
        cv.fill(27, 26, 36, 29, PAPER)
        mark(cv, "A", GOLD)
    return cv


OVERLAYS = ["Recycled", "Labels", "HolePunched", "HolePunchedEnvelope", "LightweightGloss",
            "Pre-Printed", "OrderedStock", "Heavyweight", "Letterhead"] + \
           ["Custom%d" % i for i in range(1, 8)] + \
           ["Other", "LablesHeavyweight", "HeavyweightReloaded", "LightweightGlossReloaded",
            "HeavyweightGloss", "HeavyweightGlossReloaded", "RoughSurface", "Archival"]

FAMILIES = ["Plain", "Envelope", "FullCutTab", "Pre-CutTab", "Reloaded"]


# ---- transparency separators --------------------------------------------------

def separators(kind, colour_name=None):
    cv = Canvas(SEP_W, SEP_H, BASE_PALETTE, background=PAPER)
    clear = cv.colour(COLOURS["Clear"])
    fill = cv.colour(COLOURS[colour_name]) if colour_name else clear
    # A fanned stack, front sheet last: transparencies, and between them the
    # separator sheets when there are any.
    sheets = ["clear", "sep", "clear", "sep", "clear"] if kind != "NoSeps" else ["clear"] * 4
    for i, s in enumerate(sheets):
        x0, y0 = 12 + i * 14, 10 + i * 6
        x1, y1 = x0 + 44, y0 + 52
        cv.fill(x0, y0, x1, y1, fill if s == "sep" else clear)
        cv.frame(x0, y0, x1, y1, INK)
        if s == "clear":
            for y in range(y0 + 8, y1 - 8, 6):   # the slide's printed content
                cv.line(x0 + 6, y, x1 - 10, y, ACCENT)
            cv.line(x1 - 14, y1 - 4, x1 - 4, y1 - 14, GLOSS)
        elif kind == "PrntdSeps":
            for y in range(y0 + 8, y0 + 30, 5):  # printed separators carry text
                cv.line(x0 + 6, y, x1 - 6, y, INK)
    return cv


def main(folder):
    for family in FAMILIES:
        for colour in COLOURS:
            base(family, colour).gif("%s/Paper_%s-%s.gif" % (folder, family, colour))
    for name in OVERLAYS:
        overlay(name).gif("%s/Paper_Overlay-%s.gif" % (folder, name))
    separators("NoSeps").gif("%s/Paper_TransparencySeparators_NoSeps.gif" % folder, transparent=False)
    for colour in COLOURS:
        if colour == "Clear":
            continue  # clear separators are previewed as white ones
        for kind in ("BlnkSeps", "PrntdSeps"):
            separators(kind, colour).gif("%s/Paper_TransparencySeparators_%s-%s.gif" % (folder, kind, colour),
                                         transparent=False)


if __name__ == "__main__":
    main(sys.argv[1])
