#!/usr/bin/python3
"""Writes a form with pikepdf whose multiline text field "story" holds one paragraph of about
1 MB (numbered sentences), with a short text field "after" below it; the value is written to a
text file too. Fields have no appearance streams. With --read, writes the value of "story" in a
PDF to the text file instead.

usage: long_field_form.py OUT.pdf VALUE.txt
       long_field_form.py --read IN.pdf VALUE.txt
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String


def write(out, value_out):
    parts = []
    size = 0
    n = 0
    while size < 1 << 20:
        n += 1
        s = "Sentence %d tells of the quick brown fox and the lazy dog. " % n
        parts.append(s)
        size += len(s)
    value = "".join(parts)
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 400))
    page = pdf.pages[0]
    helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1,
                                        BaseFont=Name.Helvetica, Encoding=Name.WinAnsiEncoding))

    def field(name, rect, flags, text):
        return pdf.make_indirect(Dictionary(
            Type=Name.Annot, Subtype=Name.Widget, F=4, P=page.obj, FT=Name.Tx, Ff=flags,
            T=String(name), V=String(text), Rect=Array(rect), DA=String("/Helv 10 Tf 0 g"),
            MK=Dictionary(BC=Array([0, 0, 0]), BG=Array([1, 1, 1]))))

    story = field("story", [20, 200, 280, 380], 4096, value)
    after = field("after", [20, 160, 280, 180], 0, "")
    page.obj.Annots = Array([story, after])
    pdf.Root.AcroForm = Dictionary(Fields=Array([story, after]), DA=String("/Helv 0 Tf 0 g"),
                                   DR=Dictionary(Font=Dictionary(Helv=helv)))
    pdf.save(out)
    with open(value_out, "w", encoding="utf-8") as f:
        f.write(value)


def read(path, value_out):
    with pikepdf.open(path) as pdf:
        for f in pdf.Root.AcroForm.Fields:
            if str(f.T) == "story":
                with open(value_out, "w", encoding="utf-8") as out:
                    out.write(str(f.V))
                return 0
    return 1


if __name__ == "__main__":
    if sys.argv[1] == "--read":
        sys.exit(read(sys.argv[2], sys.argv[3]))
    write(sys.argv[1], sys.argv[2])
