#!/usr/bin/env python3
"""Writes the Insert Rectangle Link button's images into png/: 244 (32 x 32) and its grey form
6791: a dashed blue frame with a chain link.

Run from this folder; the images are committed, so the build does not need Python.
"""
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'ui', 'resources'))
from shape_images import capsule, grey, minus, paint, union  # noqa: E402

BLUE = (32, 96, 176, 255)
DARK = (46, 52, 54, 255)


def dashed_frame():
    def inside(x, y):
        on_edge = (0.08 <= x <= 0.92 and (abs(y - 0.12) <= 0.03 or abs(y - 0.70) <= 0.03)) or \
            (0.12 <= y <= 0.70 and (abs(x - 0.08) <= 0.03 or abs(x - 0.92) <= 0.03))
        along = x + y
        return on_edge and int(along / 0.09) % 2 == 0
    return inside


def link(ax, ay, bx, by):
    outer = capsule(ax, ay, bx, by, 0.10)
    inner = capsule(ax, ay, bx, by, 0.045)
    return minus(outer, inner)


def layers():
    chain = union(link(0.30, 0.86, 0.50, 0.66), link(0.52, 0.84, 0.72, 0.64))
    return [(dashed_frame(), BLUE), (chain, DARK)]


def main():
    out = os.path.join(HERE, 'png')
    os.makedirs(out, exist_ok=True)
    paint(32, layers()).write(os.path.join(out, '244.png'))
    paint(32, grey(layers())).write(os.path.join(out, '6791.png'))


if __name__ == '__main__':
    main()
