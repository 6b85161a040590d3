// Layout: measures, line breaking and placing, comb cells, section stacking, automatic size.
#include "richtext/variable_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace {

bool inRange(char16_t c, char16_t lo, char16_t hi)
{
    return c >= lo && c <= hi;
}

// Whole blocks are taken, so the multiplication sign 0xD7 and the division sign 0xF7 count as
// letters here. IsWordBreakBetween keeps two such characters in a row on one line.
bool isLatinOrDigit(char16_t c)
{
    return inRange(c, 'A', 'Z') || inRange(c, 'a', 'z') || inRange(c, '0', '9') ||
        inRange(c, 0xC0, 0xFF) || inRange(c, 0x100, 0x24F) || inRange(c, 0x1E00, 0x1EFF) ||
        inRange(c, 0x2C60, 0x2C7F) || inRange(c, 0xA720, 0xA7FF) || inRange(c, 0xFF21, 0xFF3A) ||
        inRange(c, 0xFF41, 0xFF5A);
}

// A marker sits in the word array and takes up an index like a character, but OutputLines gives it
// no position. Loops over word indexes must therefore expect it between ordinary words.
bool isMarker(const CFVT_WordInfo& w)
{
    return w.Word == kVT_MarkerWord;
}

// The style bit sits in the word's properties, so a marker without properties counts as an
// ordinary kept break. The difference matters in SplitLines, where a kept break ends the line
// under soft returns and a hyphen break does not.
bool isHyphenBreak(const CFVT_WordInfo& w)
{
    return isMarker(w) && w.pWordProps && (w.pWordProps->nWordStyle & kVT_StyleHyphenBreak);
}

// Whether word i is a hyphen the page ended a line with inside a word (shown only at a line end).
bool isOptionalHyphen(const CFVT_WordArray& words, int i)
{
    const CFVT_WordInfo* w = words.GetAt(i);
    const CFVT_WordInfo* n = words.GetAt(i + 1);
    return w && n && (w->Word == u'-' || w->Word == 0x2010) && isHyphenBreak(*n);
}

// This is the state OutputLines leaves on a hyphen that did not end its line. SplitLines looks for
// it to show the hyphen again before measuring, since GetWordWidth answers 0 while it is hidden.
bool isHiddenHyphen(const CFVT_WordInfo& w)
{
    return (w.Word == u'-' || w.Word == 0x2010) && w.wDisplayWord == kVT_HiddenWord;
}

// When typesetting, such a word still adds its width to the line but has no say in the line's
// ascent or descent. The trial measuring in SplitLines does not ask this and counts the word like
// the others.
bool noMetrics(const CFVT_WordInfo& w)
{
    return (w.pWordProps && (w.pWordProps->nWordStyle & kVT_StyleNoMetrics)) || isMarker(w);
}

bool fallbackMetrics(const CFVT_WordInfo& w)
{
    return w.pWordProps && (w.pWordProps->nWordStyle & kVT_StyleFallbackMetrics);
}

// The size steps of the automatic font size.
constexpr float kFontSizeSteps[] = {4, 6, 8, 9, 10, 12, 14, 18, 20, 25, 30, 35, 40, 45, 50, 55, 60,
    70, 80, 90, 100, 110, 120, 130, 144};

}  // namespace

// The no-break space 0xA0 is not in this set. Followed by a letter it gives no break in
// IsWordBreakBetween, whereas a plain space followed by a letter does.
bool VT_IsSpaceWord(char16_t c)
{
    return c == 0x09 || c == 0x20 || c == 0x3000;
}

// Two of these side by side may be parted by a line break without any space, which
// IsWordBreakBetween grants by falling through to its last line. The range from 0x3040 to 0x9FBF
// runs over kana and ideographs in one piece.
bool IsCJKCharacter(char16_t c)
{
    return inRange(c, 0x1100, 0x11FF) || inRange(c, 0x2E80, 0x2FFF) || inRange(c, 0x3040, 0x9FBF) ||
        inRange(c, 0xAC00, 0xD7AF) || inRange(c, 0xF900, 0xFAFF) || inRange(c, 0xFE30, 0xFE4F) ||
        c == 0x3005 || c == 0x3006 || inRange(c, 0x3021, 0x3029) || inRange(c, 0x3031, 0x3035) ||
        inRange(c, 0xFF66, 0xFF9D);
}

// A sign that belongs to what follows it. CheckBreak lets a line break before one and then holds
// back breaks until a character other than a space or another opening sign has gone by, so "(" is
// not left alone at a line's end.
bool IsOpenPunctuation(char16_t c)
{
    switch (c) {
    case '(':
    case '[':
    case '{':
    case 0x01:
    case 0x03:
    case 0x2018:
    case 0x201C:
    case 0x300A:
    case 0x300C:
    case 0x300E:
    case 0x3010:
    case 0x3014:
    case 0x3016:
    case 0x3018:
    case 0x301A:
    case 0xFF08:
    case 0xFF3B:
    case 0xFF5B:
    case 0xFF62:
        return true;
    default:
        return false;
    }
}

// As the second character of a pair these forbid a break, which keeps a comma or closing bracket
// off the start of a line. Opening brackets are listed too, but CheckBreak deals with them before
// it asks IsWordBreakBetween.
bool IsPunctuationChar(char16_t c)
{
    switch (c) {
    case '!':
    case '"':
    case '\'':
    case '(':
    case ')':
    case ',':
    case '-':
    case '.':
    case ':':
    case ';':
    case '?':
    case '[':
    case ']':
    case '{':
    case '}':
    case 0x96:
    case 0xB4:
    case 0xB8:
    case 0x2044:
    case 0x3005:
    case 0xFE63:
    case 0xFF01:
    case 0xFF02:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF0F:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1F:
    case 0xFF3B:
    case 0xFF3D:
    case 0xFF40:
    case 0xFF9E:
    case 0xFF9F:
        return true;
    default:
        break;
    }
    return inRange(c, 0x01, 0x04) || inRange(c, 0x80, 0x94) || inRange(c, 0x2010, 0x2013) ||
        inRange(c, 0x2018, 0x201F) || inRange(c, 0x2032, 0x2037) || inRange(c, 0x203C, 0x203E) ||
        inRange(c, 0x3001, 0x3003) || inRange(c, 0x3009, 0x3011) || inRange(c, 0x3014, 0x301B) ||
        inRange(c, 0x301D, 0x301F) || inRange(c, 0xFE50, 0xFE5E) || inRange(c, 0xFF07, 0xFF09) ||
        inRange(c, 0xFF5B, 0xFF5D) || inRange(c, 0xFF61, 0xFF65);
}

// These hold together what stands on both sides. In "well-known" neither the pair "l-" nor the
// pair "-k" may be parted, so an ordinary hyphen is no place to break.
bool IsJoinPunctuation(char16_t c)
{
    return c == '\'' || c == ',' || c == '-' || c == '.' || c == '/' || c == 0x06 || c == 0x2019 ||
        c == 0x201D;
}

// A currency or number sign stays with what comes after it: no break falls between "$" and "5",
// while one is allowed between "a" and "$".
bool IsPrefixSymbol(char16_t c)
{
    return c == '$' || c == 0x80 || inRange(c, 0xA2, 0xA5) || inRange(c, 0x20A0, 0x20CF) ||
        c == 0xFE69 || c == 0xFF04 || c == 0xFFE0 || c == 0xFFE1 || c == 0xFFE5 || c == 0xFFE6 ||
        c == 0x2116;
}

// Answers 1 when a line may break between the two characters and 0 when not. The order of the
// tests matters, since the first that applies decides. For "a b" the pair of "a" and the space
// gives 0 and the pair of the space and "b" gives 1, so spaces stay at the end of the line before.
int IsWordBreakBetween(char16_t prev, char16_t cur)
{
    if (prev == kVT_MarkerWord || cur == kVT_MarkerWord)
        return 1;
    if (isLatinOrDigit(prev) && isLatinOrDigit(cur))
        return 0;
    if (VT_IsSpaceWord(cur) || IsPunctuationChar(cur))
        return 0;
    // Most joining signs are punctuation as well and have already been answered with 0. What gets
    // this far is a sign such as "/", which may start a line when a space comes before it.
    if (VT_IsSpaceWord(prev) && IsJoinPunctuation(cur))
        return 1;
    if (IsJoinPunctuation(prev) || IsJoinPunctuation(cur))
        return 0;
    // Two characters that are neither spaces, punctuation nor CJK stay together unless the second
    // is a prefix symbol. A prefix symbol in front holds on to whatever follows, an ideograph
    // included. What remains, such as two ideographs or a letter next to one, may be parted.
    if (!VT_IsSpaceWord(prev) && !IsPunctuationChar(prev) &&
        (IsPrefixSymbol(prev) ||
            (!IsPrefixSymbol(cur) && !IsCJKCharacter(prev) && !IsCJKCharacter(cur))))
        return 0;
    return 1;
}

// ---- measures ----

int CFX_VariableText::GetDefaultFontIndex() const
{
    return m_pVTProvider ? m_pVTProvider->GetDefaultFontIndex() : -1;
}

int CFX_VariableText::GetProviderWordFontIndex(
    char16_t word, int fontIndex, int style, int extra, int charset) const
{
    return m_pVTProvider ? m_pVTProvider->GetWordFontIndex(
                               word, fontIndex, style, extra, charset, m_bVerticalWriting)
                         : -1;
}

int CFX_VariableText::GetFontWritingMode(int fontIndex) const
{
    return m_pVTProvider ? m_pVTProvider->GetFontWritingMode(fontIndex) : 0;
}

// Word properties count only in rich text. In plain text, or for a word without properties, the
// text-wide value applies. The getters for size, spacing and scale follow the same rule, so layout
// code should ask them and not read the properties directly.
int CFX_VariableText::GetWordFontIndex(const CFVT_WordInfo& word) const
{
    return m_bRichText && word.pWordProps ? word.pWordProps->nFontIndex : word.nFontIndex;
}

// Superscripts and subscripts are drawn at 0.665 of their size, so a 12 point one measures 7.98.
// With actual set the full 12 is answered; typesetting uses that for a line's ascent and descent,
// so a small raised word does not make its line lower.
float CFX_VariableText::GetWordFontSize(const CFVT_WordInfo& word, bool actual) const
{
    if (m_bRichText && word.pWordProps) {
        if (word.pWordProps->nScriptType == 0 || actual)
            return word.pWordProps->fFontSize;
        return word.pWordProps->fFontSize * 0.665f;
    }
    return m_fFontSize;
}

