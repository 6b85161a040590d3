#!/usr/bin/env python3
"""Writes a PDF of N text pages whose page tree is flat (one /Pages node holding every page) or
balanced (nodes of at most 16 kids).

usage: make_page_tree.py flat|balanced PAGES OUT.pdf
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_writer import pdf_bytes  # noqa: E402

shape, pages, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
fanout = 16
objs = {}  # number -> bytes
font, catalog, root = 1, 2, 3
objs[font] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
objs[catalog] = b"<< /Type /Catalog /Pages %d 0 R >>" % root
next_num = 4
page_nums = []
for i in range(pages):
    page, content = next_num, next_num + 1
    next_num += 2
    text = b"BT /F1 24 Tf 72 700 Td (Page %d of the tree) Tj 0 -40 Td (the end) Tj ET" % (i + 1)
    objs[content] = b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream"
    objs[page] = (b"<< /Type /Page /Parent %%PARENT%% /MediaBox [0 0 612 792] /Resources << /Font "
                  b"<< /F1 %d 0 R >> >> /Contents %d 0 R >>" % (font, content))
    page_nums.append(page)

parent = {}


def node(kids, count, num):
    objs[num] = b"<< /Type /Pages /Parent %%PARENT%% /Count %d /Kids [%s] >>" % (
        count, b" ".join(b"%d 0 R" % k for k in kids))
    for k in kids:
        parent[k] = num


if shape == "flat":
    node(page_nums, pages, root)
else:
    level = [(n, 1) for n in page_nums]
    while len(level) > fanout:
        up = []
        for s in range(0, len(level), fanout):
            group = level[s:s + fanout]
            num = next_num
            next_num += 1
            node([n for n, _ in group], sum(c for _, c in group), num)
            up.append((num, sum(c for _, c in group)))
        level = up
    node([n for n, _ in level], pages, root)

bodies = []
for num in range(1, next_num):
    body = objs[num]
    if num in parent:
        body = body.replace(b"%PARENT%", b"%d 0 R" % parent[num])
    else:
        body = body.replace(b" /Parent %PARENT%", b"")
    bodies.append(body)
open(path, "wb").write(pdf_bytes(bodies, catalog, b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"))
