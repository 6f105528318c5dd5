#!/usr/bin/env python3
"""The page's app icons as PNG files, drawn from the game's icon (packaging/chase.svg):
three barrier rows with their gaps, the dog "D" above the middle one and "K" below the
lowest, on a dark tile.

    page_icons.py OUT_DIR

writes icon-192.png and icon-512.png (the rounded tile on a transparent ground) and
icon-maskable-512.png (the same picture on a ground that fills the square, inside the
central circle a launcher's mask always keeps). Only the standard library: every shape
is an axis-aligned rectangle, covered exactly per pixel, except the tile's corners.
"""

import os
import struct
import sys
import zlib

# The drawing in the 64-unit square of chase.svg.
TILE = (2, 2, 62, 62)
TILE_RADIUS = 8
TILE_COLOUR = (0x1C, 0x22, 0x30)
BAR_COLOUR = (0xC8, 0xCC, 0xD4)
BARS = [(8, 13, 22, 16), (28, 13, 56, 16), (8, 29, 38, 32), (44, 29, 56, 32),
        (8, 45, 16, 48), (22, 45, 56, 48)]
# Bold console letters on a 5 by 7 grid, each cell 1.5 units: centred on the SVG's text
# anchors and standing on its baselines.
CELL = 1.5
GLYPHS = {
    "D": ["XXXX.",
          "X...X",
          "X...X",
          "X...X",
          "X...X",
          "X...X",
          "XXXX."],
    "K": ["X...X",
          "X..X.",
          "X.X..",
          "XX...",
          "X.X..",
          "X..X.",
          "X...X"],
}
LETTERS = [("D", 25, 27, (0xF0, 0xA0, 0x30)), ("K", 19, 59, (0x70, 0xD0, 0x70))]
# The box that holds the bars and the letters.
DRAWING = (8, 13, 56, 59)
# What a maskable icon must keep inside: a circle of 40 % of its size about its centre.
SAFE_RADIUS = 0.4


class Canvas:
    """RGBA pixels with straight alpha, painted with coverage-weighted colours."""

    def __init__(self, size, ground):
        self.size = size
        self.pixels = [list(ground) for _ in range(size * size)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0:
            return
        pixel = self.pixels[y * self.size + x]
        alpha = pixel[3] / 255
        out = coverage + alpha * (1 - coverage)
        for i in range(3):
            pixel[i] = (colour[i] * coverage + pixel[i] * alpha * (1 - coverage)) / out
        pixel[3] = out * 255

    def shapes(self, boxes, colour):
        """Fills boxes that do not overlap (pixel coordinates, fractional) as one shape:
        each pixel gets its exact share of their union, so no seam shows where two meet."""
        cover = {}
        for x0, y0, x1, y1 in boxes:
            for y in range(max(0, int(y0)), min(self.size, int(y1) + 1)):
                height = min(y1, y + 1) - max(y0, y)
                for x in range(max(0, int(x0)), min(self.size, int(x1) + 1)):
                    width = min(x1, x + 1) - max(x0, x)
                    if width > 0 and height > 0:
                        cover[x, y] = cover.get((x, y), 0) + width * height
        for (x, y), share in cover.items():
            self.blend(x, y, colour, min(1, share))

    def rounded_tile(self, box, radius, colour):
        """The box with rounded corners: pixels near a corner sampled 8 by 8, the rest
        covered exactly."""
        x0, y0, x1, y1 = box

        def inside(px, py):
            dx = max(x0 + radius - px, 0, px - (x1 - radius))
            dy = max(y0 + radius - py, 0, py - (y1 - radius))
            return x0 <= px <= x1 and y0 <= py <= y1 and dx * dx + dy * dy <= radius * radius

        for y in range(max(0, int(y0)), min(self.size, int(y1) + 1)):
            for x in range(max(0, int(x0)), min(self.size, int(x1) + 1)):
                near_x = x < x0 + radius or x + 1 > x1 - radius
                near_y = y < y0 + radius or y + 1 > y1 - radius
                if near_x and near_y:
                    hits = sum(inside(x + (i + 0.5) / 8, y + (j + 0.5) / 8)
                               for i in range(8) for j in range(8))
                    self.blend(x, y, colour, hits / 64)
                else:
                    width = min(x1, x + 1) - max(x0, x)
                    height = min(y1, y + 1) - max(y0, y)
                    self.blend(x, y, colour, max(0, width) * max(0, height))

    def png(self):
        rows = []
        for y in range(self.size):
            row = bytearray([0])  # no filter
            for pixel in self.pixels[y * self.size:(y + 1) * self.size]:
                row.extend(min(255, max(0, round(v))) for v in pixel)
            rows.append(bytes(row))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data)))

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def draw_content(canvas, scale, left, top):
    """The bars and the two letters: the 64-unit drawing at scale, its origin at (left,
    top) in pixels."""
    def place(box):
        return (left + box[0] * scale, top + box[1] * scale,
                left + box[2] * scale, top + box[3] * scale)

    canvas.shapes([place(bar) for bar in BARS], BAR_COLOUR)
    for letter, centre, baseline, colour in LETTERS:
        x0 = centre - 2.5 * CELL
        y0 = baseline - 7 * CELL
        canvas.shapes([place((x0 + c * CELL, y0 + r * CELL, x0 + (c + 1) * CELL,
                              y0 + (r + 1) * CELL))
                       for r, line in enumerate(GLYPHS[letter])
                       for c, mark in enumerate(line) if mark == "X"], colour)


def tile_icon(size):
    """The rounded tile, as the desktop menu's icon shows it."""
    canvas = Canvas(size, (0, 0, 0, 0))
    scale = size / 64
    canvas.rounded_tile(tuple(v * scale for v in TILE), TILE_RADIUS * scale, TILE_COLOUR)
    draw_content(canvas, scale, 0, 0)
    return canvas


def maskable_icon(size):
    """The tile's ground to every edge and the drawing's box (DRAWING) centred, shrunk
    until its corners lie within the safe circle, with a margin."""
    canvas = Canvas(size, TILE_COLOUR + (255,))
    x0, y0, x1, y1 = DRAWING
    half_diagonal = ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5 / 2
    scale = 0.95 * SAFE_RADIUS * size / half_diagonal
    draw_content(canvas, scale, size / 2 - scale * (x0 + x1) / 2,
                 size / 2 - scale * (y0 + y1) / 2)
    return canvas


ICONS = {
    "icon-192.png": lambda: tile_icon(192),
    "icon-512.png": lambda: tile_icon(512),
    "icon-maskable-512.png": lambda: maskable_icon(512),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: page_icons.py OUT_DIR")
    for name, draw in ICONS.items():
        data = draw().png()
        path = os.path.join(sys.argv[1], name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
