// The text format the content-editing tools keep for the caret or selection: what the format
// commands compare against and what typed text is given.
#pragma once

#include <QString>

#include <cstdint>

struct FormatInfo {
    // Style bits of the words.
    static constexpr int kUnderline = 0x2;
    static constexpr int kStrikeOut = 0x4;
    static constexpr int kItalic = 0x40;
    static constexpr int kBold = 0x40000;
    // The render mode that stands for synthetic bold.
    static constexpr int kSyntheticBold = 11;

    QString fontName = QStringLiteral("Helvetica");
    int fontIndex = 0;
    float fontSize = 9.0f;
    int alignment = 0;  // 0 left, 1 centre, 2 right
    int styleFlags = 0;
    int script = 0;  // 0 normal, 1 superscript, 2 subscript
    std::uint32_t color = 0;
    float lineLeading = 0;
    float lineIndent = 0;
    float charSpace = 0;
    int horzScale = 100;
    int bold = 0;
    int italic = 0;
    int charset = 1;
    float wordValue = 0;
    float rise = 0;
    QString displayName = QStringLiteral("Helvetica");
    int renderMode = 0;
    std::uint32_t strokeColor = 0;
    QString chosenName = QStringLiteral("Helvetica");
    float strokeWidth = 0;
    int markGroup = -1;  // the marked content the caret's text was read in (nMarkGroup)
};