float CFX_VariableText::GetCharSpace(const CFVT_WordInfo& word) const
{
    return m_bRichText && word.pWordProps ? word.pWordProps->fCharSpace : m_fCharSpace;
}

float CFX_VariableText::GetHorzScale(const CFVT_WordInfo& word) const
{
    return m_bRichText && word.pWordProps ? word.pWordProps->fHorzScale : m_fHorzScale;
}

float CFX_VariableText::GetWordSpace(const CFVT_WordInfo& word) const
{
    return m_bRichText && word.pWordProps ? word.pWordProps->fWordSpace : m_fWordSpace;
}

float CFX_VariableText::GetLineLeading(const CFVT_SectionInfo& info) const
{
    return m_bRichText && info.pSecProps ? info.pSecProps->fLineLeading : m_fLineLeading;
}

// Plain text has no indent at all, unlike leading and alignment, which fall back to the text-wide
// values.
float CFX_VariableText::GetLineIndent(const CFVT_SectionInfo& info) const
{
    return m_bRichText && info.pSecProps ? info.pSecProps->fLineIndent : 0.0f;
}

// As the output methods read it, 1 centres, 2 aligns to the far edge and 3 spreads the words of
// wrapped horizontal lines. Any other value leaves lines at the start.
int CFX_VariableText::GetAlignment(const CFVT_SectionInfo& info) const
{
    return m_bRichText && info.pSecProps ? info.pSecProps->nAlignment : m_nAlignment;
}

// The provider answers in thousandths of the font size: 750 at size 12 gives 9. Without a provider
// the result is 0, so lines then have no height but their leading and offsets.
float CFX_VariableText::GetFontAscent(int fontIndex, float fontSize) const
{
    return m_pVTProvider ? float(m_pVTProvider->GetTypeAscent(fontIndex)) * fontSize * 0.001f : 0;
}

// Below the baseline counts as negative: -250 at size 12 gives -3. Callers rely on that sign when
// they take ascent minus descent as a height and keep the smallest descent of a line.
float CFX_VariableText::GetFontDescent(int fontIndex, float fontSize) const
{
    return m_pVTProvider ? float(m_pVTProvider->GetTypeDescent(fontIndex)) * fontSize * 0.001f : 0;
}

float CFX_VariableText::GetWordAscent(const CFVT_WordInfo& word, bool actual) const
{
    return GetFontAscent(GetWordFontIndex(word), GetWordFontSize(word, actual));
}

float CFX_VariableText::GetWordDescent(const CFVT_WordInfo& word, bool actual) const
{
    return GetFontDescent(GetWordFontIndex(word), GetWordFontSize(word, actual));
}

// The type of the second argument picks the overload: a float is a size to measure at, a bool
// chooses between the word's full and reduced size. The trial measuring passes its font size here
// and so bypasses the word's own.
float CFX_VariableText::GetWordAscent(const CFVT_WordInfo& word, float fontSize) const
{
    return GetFontAscent(GetWordFontIndex(word), fontSize);
}

float CFX_VariableText::GetWordDescent(const CFVT_WordInfo& word, float fontSize) const
{
    return GetFontDescent(GetWordFontIndex(word), fontSize);
}

// Glyph width, character space and word space are added up and then scaled by the percentage; the
// tail comes on top unscaled. A width of 500 at size 12 is 6; with character space 1 and scale 50
// that makes 3.5, plus the tail. A substitute character such as a password sign changes the glyph
// measured, while word space still depends on the real character.
float CFX_VariableText::GetWordWidth(int fontIndex, char16_t word, char16_t subWord, int style,
    const int* charCode, float charSpace, float wordSpace, float fontSize, float horzScale,
    float tail) const
{
    float w = 0;
    if (m_pVTProvider) {
        // The provider gets the address of a local copy, so the code held in the word's properties
        // stays as it was whatever the provider does with it. Without a code it gets a null
        // pointer.
        int code = charCode ? *charCode : 0;
        w = float(m_pVTProvider->GetCharWidth(
                fontIndex, subWord ? subWord : word, style, charCode ? &code : nullptr)) *
            fontSize * 0.001f;
    }
    float sp = VT_IsSpaceWord(word) ? wordSpace : 0.0f;
    if (IFX_Edit_FontMap* map = GetFontMap(); map && map->FontNeedsEmbedding(fontIndex))
        sp = 0;
    // For a vertical font in vertical writing the character space runs down the column and
    // GetVertAdvance adds it there. Adding it to the width as well would make the column wider.
    if (m_bVerticalWriting && GetFontWritingMode(fontIndex) == 1)
        w += sp;
    else
        w += charSpace + sp;
    return w * horzScale * 0.01f + tail;
}

float CFX_VariableText::GetWordWidth(const CFVT_WordInfo& word) const
{
    // An unshown line-end hyphen of the page (its word written joined) takes no room.
    if (word.wDisplayWord == kVT_HiddenWord && (word.Word == u'-' || word.Word == 0x2010))
        return 0;
    // The display character is measured here, not the stored one, so the answer depends on whether
    // a hyphen is hidden at the moment. Style and character code come from the properties in rich
    // text and are left out otherwise.
    const int style = m_bRichText && word.pWordProps ? word.pWordProps->nWordStyle : 0;
    const int* code = m_bRichText && word.HasCharCode() ? &word.pWordProps->nCharCode : nullptr;
    return GetWordWidth(GetWordFontIndex(word), word.wDisplayWord, m_wSubWord, style, code,
        GetCharSpace(word), GetWordSpace(word), GetWordFontSize(word), GetHorzScale(word),
        word.fWordTail);
}

// The room a word's style needs beyond its advance. The splitting methods add it when they test
// whether a word still fits, but not to the running length, so within a line it is not summed up
// from word to word.
float CFX_VariableText::GetStyleWidth(const CFVT_WordInfo& word) const
{
    if (!m_bRichText || !word.pWordProps || !m_pVTProvider)
        return 0;
    return std::fabs(GetWordFontSize(word) *
        float(m_pVTProvider->GetStyleWidth(GetWordFontIndex(word), word.Word)) * 0.001f);
}

// How far a vertical font's character moves down the column: ascent minus descent, and not the
// glyph's width. With an ascent of 9 and a descent of -3 that is 12, before the small addition for
// words with properties and the character space.
float CFX_VariableText::GetVertAdvance(const CFVT_WordInfo& word) const
{
    float advance = GetWordAscent(word) - GetWordDescent(word);
    if (word.pWordProps)
        advance += 0.001f * m_fFontSize;
    if (m_bVerticalWriting && GetFontWritingMode(GetWordFontIndex(word)) == 1)
        advance += GetCharSpace(word);
    return advance;
}

// ---- one section ----

CFX_Typeset::CFX_Typeset(CFX_Section* section)
    : m_pVT(section->m_pVT)
    , pSection(section)
{}

namespace {

// A tightened word gap keeps this share of its space; a line kept past the edge runs past it
// by at most this share of the width.
constexpr float kTightGapShare = 0.6f;
constexpr float kMostOverhang = 0.15f;

// What the break check remembers from one word to the next. breakBefore says that a line may end
// before the word being looked at, and the splitting loop clears it once it has noted the place.
// openPending says that opening punctuation still waits for its text, and it outlives the end of a
// line.
struct BreakState {
    bool breakBefore = false;
    bool openPending = false;
};

// Decides whether a line may break before w (v: the word before it, or w itself first).
void CheckBreak(const CFX_Section& sec, const CFVT_WordInfo& w, const CFVT_WordInfo* v,
    BreakState& st, int wordsInLine)
{
    // Opening punctuation may start a line whatever stands before it, even a letter, so "f(x)" can
    // break before the bracket. Returning here skips the pair rules, which would forbid it.
    if (IsOpenPunctuation(w.Word)) {
        st.openPending = true;
        st.breakBefore = true;
        return;
    }
    if (!v)
        return;
    const int b = IsWordBreakBetween(v->Word, w.Word);
    // Under soft returns markers are words of the line. No break is offered before a marker that
    // follows text, so it stays at the end of the line it closes; the word after it is a break
    // place once the line holds something. Without soft returns the pair rules alone decide.
    if (sec.GetSoftReturn()) {
        if (b == 1 && !isMarker(w))
            st.breakBefore = true;
        else if (isMarker(*v) && wordsInLine != 0)
            st.breakBefore = true;
    } else {
        st.breakBefore = b != 0;
    }
}

// The break check for word i; answers the word before it (word i itself for the first).
const CFVT_WordInfo* CheckWordBreak(const CFX_Section& sec, int i, BreakState& st, int wordsInLine)
{
    const CFVT_WordInfo& w = *sec.m_WordArray.GetAt(i);
    const CFVT_WordInfo* v = i > 0 ? sec.m_WordArray.GetAt(i - 1) : &w;
    // While an opening sign is pending the break rules are not asked. In "( a" the space leaves it
    // pending and "a" ends that state without being offered as a break place, so all three stay on
    // one line. The character after "a" is checked again.
    if (!st.openPending)
        CheckBreak(sec, w, v, st, wordsInLine);
    else if (!VT_IsSpaceWord(w.Word))
        st.openPending = IsOpenPunctuation(w.Word);
    return v;
}

struct EmptyMetrics {
    float ascent;
    float descent;
    float offset;
};

// An empty section measures by its word properties when rich text is typeset; otherwise by the
// default font at the text's size, or at the trial size when measuring.
EmptyMetrics EmptySectionMetrics(
    const CFX_VariableText& vt, const CFVT_SectionInfo& info, bool typeset, float fontSize)
{
    const CFVT_WordProps* props = vt.IsRich() ? info.pWordProps.get() : nullptr;
    if (typeset && props)
        return {vt.GetFontAscent(props->nFontIndex, props->fFontSize),
            vt.GetFontDescent(props->nFontIndex, props->fFontSize), props->fVertOffset};
    const float size = typeset ? vt.GetFontSize() : fontSize;
    return {vt.GetFontAscent(vt.GetDefaultFontIndex(), size),
        vt.GetFontDescent(vt.GetDefaultFontIndex(), size), props ? props->fVertOffset : 0.0f};
}

// The section's width as the breaking measured it: the last widest of its lines.
float WidestOf(const std::vector<CFX_LineScan>& scans)
{
    // On a tie std::max answers its first argument, so the later line wins. That shows only in the
    // sign of a zero width. Starting from 0 also keeps a negative line width from becoming the
    // section's.
    float width = 0;
    for (const CFX_LineScan& line : scans)
        width = std::max(line.widest, width);
    return width;
}

// Exact comparison works because the width was copied from one of these values, not computed
// again. SpliceLines uses the count to tell whether a line of the full width is left, without
// going through all lines.
int CountWidest(const std::vector<CFX_LineScan>& scans, float width)
{
    return int(std::count_if(
        scans.begin(), scans.end(), [width](const CFX_LineScan& l) { return l.widest == width; }));
}

// Both indexes are inclusive, so 3 to 7 makes five words. A begin of -1 marks the line of an empty
// section, and other methods test for that before they use the indexes.
CFVT_LineInfo MakeLine(int begin, int end, float width, float ascent, float descent)
{
    CFVT_LineInfo line;
    line.nTotalWord = begin < 0 ? 0 : end - begin + 1;
    line.nBeginWordIndex = begin;
    line.nEndWordIndex = end;
    line.fLineWidth = width;
    line.fLineAscent = ascent;
    line.fLineDescent = descent;
    return line;
}

}  // namespace

