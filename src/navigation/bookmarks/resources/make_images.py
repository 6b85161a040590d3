#!/usr/bin/env python3
"""Writes the bookmarks panel's tab icon (image 231, 24 x 24, magenta transparent) into png/.

Uses the image writer of the theme images (src/ui/resources). Run from this folder; the image
is committed, so the build does not need Python.
"""
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'ui', 'resources'))
from make_theme_images import MAGENTA, Image  # noqa: E402

EDGE = (60, 90, 150, 255)
FILL = (200, 215, 240, 255)
PAGE = (255, 255, 255, 255)
LINE = (150, 150, 150, 255)


def main():
    img = Image(24, 24, MAGENTA)
    # A page with text lines ...
    img.rect(4, 2, 20, 22, PAGE)
    img.frame(4, 2, 20, 22, LINE)
    for y in (7, 10, 13, 16):
        img.rect(7, y, 17, y + 1, LINE)
    # ... and a ribbon hanging over its top edge, notched at the bottom.
    for y in range(1, 15):
        notch = max(0, y - 10)
        for x in range(12, 18):
            if y >= 11 and 14 - notch < x < 15 + notch:
                continue
            img.set(x, y, EDGE if x in (12, 17) or y == 1 else FILL)
    out = os.path.join(HERE, 'png')
    os.makedirs(out, exist_ok=True)
    img.write(os.path.join(out, '231.png'))


if __name__ == '__main__':
    main()
