#!/usr/bin/env python3
"""Draws the application image, resources/Sonvella.png: 1024 x 1024, 8-bit RGBA.

A dark rounded tile with a blue ring and a row of level bars, in the program's palette.
Plain standard library (zlib + struct), so the same bytes come out on every machine:

    python3 tools/make_app_image.py [output.png]
"""
import math
import struct
import sys
import zlib

SIZE = 1024
TILE_RADIUS = 224.0
TOP = (44, 44, 86)
BOTTOM = (22, 22, 40)
ACCENT = (68, 136, 255)
TEXT = (240, 240, 240)
RING_CENTRE = 512.0
RING_RADIUS = 330.0
RING_WIDTH = 34.0
BAR_HEIGHTS = (120, 220, 360, 300, 180, 260, 140)
BAR_WIDTH = 44.0
BAR_GAP = 26.0


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies `distance` outside an edge."""
    return min(1.0, max(0.0, 0.5 - distance))


def rounded_box_distance(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return math.hypot(x - cx, y - cy) - radius


def blend(dst, src, alpha):
    return tuple(d + (s - d) * alpha for d, s in zip(dst, src))


def bars():
    total = len(BAR_HEIGHTS) * BAR_WIDTH + (len(BAR_HEIGHTS) - 1) * BAR_GAP
    left = RING_CENTRE - total / 2
    for index, height in enumerate(BAR_HEIGHTS):
        x = left + index * (BAR_WIDTH + BAR_GAP)
        yield (x, RING_CENTRE - height / 2, x + BAR_WIDTH, RING_CENTRE + height / 2)


def pixel(x, y, bar_boxes):
    px, py = x + 0.5, y + 0.5
    tile = coverage(rounded_box_distance(px, py, 32, 32, SIZE - 32, SIZE - 32, TILE_RADIUS))
    if tile <= 0.0:
        return (0, 0, 0, 0)
    t = py / SIZE
    colour = tuple(a + (b - a) * t for a, b in zip(TOP, BOTTOM))
    ring = coverage(abs(math.hypot(px - RING_CENTRE, py - RING_CENTRE) - RING_RADIUS) - RING_WIDTH / 2)
    if ring > 0.0:
        colour = blend(colour, ACCENT, ring)
    for box in bar_boxes:
        bar = coverage(rounded_box_distance(px, py, *box, BAR_WIDTH / 2))
        if bar > 0.0:
            colour = blend(colour, TEXT if box is bar_boxes[3] else ACCENT, bar)
    return (round(colour[0]), round(colour[1]), round(colour[2]), round(255 * tile))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/Sonvella.png"
    bar_boxes = list(bars())
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(pixel(x, y, bar_boxes))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) \
        + png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + png_chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