// Words are added to a line until one does not fit; then the loop returns to the last place a
// break was allowed and closes the line there. With words of 10 and a limit of 50, "aaa bbb"
// overflows at the second "b" and goes back to the first, leaving a line of 40. Without typeset it
// measures at fontSize and stores no lines. A fit of 1 counts on tighter gaps, and 2 also lets the
// words before a kept break run over.
void CFX_Typeset::SplitLines(bool typeset, float fontSize, int fit)
{
    CFX_VariableText& vt = *m_pVT;
    CFVT_WordArray& words = pSection->m_WordArray;
    const CFVT_SectionInfo& info = pSection->SecInfo;
    const float leading = vt.GetLineLeading(info);
    // A limit of 0, from a plate no wider than the indent, turns wrapping off in the fit test
    // below. Otherwise each word would end up on a line of its own.
    const float limit = std::max(vt.GetPlateWidth() - vt.GetLineIndent(info), 0.0f);
    const bool softReturn = pSection->GetSoftReturn();
    const int count = words.GetSize();

    // depth is how far the line reaches below its baseline, offset minus descent at its largest.
    // The huge negative start lets the first word set it even when its own value is below zero.
    float lineWidth = 0, maxWidth = 0, ascent = 0, descent = 0, depth = -1e11f, height = 0;
    float lastDescent = 0;
    int lineStart = 0, wordsInLine = 0, breaks = 0, linesStored = 0;
    int i = 0;
    // The width of the stand-in spaces and kept-break markers (no metrics) that end the line so
    // far: they hang past the line's end and are not part of its width.
    float hang = 0;
    // The metrics of the line's stand-ins that count only on a line without a word of its own
    // metrics, and whether the line has such a word.
    struct StandIns {
        float ascent = 0, descent = 0, depth = -1e11f, last = 0;
        bool any = false;
    } standIns;
    bool ownMetrics = false;
    // The state of the line as it was before the word at the last allowed break. Going back
    // restores all of it at once, so a new running value of the line needs a place here, in the
    // save and in the restore.
    struct Saved {
        int index = 0;
        float width = 0, ascent = 0, depth = 0, descent = 0, hang = 0;
        StandIns standIns;
        bool ownMetrics = false;
        float tight = 0;
    } saved;
    BreakState st;
    // How far the line's word gaps so far may tighten (fit 1 and 2).
    float tight = 0;
    // What each line leaves to resume from (typesetting at the plate's width only).
    const bool record = typeset && fit == 0;
    const bool resuming = record && m_Resume.on;
    CFX_LineScan scan;
    int reach = 0;
    float widest = -INFINITY;
    if (record && !resuming)
        pSection->m_LineScans.clear();
    // The first line to break again starts from the state that the line before it left behind, not
    // from zero. The depth belongs to that state, because the word that overflowed the earlier
    // line has already been counted into it. Without this the line could measure differently from
    // a full layout.
    if (resuming) {
        const CFX_LineScan& from = pSection->m_LineScans[std::size_t(m_Resume.line)];
        i = lineStart = pSection->m_LineArray.GetAt(m_Resume.line)->m_LineInfo.nBeginWordIndex;
        linesStored = m_Resume.line;
        height = m_Resume.line > 0
            ? pSection->m_LineScans[std::size_t(m_Resume.line - 1)].heightAfter
            : 0.0f;
        lastDescent = from.carry.lastDescent;
        depth = from.carry.depth;
        standIns.depth = from.carry.standInDepth;
        st.breakBefore = from.carry.breakBefore;
        st.openPending = from.carry.openPending;
        scan.carry = from.carry;
    }
    // New lines are gathered apart while resuming, so that the old ones stay in place to be
    // compared with. SpliceLines puts them in afterwards. A reuse index equal to the old total
    // means that no old line is kept.
    m_NewLines.clear();
    m_NewScans.clear();
    m_nReusedFrom = pSection->m_LineArray.GetTotal();
    m_nVisited = -1;
    // The old line a later line starting at word s may be: the first whose start is not before.
    int oldLine = m_Resume.line;
    // Whether no space comes between word i and the next kept break or the section's end.
    std::vector<bool> tail;
    if (fit == 2) {
        tail.assign(std::size_t(std::max(count, 0)), true);
        // Filled from the end, since each entry builds on the one after it. For "go on" with
        // nothing behind it, the entries of "o" and "n" in the second word and of the space before
        // them are true, and those of "g" and "o" in the first are false. Just the last word may
        // then run past the edge.
        for (int k = count - 2; k >= 0; --k) {
            const CFVT_WordInfo& n = *words.GetAt(k + 1);
            tail[std::size_t(k)] =
                isMarker(n) || (!VT_IsSpaceWord(n.Word) && tail[std::size_t(k + 1)]);
        }
    }

    // A line of stand-ins alone measures by them.
    auto settleMetrics = [&] {
        if (!ownMetrics && standIns.any) {
            ascent = standIns.ascent;
            descent = standIns.descent;
            depth = standIns.depth;
        }
    };
    auto storeLine = [&](int begin, int end, float width) {
        if (!typeset)
            return;
        if (resuming)
            m_NewLines.push_back(MakeLine(begin, end, width, ascent, descent));
        else
            pSection->AddLine(MakeLine(begin, end, width, ascent, descent));
        ++linesStored;
    };
    // The line just stored: its share of the height and how far its breaking looked.
    auto recordLine = [&](int begin, float term) {
        if (!record)
            return;
        scan.heightTerm = term;
        scan.heightAfter = height;
        scan.widest = widest;
        // Stored relative to the line's first word, so it stays right when words are inserted or
        // removed further up.
        scan.reach = reach - begin;
        (resuming ? m_NewScans : pSection->m_LineScans).push_back(scan);
        reach = 0;
        widest = -INFINITY;
    };
    // Whether a line starting at word `start` with the state it carries is the old line there:
    // the words from the one before it on are the old ones, so every later line is too.
    auto meetsOldLine = [&](int start) {
        // Starts before sameFrom cannot match, as the word in front of them may have changed and
        // the break check reads it. Beyond that the shift turns the new index into the old one:
        // with three words added, a start at 20 was 17. The carried state has to agree too,
        // because the same words can break differently from another start. oldLine just moves
        // forward, as line starts do.
        if (!resuming || start < m_Resume.sameFrom)
            return false;
        const CFX_Lines& lines = pSection->m_LineArray;
        const int old = start - m_Resume.shift;
        while (oldLine < lines.GetTotal() && lines.GetAt(oldLine)->m_LineInfo.nBeginWordIndex < old)
            ++oldLine;
        return oldLine < lines.GetTotal() &&
            lines.GetAt(oldLine)->m_LineInfo.nBeginWordIndex == old &&
            pSection->m_LineScans[std::size_t(oldLine)].carry.Same(scan.carry);
    };

    // A section with nothing but a marker is laid out as an empty one. PlanResume asks for at
    // least two words, so this branch does not run while resuming and may add its line to the
    // section directly.
    if (count == 0 || (count == 1 && isMarker(*words.GetAt(0)))) {
        const EmptyMetrics m = EmptySectionMetrics(vt, info, typeset, fontSize);
        if (typeset)
            pSection->AddLine(MakeLine(-1, -1, 0, m.ascent, m.descent));
        height = leading + m.ascent - m.descent + m.offset;
        maxWidth = 0;
        if (record)
            pSection->m_LineScans.push_back({{}, height, height, 0, 0, 0});
    } else {
        bool met = false;
        bool reusing = false;
        while (i < count) {
            CFVT_WordInfo& w = *words.GetAt(i);
            // The hyphen test below looks at the next word, so the breaking has seen one word
            // beyond this one. PlanResume relies on that to find the lines a change can touch.
            reach = std::max(reach, i + 1);
            m_nVisited = std::max(m_nVisited, i);
            // The page's line-end hyphens measure as shown; each takes room only at a line end.
            // One the layout hid and no longer before such a marker is shown again.
            if (isOptionalHyphen(words, i) || isHiddenHyphen(w))
                w.wDisplayWord = w.Word;
            // Without soft returns a marker gets no width and no metrics. It still works as a
            // break place, because the next word finds it as its neighbour and IsWordBreakBetween
            // answers 1.
            if (!softReturn && isMarker(w)) {
                ++i;
                continue;
            }
            const bool skipMetrics = noMetrics(w);
            const bool standIn = !skipMetrics && fallbackMetrics(w);
            const CFVT_WordInfo* v = CheckWordBreak(*pSection, i, st, wordsInLine);
            if (st.breakBefore) {
                // Saved before this word adds anything, so it describes the line as ending right
                // before word i. A break at the line's very start is not counted in breaks; going
                // back to it would close a line without words.
                saved = {i, lineWidth, ascent, depth, descent, hang, standIns, ownMetrics, tight};
                if (wordsInLine >= 1)
                    ++breaks;
                st.breakBefore = false;
            }
            float x = 0;
            if (typeset) {
                if (standIn) {
                    standIns.ascent = std::max(standIns.ascent, vt.GetWordAscent(w, true));
                    standIns.last = vt.GetWordDescent(w, true);
                    standIns.descent = std::min(standIns.descent, standIns.last);
                    standIns.any = true;
                } else if (!skipMetrics) {
                    ascent = std::max(ascent, vt.GetWordAscent(w, true));
                    lastDescent = vt.GetWordDescent(w, true);
                    descent = std::min(descent, lastDescent);
                    ownMetrics = true;
                }
                x = vt.GetWordWidth(w);
            } else {
                // The trial takes the stored character, the password sign and the text-wide
                // spacing, all at the size being tried. Sizes and styles of single words play no
                // part in it.
                ascent = std::max(ascent, vt.GetWordAscent(w, fontSize));
                lastDescent = vt.GetWordDescent(w, fontSize);
                descent = std::min(descent, lastDescent);
                x = vt.GetWordWidth(vt.GetWordFontIndex(w), w.Word, vt.GetPasswordChar(), 0,
                    nullptr, vt.GetCharSpace(), vt.GetWordSpace(), fontSize, vt.GetHorzScale(), 0);
            }
            // While the line goes on, the hyphen would not be shown and must not use up room. If
            // the line ends after its break, the width is added back where the saved state is
            // restored.
            if (isOptionalHyphen(words, i))
                x = 0;
            ++wordsInLine;
            float extra = 0, offset = 0;
            if (w.pWordProps) {
                // Extra space before a word is dropped when the word starts a line other than the
                // first. Trial measuring stores no lines, so linesStored stays 0 there and the
                // extra space counts on every line.
                extra = (wordsInLine == 1 && linesStored > 0) ? 0.0f : w.pWordProps->fExtraSpace;
                offset = w.pWordProps->fVertOffset;
            }
            const float styleWidth = vt.GetStyleWidth(w);
            const bool space = VT_IsSpaceWord(w.Word);
            // The extra space before a word that follows a space is part of the gap between the
            // words, so it can be tightened together with the space itself.
            const float gapTight =
                fit > 0 && wordsInLine > 1 && !space && VT_IsSpaceWord(v->Word) ? extra : 0.0f;
            // A gap may give up 0.4 of its width, as 0.6 has to remain. Three spaces of 5 thus let
            // the line run 6 over the limit here, which JustifyLine takes back when the line is
            // placed.
            const float room =
                fit > 0 ? std::max(tight + gapTight * (1 - kTightGapShare), 0.0f) : 0.0f;
            // A space is accepted even past the limit, which keeps it from starting the next line.
            // The hundredth of a point absorbs rounding, so that a line as wide as the plate is
            // not broken.
            const bool fits = !vt.IsAutoReturnOn() || limit <= 0 ||
                (x + lineWidth + extra + styleWidth) - limit - room <= 0.01f || space ||
                (fit == 2 && (isMarker(w) || tail[std::size_t(i)]));
            // Under soft returns a kept break behind the last word ends the line even when there
            // is room. Asking for more than one word in the line keeps the same marker from
            // closing the next line too, where the word after it comes first.
            if (fits && !(softReturn && isMarker(*v) && !isHyphenBreak(*v) && wordsInLine > 1)) {
                lineWidth = x + lineWidth + extra;
                if (fit > 0)
                    tight += (space ? x : gapTight) * (1 - kTightGapShare);
                // Any word that is not such a space or marker sets hang back to 0, so the blanks
                // before it become part of the line. With a width of 40 of which 5 hang, the line
                // measures 35.
                hang =
                    skipMetrics && (VT_IsSpaceWord(w.Word) || isMarker(w)) ? hang + x + extra : 0;
                ++i;
                maxWidth = std::max(lineWidth - hang, maxWidth);
                widest = std::max(lineWidth - hang, widest);
            } else {
                // If the line had no break place, i stays at the word that did not fit and the
                // line ends in the middle of a run. With letters of 10 and a limit of 25, "aaaa"
                // gives two lines of two.
                if (breaks > 0) {
                    i = saved.index;
                    lineWidth = saved.width;
                    ascent = saved.ascent;
                    depth = saved.depth;
                    descent = saved.descent;
                    hang = saved.hang;
                    standIns = saved.standIns;
                    ownMetrics = saved.ownMetrics;
                    tight = saved.tight;
                    // A break after a line-end hyphen of the page shows the hyphen.
                    if (isOptionalHyphen(words, i - 2)) {
                        const CFVT_WordInfo& h = *words.GetAt(i - 2);
                        lineWidth += typeset
                            ? vt.GetWordWidth(h)
                            : vt.GetWordWidth(vt.GetWordFontIndex(h), h.Word, vt.GetPasswordChar(),
                                  0, nullptr, vt.GetCharSpace(), vt.GetWordSpace(), fontSize,
                                  vt.GetHorzScale(), 0);
                        hang = 0;
                    }
                }
                // A single word wider than the limit gets a line to itself. Without this step i
                // would not move and the loop would not end.
                if (wordsInLine == 1) {
                    ++i;
                    lineWidth = x;
                    hang = 0;
                    if (standIn)
                        standIns.depth = std::max(offset - standIns.last, standIns.depth);
                    else
                        depth = std::max(offset - lastDescent, depth);
                }
                settleMetrics();
                storeLine(lineStart, i - 1, lineWidth - hang + styleWidth);
                // From the bottom of the line above to the bottom of this one: leading 2, ascent 9
                // and depth 3 make 14. OutputLines places baselines from the same parts, so the
                // two must stay in step.
                const float term = leading + ascent + depth;
                height += term;
                maxWidth = std::max(lineWidth - hang, maxWidth);
                widest = std::max(lineWidth - hang, widest);
                recordLine(lineStart, term);
                ascent = descent = lineWidth = hang = tight = 0;
                wordsInLine = breaks = 0;
                depth = -1e11f;
                standIns = {};
                ownMetrics = false;
                lineStart = i;
                met = true;
            }
            // This also runs right after a line was closed, when the word in hand is the one that
            // overflowed. Its depth then goes into the new line, and therefore the carried state
            // is taken after this step.
            if (standIn)
                standIns.depth = std::max(offset - standIns.last, standIns.depth);
            else
                depth = std::max(offset - lastDescent, depth);
            if (met) {
                met = false;
                scan.carry = {lastDescent, depth, standIns.depth, st.breakBefore, st.openPending};
                // From here on the old lines would come out the same, so the loop stops and they
                // are kept. The words behind this point are not measured again.
                if (meetsOldLine(lineStart)) {
                    m_nReusedFrom = oldLine;
                    reusing = true;
                    break;
                }
            }
        }
        // Nothing is left over when the text ended with an overwide word that already got its own
        // line, or when old lines take over from here.
        if (lineStart <= count - 1 && !reusing) {
            settleMetrics();
            storeLine(lineStart, count - 1, lineWidth - hang);
            const float term = leading + ascent + depth;
            height += term;
            maxWidth = std::max(lineWidth - hang, maxWidth);
            widest = std::max(lineWidth - hang, widest);
            recordLine(lineStart, term);
        }
    }
    if (resuming)
        maxWidth = SpliceLines(height);
    // Display order is worked out within lines, so it has to wait until they are final. After a
    // resume just the newly broken lines need it. OutputLines reads this order when it places the
    // words.
    if (typeset) {
        if (resuming)
            words.ReorderLines(
                words.nDirection, m_Resume.line, m_Resume.line + int(m_NewLines.size()) - 1);
        else
            words.ReorderLines(words.nDirection, 0, pSection->m_LineArray.GetTotal() - 1);
    }
    rcRet = VT_Rect(0, maxWidth, height, 0);
}

