// What the document fonts list shows of a font: its names, kind, embedding and the font that
// stands in for it; and the font dictionaries that the pages and their forms use.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <optional>
#include <string>
#include <vector>

namespace qx::pdfcore {

struct FontSummary {
    std::string baseFont;  // /BaseFont
    std::string subtype;   // /Subtype; of the first descendant for a Type0 font
    std::string encoding;  // /Encoding as a name, else the /BaseEncoding of its dictionary
    bool type3 = false;
    bool embedded = false;  // has a font program of its own
    // The font that serves when the program is not embedded.
    std::string substituteFamily;
    bool substituteBold = false;
    bool substituteItalic = false;
    bool substituteTrueType = false;
};

// What the dictionary itself says (names, types, encoding, a font file of its own), without
// loading the font; the stand-in fields stay empty.
FontSummary describeFont(const Object& fontDict);
// The summary of a font dictionary loaded by MuPDF; empty when the font cannot be loaded.
std::optional<FontSummary> summarizeFont(const Document& document, const Object& fontDict);

// The entries of the /Font resources of every node of the page tree and of the form XObjects
// in each node's /XObject resources (one level deep), each dictionary once, in tree order.
std::vector<Object> documentFontDictionaries(const Document& document);

}  // namespace qx::pdfcore
