#!/usr/bin/env python3
"""Writes the program's own images into png/: the logo of the About box (6737, 56 x 56), the
program icon of the caption and the About box (3249, 16 x 16) and the About box's close mark
(6736, 12 x 12): a white "Q" on a rounded blue square.

Run from this folder; the images are committed, so the build does not need Python.
"""
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'ui', 'resources'))
from shape_images import capsule, paint, ring, rounded, union  # noqa: E402

BLUE = (32, 96, 176, 255)
WHITE = (255, 255, 255, 255)
GREY = (80, 80, 80, 255)


def logo():
    square = rounded(0.04, 0.04, 0.96, 0.96, 0.2)
    q = union(ring(0.48, 0.47, 0.30, 0.19), capsule(0.58, 0.60, 0.76, 0.80, 0.06))
    return [(square, BLUE), (q, WHITE)]


def close_mark():
    return [(union(capsule(0.15, 0.15, 0.85, 0.85, 0.08), capsule(0.15, 0.85, 0.85, 0.15, 0.08)),
             GREY)]


def main():
    out = os.path.join(HERE, 'png')
    os.makedirs(out, exist_ok=True)
    paint(56, logo()).write(os.path.join(out, '6737.png'))
    paint(16, logo()).write(os.path.join(out, '3249.png'))
    paint(12, close_mark()).write(os.path.join(out, '6736.png'))


if __name__ == '__main__':
    main()
