#!/usr/bin/env python3
"""Writes the PNG images of the page organizer's tool-pane buttons into png/.

Each button has a 16 x 16 and a 32 x 32 image: a page with a mark for its operation.
Run from this folder; the images are committed, so the build does not need Python.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'ui', 'resources'))
import make_theme_images as theme  # noqa: E402  (its PNG writer and drawing primitives)

CLEAR = (0, 0, 0, 0)
PAPER = (255, 255, 255, 255)
EDGE = (90, 90, 90, 255)
MARKS = {
    'insert': (40, 150, 60, 255), 'blank': (40, 150, 60, 255), 'delete': (200, 40, 40, 255),
    'extract': (0, 110, 240, 255), 'replace': (230, 140, 0, 255), 'split': (120, 60, 180, 255),
    'crop': (60, 60, 60, 255), 'rotate': (0, 140, 160, 255),
}
# name -> (small id, large id)
BUTTONS = {
    'insert': (324, 6784), 'blank': (6702, 6702), 'delete': (320, 6782), 'extract': (322, 6783),
    'replace': (326, 6785), 'split': (328, 6787), 'crop': (329, 6781), 'rotate': (327, 6786),
}


def draw(size, kind):
    img = theme.Image(size, size, CLEAR)
    s = size // 16
    img.rect(2 * s, 1 * s, 11 * s, 15 * s, PAPER)
    img.frame(2 * s, 1 * s, 11 * s, 15 * s, EDGE)
    mark = MARKS[kind]
    if kind != 'blank':
        for row in (4, 6, 8):
            img.rect(4 * s, row * s, 9 * s, (row + 1) * s, EDGE)
    if kind in ('insert', 'blank'):
        img.rect(9 * s, 11 * s, 16 * s, 13 * s, mark)
        img.rect(11 * s, 9 * s, 13 * s, 16 * s, mark)
    elif kind == 'delete':
        img.rect(9 * s, 11 * s, 16 * s, 13 * s, mark)
    else:
        img.rect(10 * s, 10 * s, 16 * s, 16 * s, mark)
    return img


def warning(size):
    """The split warning: a yellow triangle with an exclamation mark."""
    img = theme.Image(size, size, CLEAR)
    yellow = (250, 200, 30, 255)
    for y in range(4, size - 4):
        half = (y - 4) * (size // 2 - 4) // (size - 8)
        img.rect(size // 2 - half - 1, y, size // 2 + half + 1, y + 1, yellow)
    img.rect(size // 2 - 2, size // 3, size // 2 + 2, size - 14, EDGE)
    img.rect(size // 2 - 2, size - 11, size // 2 + 2, size - 7, EDGE)
    return img


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'png')
    os.makedirs(out, exist_ok=True)
    for kind, (small, large) in BUTTONS.items():
        draw(32, kind).write(os.path.join(out, '%d.png' % large))
        if small != large:
            draw(16, kind).write(os.path.join(out, '%d.png' % small))
    warning(50).write(os.path.join(out, '309.png'))


if __name__ == '__main__':
    sys.exit(main())
