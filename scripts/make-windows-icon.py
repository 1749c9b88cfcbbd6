#!/usr/bin/env python3
"""Draws the application icon of the Windows programs: one 32 by 32 image with 256 colours.

The same picture as the Qt window's icon (src/ui/qt/app_icon.cpp): a blue tile with a white
plug. Each pixel is sampled 8 by 8 times; edge pixels mix blue and white, and a pixel at least
half covered by the tile is opaque.

    scripts/make-windows-icon.py src/ui/win/quillon.ico
"""
import struct
import sys

SIZE = 32
SAMPLES = 8
BLUE = (0x1F, 0x5F, 0xA8)
WHITE = (0xFF, 0xFF, 0xFF)
LEVELS = 16  # shades between blue and white


def in_rounded_rect(x, y, left, top, width, height, radius):
    right, bottom = left + width, top + height
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_rect(x, y, left, top, width, height):
    return left <= x < left + width and top <= y < top + height


def tile(x, y):
    return in_rounded_rect(x, y, 1, 1, 30, 30, 5)


def plug(x, y):
    return (in_rounded_rect(x, y, 9, 12, 14, 11, 2)  # the connector's body
            or in_rect(x, y, 12, 6, 2.5, 6) or in_rect(x, y, 17.5, 6, 2.5, 6)  # its pins
            or in_rect(x, y, 14.5, 23, 3, 7))  # the cable


def coverage(px, py, shape):
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            if shape(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def shade(level):
    t = level / (LEVELS - 1)
    return tuple(round(b + (w - b) * t) for b, w in zip(BLUE, WHITE))


def main(path):
    # Palette: index 0 black (under transparent pixels), then the shades from blue to white.
    palette = [(0, 0, 0)] + [shade(level) for level in range(LEVELS)]
    palette += [(0, 0, 0)] * (256 - len(palette))

    pixels, mask = [], []
    for py in range(SIZE):
        row, mask_row = [], []
        for px in range(SIZE):
            opaque = coverage(px, py, tile) >= 0.5
            white = coverage(px, py, plug)
            row.append(1 + round(white * (LEVELS - 1)) if opaque else 0)
            mask_row.append(0 if opaque else 1)
        pixels.append(row)
        mask.append(mask_row)

    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 8, 0, 0, 0, 0, 256, 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    xor = b"".join(bytes(row) for row in reversed(pixels))  # rows bottom up
    and_mask = b""
    for mask_row in reversed(mask):
        bits = 0
        for bit in mask_row:
            bits = (bits << 1) | bit
        and_mask += bits.to_bytes(SIZE // 8, "big")
    image = header + colours + xor + and_mask

    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(directory + entry + image)


if __name__ == "__main__":
    main(sys.argv[1])