// Replaces the old lines from the resume line up to the first one kept by the new ones, and brings
// the stored sums and the section's width up to date. height comes in as the bottom of the last
// new line and leaves as that of the whole section. The width is returned.
float CFX_Typeset::SpliceLines(float& height)
{
    CFX_Section& sec = *pSection;
    const int first = m_Resume.line;
    const int reused = m_nReusedFrom;
    std::vector<CFX_LineScan>& scans = sec.m_LineScans;
    // The old height before the first line kept: where the kept lines' sums started.
    const float before = reused > 0 ? scans[std::size_t(reused - 1)].heightAfter : 0.0f;
    // The section's width stays unless a line at least as wide went, or a wider one came; a new
    // line just as wide keeps it too (a zero width could change its sign).
    const float oldWidth = sec.m_fLaidOutWidth;
    // The old scans are read here and overwritten further down, so the counting has to come first.
    // If two lines of width 80 were the widest and one goes, the count falls to 1 and 80 stands;
    // at 0 the width has to be searched for again.
    bool cameWider = false;
    int widest = sec.m_nWidestLines;
    for (int l = first; l < reused; ++l) {
        cameWider = cameWider || !(scans[std::size_t(l)].widest <= oldWidth);
        widest -= scans[std::size_t(l)].widest == oldWidth;
    }
    for (const CFX_LineScan& line : m_NewScans) {
        cameWider = cameWider || !(line.widest <= oldWidth);
        widest += line.widest == oldWidth;
    }
    sec.m_nWidestLines = widest;
    // Wider than every line kept: the widest of the new lines.
    float wider = oldWidth;
    // A new line wider than the old width is wider than any kept line too, so it is enough to look
    // through the new ones for both width and count.
    if (cameWider) {
        for (const CFX_LineScan& line : m_NewScans)
            wider = std::max(line.widest, wider);
        sec.m_nWidestLines = CountWidest(m_NewScans, wider);
    }
    const bool widthMoved = oldWidth == 0 || (!cameWider && widest <= 0);
    sec.m_LineArray.Splice(first, reused, m_NewLines, m_Resume.shift);
    const int added = int(m_NewScans.size()) - (reused - first);
    if (added > 0)
        scans.insert(scans.begin() + reused, std::size_t(added), CFX_LineScan {});
    else if (added < 0)
        scans.erase(scans.begin() + (reused + added), scans.begin() + reused);
    std::copy(m_NewScans.begin(), m_NewScans.end(), scans.begin() + first);
    const std::size_t kept = std::size_t(first) + m_NewScans.size();
    // Lines after the new ones are other objects now when the count changed.
    sec.m_nLinesPlacedTo = added == 0 ? int(kept) : -1;
    if (kept < scans.size()) {
        // When the new lines end at exactly the old height, the sums of the kept lines still hold.
        // Otherwise they are added up again term by term, not shifted by the difference, so that
        // rounding gives the same bits as a full layout.
        if (std::bit_cast<std::uint32_t>(height) != std::bit_cast<std::uint32_t>(before)) {
            for (std::size_t l = kept; l < scans.size(); ++l) {
                height += scans[l].heightTerm;
                scans[l].heightAfter = height;
            }
        }
        height = scans.back().heightAfter;
    }
    if (!widthMoved)
        return wider;
    const float maxWidth = WidestOf(scans);
    sec.m_nWidestLines = CountWidest(scans, maxWidth);
    return maxWidth;
}

