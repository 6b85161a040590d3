#!/usr/bin/env python3
"""Writes the theme's PNG images (nine-grid frames, image strips, the progress cross) into theme/
and the images of the full-screen bar and the read-mode button into png/.

Run from this folder; the images are committed, so the build does not need Python.
"""
import os
import struct
import zlib

MAGENTA = (255, 0, 255, 255)
CLEAR = (0, 0, 0, 0)


def rgb(hexcode, alpha=255):
    v = int(hexcode.lstrip('#'), 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255, alpha)


class Image:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # inclusive-exclusive
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.set(x, y0, c)
            self.set(x, y1 - 1, c)
        for y in range(y0, y1):
            self.set(x0, y, c)
            self.set(x1 - 1, y, c)

    def write(self, path):
        raw = b''.join(b'\0' + b''.join(struct.pack('BBBB', *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
        with open(path, 'wb') as f:
            f.write(png)


def tab_strip(fw, fh, fills, border, light):
    """Tabs side by side on magenta: a rounded top, a light edge on the left only."""
    img = Image(fw * len(fills), fh, MAGENTA)
    for i, fill in enumerate(fills):
        x0 = i * fw
        img.rect(x0 + 2, 1, x0 + fw - 2, fh, fill)
        img.rect(x0 + 1, 2, x0 + fw - 1, fh, fill)
        for x in range(x0 + 2, x0 + fw - 2):
            img.set(x, 0, border)
        for y in range(2, fh):
            img.set(x0, y, border)
            img.set(x0 + fw - 1, y, border)
        img.set(x0 + 1, 1, border)
        img.set(x0 + fw - 2, 1, border)
        for y in range(2, fh):
            img.set(x0 + 1, y, light)
    return img


def alpha_frames(fw, fh, fills, border):
    img = Image(fw * len(fills), fh, CLEAR)
    for i, fill in enumerate(fills):
        x0 = i * fw
        if fill is None:
            continue
        img.rect(x0 + 1, 1, x0 + fw - 1, fh - 1, fill)
        img.frame(x0, 0, x0 + fw, fh, border)
        # A lighter inner edge at the top and left.
        light = (255, 255, 255, 160)
        for x in range(x0 + 1, x0 + fw - 1):
            img.set(x, 1, light)
        for y in range(1, fh - 1):
            img.set(x0 + 1, y, light)
    return img


def glyph_strip(fw, fh, colours, draw):
    img = Image(fw, fh * len(colours), CLEAR)
    for i, c in enumerate(colours):
        draw(img, 0, i * fh, fw, fh, c)
    return img


def cross(img, x0, y0, w, h, c):
    n = min(w, h)
    ox, oy = x0 + (w - n) // 2, y0 + (h - n) // 2
    for k in range(3, n - 3):
        img.set(ox + k, oy + k, c)
        img.set(ox + k + 1, oy + k, c)
        img.set(ox + n - 1 - k, oy + k, c)
        img.set(ox + n - 2 - k, oy + k, c)


def bar(img, x0, y0, w, h, c):
    img.rect(x0 + 4, y0 + h - 5, x0 + w - 4, y0 + h - 3, c)


def box(img, x0, y0, w, h, c):
    img.frame(x0 + 4, y0 + 3, x0 + w - 4, y0 + h - 3, c)
    img.rect(x0 + 4, y0 + 3, x0 + w - 4, y0 + 5, c)


def check(img, x0, y0, w, h, c):
    pts = [(1, 7), (2, 8), (3, 9), (4, 8), (5, 7), (6, 6), (7, 5), (8, 4)]
    for x, y in pts:
        img.set(x0 + x, y0 + y, c)
        img.set(x0 + x, y0 + y + 1, c)


def dot(img, x0, y0, w, h, c):
    img.rect(x0 + 3, y0 + 5, x0 + 7, y0 + 9, c)
    img.rect(x0 + 2, y0 + 6, x0 + 8, y0 + 8, c)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'theme')
    os.makedirs(out, exist_ok=True)
    grey = rgb('#A0A0A0')
    white = rgb('#FFFFFF')
    images = {
        # Plain tabs: other hot, active hot, other, active.
        550: tab_strip(37, 22, [rgb('#F9F9F9'), rgb('#FFFFFF'), rgb('#EDEDED'), rgb('#FBFBFB')], grey, white),
        551: tab_strip(57, 24, [rgb('#EDEDED'), rgb('#FBFBFB'), rgb('#E4E4E4'), rgb('#F9F9F9'), white], grey, white),
        552: tab_strip(57, 24, [rgb('#FAFAFA'), rgb('#FFFFFF'), rgb('#EDEDED'), rgb('#F9F9F9'), white],
                       rgb('#C6CCD1'), white),
        553: tab_strip(57, 24, [rgb('#EDEDED'), rgb('#F9F9F9'), white, white], rgb('#4D4D4D'), white),
        573: alpha_frames(7, 7, [rgb('#FAFAFA')], rgb('#A6A7AA')),
        574: alpha_frames(55, 22, [rgb('#D6E4EE')], rgb('#9DB9CB')),
        576: alpha_frames(22, 19, [rgb('#E4ECF2'), rgb('#C9DAE5')], rgb('#9DB9CB')),
        580: alpha_frames(20, 20, [rgb('#D6E4EE'), rgb('#EDEDED')], rgb('#9DB9CB')),
        # Toolbar buttons: disabled checked, pushed, pressed style, checked hot, checked pushed.
        577: alpha_frames(22, 22, [rgb('#E4E4E4'), rgb('#C9DAE5'), rgb('#ADBFCC'), rgb('#D6E4EE'),
                                   rgb('#B9CEDC')], rgb('#8C8785')),
        584: alpha_frames(35, 31, [rgb('#F29D90'), rgb('#FBB8AE'), rgb('#FFD1A7'), None], rgb('#AEAEAE')),
        585: alpha_frames(55, 22, [rgb('#FAA197', 96)], rgb('#FAA197', 0)),
        548: alpha_frames(7, 28, [rgb('#FAFAFA')], rgb('#FAFAFA')),
    }
    close = Image(42, 14, rgb('#F4F4F4'))
    for i, c in enumerate([rgb('#505050'), rgb('#000000'), rgb('#CD6C00')]):
        cross(close, i * 14, 0, 14, 14, c)
    images[549] = close
    system = [rgb('#282828'), rgb('#282828'), rgb('#282828'), rgb('#A6A6A6')]
    images[559] = glyph_strip(17, 16, system, cross)
    images[567] = glyph_strip(17, 16, system, box)
    images[568] = glyph_strip(17, 16, system, bar)
    images[579] = glyph_strip(10, 14, [rgb('#282828'), rgb('#A6A6A6')], check)
    images[578] = glyph_strip(10, 14, [rgb('#282828'), rgb('#A6A6A6')], dot)
    cancel = Image(16, 16, CLEAR)
    cross(cancel, 0, 0, 16, 16, rgb('#EDEDED'))
    images[406] = cancel
    # The close mark of the active document tab.
    tab_close = Image(14, 14, CLEAR)
    cross(tab_close, 0, 0, 14, 14, rgb('#525252'))
    images[617] = tab_close
    for number, image in sorted(images.items()):
        image.write(os.path.join(out, '%d.png' % number))
    button_images()


def corner_arrows(img, inward, c):
    """Four short diagonal arrows in the corners of a 24 x 24 image, pointing in or out."""
    for cx, cy, dx, dy in ((3, 3, 1, 1), (20, 3, -1, 1), (3, 20, 1, -1), (20, 20, -1, -1)):
        for i in range(6):
            img.set(cx + dx * i, cy + dy * i, c)
            img.set(cx + dx * i + dx, cy + dy * i, c)
        hx, hy = (cx + dx * 6, cy + dy * 6) if inward else (cx, cy)
        sx, sy = (-dx, -dy) if inward else (dx, dy)
        for i in range(4):
            img.set(hx + sx * i, hy, c)
            img.set(hx, hy + sy * i, c)


def book(img, c, page, marker):
    """An open book of two pages with lines of text; a marker colour draws a ribbon."""
    img.rect(2, 5, 11, 19, page)
    img.rect(13, 5, 22, 19, page)
    img.frame(2, 5, 11, 19, c)
    img.frame(13, 5, 22, 19, c)
    img.rect(11, 6, 13, 19, c)
    for y in (8, 11, 14):
        img.rect(4, y, 9, y + 1, c)
        img.rect(15, y, 20, y + 1, c)
    if marker:
        img.rect(17, 2, 20, 9, marker)


def button_images():
    """The images of the full-screen bar and the read-mode button, served under :/png/."""
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'png')
    os.makedirs(out, exist_ok=True)
    exit_full = Image(24, 24, CLEAR)
    exit_full.rect(7, 7, 17, 17, rgb('#D6E4EE'))
    exit_full.frame(7, 7, 17, 17, rgb('#3A6EA5'))
    corner_arrows(exit_full, True, rgb('#202020'))
    read = Image(24, 24, CLEAR)
    book(read, rgb('#404040'), rgb('#FFFFFF'), None)
    leave = Image(24, 24, CLEAR)
    book(leave, rgb('#404040'), rgb('#FFFFFF'), rgb('#CD3A2A'))
    for number, image in ((1632, exit_full), (447, read), (440, leave)):
        image.write(os.path.join(out, '%d.png' % number))
    caption_icons(out)


def disc(img, c):
    for y in range(16):
        for x in range(16):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 7.2 ** 2:
                img.set(x, y, c)


def caption_icons(out):
    """The caption-bar icons 426 (information), 427 (warning) and 428 (error), 16 x 16."""
    white = rgb('#FFFFFF')
    info = Image(16, 16, CLEAR)
    disc(info, rgb('#2F6DB5'))
    info.rect(7, 3, 9, 5, white)
    info.rect(7, 6, 9, 13, white)
    warning = Image(16, 16, CLEAR)
    for y in range(1, 15):
        half = (y * 7) // 14
        warning.rect(7 - half, y, 9 + half, y + 1, rgb('#E8B020'))
    warning.rect(7, 5, 9, 10, rgb('#202020'))
    warning.rect(7, 11, 9, 13, rgb('#202020'))
    error = Image(16, 16, CLEAR)
    disc(error, rgb('#CD3A2A'))
    for i in range(4, 12):
        error.rect(i, i, i + 1, i + 1, white)
        error.rect(15 - i, i, 16 - i, i + 1, white)
    for number, image in ((426, info), (427, warning), (428, error)):
        image.write(os.path.join(out, '%d.png' % number))


if __name__ == '__main__':
    main()
