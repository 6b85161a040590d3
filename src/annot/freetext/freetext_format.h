// FreeTextFormat: the current text format of free-text annotations (font, size, colours, styles,
// paragraph settings), and its mapping to and from the rich-text engine's word and section
// records.
#pragma once

#include "annot/annot.h"

#include <QString>

#include <cstdint>

struct CFVT_SectionProps;
struct CFVT_WordProps;

struct FreeTextFormat {
    QString fontName = QStringLiteral("Helvetica");
    std::int32_t fontIndex = 0;
    std::int32_t charset = 0;
    float fontSize = 11.0f;
    COLORREF textColor = MakeColorRef(0, 0, 255);
    COLORREF borderColor = MakeColorRef(255, 0, 0);
    COLORREF fillColor = MakeColorRef(255, 255, 255);
    std::int32_t noFill = 0;
    std::int32_t bold = 0;
    std::int32_t italic = 0;
    std::int32_t strikeOut = 0;
    std::int32_t underline = 0;
    std::int32_t scriptType = 0;  // 0 normal, 1 superscript, 2 subscript
    std::int32_t alignment = 0;   // 0 left, 1 centre, 2 right
    float charSpace = 0.0f;
    std::int32_t horzScale = 100;  // percent
    float lineLeading = 0.0f;
    std::int32_t reserved = 100;
    std::int32_t direction = 0;  // 0 left to right, 1 right to left
};

// Assigns the font name, then the fields that follow it; returns `target`.
FreeTextFormat& CopyFreeTextFormat(FreeTextFormat& target, const FreeTextFormat& source);

// The word style bits of the format (underline, strike-out, italic, bold).
std::int32_t FreeTextWordStyle(const FreeTextFormat& format);

// The format into word properties: `fontIndex` as given, every field the format has no value
// for at its default.
void FreeTextFormatToWordProps(
    const FreeTextFormat& format, std::int32_t fontIndex, CFVT_WordProps& out);
// Word properties into the format; `charset` and `fontName` are the font map's answers for the
// word's font index (the name is taken only when the index is not -1).
void WordPropsToFreeTextFormat(const CFVT_WordProps& props, std::int32_t charset,
    const QString& fontName, FreeTextFormat& format);
// Paragraph properties of a paragraph break in the format.
void FreeTextFormatToSectionProps(const FreeTextFormat& format, CFVT_SectionProps& out);
void SectionPropsToFreeTextFormat(const CFVT_SectionProps& props, FreeTextFormat& format);
