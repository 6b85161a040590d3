// Display order, shaping and bracket mirroring of a section's words.
#include "richtext/unicode_props.h"
#include "richtext/variable_text.h"

#include <unicode/ubidi.h>

#include <algorithm>

namespace {

bool isArabic(char16_t c)
{
    return FX_IsArabicType(FX_GetCharType(c));
}
bool isCombining(char16_t c)
{
    return FX_GetCharType(c) == FX_CHARTYPE_Combination;
}

// Words the bracket scans pass over: spaces and mirror brackets.
bool isNeutral(char16_t c)
{
    return VT_IsSpaceWord(c) || IsMirrorBracket(c);
}

// Bidirectional classes that never join a run: paragraph separators and explicit codes.
bool neverJoins(int bidiClass)
{
    switch (bidiClass) {
    case U_BLOCK_SEPARATOR:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_POP_DIRECTIONAL_FORMAT:
        return true;
    default:
        return false;
    }
}

// Classes that can move text in a left-to-right paragraph.
bool movesInLtr(int bidiClass)
{
    switch (bidiClass) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_ARABIC_NUMBER:
    case U_FIRST_STRONG_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE:
        return true;
    default:
        return false;
    }
}

int bidiClassOf(const CFVT_BidiChar& rec)
{
    return int((rec.dwCharProps & FX_BIDICLASSBITSMASK) >> FX_BIDICLASSBITS);
}

}  // namespace

