#!/usr/bin/env python3
"""Draws the pictures of the Paper/Output panel and the booklet dialogs:

- JobType_*.gif: a sheet with the job type's sign (pause bars for hold, a
  disk for saved, a lock for secure print, a clock for delayed print, a
  stack for sample set, a form for background form, a handset line for fax);
- 2SidedPrinting_*.gif: one sheet, or two sheets turned on the long or the
  short edge (arrow);
- OfficeFinishing_*.gif, ProductionFinishing_*.gif: a sheet with its staples
  (bars), holes (discs), folds (lines and panels) or an open booklet;
- ImageOptions_ImgQual_*.gif: a picture drawn coarse to fine;
- BookletCreation_*.gif: the booklet (two pages side by side) with its fold,
  staples and page borders, and the gutter and creep signs.

Uses the small GIF writer of draw_stock_pictures.py.

usage: draw_paper_output_pictures.py OUTPUT_FOLDER
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_stock_pictures import BASE_PALETTE, Canvas, INK, SHADE, PAPER, ACCENT, GREEN, GOLD, HOLE  # noqa: E402

W, H = 48, 48


def sheet(cv, x0=10, y0=4, x1=37, y1=43):
    cv.fill(x0, y0, x1, y1, PAPER)
    cv.frame(x0, y0, x1, y1, INK)
    for y in range(y0 + 6, y1 - 4, 5):
        cv.line(x0 + 5, y, x1 - 5, y, SHADE)


def staples(cv, count):
    if count == 1:  # one staple across the top-left corner
        cv.line(12, 10, 17, 5, HOLE)
        cv.line(13, 10, 18, 5, HOLE)
    else:
        positions = {2: (12, 32), 4: (9, 18, 27, 36)}[count]
        for y in positions:
            cv.fill(12, y, 13, y + 5, HOLE)


def holes(cv, count):
    ys = {2: (15, 32), 3: (10, 23, 36), 4: (9, 18, 28, 37)}[count]
    for y in ys:
        cv.disc(33, y, 2, HOLE)


def finishing(staple=0, punch=0):
    cv = Canvas(W, H, BASE_PALETTE)
    sheet(cv)
    if staple:
        staples(cv, staple)
    if punch:
        holes(cv, punch)
    return cv


def fold(kind):
    cv = Canvas(W, H, BASE_PALETTE)
    if kind == "C":  # three panels, the outer ones folded in
        for i, x in enumerate((4, 18, 32)):
            cv.fill(x, 8, x + 12, 40, PAPER if i != 1 else SHADE)
            cv.frame(x, 8, x + 12, 40, INK)
        cv.line(17, 6, 17, 42, ACCENT)
        cv.line(31, 6, 31, 42, ACCENT)
    elif kind == "Z":  # a zig-zag seen from the side
        cv.line(6, 40, 24, 10, INK)
        cv.line(24, 10, 24, 40, INK)
        cv.line(24, 40, 42, 10, INK)
        cv.line(7, 40, 25, 10, ACCENT)
    elif kind == "ZHalf":  # a large sheet folded to the size of a half
        cv.fill(6, 6, 26, 42, PAPER)
        cv.frame(6, 6, 26, 42, INK)
        cv.fill(26, 6, 42, 42, SHADE)
        cv.frame(26, 6, 42, 42, INK)
        cv.line(26, 6, 26, 42, ACCENT)
    return cv


def booklet(cv, x0, y0, x1, y1, staple=False, fold_line=True, layout=True, outlines=False):
    mid = (x0 + x1) // 2
    cv.fill(x0, y0, x1, y1, PAPER)
    cv.frame(x0, y0, x1, y1, INK)
    if fold_line:
        cv.line(mid, y0, mid, y1, ACCENT)
    if layout:  # a page image on each half, in reading order
        for left, right in ((x0 + 3, mid - 3), (mid + 3, x1 - 3)):
            if outlines:
                cv.frame(left, y0 + 3, right, y1 - 3, GREEN)
            for y in range(y0 + 6, y1 - 4, 4):
                cv.line(left + 2, y, right - 2, y, SHADE)
    if staple:
        h = y1 - y0
        for y in (y0 + h // 4, y0 + 3 * h // 4):
            cv.fill(mid - 1, y - 3, mid + 1, y + 3, HOLE)


def office_booklet(staple=False, fold_line=True, layout=True):
    cv = Canvas(W, H, BASE_PALETTE)
    booklet(cv, 3, 10, 44, 38, staple=staple, fold_line=fold_line, layout=layout)
    return cv


def creation(kind):
    cv = Canvas(160, 100, BASE_PALETTE, background=PAPER)
    fold_line = "Fold" in kind
    staple = "Staple" in kind
    layout = kind.startswith("Booklet")
    outlines = kind.endswith("Outlines")
    if kind == "None":  # two pages printed one after the other
        for x in (20, 86):
            cv.fill(x, 15, x + 54, 85, PAPER)
            cv.frame(x, 15, x + 54, 85, INK)
            for y in range(25, 80, 6):
                cv.line(x + 6, y, x + 48, y, SHADE)
        return cv
    booklet(cv, 15, 12, 145, 88, staple=staple, fold_line=fold_line, layout=layout, outlines=outlines)
    return cv


def spacing(kind):
    cv = Canvas(40, 30, BASE_PALETTE)
    if kind == "Gutter":  # two pages pushed apart from the middle
        cv.frame(2, 4, 17, 26, INK)
        cv.frame(22, 4, 37, 26, INK)
        cv.line(18, 15, 21, 15, ACCENT)
    else:  # nested sheets drifting outwards
        for i in range(4):
            cv.frame(4 + i * 3, 4 + i * 2, 24 + i * 3, 26 - i * 2, INK if i % 2 == 0 else SHADE)
    return cv


def two_sided(kind):
    cv = Canvas(W, H, BASE_PALETTE)
    if kind == "1Sided":
        sheet(cv)
        return cv
    sheet(cv, 4, 4, 27, 36)
    sheet(cv, 20, 12, 43, 44)
    if kind == "2Sided":  # turned on the long edge
        cv.line(30, 4, 40, 4, ACCENT)
        cv.line(40, 4, 40, 10, ACCENT)
    else:  # flipped on the short edge
        cv.line(44, 20, 44, 30, ACCENT)
        cv.line(44, 30, 40, 30, ACCENT)
    return cv


def job_type(kind):
    cv = Canvas(W, H, BASE_PALETTE)
    sheet(cv, 4, 4, 31, 43)
    if kind == "HoldJob":
        cv.fill(33, 24, 36, 40, ACCENT)
        cv.fill(40, 24, 43, 40, ACCENT)
    elif kind == "SavedJob":
        cv.fill(30, 26, 45, 42, ACCENT)
        cv.fill(33, 26, 42, 31, PAPER)
        cv.fill(34, 36, 41, 42, SHADE)
    elif kind == "SecurePrint":
        cv.ring(38, 27, 4, INK)
        cv.fill(32, 28, 44, 42, GOLD)
        cv.frame(32, 28, 44, 42, INK)
        cv.disc(38, 34, 1, INK)
    elif kind == "DelayPrint":
        cv.disc(37, 33, 9, PAPER)
        cv.ring(37, 33, 9, INK)
        cv.line(37, 33, 37, 27, INK)
        cv.line(37, 33, 41, 33, INK)
    elif kind == "SampleSet":
        for i in range(3):
            cv.fill(28 + i * 3, 20 + i * 3, 40 + i * 3, 40 + i * 3, PAPER)
            cv.frame(28 + i * 3, 20 + i * 3, 40 + i * 3, 40 + i * 3, INK)
    elif kind == "BackgroundForm":
        cv.frame(8, 8, 27, 39, GREEN)
        cv.line(8, 16, 27, 16, GREEN)
        cv.line(17, 16, 17, 39, GREEN)
    elif kind == "Fax":
        cv.line(32, 36, 36, 28, INK)
        cv.line(36, 28, 44, 28, INK)
        cv.line(44, 28, 46, 36, INK)
        cv.fill(32, 36, 46, 41, ACCENT)
    return cv


def quality(kind):
    cv = Canvas(W, H, BASE_PALETTE, background=PAPER)
    step = {"FastColor": 8, "Standard": 6, "Enhanced": 3, "Photo": 1}[kind]
    for y in range(6, 42, step):
        for x in range(6, 42, step):
            d = ((x - 24) ** 2 + (y - 24) ** 2) ** 0.5
            c = ACCENT if d < 10 else GREEN if d < 16 else GOLD
            cv.fill(x, y, min(x + step - 1, 41), min(y + step - 1, 41), c)
    cv.frame(5, 5, 42, 42, INK)
    return cv


def main(folder):
    out = {}
    for kind in ("NormalPrint", "HoldJob", "SavedJob", "Fax", "SecurePrint", "DelayPrint", "SampleSet",
                 "BackgroundForm"):
        out["JobType_%s.gif" % kind] = job_type(kind)
    for kind in ("1Sided", "2Sided", "2SidedFlip"):
        out["2SidedPrinting_%s.gif" % kind] = two_sided(kind)
    out["OfficeFinishing_None.gif"] = finishing()
    out["OfficeFinishing_1St-Port.gif"] = finishing(staple=1)
    for s, name in ((1, "1St"), (2, "2St"), (4, "4St")):
        out["OfficeFinishing_%s.gif" % name] = finishing(staple=s)
        for p in (2, 3, 4):
            out["OfficeFinishing_%s&%dHp.gif" % (name, p)] = finishing(staple=s, punch=p)
    for p in (2, 3, 4):
        out["OfficeFinishing_%dHp.gif" % p] = finishing(punch=p)
    out["OfficeFinishing_CFold.gif"] = fold("C")
    out["OfficeFinishing_ZFold.gif"] = fold("Z")
    out["ProductionFinishing_ZFold_Half_Left.gif"] = fold("ZHalf")
    out["OfficeFinishing_Bklt_Layout.gif"] = office_booklet(fold_line=False)
    out["OfficeFinishing_Bklt_Fold.gif"] = office_booklet(layout=False)
    out["OfficeFinishing_Bklt_Fold_Layout.gif"] = office_booklet()
    out["OfficeFinishing_BKlt_Fold&Stple.gif"] = office_booklet(staple=True, layout=False)
    out["OfficeFinishing_Bklt_Fold&Stpl_Layout.gif"] = office_booklet(staple=True)
    for kind in ("FastColor", "Standard", "Enhanced", "Photo"):
        out["ImageOptions_ImgQual_%s.gif" % kind] = quality(kind)
    for kind in ("Booklet-Fold-Outlines", "Booklet-Fold", "Fold", "Booklet-Fold-Staple-Outlines",
                 "Booklet-Fold-Staple", "Fold-Staple", "Booklet-Outlines", "Booklet", "None"):
        out["BookletCreation_%s.gif" % kind] = creation(kind)
    out["BookletCreation_Gutter.gif"] = spacing("Gutter")
    out["BookletCreation_Creep.gif"] = spacing("Creep")
    for name, cv in out.items():
        cv.gif(os.path.join(folder, name))


if __name__ == "__main__":
    main(sys.argv[1])
