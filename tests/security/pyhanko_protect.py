#!/usr/bin/python3
"""A one-page PDF protected by pyHanko with AES-256 (revision 6), the user password given as
UTF-8 hexadecimal (pyHanko prepares it with SASLprep); the owner password is "owner".

Usage: pyhanko_protect.py PYHANKO_PYTHON OUT.pdf PASSWORD_HEX
Prints "written OUT.pdf"."""

import os
import sys

if os.environ.get("QX_PYHANKO_CHILD") != "1":
    os.environ["QX_PYHANKO_CHILD"] = "1"
    os.execv(sys.argv[1], [sys.argv[1], __file__] + sys.argv[1:])

from pyhanko.pdf_utils.writer import PdfFileWriter

out, password = sys.argv[2], bytes.fromhex(sys.argv[3]).decode("utf-8")
writer = PdfFileWriter()
from pyhanko.pdf_utils import generic
page = generic.DictionaryObject({
    generic.pdf_name("/Type"): generic.pdf_name("/Page"),
    generic.pdf_name("/MediaBox"): generic.ArrayObject(map(generic.NumberObject, (0, 0, 200, 200))),
})
writer.insert_page(page)
writer.encrypt("owner", password)
with open(out, "wb") as f:
    writer.write(f)
print("written", out)
