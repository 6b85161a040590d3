#!/usr/bin/env python3
"""Writes the Comment buttons' images into png/ (24 x 24, normal and grey disabled form): note,
text markup, drawing and free-text tools.

Run from this folder; the images are committed, so the build does not need Python.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from shape_images import capsule, grey, outline, paint, rounded, union  # noqa: E402

DARK = (46, 52, 54, 255)
YELLOW = (252, 220, 60, 255)
RED = (204, 40, 40, 255)
BLUE = (32, 96, 176, 255)
GREEN = (40, 150, 60, 255)
WHITE = (255, 255, 255, 255)
W = 0.05


def text_lines(y):
    return union(capsule(0.14, y, 0.86, y, 0.06))


def letters(y0, y1):
    # Two letter strokes standing for text.
    return union(capsule(0.22, y1, 0.36, y0, W), capsule(0.36, y0, 0.50, y1, W),
                 capsule(0.28, (y0 + y1) / 2 + 0.05, 0.44, (y0 + y1) / 2 + 0.05, W),
                 capsule(0.60, y0, 0.60, y1, W), capsule(0.60, y1, 0.78, y1, W))


def wave(y):
    def inside(x, yy):
        return 0.12 <= x <= 0.88 and abs(yy - (y + 0.06 * math.sin(x * 28))) <= W
    return inside


def polyline(points, r=W):
    return union(*[capsule(a[0], a[1], b[0], b[1], r) for a, b in zip(points, points[1:])])


def t_glyph(cx, top, bottom, half):
    return union(capsule(cx - half, top, cx + half, top, W), capsule(cx, top, cx, bottom, W))


def frame(x0, y0, x1, y1):
    return polyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)], 0.04)


def pentagon():
    pts = [(0.5 + 0.38 * math.sin(a), 0.54 - 0.38 * math.cos(a))
           for a in [i * 2 * math.pi / 5 for i in range(6)]]
    return polyline(pts, 0.045)


def ellipse_ring():
    def inside(x, y):
        d = math.hypot((x - 0.5) / 0.40, (y - 0.5) / 0.28)
        return 1 - 0.16 <= d <= 1 + 0.02
    return inside


IMAGES = {
    # id: (layers, disabled id or None)
    241: ([(rounded(0.12, 0.12, 0.88, 0.80, 0.08), YELLOW),
           (outline(rounded(0.12, 0.12, 0.88, 0.80, 0.08), 0.04), DARK),
           (polyline([(0.30, 0.80), (0.30, 0.94), (0.46, 0.80)], 0.04), DARK),
           (union(text_lines(0.34), text_lines(0.56)), DARK)], None),
    455: ([(rounded(0.08, 0.22, 0.92, 0.78, 0.04), YELLOW), (letters(0.32, 0.68), DARK)], 6809),
    458: ([(letters(0.16, 0.62), DARK), (capsule(0.12, 0.80, 0.88, 0.80, 0.06), BLUE)], 6814),
    461: ([(letters(0.22, 0.78), DARK), (capsule(0.10, 0.52, 0.90, 0.52, 0.06), RED)], 6813),
    6900: ([(letters(0.14, 0.60), DARK), (wave(0.80), GREEN)], 6901),
    464: ([(letters(0.12, 0.54), DARK), (capsule(0.10, 0.34, 0.90, 0.34, 0.05), RED),
           (polyline([(0.34, 0.92), (0.50, 0.66), (0.66, 0.92)]), BLUE)], 6811),
    467: ([(capsule(0.12, 0.58, 0.88, 0.58, 0.05), DARK),
           (polyline([(0.26, 0.90), (0.50, 0.40), (0.74, 0.90)], 0.06), BLUE)], 6810),
    477: ([(capsule(0.14, 0.86, 0.86, 0.14, 0.06), DARK)], 6818),
    469: ([(capsule(0.14, 0.86, 0.80, 0.20, 0.06), DARK),
           (polyline([(0.46, 0.14), (0.86, 0.14), (0.86, 0.54)], 0.06), DARK)], 6815),
    475: ([(ellipse_ring(), DARK)], 6817),
    490: ([(frame(0.12, 0.20, 0.88, 0.80), DARK)], 6822),
    487: ([(pentagon(), DARK)], 6820),
    485: ([(polyline([(0.10, 0.80), (0.34, 0.26), (0.58, 0.70), (0.90, 0.18)], 0.055), DARK)],
          6821),
    6902: ([(t_glyph(0.5, 0.16, 0.84, 0.32), DARK), (capsule(0.36, 0.84, 0.64, 0.84, W), DARK)],
           6903),
    6904: ([(rounded(0.10, 0.12, 0.90, 0.88, 0.04), WHITE), (frame(0.10, 0.12, 0.90, 0.88), BLUE),
           (t_glyph(0.5, 0.30, 0.72, 0.22), DARK)], 6905),
    6906: ([(rounded(0.34, 0.08, 0.92, 0.62, 0.04), WHITE), (frame(0.34, 0.08, 0.92, 0.62), BLUE),
           (t_glyph(0.63, 0.20, 0.50, 0.16), DARK), (capsule(0.10, 0.90, 0.34, 0.50, 0.045), BLUE)],
           6907),
}


def main():
    out = os.path.join(HERE, 'png')
    for rid, (layers, disabled) in IMAGES.items():
        paint(24, layers).write(os.path.join(out, '%d.png' % rid))
        if disabled:
            paint(24, grey(layers)).write(os.path.join(out, '%d.png' % disabled))


if __name__ == '__main__':
    main()
