// Content-stream text made by the rich-text edit engine: the words of an edit, the font size of
// comb cells, and the face of a push button (caption by a temporary edit, icon by a temporary
// icon window).
#pragma once

#include "pdfcore/geometry.h"
#include "pdfcore/object.h"
#include "richtext/vt_types.h"
#include "widgets/widget_color.h"

#include <QByteArray>
#include <QString>

#include <set>

class IFX_Edit;
class IPWL_FontMap;
namespace qx::pdfcore {
class PdfFont;
}

// The content-stream text of the words of `range` (all words when null) moved by `offset`: the
// rich or the plain generator of the edit engine. `continuous` writes one run per line where the
// words follow each other; every character is written as `password` when that is not 0. The
// indexes of the fonts used are added to `usedFonts`. Empty for an empty edit.
QByteArray BuildEditAppStream(IFX_Edit* edit, const qx::pdfcore::Point& offset,
    const CFVT_WordRange* range = nullptr, bool continuous = true, char16_t password = 0,
    std::set<int>* usedFonts = nullptr);

// The filled rectangles of the words of a selection range; empty for an empty range.
QByteArray BuildEditSelAppStream(
    IFX_Edit* edit, const qx::pdfcore::Point& offset, const CFVT_WordRange* range);

// The words of `range` (all when null) as one text block, "BT\n", the fill colour, the text,
// "ET\n"; empty when they give no text.
QByteArray GetEditTextBlock(IFX_Edit* edit, const qx::pdfcore::Point& offset,
    const CPWL_WidgetColor& color, const CFVT_WordRange* range = nullptr, bool continuous = true,
    char16_t password = 0);

// The font size that fits one character per cell of a comb field from the font's bounding box;
// 0 without a font, for a standard font, or for a box without width or height.
float CalcCombFontSize(qx::pdfcore::PdfFont* font, const PWL_FloatRect& rect, int cells);

// Push-button layouts (/MK /TP).
inline constexpr int PPBL_LABEL = 0;
inline constexpr int PPBL_ICON = 1;
inline constexpr int PPBL_ICONTOPLABELBOTTOM = 2;
inline constexpr int PPBL_LABELTOPICONBOTTOM = 3;
inline constexpr int PPBL_ICONLEFTLABELRIGHT = 4;
inline constexpr int PPBL_LABELLEFTICONRIGHT = 5;
inline constexpr int PPBL_LABELOVERICON = 6;

// The caption and icon rectangles of a push button: `captionWidth` and `captionHeight` are the
// caption's natural extent; a font size below 0.0001 means automatic size. An empty rectangle
// (all zero) is left out.
struct PushButtonLayout {
    PWL_FloatRect caption;
    PWL_FloatRect icon;
};
PushButtonLayout CalcPushButtonLayout(const PWL_FloatRect& rect, int layout, bool hasIcon,
    float fontSize, float captionWidth, float captionHeight);

// The face of a push button in `rect`: the icon stream drawn by its /Name placed by the icon-fit
// dictionary `iconFit` (may be null), the caption in `textColor`, clipped to the button. Empty
// when neither yields text.
QByteArray GetPushButtonAppStream(const PWL_FloatRect& rect, IPWL_FontMap* fontMap, int fontIndex,
    const qx::pdfcore::Object& icon, const qx::pdfcore::Object& iconFit, const QString& caption,
    const CPWL_WidgetColor& textColor, float fontSize, int layout, int rtl,
    std::set<int>* usedFonts);
