#!/usr/bin/env python3
"""Draws the About dialog's product picture (Brand_About.png): the ONDAK word
mark in a 5x7 pixel font on a blue band with the four toner colours.

usage: draw_brand.py OUTPUT_FOLDER
"""
import sys

from draw_arrows import png

GLYPHS = {
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
}
WIDTH, HEIGHT, CELL = 200, 100, 5
TONERS = [(0, 174, 239), (236, 0, 140), (255, 242, 0), (35, 31, 32)]


def pixel(x, y):
    text = "ONDAK"
    left = (WIDTH - (len(text) * 6 - 1) * CELL) // 2
    top = 18
    gx, gy = (x - left) // CELL, (y - top) // CELL
    if 0 <= gy < 7 and 0 <= gx < len(text) * 6 and gx % 6 < 5 and x >= left:
        if GLYPHS[text[gx // 6]][gy][gx % 6] == "1":
            return (255, 255, 255, 255)
    if y >= 70:
        band = TONERS[min(3, x * 4 // WIDTH)]
        return band + (255,) if y < 82 else (0, 0, 0, 0)
    return (20, 60, 140, 255)


if __name__ == "__main__":
    png(sys.argv[1] + "/Brand_About.png", WIDTH, HEIGHT, pixel)
