#!/usr/bin/env python3
"""Writes the find box's images into png/: 547 the drop-down arrow (also drawn by the tool pane's
drop-down buttons), 6777 Find Next and 6779 Find Previous.

Run from this folder; the images are committed, so the build does not need Python.
"""
import os
import struct
import zlib

CLEAR = (0, 0, 0, 0)
ARROW = (64, 64, 64, 255)
BLUE = (46, 104, 176, 255)


def write_png(path, w, h, pixel):
    raw = b''
    for y in range(h):
        raw += b'\x00' + b''.join(bytes(pixel(x, y)) for x in range(w))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def drop_down(x, y):
    # A downward triangle 7 wide, 4 high.
    return ARROW if y < 4 and y <= x <= 6 - y else CLEAR


def triangle(pointing_right):
    # A 14 x 14 image holding a triangle 8 wide and 12 high, pointing right or left.
    def pixel(x, y):
        dx = x - 3 if pointing_right else 10 - x
        if not 0 <= dx < 8 or not 1 <= y <= 12:
            return CLEAR
        half = 6 - dx * 6 / 8
        return BLUE if abs(y - 6.5) <= half else CLEAR
    return pixel


os.makedirs('png', exist_ok=True)
write_png('png/547.png', 7, 4, drop_down)
write_png('png/6777.png', 14, 14, triangle(True))
write_png('png/6779.png', 14, 14, triangle(False))
