#!/usr/bin/env python3
"""Writes the bookmarks panel's tab icon (image 231, 24 x 24, magenta transparent) into png/.

Run from this folder; the image is committed, so the build does not need Python.
"""
import os
import struct
import zlib

MAGENTA = (255, 0, 255, 255)
EDGE = (60, 90, 150, 255)
FILL = (200, 215, 240, 255)
PAGE = (255, 255, 255, 255)
LINE = (150, 150, 150, 255)


def write(path, px):
    h, w = len(px), len(px[0])
    raw = b''.join(b'\x00' + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def main():
    px = [[MAGENTA] * 24 for _ in range(24)]
    # A page with text lines ...
    for y in range(2, 22):
        for x in range(4, 20):
            edge = y in (2, 21) or x in (4, 19)
            px[y][x] = LINE if edge else PAGE
    for y in (7, 10, 13, 16):
        for x in range(7, 17):
            px[y][x] = LINE
    # ... and a ribbon hanging over its top edge.
    for y in range(1, 15):
        notch = max(0, y - 10)
        for x in range(12, 18):
            if y >= 11 and 14 - notch < x < 15 + notch:
                continue
            edge = x in (12, 17) or y == 1
            px[y][x] = EDGE if edge else FILL
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'png')
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, '231.png'), px)


if __name__ == '__main__':
    main()