bool IsRTLChar(char16_t c)
{
    return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF) ||
        (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
        (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool IsMirrorBracket(char16_t c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
        c == '}';
}

char16_t GetMirrorChar(char16_t c)
{
    // The mapping is its own inverse, which MirrorBrackets relies on to turn a bracket back.
    switch (c) {
    case '(':
        return ')';
    case ')':
        return '(';
    case '<':
        return '>';
    case '>':
        return '<';
    case '[':
        return ']';
    case ']':
        return '[';
    case '{':
        return '}';
    case '}':
        return '{';
    default:
        return c;
    }
}

CFVT_BidiChar CFVT_WordArray::NewRecord(const CFVT_WordInfo& word) const
{
    CFVT_BidiChar rec;
    rec.wChar = word.Word;
    rec.dwCharProps = FX_GetUnicodeProperties(word.Word);
    return rec;
}

// Keeps one range of changed indices, both ends included, that grows to span each new report: 2 to
// 3 followed by 8 to 9 becomes 2 to 9. A range left empty by the clamping is dropped.
void CFVT_WordArray::NoteChanged(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, GetSize() - 1);
    if (first > last)
        return;
    if (!m_bChanged) {
        m_nChangedBegin = first;
        m_nChangedEnd = last;
        m_bChanged = true;
        return;
    }
    m_nChangedBegin = std::min(m_nChangedBegin, first);
    m_nChangedEnd = std::max(m_nChangedEnd, last);
}

// Stores the place as a distance from the index: word 4 shown at 6 holds 2. m_nShifted counts the
// records whose distance is not 0, so every write of a distance has to keep it right.
void CFVT_WordArray::SetDisplayPos(int index, int pos)
{
    CFVT_BidiChar& rec = m_Chars[std::size_t(index)];
    const int shift = pos - index;
    m_nShifted += (shift != 0) - (rec.nDisplayShift != 0);
    rec.nDisplayShift = shift;
}

// The words and their records are two arrays with one index, so both insertions belong together. A
// range already noted is moved first, as its ends are indices from before the insertion.
void CFVT_WordArray::InsertRecord(
    int index, std::unique_ptr<CFVT_WordInfo> word, const CFVT_BidiChar& rec)
{
    if (m_bChanged) {
        if (m_nChangedBegin >= index)
            ++m_nChangedBegin;
        if (m_nChangedEnd >= index)
            ++m_nChangedEnd;
    }
    m_nShifted += rec.nDisplayShift != 0;
    m_Chars.insert(std::size_t(index), rec);
    m_Words.insert(std::size_t(index), std::move(word));
    NoteChanged(index, index);
}

bool CFVT_WordArray::Append(std::unique_ptr<CFVT_WordInfo> word, int shape)
{
    return Insert(GetSize(), std::move(word), shape);
}

// Takes over the word. A carriage return or line feed without a character code is not stored:
// either one sets nReturnMarker to 13 and the word is destroyed. The index is clamped, so -1 means
// the front. With shape 1 the shaping may insert further words.
bool CFVT_WordArray::Insert(int index, std::unique_ptr<CFVT_WordInfo> word, int shape)
{
    if ((word->Word == 13 || word->Word == 10) && !word->HasCharCode()) {
        nReturnMarker = 13;
        return false;
    }
    if (word->HasCharCode())
        bHasCharCodes = 1;
    index = std::clamp(index, 0, GetSize());
    NoteInserted(index, isNeutral(word->Word));
    // Has to be read before the next line moves the word away.
    const CFVT_BidiChar rec = NewRecord(*word);
    InsertRecord(index, std::move(word), rec);
    if (shape == 1)
        UpdateDisplayChars(index);
    return true;
}

void CFVT_WordArray::RemoveAt(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_nShifted -= m_Chars[std::size_t(index)].nDisplayShift != 0;
    m_Words.erase(std::size_t(index));
    m_Chars.erase(std::size_t(index));
    if (index < m_nNeutralBegin)
        --m_nNeutralBegin;
    if (index < m_nNeutralEnd)
        --m_nNeutralEnd;
    // If the removed word was the only one noted, the end falls one below the begin here;
    // NoteChanged then widens the range to the neighbours, if there are any.
    if (m_bChanged) {
        if (m_nChangedBegin > index)
            --m_nChangedBegin;
        if (m_nChangedEnd >= index)
            --m_nChangedEnd;
    }
    // The words on both sides of the gap.
    NoteChanged(index - 1, index);
    if (index > 0)
        UpdateDisplayChars(index - 1);
    if (index < GetSize() - 1)
        UpdateDisplayChars(index);
}

void CFVT_WordArray::RemoveAll()
{
    m_Words.clear();
    m_Chars.clear();
    m_nShifted = 0;
    m_nNeutralBegin = m_nNeutralEnd = 0;
    // Whatever comes in now is new: no layout resumes over it.
    m_bChanged = true;
    m_nChangedBegin = 0;
    // Larger than any real index, yet far enough below the int limit that InsertRecord can go on
    // adding 1 to it.
    m_nChangedEnd = 1 << 29;
}

// Keeps the remembered stretch of spaces and brackets, end excluded, right across an insertion.
// With 3 to 7 remembered, a letter at 3 moves it to 4 to 8, a space at 5 widens it to 3 to 8, and
// a letter at 5 cuts it to 3 to 5. Without this call PrevSignificant could jump over letters.
void CFVT_WordArray::NoteInserted(int index, bool neutral)
{
    if (index < m_nNeutralBegin || (index == m_nNeutralBegin && !neutral)) {
        ++m_nNeutralBegin;
        ++m_nNeutralEnd;
    } else if (index <= m_nNeutralEnd) {
        m_nNeutralEnd = neutral ? m_nNeutralEnd + 1 : index;
    }
}

// Index of the nearest word at or before j that is neither space nor bracket, or -1. The
// remembered stretch is crossed in one jump, and all that was crossed is remembered next: with 3
// to 7 remembered, spaces at 7 and 8 and a letter at 2, a call with 8 steps to 6, jumps to 2,
// returns it and remembers 3 to 9.
int CFVT_WordArray::PrevSignificant(int j)
{
    int top = j + 1;
    int k = j;
    while (k >= 0) {
        if (k >= m_nNeutralBegin && k < m_nNeutralEnd) {
            top = std::max(top, m_nNeutralEnd);
            k = m_nNeutralBegin - 1;
        } else if (isNeutral(m_Words[std::size_t(k)]->Word)) {
            --k;
        } else {
            break;
        }
    }
    if (k < j) {
        m_nNeutralBegin = k + 1;
        m_nNeutralEnd = top;
    }
    return k;
}

// Binary search over the lines, which have to be in word order. A word that no line holds, such as
// one appended since the last layout, counts to the last line; without a section or lines the
// answer is 0.
int CFVT_WordArray::LineOfWord(int index) const
{
    if (!pSection)
        return 0;
    const CFX_Lines& lines = pSection->m_LineArray;
    int lo = 0, hi = lines.GetTotal() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const CFVT_LineInfo& info = lines.GetAt(mid)->m_LineInfo;
        if (index < info.nBeginWordIndex)
            hi = mid - 1;
        else if (index > info.nEndWordIndex)
            lo = mid + 1;
        else
            return mid;
    }
    return std::max(lines.GetTotal() - 1, 0);
}

