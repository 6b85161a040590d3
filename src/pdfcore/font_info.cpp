/*
 * Flattens what a font dictionary, its descriptor and the font's program say into one PdfFontInfo.
 * pdfFontInfo reads the dictionary first, then derives the flags that rest on earlier ones:
 * `standard` needs `type1`, `embedded` and `baseName` to be set before it. The weight, the charset
 * and the program fields keep their defaults when nothing supplies them.
 */
#include "pdfcore/font_info.h"

#include <array>

namespace qx::pdfcore {

bool isStandardFontName(const std::string& name)
{
    static const std::array<const char*, 14> names = {"Courier", "Courier-Bold", "Courier-Oblique",
        "Courier-BoldOblique", "Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
        "Helvetica-BoldOblique", "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
        "Symbol", "ZapfDingbats"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

PdfFontInfo pdfFontInfo(const PdfFont& font)
{
    PdfFontInfo info;
    const Object dict = font.dictionary();
    const std::string subtype = dict.get("Subtype").toName();
    info.baseName = dict.get("BaseFont").toName();
    info.type3 = subtype == "Type3";
    info.type1 = subtype == "Type1" || subtype == "MMType1";
    info.cid = subtype == "Type0";
    info.vertical = font.writingMode() != 0;
    Object descriptor = dict.get("FontDescriptor");
    // A composite font keeps its descriptor in the descendant, so the embedding test, angle, flags
    // and weight below all read that one.
    if (info.cid)
        descriptor = dict.get("DescendantFonts").at(0).get("FontDescriptor");
    info.embedded = descriptor.contains("FontFile") || descriptor.contains("FontFile2") ||
        descriptor.contains("FontFile3");
    info.standard = info.type1 && !info.embedded && isStandardFontName(info.baseName);
    const Object encoding = dict.get("Encoding");
    // /ToUnicode is enough for any kind of font; without it only a simple font with no encoding, a
    // listed one or an encoding dictionary counts.
    info.unicodeCompatible = dict.contains("ToUnicode") ||
        (!info.cid && !info.type3 &&
            (encoding.isNull() || encoding.isName("WinAnsiEncoding") ||
                encoding.isName("MacRomanEncoding") || encoding.isName("StandardEncoding") ||
                encoding.isDictionary()));
    info.italicAngle = float(descriptor.get("ItalicAngle").toReal());
    const int flags = int(descriptor.get("Flags").toInt());
    info.descriptorFlags = flags;
    // The sources are tried from the most explicit to the weakest guess; with none of them the
    // weight stays 400.
    if (descriptor.contains("FontWeight")) {
        info.substituteWeight = int(descriptor.get("FontWeight").toInt());
    } else if (flags & (1 << 18)) {
        info.substituteWeight = 700;  // ForceBold
    } else if (descriptor.contains("StemV")) {
        const int stem = int(descriptor.get("StemV").toInt());
        // The two slopes meet at 140: a stem of 80 gives 400, 139 gives 695 and 140 gives 4 * 140
        // + 140 = 700.
        info.substituteWeight = stem < 140 ? stem * 5 : stem * 4 + 140;
    }
    if (const auto& program = font.program()) {
        info.programName = program->family();
        info.programBold = program->isBold();
        info.programItalic = program->isItalic();
        if (program->substitute())
            info.substituteCharset = program->substitute()->charset;
    }
    return info;
}

}  // namespace qx::pdfcore