// Answers how much to move before each display position so that the line fills the room, or
// nothing when it should stay as it is. Gaps are made equally wide, not widened by equal amounts:
// gaps of 2 and 4 with 4 to spare become 5 each, which adds 3 and 1. With squeeze they are
// narrowed in the same way.
std::vector<float> CFX_Typeset::JustifyLine(CFVT_WordArray& words, const std::vector<int>& shown,
    const CFVT_LineInfo& line, bool laterLine, float room, bool squeeze) const
{
    CFX_VariableText& vt = *m_pVT;
    const int count = words.GetSize();
    if (line.nBeginWordIndex < 0 || line.nEndWordIndex < line.nBeginWordIndex)
        return {};
    const int total = std::min(line.nEndWordIndex, count - 1) - line.nBeginWordIndex + 1;
    // The line's words as placed: their blanks, advances and extra spaces.
    struct Item {
        bool blank = false;
        bool marker = false;
        bool hyphenBreak = false;
        float advance = 0;
        float extra = 0;
    };
    std::vector<Item> items(std::size_t(std::max(total, 0)));
    int firstSolid = -1;
    int lastSolid = -1;
    for (int k = 0; k < total; ++k) {
        const CFVT_WordInfo* w = words.GetAt(shown[std::size_t(k)]);
        Item& item = items[std::size_t(k)];
        if (!w || isMarker(*w)) {
            item.marker = true;
            item.hyphenBreak = w && isHyphenBreak(*w);
            continue;
        }
        item.blank = VT_IsSpaceWord(w->Word);
        item.advance = vt.GetWordWidth(*w);
        // The extra space of a later line's first word is dropped, just as OutputLines does when
        // it places the word. A difference between the two would leave the line off the edge.
        if (w->pWordProps && !(k == 0 && laterLine))
            item.extra = w->pWordProps->fExtraSpace;
        if (!item.blank) {
            if (firstSolid < 0)
                firstSolid = k;
            lastSolid = k;
        }
    }
    // A line ended by a kept break is not spread (a hyphen break is no kept one).
    if (lastSolid < 0 ||
        (total > 0 && items.back().marker && !items.back().hyphenBreak && !squeeze))
        return {};
    // The gaps between words: each run of blanks with the extra space of the word after it.
    float end = 0;
    std::vector<std::pair<int, float>> gaps;  // the word after the gap, the gap's width
    float gap = -1;
    float blanks = 0;  // the advance of the gaps' spaces
    // The sum stops at the last visible word, so blanks behind it do not count against the room.
    // Blanks before the first visible word take up room but are no gaps and keep their width.
    for (int k = 0; k <= lastSolid; ++k) {
        const Item& item = items[std::size_t(k)];
        end += item.extra + item.advance;
        if (item.marker || k < firstSolid)
            continue;
        if (item.blank) {
            // A gap of -1 means that none is open, which sets it apart from one of width 0.
            // Several blanks in a row add up to one gap.
            gap = std::max(gap, 0.0f) + item.extra + item.advance;
            blanks += item.advance;
        } else if (gap >= 0) {
            gaps.push_back({k, gap + item.extra});
            gap = -1;
        }
    }
    const float spare = room - end;
    // A line ending within half a point of the edge keeps its words where they are (as a
    // producer's rounding leaves them).
    if (gaps.empty() || std::abs(spare) < 0.5f)
        return {};
    float widths = 0;
    for (const auto& g : gaps)
        widths += g.second;
    float each = (widths + spare) / float(gaps.size());
    if (squeeze) {
        // Tightened, never below a share of the spaces nor wider than they are now.
        if (spare >= 0)
            return {};
        each = std::max(each, kTightGapShare * blanks / float(gaps.size()));
        if (each * float(gaps.size()) >= widths)
            return {};
    }
    if (each <= 0)
        return {};
    std::vector<float> spread(std::size_t(total), 0.0f);
    for (const auto& g : gaps)
        spread[std::size_t(g.first)] = each - g.second;
    return spread;
}

// Places the words of the lines from one index through another, then goes on below for as long as
// the lines' tops have moved. It needs the breaking's result in rcRet for the section's width, and
// the display order. Horizontal positions are relative to the section's left edge, so shift is
// taken off: with room 100, a widest line of 60 and a centred line of 40, the section starts at 20
// and the line at 10 within it.
void CFX_Typeset::OutputLines(int from, int through)
{
    CFX_VariableText& vt = *m_pVT;
    CFVT_WordArray& words = pSection->m_WordArray;
    CFVT_SectionInfo& info = pSection->SecInfo;
    const float indent = vt.GetLineIndent(info);
    const float leading = vt.GetLineLeading(info);
    const float room = std::max(vt.GetPlateWidth() - indent, 0.0f);
    const int alignment = vt.GetAlignment(info);
    const float maxWidth = rcRet.x1 - rcRet.x0;
    float shift = 0;
    if (alignment == 1)
        shift = (room - maxWidth) * 0.5f;
    else if (alignment == 2)
        shift = room - maxWidth;
    const int direction = info.pSecProps ? info.pSecProps->nDirection : info.nDirection;
    const bool wrapping = vt.IsMultiLine() && vt.IsAutoReturnOn();
    const bool justified = alignment == 3 && wrapping;

    const int count = words.GetSize();
    const int total = pSection->m_LineArray.GetTotal();
    info.nTotalLine = total;
    std::vector<CFX_LineScan>& scans = pSection->m_LineScans;
    // The scans belong to the plain layout. One squeezed into its line budget has fewer lines than
    // were scanned, so the counts differ and all lines are then placed in full.
    const bool kept = scans.size() == std::size_t(total);
    if (through < 0)
        through = total - 1;
    float bottom = from > 0 && kept ? scans[std::size_t(from - 1)].bottomAfter : 0.0f;
    float oldBottom = 0;  // where the line before ended in the layout before
    // Word index per display position of the line (a line's words are shown within it).
    std::vector<int> shownOfLine;
    for (int l = std::max(from, 0); l < total; ++l) {
        // The scan of a newly broken line holds no earlier bottom to compare with, so at least one
        // line after the last requested one is placed first. Once a bottom matches the old one bit
        // for bit, everything below is already in its place.
        if (l > through + 1 && kept &&
            std::bit_cast<std::uint32_t>(bottom) == std::bit_cast<std::uint32_t>(oldBottom))
            break;
        CFVT_LineInfo& line = pSection->m_LineArray.GetAt(l)->m_LineInfo;
        if (l > through && kept && scans[std::size_t(l)].upright) {
            // A line placed before whose words sit on its baseline only moves down or up.
            CFX_LineScan& scan = scans[std::size_t(l)];
            // The sum is built in the same order as for a line placed in full, so both ways give
            // the same float. Horizontal positions stay, because Typeset does not take this path
            // when a changed width would shift the lines.
            const float baseline = line.fLineAscent + leading + bottom;
            for (int i = std::max(line.nBeginWordIndex, 0); i <= line.nEndWordIndex && i < count;
                 ++i) {
                CFVT_WordInfo* w = words.GetAt(i);
                if (w && !isMarker(*w))
                    w->fWordY = (w->pWordProps ? w->pWordProps->fVertOffset : 0.0f) + baseline;
            }
            line.fLineY = baseline;
            line.fLineY += scan.deepestOffset;
            bottom = baseline + scan.depth;
            oldBottom = scan.bottomAfter;
            scan.bottomAfter = bottom;
            continue;
        }
        const int begin = line.nBeginWordIndex;
        shownOfLine.assign(std::size_t(std::max(line.nEndWordIndex - begin + 1, 0)), -1);
        // Turns the order around: from the display position of each word to the word shown at each
        // position. Positions without a word keep -1, and of two words claiming the same place the
        // first wins.
        for (int i = std::max(begin, 0); i <= line.nEndWordIndex && i < count; ++i) {
            const int v = words.GetDisplayOrder(i);
            if (v >= begin && v <= line.nEndWordIndex && shownOfLine[std::size_t(v - begin)] < 0)
                shownOfLine[std::size_t(v - begin)] = i;
        }
        auto shown = [&](int v) { return shownOfLine[std::size_t(v - begin)]; };
        float lineShift = 0;
        if (alignment == 1 || alignment == 2) {
            const int first =
                line.nBeginWordIndex >= 0 && line.nBeginWordIndex < count ? shown(begin) : -1;
            const CFVT_WordInfo* f = words.GetAt(first);
            const bool trailing = f && VT_IsSpaceWord(f->Word) && !f->HasCharCode();
            const float spare = room - line.fLineWidth;
            // A wrapped line wider than the room starts at the edge and is not centred over it.
            // The exception is a line with a direction set whose first shown character is a plain
            // space: with room 100 and width 104 it moves 4 to the left, so that the space hangs
            // outside.
            if (wrapping && room < line.fLineWidth)
                lineShift = (trailing && direction) ? spare : 0.0f;
            else
                lineShift = alignment == 1 ? spare * 0.5f : spare;
        }
        line.fLineX = indent + lineShift - shift;
        const float baseline = line.fLineAscent + leading + bottom;
        // A line-end hyphen of the page shows only where it ends the line.
        for (int v = std::max(line.nBeginWordIndex, 0); v <= line.nEndWordIndex && v < count; ++v) {
            const int j = shown(v);
            if (!isOptionalHyphen(words, j))
                continue;
            bool atEnd = true;
            for (int u = v + 1; u <= line.nEndWordIndex && u < count && atEnd; ++u) {
                const CFVT_WordInfo* n = words.GetAt(shown(u));
                atEnd = !n || isMarker(*n);
            }
            // GetWordWidth gives a hidden hyphen no width, so this must be settled before
            // JustifyLine and the placing loop measure the line.
            CFVT_WordInfo& h = *words.GetAt(j);
            h.wDisplayWord = atEnd ? h.Word : kVT_HiddenWord;
        }
        // The room each word gets before it to spread a justified line but the last.
        std::vector<float> spread;
        // A wrapped line more than half a point too wide is tightened whatever the alignment. When
        // that yields nothing, a justified line is spread instead, except the section's last.
        if (wrapping && line.fLineWidth - room > 0.5f)
            spread = JustifyLine(words, shownOfLine, line, l > 0, room, true);
        if (spread.empty() && justified && l + 1 < pSection->m_LineArray.GetTotal())
            spread = JustifyLine(words, shownOfLine, line, l > 0, room);
        line.fLineY = baseline;

        float offsetOfDeepest = 0, depth = 0, descent = 0;
        bool upright = true;  // no raised or lowered word
        bool placed = false;
        if (line.nBeginWordIndex < 0) {
            offsetOfDeepest = vt.IsRich() && info.pWordProps ? info.pWordProps->fVertOffset : 0;
            depth = offsetOfDeepest - line.fLineDescent;
        } else {
            // Stand-ins count only on a line without a word of its own metrics.
            bool ownMetrics = false;
            for (int v = line.nBeginWordIndex; v <= line.nEndWordIndex && v < count; ++v) {
                const CFVT_WordInfo* w = words.GetAt(shown(v));
                ownMetrics = ownMetrics || (w && !noMetrics(*w) && !fallbackMetrics(*w));
            }
            float x = indent + lineShift;
            for (int v = line.nBeginWordIndex; v <= line.nEndWordIndex && v < count; ++v) {
                CFVT_WordInfo* w = words.GetAt(shown(v));
                if (!w || isMarker(*w))
                    continue;
                float extra = 0, offset = 0;
                int script = 0;
                if (w->pWordProps) {
                    extra =
                        (v == line.nBeginWordIndex && l > 0) ? 0.0f : w->pWordProps->fExtraSpace;
                    offset = w->pWordProps->fVertOffset;
                    script = vt.IsRich() ? w->pWordProps->nScriptType : 0;
                    upright = upright && script == 0;
                }
                w->fJustify = spread.empty() ? 0.0f : spread[std::size_t(v - line.nBeginWordIndex)];
                x += w->fJustify;
                w->fWordX = x - shift + extra;
                // The descent of the word before stays in force for a word whose metrics do not
                // count. The depth of the line then follows the same choice of words as in
                // SplitLines.
                if (!(w->pWordProps && (w->pWordProps->nWordStyle & kVT_StyleNoMetrics)) &&
                    !(ownMetrics && fallbackMetrics(*w)))
                    descent = vt.GetWordDescent(*w, true);
                float wordBaseline = baseline;
                // y grows downwards. A superscript is raised until its top meets that of full-size
                // text: ascents of 9 and 5.985 lift it by 3.015. A subscript is lowered until the
                // bottoms meet: descents of -3 and -1.995 take it down by 1.005.
                if (script == 1)
                    wordBaseline = baseline - (vt.GetWordAscent(*w, true) - vt.GetWordAscent(*w));
                else if (script == 2)
                    wordBaseline = baseline - (descent - vt.GetWordDescent(*w));
                w->fWordY = offset + wordBaseline;
                x += extra + vt.GetWordWidth(*w);
                // The first word sets the depth even when its value is negative; after that only a
                // deeper one replaces it. The offset is kept along with it, because the line's own
                // y is moved by the offset of its deepest word.
                if (!placed || offset - descent > depth) {
                    depth = offset - descent;
                    offsetOfDeepest = offset;
                }
                placed = true;
            }
        }
        line.fLineY += offsetOfDeepest;
        bottom = baseline + depth;
        if (kept) {
            CFX_LineScan& scan = scans[std::size_t(l)];
            // The earlier bottom is read before it is overwritten, since the next round compares
            // the two to see whether the lines below have moved.
            oldBottom = scan.bottomAfter;
            scan.bottomAfter = bottom;
            scan.depth = depth;
            scan.deepestOffset = offsetOfDeepest;
            scan.upright = upright;
        }
    }
    rcRet = VT_Rect(shift, maxWidth + shift + indent, rcRet.y0, 0);
}

