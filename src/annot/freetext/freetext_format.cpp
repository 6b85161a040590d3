/*
 * Converts between one flat text format and the rich-text engine's two records. Font, size, text
 * colour, styles, script and spacing travel through the word record, while alignment, leading and
 * direction travel through the section record, so a full round trip needs both pairs of functions.
 * Border colour, fill settings and the reserved value pass through neither and move only by the
 * plain copy.
 */
#include "annot/freetext/freetext_format.h"

#include "richtext/vt_types.h"

// A field added to the struct must be added here too, or the target silently keeps its old value.
FreeTextFormat& CopyFreeTextFormat(FreeTextFormat& target, const FreeTextFormat& source)
{
    target.fontName = source.fontName;
    target.fontIndex = source.fontIndex;
    target.charset = source.charset;
    target.fontSize = source.fontSize;
    target.textColor = source.textColor;
    target.borderColor = source.borderColor;
    target.fillColor = source.fillColor;
    target.noFill = source.noFill;
    target.bold = source.bold;
    target.italic = source.italic;
    target.strikeOut = source.strikeOut;
    target.underline = source.underline;
    target.scriptType = source.scriptType;
    target.alignment = source.alignment;
    target.charSpace = source.charSpace;
    target.horzScale = source.horzScale;
    target.lineLeading = source.lineLeading;
    target.reserved = source.reserved;
    target.direction = source.direction;
    return target;
}

// Underline plus bold, for example, gives kVT_StyleUnderline | kVT_StyleBold; no flags give 0.
std::int32_t FreeTextWordStyle(const FreeTextFormat& format)
{
    std::int32_t style = 0;
    if (format.underline)
        style |= kVT_StyleUnderline;
    if (format.strikeOut)
        style |= kVT_StyleStrikeOut;
    if (format.italic)
        style |= kVT_StyleItalic;
    if (format.bold)
        style |= kVT_StyleBold;
    return style;
}

void FreeTextFormatToWordProps(
    const FreeTextFormat& format, std::int32_t fontIndex, CFVT_WordProps& out)
{
    out = CFVT_WordProps();
    // The format's own fontIndex is ignored here.
    out.nFontIndex = fontIndex;
    out.fFontSize = format.fontSize;
    out.dwWordColor = std::int32_t(format.textColor);
    out.nScriptType = format.scriptType;
    out.nWordStyle = FreeTextWordStyle(format);
    out.fCharSpace = format.charSpace;
    out.fHorzScale = float(format.horzScale);
}

void WordPropsToFreeTextFormat(const CFVT_WordProps& props, std::int32_t charset,
    const QString& fontName, FreeTextFormat& format)
{
    format.fontIndex = props.nFontIndex;
    format.charset = charset;
    // With -1 the previous name stays, although the index and charset are already overwritten.
    if (props.nFontIndex != -1)
        format.fontName = fontName;
    format.fontSize = props.fFontSize;
    format.textColor = COLORREF(props.dwWordColor);
    format.scriptType = props.nScriptType;
    format.charSpace = props.fCharSpace;
    // The cast drops the fraction: 99.6 becomes 99.
    format.horzScale = std::int32_t(props.fHorzScale);
    // Clear bits reset their flags, so no earlier style lingers.
    format.bold = (props.nWordStyle & kVT_StyleBold) ? 1 : 0;
    format.italic = (props.nWordStyle & kVT_StyleItalic) ? 1 : 0;
    format.strikeOut = (props.nWordStyle & kVT_StyleStrikeOut) ? 1 : 0;
    format.underline = (props.nWordStyle & kVT_StyleUnderline) ? 1 : 0;
}

void FreeTextFormatToSectionProps(const FreeTextFormat& format, CFVT_SectionProps& out)
{
    out = CFVT_SectionProps();
    out.fLineLeading = format.lineLeading;
    out.fLineIndent = 0;
    out.nAlignment = format.alignment;
    // Set whatever the format holds, and not read back.
    out.bSoftReturn = 1;
    out.nDirection = format.direction ? 1 : 0;
}

// Fields outside these three keep their values.
void SectionPropsToFreeTextFormat(const CFVT_SectionProps& props, FreeTextFormat& format)
{
    format.alignment = props.nAlignment;
    format.lineLeading = props.fLineLeading;
    format.direction = props.nDirection;
}
