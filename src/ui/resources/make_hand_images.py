#!/usr/bin/env python3
"""Writes the hand tool's images into png/: 365 (24 x 24, the tool pane and the large bar) and
383 (16 x 16, the small bar): an open hand, white with a dark outline.

Run from this folder; the images are committed, so the build does not need Python.
"""
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from shape_images import capsule, outline, paint, rounded  # noqa: E402

FILL = (255, 255, 255, 255)
EDGE = (46, 52, 54, 255)


def layers(size):
    edge = 1.2 / size
    palm = rounded(0.26, 0.44, 0.80, 0.94, 0.16)
    thumb = capsule(0.12, 0.46, 0.32, 0.72, 0.075)
    fingers = [capsule(x, top, x, 0.60, 0.068) for x, top in
               ((0.33, 0.24), (0.47, 0.10), (0.61, 0.12), (0.74, 0.26))]
    out = [(palm, FILL), (outline(palm, edge), EDGE), (thumb, FILL), (outline(thumb, edge), EDGE)]
    for finger in fingers:
        out += [(finger, FILL), (outline(finger, edge), EDGE)]
    # The palm over the fingers' roots.
    inner = rounded(0.26 + edge * 1.5, 0.56, 0.80 - edge * 1.5, 0.94 - edge * 1.5, 0.14)
    return out + [(inner, FILL)]


def main():
    out = os.path.join(HERE, 'png')
    for rid, size in ((365, 24), (383, 16)):
        paint(size, layers(size)).write(os.path.join(out, '%d.png' % rid))


if __name__ == '__main__':
    main()
