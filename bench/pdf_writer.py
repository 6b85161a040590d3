"""Lays out a PDF from its objects' bodies, numbered 1, 2, ... in the order given: the header, the
objects, the cross-reference table and the trailer."""


def pdf_bytes(objs, root=1, header=b"%PDF-1.7\n"):
    out = bytearray(header)
    offsets = []
    for i, body in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    size = len(objs) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer << /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, xref)
    return bytes(out)
