"""Anti-aliased icons from shapes in a 0..1 square, written with the theme images' PNG writer.

A shape is a function (x, y) -> bool on the unit square; paint() takes layers (shape, colour),
later layers over earlier ones, 4 x 4 samples per pixel. outline() rings a shape.
"""
import math

from make_theme_images import Image

SAMPLES = 4


def capsule(ax, ay, bx, by, r):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1)))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= r
    return inside


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return x0 <= x <= x1 and y0 <= y <= y1 and math.hypot(x - cx, y - cy) <= r
    return inside


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in <= math.hypot(x - cx, y - cy) <= r_out


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def grown(shape, d):
    steps = [(math.cos(a) * d, math.sin(a) * d) for a in [i * math.pi / 6 for i in range(12)]]
    return lambda x, y: shape(x, y) or any(shape(x + dx, y + dy) for dx, dy in steps)


def outline(shape, d):
    return minus(grown(shape, d), shape)


def paint(size, layers):
    img = Image(size, size, (0, 0, 0, 0))
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    c = None
                    for shape, colour in layers:
                        if shape(x, y):
                            c = colour
                    if c:
                        w = c[3] / 255.0
                        acc[0] += c[0] * w
                        acc[1] += c[1] * w
                        acc[2] += c[2] * w
                        acc[3] += w
            n = SAMPLES * SAMPLES
            if acc[3] > 0:
                img.set(px, py, (round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                                 round(acc[2] / acc[3]), round(255 * acc[3] / n)))
    return img


def grey(layers):
    def to_grey(c):
        v = round(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2])
        v = 128 + (v - 128) // 2
        return (v, v, v, c[3])
    return [(s, to_grey(c)) for s, c in layers]