// The vertical counterpart of SplitLines: words run down a column until the plate's height is used
// up, and columns follow one another to the left. Ascent and descent here are the column's reach
// to the right and left of its middle line. There is no resuming, no tightening of gaps and no
// hanging of trailing blanks.
void CFX_Typeset::SplitLinesVert(bool typeset, float fontSize)
{
    CFX_VariableText& vt = *m_pVT;
    CFVT_WordArray& words = pSection->m_WordArray;
    const CFVT_SectionInfo& info = pSection->SecInfo;
    const float leading = vt.GetLineLeading(info);
    const float limit = std::max(vt.GetPlateHeight() - vt.GetLineIndent(info), 0.0f);
    const bool softReturn = pSection->GetSoftReturn();
    const int count = words.GetSize();

    float length = 0, longest = 0, ascent = 0, descent = 0, x = 0;
    int lineStart = 0, wordsInLine = 0, breaks = 0, linesStored = 0;
    struct Saved {
        int index = 0;
        float length = 0, ascent = 0, descent = 0;
    } saved;
    BreakState st;

    auto closeColumn = [&](int begin, int end, float len) {
        if (typeset) {
            pSection->AddLine(MakeLine(begin, end, len, ascent, descent));
            ++linesStored;
        }
        // x runs into the negative as columns are added. With no leading, an ascent of 6 and a
        // descent of -6, each column takes it 12 further to the left.
        x = x - (leading + ascent) + descent;
        longest = std::max(longest, len);
    };

    if (count == 0 || (count == 1 && isMarker(*words.GetAt(0)))) {
        const EmptyMetrics m = EmptySectionMetrics(vt, info, typeset, fontSize);
        const float half = (m.ascent - m.descent) * 0.5f;
        ascent = half;
        descent = -half;
        closeColumn(-1, -1, 0);
    } else {
        int i = 0;
        while (i < count) {
            const CFVT_WordInfo& w = *words.GetAt(i);
            if (!softReturn && isMarker(w)) {
                ++i;
                continue;
            }
            const CFVT_WordInfo* v = CheckWordBreak(*pSection, i, st, wordsInLine);
            if (st.breakBefore) {
                saved = {i, length, ascent, descent};
                if (wordsInLine >= 1)
                    ++breaks;
                st.breakBefore = false;
            }
            const float size = typeset ? vt.GetWordFontSize(w) : fontSize;
            const float width = typeset
                ? vt.GetWordWidth(w)
                : vt.GetWordWidth(vt.GetWordFontIndex(w), w.Word, vt.GetPasswordChar(), 0, nullptr,
                      vt.GetCharSpace(), vt.GetWordSpace(), fontSize, vt.GetHorzScale(), 0);
            float advance = width;
            if (!noMetrics(w) || !typeset) {
                // A vertical font's glyph is centred on the column by its width, any other by half
                // its ascent and descent. Along the column the vertical font moves on by
                // GetVertAdvance and the others by their width.
                if (vt.GetFontWritingMode(vt.GetWordFontIndex(w)) == 1) {
                    ascent = std::max(ascent, 0.5f * width);
                    descent = std::min(descent, -0.5f * width);
                } else {
                    ascent = std::max(ascent, 0.5f * vt.GetWordAscent(w, size));
                    descent = std::min(descent, 0.5f * vt.GetWordDescent(w, size));
                }
            }
            if (vt.GetFontWritingMode(vt.GetWordFontIndex(w)) == 1)
                advance = vt.GetVertAdvance(w);
            ++wordsInLine;
            float extra = 0;
            if (w.pWordProps)
                extra = (wordsInLine == 1 && linesStored > 0) ? 0.0f : w.pWordProps->fExtraSpace;
            const float styleWidth = vt.GetStyleWidth(w);
            const bool fits = !vt.IsAutoReturnOn() || limit <= 0 ||
                advance + length + extra + styleWidth <= limit || VT_IsSpaceWord(w.Word);
            // Under soft returns a hyphen break ends the column like any other marker here. As in
            // SplitLines, the count of words keeps one marker from closing two columns.
            if (fits && !(softReturn && isMarker(*v) && wordsInLine > 1)) {
                length += advance + extra;
                ++i;
            } else {
                if (breaks > 0) {
                    i = saved.index;
                    length = saved.length;
                    ascent = saved.ascent;
                    descent = saved.descent;
                }
                // A word longer than the column is taken alone, so that the loop moves on.
                if (wordsInLine == 1) {
                    ++i;
                    length = advance;
                }
                closeColumn(lineStart, i - 1, length + styleWidth);
                ascent = descent = length = 0;
                wordsInLine = breaks = 0;
                lineStart = i;
            }
        }
        if (lineStart <= count - 1)
            closeColumn(lineStart, count - 1, length);
    }
    if (typeset)
        words.Reorder(words.nDirection);
    rcRet = VT_Rect(x, 0, longest, 0);
}

