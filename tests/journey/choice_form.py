#!/usr/bin/python3
"""Writes the choice form of the form journeys with pikepdf: a combo box whose drop-down list
lies over a text field, a list box, a check box and two radio buttons, with export values and
Latin, Cyrillic and Arabic option texts. Fields have no appearance streams except the buttons.
Under the open list lie a square and a note too; beside the form, a note whose hover hint covers a
large check box.

usage: choice_form.py OUT.pdf
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String


def main(out):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 400))
    page = pdf.pages[0]
    helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1,
                                        BaseFont=Name.Helvetica, Encoding=Name.WinAnsiEncoding))

    def widget(**keys):
        d = Dictionary(Type=Name.Annot, Subtype=Name.Widget, F=4, P=page.obj,
                       DA=String("/Helv 12 Tf 0 g"),
                       MK=Dictionary(BC=Array([0, 0, 0]), BG=Array([1, 1, 1])), **keys)
        return pdf.make_indirect(d)

    def stream(content):
        return pdf.make_stream(content.encode(), Type=Name.XObject, Subtype=Name.Form,
                               BBox=Array([0, 0, 14, 14]))

    def states(on):
        mark = "q 0 g 3 3 8 8 re f Q"
        return Dictionary(N=Dictionary({"/" + on: stream(mark), "/Off": stream("")}),
                          D=Dictionary({"/" + on: stream(mark), "/Off": stream("")}))

    countries = Array([Array([String("de"), String("Deutschland")]),
                       Array([String("dk"), String("Dänemark")]),
                       Array([String("fr"), String("France")]),
                       Array([String("ru"), String("Россия")]),
                       Array([String("eg"), String("مصر")])])
    country = widget(FT=Name.Ch, Ff=131072, T=String("country"), Opt=countries,
                     V=String("fr"), Rect=Array([20, 350, 200, 370]))
    # Right under the combo box: its open list covers this field.
    city = widget(FT=Name.Tx, T=String("city"), V=String(""), Rect=Array([20, 326, 200, 346]))
    tree = widget(FT=Name.Ch, T=String("tree"), Opt=Array([String("Über"), String("Under"),
                                                          String("Ёлка")]),
                  V=String("Über"), Rect=Array([20, 250, 200, 286]))
    agree = widget(FT=Name.Btn, T=String("agree"), V=Name.Off, AS=Name.Off,
                   Rect=Array([20, 210, 34, 224]), AP=states("Yes"))
    size = pdf.make_indirect(Dictionary(FT=Name.Btn, Ff=49152, T=String("size"), V=Name.Off,
                                        Kids=Array()))
    small = widget(Parent=size, AS=Name.Off, Rect=Array([20, 170, 34, 184]), AP=states("S"))
    large = widget(Parent=size, AS=Name.Off, Rect=Array([60, 170, 74, 184]), AP=states("L"))
    del small["/DA"], large["/DA"]
    size.Kids = Array([small, large])
    # Comments drawn above the fields (later in /Annots): a square and a note under the list.
    square = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Square, F=4,
                                          Rect=Array([100, 306, 196, 322]), C=Array([1, 0, 0])))
    note = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, F=4, Name=Name.Note,
                                        Rect=Array([40, 288, 60, 308]), C=Array([1, 1, 0]),
                                        T=String("Ann"), Contents=String("Under")))
    # A note beside the form; its hint (below the pointer) lies over the check box "copy".
    hinted = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, F=4, Name=Name.Note,
                                          Rect=Array([230, 200, 250, 220]), C=Array([1, 1, 0]),
                                          T=String("Ann"), Contents=String("Hint")))
    copy = widget(FT=Name.Btn, T=String("copy"), V=Name.Off, AS=Name.Off,
                  Rect=Array([222, 120, 292, 196]), AP=states("Yes"))
    page.obj.Annots = Array([country, city, tree, agree, small, large, copy, square, note,
                             hinted])
    pdf.Root.AcroForm = Dictionary(Fields=Array([country, city, tree, agree, size, copy]),
                                   DA=String("/Helv 0 Tf 0 g"),
                                   DR=Dictionary(Font=Dictionary(Helv=helv)))
    pdf.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
