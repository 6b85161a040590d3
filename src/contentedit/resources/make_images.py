#!/usr/bin/env python3
"""Writes the module's 32 x 32 task-pane images into png/ (named by resource id).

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
    px = [[(0, 0, 0, 0)] * 32 for _ in range(32)]
    c = (128, 128, 128, 255) if grey else colour
    for y in range(32):
        for x in range(32):
            if shape(x, y):
                px[y][x] = c
    return px


def text_shape(x, y):  # a "T" over lines
    return (4 <= y <= 7 and 6 <= x <= 25) or (8 <= y <= 20 and 14 <= x <= 17) or \
        (y in (24, 25, 28, 29) and 4 <= x <= 27)


def add_shape(x, y):  # a "T" with a plus
    return text_shape(x, y) and y < 21 or (22 <= y <= 30 and 25 <= x <= 27) or \
        (25 <= y <= 27 and 22 <= x <= 30)


def image_shape(x, y):  # a frame with a mountain
    frame = (x in (3, 4, 27, 28) and 5 <= y <= 26) or (y in (5, 6, 25, 26) and 3 <= x <= 28)
    mountain = 7 <= y <= 24 and abs(x - 14) <= (y - 10) and y >= 12
    return frame or mountain


here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, 'png')
os.makedirs(out, exist_ok=True)
for rid, shape, grey in ((539, text_shape, False), (6788, text_shape, True),
                         (543, add_shape, False), (6790, add_shape, True),
                         (541, image_shape, False), (6789, image_shape, True)):
    png(os.path.join(out, str(rid)), image(shape, (32, 96, 176, 255), grey))