// Gives the columns and their words positions from the sizes SplitLinesVert left in rcRet. Columns
// are counted leftwards from 0 and then moved right by the total width, which makes positions
// relative to the section's left edge. One column with ascent 6 and descent -6 has a total of 12
// and its middle line at 6.
void CFX_Typeset::OutputLinesVert()
{
    CFX_VariableText& vt = *m_pVT;
    CFVT_WordArray& words = pSection->m_WordArray;
    CFVT_SectionInfo& info = pSection->SecInfo;
    const float indent = vt.GetLineIndent(info);
    const float leading = vt.GetLineLeading(info);
    const float room = std::max(vt.GetPlateHeight() - indent, 0.0f);
    const int alignment = vt.GetAlignment(info);
    const float longest = std::fabs(rcRet.y0 - rcRet.y1);
    float shift = 0;
    if (alignment == 1)
        shift = (room - longest) * 0.5f;
    else if (alignment == 2)
        shift = room - longest;
    const float total = rcRet.x1 - rcRet.x0;

    info.nTotalLine = pSection->m_LineArray.GetTotal();
    float runX = 0;
    for (int l = 0; l < pSection->m_LineArray.GetTotal(); ++l) {
        CFVT_LineInfo& line = pSection->m_LineArray.GetAt(l)->m_LineInfo;
        float colShift = 0;
        if (alignment == 1)
            colShift = (room - line.fLineWidth) * 0.5f;
        else if (alignment == 2)
            colShift = room - line.fLineWidth;
        float y = indent + colShift;
        const float colX = runX - leading - line.fLineAscent;
        line.fLineX = colX + total;
        line.fLineY = y - shift;
        for (int i = line.nBeginWordIndex; i >= 0 && i <= line.nEndWordIndex; ++i) {
            CFVT_WordInfo* w = words.GetAt(i);
            if (!w || isMarker(*w))
                continue;
            const bool verticalFont = vt.GetFontWritingMode(vt.GetWordFontIndex(*w)) == 1;
            const int script = w->pWordProps && vt.IsRich() ? w->pWordProps->nScriptType : 0;
            if (!w->pWordProps)
                w->fWordX = line.fLineX;
            else if (script == 1)
                w->fWordX =
                    colX - (verticalFont ? vt.GetWordWidth(*w) : vt.GetWordAscent(*w)) + total;
            else if (script == 2)
                w->fWordX = verticalFont ? colX + vt.GetWordWidth(*w) + total
                                         : colX - vt.GetWordDescent(*w) + total;
            else
                w->fWordX = line.fLineX + line.fLineDescent;
            // A horizontal font's word is put where its stretch of the column begins. For a
            // vertical font the position lies an ascent further down, as it marks the baseline.
            if (!verticalFont) {
                w->fWordY = y - shift;
                y += vt.GetWordWidth(*w);
            } else {
                const float size = w->pWordProps ? vt.GetWordFontSize(*w, true) : 1.0f;
                w->fWordY = y - shift + vt.GetWordAscent(*w, size);
                y += vt.GetVertAdvance(*w);
            }
        }
        runX = colX + line.fLineDescent;
    }
    rcRet = VT_Rect(-total, 0, longest + shift, shift);
}

// Lays out the section: plan a resume, break the lines, try to stay within the line budget, place
// the words, then store what the next resume needs. Each step reads what the one before left in
// rcRet, m_Resume or the section, so the order is fixed. Vertical text is laid out in full each
// time.
CFX_FloatRect CFX_Typeset::Typeset()
{
    if (m_pVT->IsVerticalWriting()) {
        pSection->m_nLaidOutWords = -1;
        pSection->m_nLinesPlacedFrom = 0;
        pSection->m_nLinesPlacedTo = -1;
        pSection->m_LineArray.ResetTotal();
        SplitLinesVert(true, 0);
        pSection->m_LineArray.RemoveUnused();
        OutputLinesVert();
    } else {
        // Read first, because KeepLayout replaces it at the end. The comparison further down needs
        // the width from before this layout.
        const float oldWidth = pSection->m_fLaidOutWidth;
        // Without a resume the line count starts again from nothing, as SplitLines appends its
        // lines. While resuming, the old lines must stay, since the breaking compares against
        // them.
        if (!PlanResume())
            pSection->m_LineArray.ResetTotal();
        pSection->m_nLinesPlacedFrom = m_Resume.on ? m_Resume.line : 0;
        pSection->m_nLinesPlacedTo = -1;
        SplitLines(true, 0);
        bool resumable = true;
        const int budget = pSection->m_lineBudget;
        const float limit =
            std::max(m_pVT->GetPlateWidth() - m_pVT->GetLineIndent(pSection->SecInfo), 0.0f);
        if (budget > 0 && m_pVT->IsMultiLine() && m_pVT->IsAutoReturnOn() && limit > 0 &&
            pSection->m_LineArray.GetTotal() > budget) {
            // The re-flow would add lines: tighter gaps first, then the words before a kept
            // break past the edge (by a little), else the lines it needs.
            bool kept = false;
            for (int fit = 1; fit <= 2 && !kept; ++fit) {
                pSection->m_LineArray.ResetTotal();
                SplitLines(true, 0, fit);
                float over = 0;
                for (int l = 0; l < pSection->m_LineArray.GetTotal(); ++l)
                    over = std::max(
                        over, pSection->m_LineArray.GetAt(l)->m_LineInfo.fLineWidth - limit);
                // With a limit of 200 a line may end up to 30 past the edge. A layout that needs
                // more than that, or more lines than the budget, is given up.
                kept = pSection->m_LineArray.GetTotal() <= budget && over <= limit * kMostOverhang;
            }
            // The attempts broke all lines anew, so placing may no longer start in the middle. A
            // squeezed layout has no scans of its own and cannot be resumed from. If no attempt
            // was kept, the lines of the last one have to be replaced by those of a plain layout.
            m_Resume.on = false;
            pSection->m_nLinesPlacedFrom = 0;
            pSection->m_nLinesPlacedTo = -1;
            resumable = !kept;
            if (!kept) {
                pSection->m_LineArray.ResetTotal();
                SplitLines(true, 0);
            }
        }
        pSection->m_LineArray.RemoveUnused();
        const float width = rcRet.x1 - rcRet.x0;
        const int alignment = m_pVT->GetAlignment(pSection->SecInfo);
        const bool sameWidth =
            std::bit_cast<std::uint32_t>(width) == std::bit_cast<std::uint32_t>(oldWidth);
        // Centred and right-aligned lines are placed relative to the section's width, so a changed
        // width moves all of them and they have to be placed again. Otherwise lines above the
        // resume point keep their positions.
        if (m_Resume.on && (sameWidth || (alignment != 1 && alignment != 2))) {
            // The lines broken again, those whose words the breaking looked at, then on while
            // the lines' tops moved.
            const int first = m_Resume.line;
            int through = first + int(m_NewLines.size()) - 1;
            // The breaking shows hidden hyphens again in the words it visits, even in lines it
            // then decides to keep. Those lines must be placed again so that the hyphens inside
            // them are hidden once more.
            CFVT_WordPlace seen(0, 0, m_nVisited);
            pSection->UpdateWordPlace(seen);
            through = std::max(through, m_nVisited >= 0 ? seen.nLineIndex : through);
            OutputLines(first, through);
        } else {
            OutputLines();
        }
        KeepLayout(resumable, width);
    }
    return rcRet;
}

// Gathers what the horizontal layout depends on apart from the words themselves. If any of it
// differs from the last layout, PlanResume starts afresh. A new setting that affects breaking or
// placing belongs in here; otherwise lines laid out under the old value would be kept. The plate's
// height is not included, as horizontal layout does not read it.
CFX_LayoutKey CFX_Typeset::LayoutKey() const
{
    const CFX_VariableText& vt = *m_pVT;
    const CFVT_SectionInfo& info = pSection->SecInfo;
    const CFVT_SectionProps* props = info.pSecProps.get();
    CFX_LayoutKey key;
    key.values[0] = vt.GetPlateWidth();
    key.values[1] = vt.GetFontSize();
    key.values[2] = vt.GetCharSpace();
    key.values[3] = vt.GetWordSpace();
    key.values[4] = vt.GetHorzScale();
    key.values[5] = vt.GetLineLeading(info);
    key.values[6] = vt.GetLineIndent(info);
    key.flags[0] = vt.GetAlignment(info);
    key.flags[1] = vt.IsMultiLine();
    key.flags[2] = vt.IsAutoReturn();
    key.flags[3] = vt.IsRich();
    key.flags[4] = vt.GetPasswordChar();
    key.flags[5] = props ? props->nDirection : info.nDirection;
    key.flags[6] = pSection->m_WordArray.nDirection;
    key.flags[7] = pSection->GetSoftReturn();
    key.flags[8] = pSection->m_lineBudget;
    key.flags[9] = vt.GetDefaultFontIndex();
    return key;
}

// Leaves the section ready for a later resume. Changes to the words are noted from this point on,
// and a word count of -1 tells PlanResume that the stored lines cannot be used.
void CFX_Typeset::KeepLayout(bool resumable, float width)
{
    CFX_Section& sec = *pSection;
    CFVT_WordArray& words = sec.m_WordArray;
    words.ForgetChanges();
    const bool lined = sec.m_LineScans.size() == std::size_t(sec.m_LineArray.GetTotal());
    sec.m_nLaidOutWords = resumable && lined ? words.GetSize() : -1;
    sec.m_fLaidOutWidth = width;
    // After a resume SpliceLines has already kept this count up to date.
    if (!m_Resume.on)
        sec.m_nWidestLines = CountWidest(sec.m_LineScans, width);
    sec.m_LayoutKey = LayoutKey();
}

// Decides whether the last layout can be taken up again and from which line. It answers false,
// meaning a full layout, when there is none to build on, when a setting changed or when the
// section has fewer than two words.
bool CFX_Typeset::PlanResume()
{
    m_Resume.on = false;
    CFX_Section& sec = *pSection;
    CFVT_WordArray& words = sec.m_WordArray;
    const CFX_Lines& lines = sec.m_LineArray;
    const int total = lines.GetTotal();
    if (sec.m_nLaidOutWords < 0 || total == 0 || sec.m_LineScans.size() != std::size_t(total) ||
        words.GetSize() < 2 || !sec.m_LayoutKey.Same(LayoutKey()))
        return false;
    // Nothing noted changed: the last line is laid out again (and meets nothing after it).
    if (!words.HasChanges())
        words.NoteChanged(words.GetSize() - 1, words.GetSize() - 1);
    const int changed = words.FirstChanged();
    // The line holding the first word changed, then back over the lines whose breaking
    // looked at it.
    CFVT_WordPlace at(sec.SecPlace.nSecIndex, total - 1, changed);
    sec.UpdateWordPlace(at);
    int line = at.nLineIndex;
    // A line starting at word 10 with a reach of 8 has looked at word 18, so a change there can
    // alter where it ends, and it is broken again as well. Going back stops at the first line that
    // did not look that far.
    while (line > 0 &&
        lines.GetAt(line - 1)->m_LineInfo.nBeginWordIndex +
                sec.m_LineScans[std::size_t(line - 1)].reach >=
            changed)
        --line;
    if (lines.GetAt(line)->m_LineInfo.nBeginWordIndex < 0)
        return false;
    m_Resume.on = true;
    m_Resume.line = line;
    m_Resume.shift = words.GetSize() - sec.m_nLaidOutWords;
    // A line can be matched with an old one if the word before its start is unchanged as well.
    // With 12 as the last changed word, 14 is the first such start, since word 13 before it is an
    // old one.
    m_Resume.sameFrom = words.LastChanged() + 2;
    return true;
}

