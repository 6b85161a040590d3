// A print job of shapes for the virtual printer's tests: one A4 page of PostScript with filled and
// stroked shapes, a clip, dashes, an RGB photo, a 1-bit scan, a turned image, an axial shading
// (unless left out) and, where the interpreter allows it, a translucent square whose middle is at
// (435, 135) points.
#pragma once

#include <QByteArray>

namespace qx::fxc::test {

// One A4 page of drawing: filled and stroked shapes, a clip, dashes, an RGB photo, a 1-bit scan,
// a turned image, an axial shading and (where the interpreter allows it) a translucent square.
inline QByteArray shapesPostScript(bool shading = true)
{
    QByteArray photo, scan;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            photo += QByteArray::number(x * 32, 16).rightJustified(2, '0') +
                QByteArray::number(y * 32, 16).rightJustified(2, '0') +
                QByteArray::number(255 - x * 16, 16).rightJustified(2, '0');
    for (int y = 0; y < 16; ++y)
        scan += (y / 4) % 2 ? "F0F0" : "0F0F";
    return "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
           "<< /PageSize [595 842] >> setpagedevice\n"
           "1 0 0 setrgbcolor 72 650 150 100 rectfill\n"
           "0 0 1 setrgbcolor 6 setlinewidth 260 650 moveto 400 760 lineto 540 650 lineto "
           "closepath stroke\n"
           "gsave 72 450 moveto 222 450 lineto 147 600 lineto closepath clip "
           "0 0.6 0 setrgbcolor 72 450 150 150 rectfill grestore\n"
           "gsave [18 9] 0 setdash 5 setlinewidth 0 setgray 260 520 moveto 540 520 lineto "
           "stroke grestore\n"
           "gsave 72 260 translate 150 150 scale 8 8 8 [8 0 0 -8 0 8] {<" +
        photo +
        ">} false 3 colorimage grestore\n"
        "gsave 260 260 translate 120 120 scale 16 16 1 [16 0 0 -16 0 16] {<" +
        scan +
        ">} image grestore\n"
        "gsave 470 260 translate 30 rotate 80 80 scale 8 8 8 [8 0 0 -8 0 8] {<" +
        photo + ">} false 3 colorimage grestore\n" +
        (shading ? QByteArray("gsave 72 60 moveto 300 60 lineto 300 200 lineto 72 200 lineto "
                              "closepath clip << /ShadingType 2 /ColorSpace /DeviceRGB "
                              "/Coords [72 0 300 0] /Extend [true true] /Function << "
                              "/FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0 1] /N 1 "
                              ">> >> shfill grestore\n")
                 : QByteArray()) +
        "/.setfillconstantalpha where { pop gsave 0.5 .setfillconstantalpha 1 0 1 setrgbcolor "
        "360 60 150 150 rectfill grestore } if\n"
        "showpage\n%%EOF\n";
}

}  // namespace qx::fxc::test
