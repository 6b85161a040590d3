// What the content editor asks of a PDF font: its names, kind, embedding, writing mode and the
// style of the font program or of the font that stands in for it.
#pragma once

#include <string>

#include "pdfcore/font.h"

namespace qx::pdfcore {

struct PdfFontInfo {
    std::string baseName;     // /BaseFont
    std::string programName;  // the face name of the font program
    bool type3 = false;
    bool type1 = false;              // /Subtype /Type1 (or MMType1)
    bool standard = false;           // one of the 14 standard fonts, without a font file
    bool embedded = false;           // has a font file of its own
    bool cid = false;                // a composite (Type0) font
    bool vertical = false;           // writing mode 1
    bool unicodeCompatible = false;  // /ToUnicode or a standard encoding
    float italicAngle = 0;           // of the font descriptor
    int descriptorFlags = 0;         // /Flags of the font descriptor
    int substituteWeight = 400;      // of the font that stands in for a font without its program
    int substituteCharset = 1;
    bool programBold = false;  // the font program's own style flags
    bool programItalic = false;
};

PdfFontInfo pdfFontInfo(const PdfFont& font);

// True for the names of the 14 standard fonts ("Helvetica-Bold", "Times-Roman", ...).
bool isStandardFontName(const std::string& name);

}  // namespace qx::pdfcore