// Measures the section at a trial size without storing lines. In vertical writing the width comes
// from columns running into the negative, which the difference of the edges takes care of.
CFX_FloatPoint CFX_Typeset::GetEditSize(float fontSize)
{
    if (m_pVT->IsVerticalWriting())
        SplitLinesVert(false, fontSize);
    else
        SplitLines(false, fontSize);
    return {rcRet.x1 - rcRet.x0, std::fabs(rcRet.y1 - rcRet.y0)};
}

// Lays out one line of equal cells, each word centred in its own. At a plate width of 100 with 10
// cells, a word of width 6 in the third cell starts at 22. Words beyond the last cell get no
// position. The line must exist already; without one the answer is an empty rectangle.
CFX_FloatRect CFX_Typeset::CharArray()
{
    pSection->m_nLaidOutWords = -1;
    pSection->m_nLinesPlacedFrom = 0;
    pSection->m_nLinesPlacedTo = -1;
    CFX_VariableText& vt = *m_pVT;
    CFVT_WordArray& words = pSection->m_WordArray;
    const float size = vt.GetFontSize();
    float ascent = vt.GetFontAscent(vt.GetDefaultFontIndex(), size);
    float descent = vt.GetFontDescent(vt.GetDefaultFontIndex(), size);
    rcRet = CFX_FloatRect {};
    const int cells = std::max(vt.GetCharArray(), 1);
    const float cell = vt.GetPlateWidth() / float(cells);
    CFX_Line* first = pSection->m_LineArray.GetAt(0);
    if (!first)
        return rcRet;
    CFVT_LineInfo& line = first->m_LineInfo;
    const float baseline = vt.GetLineLeading(pSection->SecInfo) + ascent;
    const int count = words.GetSize();
    const int alignment = vt.GetAlignment(pSection->SecInfo);
    int startCell = 0;
    // Whole cells are left free in front: 3 words in 10 cells start at cell 3 when centred, since
    // 3.5 is cut to 3, and at cell 7 when aligned right.
    if (alignment == 1)
        startCell = int(float(cells - count) * 0.5f);
    else if (alignment == 2)
        startCell = cells - count;
    line.fLineX = alignment == 0 ? cell * 0.5f : float(startCell) * cell - cell * 0.5f;
    float right = 0;
    for (int j = 0; j < count && j < cells; ++j) {
        CFVT_WordInfo& w = *words.GetAt(j);
        // GetWordWidth includes the tail, so one left from an earlier layout has to go before the
        // word is measured. The same holds for the next word below.
        w.fWordTail = 0;
        const float x = vt.GetWordWidth(w);
        float nextWidth = 0;
        if (CFVT_WordInfo* next = words.GetAt(j + 1)) {
            next->fWordTail = 0;
            nextWidth = vt.GetWordWidth(*next);
        }
        w.fWordX = (float(startCell + j) + 0.5f) * cell - x * 0.5f;
        w.fWordY = baseline;
        if (j == 0)
            line.fLineX = w.fWordX;
        // The tail makes the word's width lead exactly to the start of the next word. In cells of
        // 10, widths of 6 and 4 give a tail of 5: the first word starts at 2 and ends at 13, where
        // the second, centred on 15, begins. The last word needs none.
        w.fWordTail = j == count - 1 ? 0.0f : std::max(cell - (x + nextWidth) * 0.5f, 0.0f);
        right = x + w.fWordX;
        ascent = std::max(ascent, vt.GetWordAscent(w));
        descent = std::min(descent, vt.GetWordDescent(w));
    }
    line.nTotalWord = count;
    line.nBeginWordIndex = 0;
    line.nEndWordIndex = count - 1;
    line.fLineY = baseline;
    line.fLineWidth = right - line.fLineX;
    line.fLineAscent = ascent;
    line.fLineDescent = descent;
    rcRet = VT_Rect(0, right, baseline - descent, 0);
    return rcRet;
}

// ---- sections and the whole text ----

CFX_FloatRect CFX_Section::Rearrange()
{
    // A typesetter lives for one layout; what has to last is stored in the section. Comb cells
    // take precedence, so with a cell count set neither wrapping nor vertical writing is looked
    // at.
    CFX_Typeset typeset(this);
    return m_pVT->GetCharArray() > 0 ? typeset.CharArray() : typeset.Typeset();
}

CFX_FloatPoint CFX_Section::GetSectionSize(float fontSize)
{
    CFX_Typeset typeset(this);
    return typeset.GetEditSize(fontSize);
}

// Makes the present number of lines the budget for later layouts, which then tighten gaps before
// they add a line. It has to be called while the layout to preserve is in place. A section without
// lines gets 0, which means no budget.
void CFX_VariableText::KeepLineCounts()
{
    for (const auto& section : m_SectionArray)
        section->m_lineBudget = section->m_LineArray.GetTotal();
}

CFX_FloatRect CFX_VariableText::RearrangeAll()
{
    // Laid out anew, not resumed.
    for (const auto& section : m_SectionArray)
        section->m_nLaidOutWords = -1;
    return RearrangeRange(CFVT_WordRange(GetBeginWordPlace(), GetEndWordPlace()));
}

CFX_FloatRect CFX_VariableText::RearrangePart(const CFVT_WordRange& range)
{
    return RearrangeRange(range);
}

// An automatic font size depends on the whole text and applies to all of it, so the range is
// widened to everything once the size is set. Before the text is initialised nothing is laid out
// and the content rectangle becomes empty.
CFX_FloatRect CFX_VariableText::RearrangeRange(const CFVT_WordRange& range)
{
    CFX_FloatRect result;
    if (m_bInitial) {
        CFVT_WordRange part = range;
        if (m_bAutoFontSize) {
            SetFontSize(GetAutoFontSize());
            part = CFVT_WordRange(GetBeginWordPlace(), GetEndWordPlace());
        }
        result = Rearrange(part);
    }
    SetContentRect(result);
    return result;
}

// Goes through all sections in order, since each one's position is the sum of the sizes before it.
// Sections ahead of the range only add to that sum, those within it are laid out again, and those
// behind it keep their size and are moved.
CFX_FloatRect CFX_VariableText::Rearrange(const CFVT_WordRange& range)
{
    CFX_FloatRect content;
    float offset = 0;
    for (int i = 0; i < GetSectionCount(); ++i) {
        CFX_Section& sec = *m_SectionArray[std::size_t(i)];
        // Set before the layout, because PlanResume uses the section's index to look up the line
        // of a changed word.
        sec.SecPlace = CFVT_WordPlace(i, -1, -1);
        CFX_FloatRect& rc = sec.SecInfo.rcSection;
        if (i > range.EndPos.nSecIndex) {
            if (m_bVerticalWriting) {
                const float width = rc.x1 - rc.x0;
                rc.x1 = -offset;
                rc.x0 = -offset - width;
            } else {
                const float height = rc.y0 - rc.y1;
                rc.y1 = offset;
                rc.y0 = offset + height;
            }
        } else if (i >= range.BeginPos.nSecIndex) {
            // The words of the range may have changed.
            const int first = i == range.BeginPos.nSecIndex ? range.BeginPos.nWordIndex : 0;
            // The word after the end counts as changed too, as a break in front of it depends on
            // the word before. NoteChanged has to come before the layout, which resumes from the
            // first word noted.
            const int last = i == range.EndPos.nSecIndex ? range.EndPos.nWordIndex + 1
                                                         : sec.m_WordArray.GetSize() - 1;
            sec.m_WordArray.NoteChanged(first, last);
            const CFX_Line* firstLine = sec.m_LineArray.GetAt(0);
            // Asked before the layout touches the lines. If the section has taken another index,
            // the places stored in all its lines are out of date; otherwise it is enough to renew
            // those the layout has replaced.
            const bool moved = !firstLine || firstLine->LinePlace.nSecIndex != i;
            CFX_FloatRect r = sec.Rearrange();
            if (m_bVerticalWriting) {
                r.x0 -= offset;
                r.x1 -= offset;
            } else {
                r.y0 += offset;
                r.y1 += offset;
            }
            rc = r;
            if (moved)
                sec.ResetLinePlace();
            else
                sec.ResetLinePlace(sec.m_nLinesPlacedFrom, sec.m_nLinesPlacedTo);
        }
        // The first section's rectangle starts the union. Merging it with the empty default one
        // would pull the origin into the content.
        if (i == 0) {
            content = rc;
        } else {
            content.x0 = std::min(content.x0, rc.x0);
            content.y1 = std::min(content.y1, rc.y1);
            content.x1 = std::max(content.x1, rc.x1);
            content.y0 = std::max(content.y0, rc.y0);
        }
        offset += m_bVerticalWriting ? rc.x1 - rc.x0 : rc.y0 - rc.y1;
    }
    return content;
}

// Binary search for the largest step that fits, which relies on the steps rising. With the six
// steps for multi-line text and 10 as the largest that fits, it tries 9, 10 and 12 and then
// settles on 10. If even 4 is too big the answer is still 4. Without any width it is 0.
float CFX_VariableText::GetAutoFontSize()
{
    const int steps = (m_bMultiLine && !m_bAutoSizeAllSteps) ? 6 : int(std::size(kFontSizeSteps));
    if (GetPlateWidth() <= 0)
        return 0;
    int lo = 0, hi = steps - 1, mid = steps / 2;
    do {
        if (IsBigger(kFontSizeSteps[mid]))
            hi = mid - 1;
        else
            lo = mid + 1;
        mid = (lo + hi) / 2;
    } while (lo <= hi);
    return kFontSizeSteps[std::max(mid, 0)];
}

// Widths are compared by the widest section and heights are added up, so the loop can stop at the
// first section that goes over. The small tolerance lets text that fills the plate exactly count
// as fitting.
bool CFX_VariableText::IsBigger(float fontSize)
{
    float width = 0, height = 0;
    for (auto& sec : m_SectionArray) {
        const CFX_FloatPoint size = sec->GetSectionSize(fontSize);
        width = std::max(width, size.x);
        height += size.y;
        if (width - GetPlateWidth() >= 0.0001f || height - GetPlateHeight() >= 0.0001f)
            return true;
    }
    return false;
}
