#!/usr/bin/env python3
"""Writes the pages panel's tab icon (image 545, 24 x 24, magenta transparent) into png/.

Uses the image writer of the theme images (src/ui/resources). Run from this folder; the image
is committed, so the build does not need Python.
"""
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'ui', 'resources'))
from make_theme_images import MAGENTA, Image  # noqa: E402

PAGE = (255, 255, 255, 255)
EDGE = (110, 110, 110, 255)
LINE = (160, 160, 160, 255)
MARK = (0, 110, 240, 255)


def page(img, x0, y0, x1, y1, frame):
    img.rect(x0, y0, x1, y1, PAGE)
    img.frame(x0, y0, x1, y1, frame)
    for y in range(y0 + 3, y1 - 2, 3):
        img.rect(x0 + 2, y, x1 - 2, y + 1, LINE)


def main():
    img = Image(24, 24, MAGENTA)
    # Two rows of two small pages; the current one framed in the marker's blue.
    page(img, 2, 1, 11, 11, EDGE)
    page(img, 13, 1, 22, 11, MARK)
    page(img, 2, 13, 11, 23, EDGE)
    page(img, 13, 13, 22, 23, EDGE)
    out = os.path.join(HERE, 'png')
    os.makedirs(out, exist_ok=True)
    img.write(os.path.join(out, '545.png'))


if __name__ == '__main__':
    main()
