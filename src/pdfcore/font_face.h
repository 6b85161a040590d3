// What FreeType reads of one face of a font program: its names, metrics in font units, the
// OpenType OS/2 values (weight, embedding rights, selection bits, code pages, PANOSE) and the
// Unicode character map; what a font without those tables lacks is filled from its outlines.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct fz_context;
struct fz_font;

namespace qx::pdfcore {

struct FontFace {
    bool valid = false;
    std::string format;  // FreeType's name of the format: "TrueType", "CFF", "Type 1", ...
    int faceIndex = 0;   // within a collection
    std::u16string family, style, fullName, uniqueName, postscriptName;
    int unitsPerEm = 1000;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;    // the font's bounding box
    int ascender = 0, descender = 0, lineGap = 0;  // typographic; the descender is negative
    int winAscent = 0, winDescent = 0;
    int capHeight = 0, xHeight = 0;
    int avgCharWidth = 0, maxAdvance = 0;
    int underlinePosition = 0, underlineSize = 0, strikeoutPosition = 0, strikeoutSize = 0;
    double italicAngle = 0;  // degrees, negative leaning right
    int weight = 400;
    int fsType = 0;
    int fsSelection = 0;  // bit 0 italic, 5 bold, 6 regular
    bool hasOs2 = false;
    std::uint32_t codePages[2] = {0, 0};  // ulCodePageRange1 and 2
    std::uint8_t panose[10] = {};
    int familyClass = 0;  // sFamilyClass
    bool fixedPitch = false;
    bool symbolCmap = false;  // a Microsoft Symbol cmap and no Unicode one
    int glyphCount = 0;
    std::vector<std::pair<char32_t, int>> cmap;  // Unicode (or symbol code) → glyph, ascending
    // Advance widths in font units by glyph, for programs without sfnt tables (Type 1, bare CFF).
    std::vector<int> advances;
};

// The face `index` of the font program; not valid when FreeType cannot read it.
FontFace readFontFace(const std::string& program, int index = 0);

namespace detail {
// For src/pdfcore only: the face of a loaded font (not valid for a Type 3 font).
FontFace fontFaceOf(fz_context* ctx, fz_font* font);
}  // namespace detail

}  // namespace qx::pdfcore
