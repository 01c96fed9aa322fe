#!/usr/bin/env python3
"""Draws the five 12 x 9 row icons of the file browser into resources/*.png.

Run once after changing a drawing; the PNG files are committed and compiled into the
program, so building never needs this script. Plain zlib, no imaging library.
"""
import os
import struct
import zlib

WIDTH, HEIGHT = 12, 9

# ARGB colours of the icons.
OUTLINE = 0xFF585753  # dark grey outlines of every icon
PAPER = 0xFFF4F2EC    # inside of the page, light so that the letters read on the black list
FOLD = 0xFFD6D2C6     # the folded-over corner, a shade darker than the page
BROWN = 0xFF95561B    # "In": instrument files
BLUE = 0xFF1E5691     # "Pr": preset files
RED = 0xFFB63232      # the W-shaped zig-zag of wave files

# '#' outline, 'p' paper, 'f' fold, 'x' the icon's own colour, '.' transparent.
LEVEL_UP = [
    "...#........",
    "..###.......",
    ".#.#.#......",
    "#..#..#.....",
    "...#........",
    "...#........",
    "...#........",
    "...#..##.##.",
    "...#..##.##.",
]

FOLDER = [
    ".####.......",
    "#....######.",
    "#..........#",
    "#..........#",
    "#..........#",
    "#..........#",
    "#..........#",
    "#..........#",
    ".##########.",
]

# The page that instruments, presets and waves share: top-right corner folded over.
PAGE = [
    ".#######....",
    ".#ppppp##...",
    ".#ppppp#f#..",
    ".#ppppp####.",
    ".#pppppppp#.",
    ".#pppppppp#.",
    ".#pppppppp#.",
    ".#pppppppp#.",
    ".##########.",
]

# Marks drawn over the page, as (column, row) pixels.
INSTRUMENT_MARKS = [(3, 3), (4, 3), (5, 3), (4, 4), (4, 5), (4, 6), (3, 7), (4, 7), (5, 7),  # I
                    (7, 5), (8, 5), (7, 6), (9, 6), (7, 7), (9, 7)]                           # n
PRESET_MARKS = [(3, 3), (4, 3), (3, 4), (5, 4), (3, 5), (4, 5), (3, 6), (3, 7),              # P
                (7, 5), (8, 5), (9, 5), (7, 6), (7, 7)]                                       # r
WAVE_MARKS = [(2, 4), (2, 5), (3, 6), (3, 7), (4, 6), (5, 5),                                # W
              (6, 5), (7, 6), (8, 7), (8, 6), (9, 5), (9, 4)]


def pixels_from(drawing, colour=None, marks=()):
    codes = {"#": OUTLINE, "p": PAPER, "f": FOLD, "x": colour, ".": 0}
    rows = [[codes[c] for c in line] for line in drawing]
    assert len(rows) == HEIGHT and all(len(r) == WIDTH for r in rows)
    for x, y in marks:
        rows[y][x] = colour
    return rows


def png_bytes(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b""
    for row in rows:
        raw += b"\x00"  # filter type "none" for every scan line
        for argb in row:
            raw += bytes(((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, (argb >> 24) & 255))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA, not interlaced
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    icons = {
        "level_up.png": pixels_from(LEVEL_UP),
        "folder.png": pixels_from(FOLDER),
        "instruments.png": pixels_from(PAGE, BROWN, INSTRUMENT_MARKS),
        "presets.png": pixels_from(PAGE, BLUE, PRESET_MARKS),
        "waves.png": pixels_from(PAGE, RED, WAVE_MARKS),
    }
    for name, rows in icons.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(png_bytes(rows))


if __name__ == "__main__":
    main()
