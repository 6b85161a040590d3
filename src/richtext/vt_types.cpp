/*
 * Orders places in the text, gives word records their defaults and copies them. The comparisons
 * are layered: word order asks line order first, and line order asks section order, so an index
 * counts only where the ones above it tie. Both record copies are written out field by field, so a
 * field added to a struct is missing from the result unless its copy gains a line too.
 */
#include "richtext/vt_types.h"

namespace {

// Compares rather than subtracts, since the difference of two distant 32-bit values could
// overflow.
int compare(std::int32_t a, std::int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

int CFVT_WordPlace::SecCmp(const CFVT_WordPlace& wp) const
{
    return compare(nSecIndex, wp.nSecIndex);
}

int CFVT_WordPlace::LineCmp(const CFVT_WordPlace& wp) const
{
    const int s = SecCmp(wp);
    return s != 0 ? s : compare(nLineIndex, wp.nLineIndex);
}

int CFVT_WordPlace::WordCmp(const CFVT_WordPlace& wp) const
{
    const int l = LineCmp(wp);
    return l != 0 ? l : compare(nWordIndex, wp.nWordIndex);
}

CFVT_WordProps::CFVT_WordProps()
    : nFontIndex(-1)
    , fFontSize(0)
    , dwWordColor(0)
    , dwStrokeColor(0)
    , nScriptType(0)
    , nWordStyle(0)
    , fCharSpace(0)
    , fHorzScale(100.0f)
    , fWordSpace(0)
    , fExtraSpace(0)
    , fVertOffset(0)
    , nProperty14(0)
    , nCarriedIndex(-1)
    , fCarriedValue(0)
    , nCharCode(-1)
    , wAlpha(255)
    , nMarkGroup(-1)
{}

// The copy constructor consists of this assignment alone and sets no defaults first, so a number
// left out here would be indeterminate in a copied record.
CFVT_WordProps& CFVT_WordProps::operator=(const CFVT_WordProps& other)
{
    nFontIndex = other.nFontIndex;
    fFontSize = other.fFontSize;
    dwWordColor = other.dwWordColor;
    dwStrokeColor = other.dwStrokeColor;
    nScriptType = other.nScriptType;
    nWordStyle = other.nWordStyle;
    fCharSpace = other.fCharSpace;
    fHorzScale = other.fHorzScale;
    fWordSpace = other.fWordSpace;
    fExtraSpace = other.fExtraSpace;
    fVertOffset = other.fVertOffset;
    nProperty14 = other.nProperty14;
    nCarriedIndex = other.nCarriedIndex;
    fCarriedValue = other.fCarriedValue;
    nCharCode = other.nCharCode;
    wAlpha = other.wAlpha;
    nMarkGroup = other.nMarkGroup;
    sFontFamily = other.sFontFamily;
    return *this;
}

// The font index has no meaning until a reader fills it; -1 keeps it defined.
CFVT_WordData::CFVT_WordData()
    : Word(0)
    , wDisplayWord(0)
    , nDisplayOrder(0)
    , nCharset(1)
    , fAscent(0)
    , fDescent(0)
    , fWidth(0)
    , fJustify(0)
    , nFontIndex(-1)
    , fFontSize(0)
{}

CFVT_WordData& CopyTextFormatRecord(CFVT_WordData& target, const CFVT_WordData& source)
{
    target.Word = source.Word;
    target.wDisplayWord = source.wDisplayWord;
    target.nDisplayOrder = source.nDisplayOrder;
    target.nCharset = source.nCharset;
    target.WordPlace = source.WordPlace;
    target.ptWord = source.ptWord;
    target.fAscent = source.fAscent;
    target.fDescent = source.fDescent;
    target.fWidth = source.fWidth;
    target.fJustify = source.fJustify;
    target.nFontIndex = source.nFontIndex;
    target.fFontSize = source.fFontSize;
    target.WordProps = source.WordProps;
    return target;
}

CFVT_SectionData::CFVT_SectionData() = default;
