// An edit's laid-out content as content-stream text: the text operators of a field or
// annotation appearance, and the filled rectangles of a selection.
#pragma once

#include "richtext/edit_fontmap.h"
#include "richtext/vt_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IFX_Edit;

// The fonts an appearance used, with the resource names ("FXF<index>") it calls them by.
using CFX_Edit_FontCache = std::vector<std::pair<CPDF_Font*, std::string>>;

// Text operators of a plain edit. With continuous 0 every character is placed and shown on its
// own; a sub-word other than 0 replaces every character (password fields).
std::string GetEditAppStream(IFX_Edit* edit, const CFX_FloatPoint& offset,
    const CFVT_WordRange* range, int continuous, char16_t subWord, CFX_Edit_FontCache* fontCache);
// Text operators of a rich edit: fonts, colours, scales and spacings per run, then the
// underline and strike-out lines. The sub-word is not used.
std::string GetRichEditAppStream(IFX_Edit* edit, const CFX_FloatPoint& offset,
    const CFVT_WordRange* range, int continuous, char16_t subWord, CFX_Edit_FontCache* fontCache);
// "x y w h re\nf\n" per word of a non-empty range.
std::string GetEditSelAppStream(
    IFX_Edit* edit, const CFX_FloatPoint& offset, const CFVT_WordRange* range);

std::string WriteFontOperator(const std::string& resourceName, float size);
std::string WriteTextShowOperator(const QByteArray& codes, int hex);
// The fill colour of a COLORREF (0x00BBGGRR).
std::string WriteFillColorOperator(std::int32_t color);
// A stroked line through the middle of the band, as wide as the band is high; the stroke colour
// first when it differs from the previous one.
std::string WriteDecorationLine(
    const CFX_FloatRect& band, std::int32_t color, std::int32_t previousColor);
// The font of a run's font index, entered in the cache; hex is set for fonts that must be
// embedded (their codes are written as hex strings).
CPDF_Font* GetRunFont(const QString& chars, IFX_Edit_FontMap* fontMap, int fontIndex,
    CFX_Edit_FontCache* fontCache, int* hex);
// A simple font without an encoding or a Unicode map of its own: its codes are the characters
// low bytes.
bool IsBareSingleByteFont(const CPDF_Font& font);
// The characters as codes of the font; characters without a code are dropped.
QByteArray EncodeRunChars(const QString& chars, CPDF_Font* font);

// The underline and strike-out bands of a word (edit space): left, right, and the band between
// two lines below the baseline, or through the middle of the glyphs.
CFX_FloatRect GetUnderlineRect(const CFVT_WordData& word);
CFX_FloatRect GetCrossoutRect(const CFVT_WordData& word);
// Unites the word's band for the style bit (0x2 underline, 0x4 strike-out) into the band, or
// replaces an empty band.
void AddDecorationBand(const CFVT_WordData& word, CFX_FloatRect& band, bool vertical, int bit);
