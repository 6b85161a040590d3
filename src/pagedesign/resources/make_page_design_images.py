#!/usr/bin/env python3
"""Writes the PNG images of the page-design tool-pane buttons into png/.

Each button has two 16 x 16 images, its own and the greyed one the tool pane shows while the
button is disabled: a page with the band or mark of its element.
Run from this folder; the images are committed, so the build does not need Python.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'ui', 'resources'))
import make_theme_images as theme  # noqa: E402  (its PNG writer and drawing primitives)

CLEAR = (0, 0, 0, 0)
PAPER = (255, 255, 255, 255)
EDGE = (90, 90, 90, 255)
# name -> (small id, large id, mark colour)
BUTTONS = {
    'headerfooter': (526, 6831, (0, 110, 240, 255)),
    'background': (527, 6829, (120, 190, 250, 255)),
    'watermark': (528, 6832, (200, 60, 60, 255)),
    'bates': (535, 6830, (40, 150, 60, 255)),
}


GREY = (170, 170, 170, 255)


def draw(size, kind, mark, greyed=False):
    global EDGE
    edge = EDGE
    if greyed:
        mark, EDGE = GREY, GREY
    img = draw_page(size, kind, mark)
    EDGE = edge
    return img


def draw_page(size, kind, mark):
    img = theme.Image(size, size, CLEAR)
    s = size // 16
    img.rect(2 * s, 1 * s, 14 * s, 15 * s, PAPER)
    if kind == 'background':
        img.rect(3 * s, 2 * s, 13 * s, 14 * s, mark)
    img.frame(2 * s, 1 * s, 14 * s, 15 * s, EDGE)
    if kind == 'headerfooter':
        img.rect(4 * s, 2 * s, 12 * s, 4 * s, mark)
        img.rect(4 * s, 12 * s, 12 * s, 14 * s, mark)
    elif kind == 'watermark':
        for k in range(8):
            img.rect((4 + k) * s, (11 - k) * s, (6 + k) * s, (13 - k) * s, mark)
    elif kind == 'bates':
        img.rect(8 * s, 12 * s, 13 * s, 14 * s, mark)
        for row in (4, 6, 8):
            img.rect(4 * s, row * s, 12 * s, (row + 1) * s, EDGE)
    return img


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'png')
    os.makedirs(out, exist_ok=True)
    for kind, (small, large, mark) in BUTTONS.items():
        draw(16, kind, mark, greyed=True).write(os.path.join(out, '%d.png' % large))
        draw(16, kind, mark).write(os.path.join(out, '%d.png' % small))


if __name__ == '__main__':
    sys.exit(main())
