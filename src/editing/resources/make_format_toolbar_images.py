#!/usr/bin/env python3
"""Writes the 24 x 24 PNG images of the Format toolbar's buttons into png/.

The colour buttons carry pixels of their key colour, which the program repaints in the current
colour: RGB #0099FF for the text and border colour, RGB #B4EF4C for the fill colour.
Run from this folder; the images are committed, so the build does not need Python.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'ui', 'resources'))
import make_theme_images as theme  # noqa: E402  (its PNG writer and drawing primitives)

CLEAR = (0, 0, 0, 0)
INK = (40, 40, 40, 255)
GREY = (120, 120, 120, 255)
KEY_TEXT = (0x00, 0x99, 0xFF, 255)
KEY_FILL = (0xB4, 0xEF, 0x4C, 255)

GLYPHS = {  # 5 x 7
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'V': ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
}


class Image(theme.Image):
    def __init__(self):
        super().__init__(24, 24, CLEAR)

    def glyph(self, ch, x0, y0, c, scale=1, slant=False, bold=False):
        for gy, row in enumerate(GLYPHS[ch]):
            shift = (6 - gy) // 3 if slant else 0
            for gx, bit in enumerate(row):
                if bit != '#':
                    continue
                for sy in range(scale):
                    for sx in range(scale + (1 if bold else 0)):
                        self.set(x0 + gx * scale + sx + shift, y0 + gy * scale + sy, c)

    def hline(self, x0, x1, y, c):
        self.rect(x0, y, x1, y + 1, c)

    def arrow_h(self, x0, x1, y, c):
        self.hline(x0, x1, y, c)
        for d in range(1, 3):
            self.set(x0 + d, y - d, c)
            self.set(x0 + d, y + d, c)
            self.set(x1 - 1 - d, y - d, c)
            self.set(x1 - 1 - d, y + d, c)


def big_t(img, slant=False, bold=False):
    img.glyph('T', 5, 2, INK, scale=2, slant=slant, bold=bold)


def lines(img, widths, x0=3, top=5):
    for i, (start, end) in enumerate(widths):
        img.hline(x0 + start, x0 + end, top + 3 * i, INK)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'png')
    os.makedirs(out, exist_ok=True)
    images = {}

    def new(number):
        images[number] = Image()
        return images[number]

    img = new(245)  # strike-out
    big_t(img)
    img.hline(3, 21, 9, (200, 0, 0, 255))
    img = new(246)  # underline
    big_t(img)
    img.hline(4, 20, 19, INK)
    img.hline(4, 20, 20, INK)
    img = new(247)  # subscript
    img.glyph('T', 3, 3, INK, scale=2)
    img.glyph('T', 15, 14, GREY)
    img = new(248)  # superscript
    img.glyph('T', 3, 7, INK, scale=2)
    img.glyph('T', 15, 2, GREY)
    img = new(249)  # decrease indent
    lines(img, [(0, 18), (8, 18), (8, 18), (8, 18), (0, 18)])
    img.arrow_h(1, 7, 11, GREY)
    img = new(250)  # increase indent
    lines(img, [(0, 18), (8, 18), (8, 18), (8, 18), (0, 18)])
    img.arrow_h(1, 7, 11, GREY)
    img.set(2, 10, GREY)
    img = new(251)  # word spacing
    img.glyph('V', 5, 3, INK)
    img.glyph('A', 13, 3, INK)
    img.arrow_h(3, 21, 16, GREY)
    img = new(252)  # text colour: T over a colour bar
    img.glyph('T', 5, 1, INK, scale=2)
    img.rect(3, 18, 21, 22, KEY_TEXT)
    img = new(253)  # align centre
    lines(img, [(0, 18), (4, 14), (0, 18), (4, 14), (0, 18)])
    img = new(254)  # align left
    lines(img, [(0, 18), (0, 11), (0, 18), (0, 11), (0, 18)])
    img = new(255)  # align right
    lines(img, [(0, 18), (7, 18), (0, 18), (7, 18), (0, 18)])
    img = new(256)  # fill colour: paint bucket
    for d in range(7):
        img.hline(6 + abs(3 - d) // 2, 15 - abs(3 - d) // 2, 6 + d, INK)
    img.rect(8, 8, 13, 12, (230, 230, 230, 255))
    img.rect(3, 18, 21, 22, KEY_FILL)
    img = new(257)  # bold
    big_t(img, bold=True)
    img = new(258)  # border colour: T in a frame
    img.frame(2, 2, 22, 22, KEY_TEXT)
    img.frame(3, 3, 21, 21, KEY_TEXT)
    img.glyph('T', 7, 5, INK, scale=2)
    img = new(259)  # character spacing
    img.glyph('T', 5, 3, INK)
    img.glyph('A', 13, 3, INK)
    img.arrow_h(3, 21, 16, GREY)
    img = new(261)  # italic
    big_t(img, slant=True)
    img = new(263)  # horizontal scale
    img.glyph('T', 5, 1, INK, scale=2)
    img.arrow_h(2, 22, 19, GREY)
    img = new(277)  # line leading
    for x in (4,):
        img.rect(x, 3, x + 1, 21, GREY)
        for d in range(1, 3):
            img.set(x - d, 3 + d, GREY)
            img.set(x + d, 3 + d, GREY)
            img.set(x - d, 20 - d, GREY)
            img.set(x + d, 20 - d, GREY)
    lines(img, [(0, 12)] * 5, x0=9)

    for number, image in images.items():
        image.write(os.path.join(out, '%d.png' % number))


if __name__ == '__main__':
    main()
