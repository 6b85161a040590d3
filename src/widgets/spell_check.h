// Spell-check marks and word ranges of an edit: the scan for misspelled Latin words, the red
// zigzag under a range (on a device or as content-stream text), the word around a place, the
// point of a place and the overlap of two ranges.
#pragma once

#include "platform/render_device.h"
#include "richtext/vt_types.h"
#include "widgets/widget_color.h"

#include <QByteArray>

#include <vector>

class IFX_Edit;
class IFX_Edit_Iterator;

// The owner's spell checker.
class IPWL_SpellCheck {
public:
    virtual ~IPWL_SpellCheck() = default;
    // Non-zero when `word` (the letters' code-page bytes) is spelled correctly.
    virtual int CheckWord(const QByteArray& word) = 0;
    // The replacements offered for a misspelled word, as UTF-8.
    virtual void SuggestWords(const QByteArray& word, std::vector<QByteArray>& out)
    {
        (void)word;
        (void)out;
    }
};

// Letters of the Latin words that are spell-checked and selected as words.
bool IsLatinWordLetter(char16_t ch);
bool IsArabicWordLetter(char16_t ch);

// The misspelled words of `range` (from the start without one), in order.
std::vector<CFVT_WordRange> FindMisspelledWords(
    IFX_Edit* edit, IPWL_SpellCheck* checker, const CFVT_WordRange* range);

void DrawSpellCheckMarks(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    IFX_Edit* edit, const PWL_FloatRect& clip, const PWL_FloatPoint& offset,
    const CFVT_WordRange* range, IPWL_SpellCheck* checker);
QByteArray GetSpellCheckAppStream(IFX_Edit* edit, IPWL_SpellCheck* checker,
    const PWL_FloatPoint& offset, const CFVT_WordRange* range);

void AddSquiggleForRange(qx::platform::PathData& path, IFX_Edit* edit, const CFVT_WordRange& range);
void AddSquigglePoints(qx::platform::PathData& path, float xStart, float xEnd, float y, float step);
QByteArray GetRangeSquiggleText(
    IFX_Edit_Iterator* it, const PWL_FloatPoint& offset, const CFVT_WordRange& range);
QByteArray GetSquiggleText(float xStart, float xEnd, float y, float step);

CFVT_WordRange GetWordRangeAtPlace(
    IFX_Edit* edit, const CFVT_WordPlace& place, bool delimited, bool arabic);
CFVT_WordRange GetWordRangeAtPlaceEx(
    IFX_Edit* edit, const CFVT_WordPlace& place, bool latin, bool arabic);
// The lower right corner of the word at `place`; (0, 0) without one.
PWL_FloatPoint GetWordPlacePoint(IFX_Edit* edit, const CFVT_WordPlace& place);
// The overlap of two ranges; all -1 when they do not meet.
CFVT_WordRange IntersectWordRanges(const CFVT_WordRange& a, const CFVT_WordRange& b);
