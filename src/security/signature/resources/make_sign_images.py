#!/usr/bin/env python3
"""Writes the Sign page's 32 x 32 button images into png/ (named by resource id).

Run from this folder; the images are committed, so the build does not need Python.
"""
import os
import struct
import zlib


def png(path, pixels):
    raw = b''.join(b'\x00' + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', 32, 32, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def image(shape, colour, grey=False):
    c = (128, 128, 128, 255) if grey else colour
    return [[c if shape(x, y) else (0, 0, 0, 0) for x in range(32)] for y in range(32)]


def pen_shape(x, y):  # a pen slanting down to a signature line
    pen = abs((x + y) - 30) <= 2 and 6 <= x <= 24
    tip = 22 <= y <= 25 and 3 <= x <= 7 and x + y >= 26
    line = y in (28, 29) and 3 <= x <= 28
    return pen or tip or line


def seal_shape(x, y):  # a round seal with two ribbon tails
    d = (x - 15.5) ** 2 + (y - 12.5) ** 2
    ring = 49 <= d <= 110
    dot = d <= 20
    tails = 20 <= y <= 30 and (abs(x - 10 - (y - 20) // 3) <= 1 or abs(x - 21 + (y - 20) // 3) <= 1)
    return ring or dot or tails


here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, 'png')
os.makedirs(out, exist_ok=True)
for rid, shape, grey in ((20104, pen_shape, False), (6795, pen_shape, True),
                         (20128, seal_shape, False), (6796, seal_shape, True)):
    png(os.path.join(out, '%d.png' % rid), image(shape, (32, 96, 176, 255), grey))
