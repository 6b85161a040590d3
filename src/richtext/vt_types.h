// Records of the variable text: places and ranges, rich-text properties, and the records
// through which its iterator hands out words, lines and sections.
//
// Rectangles are the PDF core's (CFX_FloatRect): x0 is the left, x1 the right, y0 the bottom
// and y1 the top edge. In plate space y grows upwards; in the text-local and section-local
// frames it grows downwards, so there the bottom is the larger value.
#pragma once

#include <QString>

#include "pdfcore/geometry.h"

#include <cstdint>

using CFX_FloatRect = qx::pdfcore::Rect;
using CFX_FloatPoint = qx::pdfcore::Point;

// A rectangle given by its edges in the order the engine names them.
inline CFX_FloatRect VT_Rect(float left, float right, float bottom, float top)
{
    return CFX_FloatRect {left, bottom, right, top};
}

// Two floats are equal when they differ by less than 0.0001.
inline bool VT_FloatEqual(float a, float b)
{
    const float d = a - b;
    return d > -0.0001f && d < 0.0001f;
}

// The marker word: a soft line end, or a placeholder for other subsystems.
inline constexpr char16_t kVT_MarkerWord = 0xFFFE;
// The display character of a word that is not shown.
inline constexpr char16_t kVT_HiddenWord = 0xFFF8;

// A position in a variable text: the gap after word nWordIndex of section nSecIndex, on line
// nLineIndex. -1 means none; word index -1 is the start of the section (or of the line).
struct CFVT_WordPlace {
    std::int32_t nSecIndex = -1;
    std::int32_t nLineIndex = -1;
    std::int32_t nWordIndex = -1;

    CFVT_WordPlace() = default;
    CFVT_WordPlace(std::int32_t sec, std::int32_t line, std::int32_t word)
        : nSecIndex(sec)
        , nLineIndex(line)
        , nWordIndex(word)
    {}

    void Default() { nSecIndex = nLineIndex = nWordIndex = -1; }

    // -1, 0 or 1, comparing section, line, then word.
    int WordCmp(const CFVT_WordPlace& wp) const;
    // The same over section and line only.
    int LineCmp(const CFVT_WordPlace& wp) const;
    // The same over the section only.
    int SecCmp(const CFVT_WordPlace& wp) const;

    friend bool operator==(const CFVT_WordPlace&, const CFVT_WordPlace&) = default;
};

struct CFVT_WordRange {
    CFVT_WordPlace BeginPos;
    CFVT_WordPlace EndPos;

    CFVT_WordRange() = default;
    CFVT_WordRange(const CFVT_WordPlace& begin, const CFVT_WordPlace& end)
        : BeginPos(begin)
        , EndPos(end)
    {}
    void Reset()
    {
        BeginPos.Default();
        EndPos.Default();
    }
    void Set(const CFVT_WordPlace& begin, const CFVT_WordPlace& end)
    {
        BeginPos = begin;
        EndPos = end;
    }
};

// Properties of a section (rich text only).
struct CFVT_SectionProps {
    float fLineLeading = 0;
    float fLineIndent = 0;
    std::int32_t nAlignment = 0;  // 0 left, 1 centre, 2 right, 3 justified
    std::int32_t bSoftReturn = 1;
    std::int32_t nDirection = 0;  // 0 left to right, 1 right to left
};

// Style flags of CFVT_WordProps::nWordStyle.
inline constexpr std::int32_t kVT_StyleUnderline = 0x2;
inline constexpr std::int32_t kVT_StyleStrikeOut = 0x4;
inline constexpr std::int32_t kVT_StyleItalic = 0x40;
inline constexpr std::int32_t kVT_StyleNoMetrics = 0x100;
// A stand-in's ascent and descent count only on a line without a word of its own metrics.
inline constexpr std::int32_t kVT_StyleFallbackMetrics = 0x200;
inline constexpr std::int32_t kVT_StyleBold = 0x40000;
// On a marker after a hyphen: the hyphen ended a line of the page inside a word. The word may
// break there (showing the hyphen); elsewhere on a line it is written joined, the hyphen unshown.
inline constexpr std::int32_t kVT_StyleHyphenBreak = 0x800;

// Properties of a word (rich text only).
struct CFVT_WordProps {
    std::int32_t nFontIndex;
    float fFontSize;
    std::int32_t dwWordColor;
    std::int32_t dwStrokeColor;
    std::int32_t nScriptType;  // 0 normal, 1 superscript, 2 subscript
    std::int32_t nWordStyle;
    float fCharSpace;
    float fHorzScale;
    float fWordSpace;
    float fExtraSpace;
    float fVertOffset;
    std::int32_t nProperty14;
    std::int32_t nCarriedIndex;
    float fCarriedValue;
    std::int32_t nCharCode;  // -1: the word is its character, else this code of its font
    std::uint16_t wAlpha;
    // The group of marked content (structure) the word was read in, which the text objects
    // written of it take; -1 for none. Runs never join two groups.
    std::int32_t nMarkGroup;
    // The font family the rich text named (perhaps shown in a stand-in font), written back
    // while the word's font is not changed; empty when none was named.
    QString sFontFamily;

    CFVT_WordProps();
    CFVT_WordProps(const CFVT_WordProps& other) { *this = other; }
    CFVT_WordProps& operator=(const CFVT_WordProps& other);
};

// A word as the iterator hands it out, in plate space.
struct CFVT_WordData {
    char16_t Word;
    char16_t wDisplayWord;
    std::int32_t nDisplayOrder;
    std::int32_t nCharset;
    CFVT_WordPlace WordPlace;
    CFX_FloatPoint ptWord;
    float fAscent;
    float fDescent;
    float fWidth;
    // The room the justification of its line puts before the word, beyond its extra space.
    float fJustify;
    std::int32_t nFontIndex;
    float fFontSize;
    CFVT_WordProps WordProps;

    CFVT_WordData();
};

// Copies a word record field by field; returns the target.
CFVT_WordData& CopyTextFormatRecord(CFVT_WordData& target, const CFVT_WordData& source);

// A section as the iterator hands it out, in plate space.
struct CFVT_SectionData {
    CFVT_WordPlace SecPlace;
    CFX_FloatRect rcSection;
    CFVT_SectionProps SecProps;
    CFVT_WordProps WordProps;

    CFVT_SectionData();
};

// A line as the iterator hands it out, in plate space.
struct CFVT_LineData {
    CFVT_WordPlace LinePlace;
    CFVT_WordPlace LineEnd;
    CFX_FloatPoint ptLine;
    float fLineWidth = 0;
    float fLineAscent = 0;
    float fLineDescent = 0;
};