// Sets the display places of one run, both ends included. ICU's map gives the visual index for
// each logical one, counted from the start of the run: in a right-to-left section three Hebrew
// letters at 4 to 6 get the map 2, 1, 0 and so the places 6, 5, 4.
void CFVT_WordArray::ReorderRun(int begin, int end, int baseDirection)
{
    const int n = end - begin + 1;
    if (n <= 0)
        return;
    bool identity = baseDirection != 1;
    for (int i = begin; identity && i <= end; ++i)
        identity = !movesInLtr(bidiClassOf(m_Chars[std::size_t(i)]));
    // The places are still written, since an earlier order may have left shifts on these words.
    if (identity) {
        for (int i = begin; i <= end; ++i)
            SetDisplayPos(i, i);
        return;
    }
    std::vector<UChar> text(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        text[std::size_t(i)] = UChar(m_Chars[std::size_t(begin + i)].wChar);
    std::vector<int32_t> map(static_cast<std::size_t>(n));
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(n, 0, &status);
    ubidi_setPara(bidi, text.data(), n, baseDirection == 1 ? 1 : 0, nullptr, &status);
    ubidi_getLogicalMap(bidi, map.data(), &status);
    ubidi_close(bidi);
    for (int i = 0; i < n; ++i) {
        const int visual = U_SUCCESS(status) && map[std::size_t(i)] >= 0 ? map[std::size_t(i)] : i;
        SetDisplayPos(begin + i, begin + visual);
    }
}

// Index where the trailing spaces begin that a right-to-left section leaves unordered, or the word
// count if there are none. They are set aside only behind a word that has properties, no character
// code and no right-to-left character: for such words "abc" and two spaces the result is 3.
int CFVT_WordArray::OrderedEnd(int baseDirection) const
{
    const int count = GetSize();
    if (baseDirection == 1 && count >= 2) {
        int j = count - 1;
        while (j >= 0 && VT_IsSpaceWord(m_Words[std::size_t(j)]->Word))
            --j;
        if (j >= 0 && j < count - 1) {
            const CFVT_WordInfo& v = *m_Words[std::size_t(j)];
            if (v.pWordProps && !v.HasCharCode() && !IsRTLChar(v.Word))
                return j + 1;
        }
    }
    return count;
}

// A word with its own character code ends a run just as the non-joining classes do, and both kinds
// stay at their index.
void CFVT_WordArray::ReorderLine(int begin, int end, int ordered, int baseDirection)
{
    const int last = std::min(end, ordered - 1);
    int runStart = -1;
    for (int i = begin; i <= last; ++i) {
        if (!m_Words[std::size_t(i)]->HasCharCode() &&
            !neverJoins(bidiClassOf(m_Chars[std::size_t(i)]))) {
            if (runStart < 0)
                runStart = i;
            continue;
        }
        if (runStart >= 0)
            ReorderRun(runStart, i - 1, baseDirection);
        runStart = -1;
        SetDisplayPos(i, i);
    }
    if (runStart >= 0)
        ReorderRun(runStart, last, baseDirection);
    for (int i = std::max(begin, ordered); i <= end; ++i)
        SetDisplayPos(i, i);
}

void CFVT_WordArray::Reorder(int baseDirection)
{
    const int count = GetSize();
    if (count == 0)
        return;
    const int ordered = OrderedEnd(baseDirection);
    // Each stretch of words that fall in one line (lines may not cover the words yet).
    for (int begin = 0; begin < ordered;) {
        const int line = LineOfWord(begin);
        int end = begin;
        while (end + 1 < ordered && LineOfWord(end + 1) == line)
            ++end;
        ReorderLine(begin, end, ordered, baseDirection);
        begin = end + 1;
    }
    for (int i = ordered; i < count; ++i)
        SetDisplayPos(i, i);
    // Remembered so that ReorderLines can tell whether the number of spaces set aside has changed.
    m_nTrailing = count - ordered;
    bReordered = m_nShifted > 0;
}

// Redoes only the lines first to last, which is enough only where the lines run from word 0 to the
// last word.
void CFVT_WordArray::ReorderLines(int baseDirection, int first, int last)
{
    const int count = GetSize();
    if (count == 0 || !pSection)
        return;
    const CFX_Lines& lines = pSection->m_LineArray;
    const int total = lines.GetTotal();
    if (total == 0 || lines.GetAt(0)->m_LineInfo.nBeginWordIndex != 0 ||
        lines.GetAt(total - 1)->m_LineInfo.nEndWordIndex != count - 1) {
        // Lines that do not cover the words: each word goes with the line it falls in.
        Reorder(baseDirection);
        return;
    }
    const int ordered = OrderedEnd(baseDirection);
    auto reorder = [&](int from, int to) {
        for (int l = std::max(from, 0); l <= to && l < lines.GetTotal(); ++l) {
            const CFVT_LineInfo& info = lines.GetAt(l)->m_LineInfo;
            if (info.nBeginWordIndex >= 0)
                ReorderLine(info.nBeginWordIndex, info.nEndWordIndex, ordered, baseDirection);
        }
    };
    reorder(first, last);
    // Where the trailing spaces set aside begin moved, the lines from there on are reordered.
    if (count - ordered != m_nTrailing) {
        // Starts at the earlier of the old and the new beginning: with 10 words, 2 spaces set
        // aside before and none now, that is the line of word 8. Lines first to last are already
        // done, so a start within them moves on to last + 1.
        const int from = LineOfWord(std::min(ordered, count - m_nTrailing));
        reorder(from < first ? from : std::max(from, last + 1), lines.GetTotal() - 1);
    }
    m_nTrailing = count - ordered;
    bReordered = m_nShifted > 0;
}

void CFVT_WordArray::SetDirection(int direction)
{
    if (direction == nDirection)
        return;
    Reorder(direction);
    nDirection = direction;
}

int CFVT_WordArray::GetDisplayWord(int v) const
{
    for (int i = 0; i < GetSize(); ++i) {
        if (i + m_Chars[std::size_t(i)].nDisplayShift == v)
            return i;
    }
    return -1;
}

int CFVT_WordArray::GetDisplayOrder(int index) const
{
    if (m_Chars.empty())
        return 0;
    const int i = std::clamp(index, 0, GetSize() - 1);
    return i + m_Chars[std::size_t(i)].nDisplayShift;
}

void CFVT_WordArray::UpdateDisplayChars(int index)
{
    CFVT_WordInfo* word = GetAt(index);
    if (!word)
        return;
    if (!isArabic(word->Word) && !isCombining(word->Word)) {
        ShapeRun(index - 1);
        ShapeRun(index + 1);
    } else {
        ShapeRun(index);
    }

    // The brackets flip by the nearest words before them that are neither spaces nor brackets.
    if (pSection && pSection->SecInfo.nDirection == 1) {
        if (IsMirrorBracket(word->Word)) {
            word->wDisplayWord = GetMirrorChar(word->Word);
            return;
        }
        if (isArabic(word->Word))
            return;
        // In a right-to-left section a bracket gets its mirror image on entry, and the arrival of
        // a word that is not Arabic, after another such word, turns it back. For "a(b" the bracket
        // shows ")" until b arrives, then "(" again.
        const int before = PrevSignificant(index - 1);
        if (before >= 0 && !isArabic(m_Words[std::size_t(before)]->Word))
            MirrorBrackets(before + 1, index);
        return;
    }
    // In a left-to-right section the rule is reversed: brackets turn only between two Arabic
    // words.
    const int first = PrevSignificant(index);
    if (first < 0 || !isArabic(m_Words[std::size_t(first)]->Word))
        return;
    const int second = PrevSignificant(first - 1);
    if (second >= 0 && isArabic(m_Words[std::size_t(second)]->Word))
        MirrorBrackets(second + 1, index);
}

// Flips the character now displayed, not the one stored in Word, so a second call over the same
// range undoes the first.
void CFVT_WordArray::MirrorBrackets(int begin, int end)
{
    NoteChanged(begin, end);
    for (int j = begin; j <= end; ++j) {
        CFVT_WordInfo& w = *m_Words[std::size_t(j)];
        if (IsMirrorBracket(w.Word))
            w.wDisplayWord = GetMirrorChar(w.wDisplayWord);
    }
}

// Shapes the Arabic words around index together, as the form of a letter depends on its
// neighbours. The run stays within one line and one font; combining marks are stepped over and
// neither end the run nor get shaped.
void CFVT_WordArray::ShapeRun(int index)
{
    CFVT_WordInfo* word = GetAt(index);
    if (!word || word->HasCharCode() || !pSection)
        return;
    if (!isArabic(word->Word) && !isCombining(word->Word))
        return;
    CFX_VariableText& vt = *pSection->m_pVT;
    IFX_Edit_FontMap* map = vt.GetFontMap();
    if (!map)
        return;
    const int font = vt.GetWordFontIndex(*word);
    const int line = LineOfWord(index);
    auto inRun = [&](int j, bool& stop) {
        const CFVT_WordInfo& w = *m_Words[std::size_t(j)];
        stop = false;
        if (LineOfWord(j) != line) {
            stop = true;
            return false;
        }
        if (isCombining(w.Word))
            return false;
        if (w.HasCharCode() || !isArabic(w.Word) || vt.GetWordFontIndex(w) != font) {
            stop = true;
            return false;
        }
        return true;
    };
    std::vector<int> run;
    bool stop = false;
    for (int j = index; j >= 0; --j) {
        if (inRun(j, stop))
            run.push_back(j);
        else if (stop)
            break;
    }
    std::reverse(run.begin(), run.end());
    for (int j = index + 1; j < GetSize(); ++j) {
        if (inRun(j, stop))
            run.push_back(j);
        else if (stop)
            break;
    }
    if (run.empty())
        return;

    QString chars;
    chars.reserve(qsizetype(run.size()));
    for (int j : run)
        chars.append(QChar(m_Words[std::size_t(j)]->Word));
    std::vector<std::uint32_t> glyphs;
    std::vector<int> counts;
    // The font has to be chosen first, as ShapeText is given none. The glyphs come back as one
    // list, shared out by counts, which needs one entry for each word of the run.
    map->SelectShapingFont(font);
    if (!map->ShapeText(chars, glyphs, counts) || counts.size() != run.size())
        return;

    auto glyphChar = [&](std::size_t g, char16_t fallback) {
        const int code = g < glyphs.size() ? map->GetCachedGlyph(font, int(glyphs[g])) : 0;
        return code != 0 ? map->UnicodeFromCharCode(font, code) : fallback;
    };
    std::size_t next = 0;
    int shift = 0;
    for (std::size_t k = 0; k < run.size(); ++k) {
        // Copies inserted for earlier words have pushed the rest back. With words 4, 5, 6 and
        // counts 1, 2, 1, the copies of 5 go to 6 and 7, so the third word is now at 8; run is
        // updated for the loop at the end.
        const int at = run[k] + shift;
        run[k] = at;
        // The array holds pointers, so this reference stays good across the insertions below.
        CFVT_WordInfo& w = *m_Words[std::size_t(at)];
        const int n = counts[k];
        if (n <= 0) {
            w.wDisplayWord = kVT_HiddenWord;
        } else if (n == 1) {
            w.wDisplayWord = glyphChar(next++, w.wDisplayWord);
        } else {
            for (int m = 0; m < n; ++m) {
                auto copy = std::make_unique<CFVT_WordInfo>(w);
                copy->wDisplayWord = glyphChar(next++, w.wDisplayWord);
                const int pos = at + 1 + m;
                CFVT_BidiChar rec = NewRecord(*copy);
                // The copies are not in run, so their records take the shaped character here.
                rec.wChar = copy->wDisplayWord;
                NoteInserted(pos, isNeutral(copy->Word));
                InsertRecord(pos, std::move(copy), rec);
            }
            shift += n;
        }
    }
    // ReorderRun hands these characters to ICU, so the records follow what is displayed.
    for (int j : run)
        m_Chars[std::size_t(j)].wChar = m_Words[std::size_t(j)]->wDisplayWord;
    NoteChanged(run.front(), run.back());
}
