/*
 * Scans the text of an edit for misspelled words and turns each one into a zigzag, either painted
 * on a device or written as PDF content-stream text. FindMisspelledWords collects the letter
 * ranges first; walkRangeLines then cuts a range into lines and hands its callback the start, end,
 * height and step of one zigzag per line. The two word-range functions share scanWord, which grows
 * a range from a place in both directions. These scans move the edit's iterator, so code that
 * needs its position afterwards has to save and restore it, as GetWordPlacePoint does.
 */
#include "widgets/spell_check.h"

#include "richtext/edit.h"
#include "widgets/device_draw.h"

#include <QString>

#include <algorithm>

using qx::platform::PathData;
using qx::widgets::StreamText;

namespace {

// Null, line feed, carriage return and space end a delimited word; a tab or a comma does not.
bool isDelimiter(char16_t ch)
{
    return ch == 0 || ch == 10 || ch == 13 || ch == 32;
}

bool after(const CFVT_WordPlace& a, const CFVT_WordPlace& b)
{
    return a.WordCmp(b) > 0;
}

// One zigzag per line of `range`: fn(xStart, xEnd, y, step).
template <class Fn> void walkRangeLines(IFX_Edit_Iterator* it, const CFVT_WordRange& range, Fn fn)
{
    if (!it)
        return;
    it->SetAt(range.BeginPos);
    // Both values outlive a pass of the loop, so a line whose data cannot be fetched is drawn at
    // the height and step of the line before it.
    float y = 0, step = 0;
    for (;;) {
        // Taken before the SetAt calls below move the iterator, so both comparisons test the line
        // being walked.
        const CFVT_WordPlace p = it->GetAt();
        CFVT_LineData line;
        const bool hasLine = it->GetLine(line);
        if (hasLine) {
            y = line.ptLine.y;
            // One sixteenth of the line's height: ascent 12 and descent -4 give 16 * 0.0625 = 1.
            step = (line.fLineAscent - line.fLineDescent) * 0.0625f;
        }
        float xStart = line.ptLine.x;
        if (p.LineCmp(range.BeginPos) == 0) {
            it->SetAt(range.BeginPos);
            CFVT_WordData word;
            if (it->GetWord(word))
                xStart = word.ptWord.x;
        }
        float xEnd = line.ptLine.x + line.fLineWidth;
        bool last = false;
        // The character at EndPos belongs to the range, so the zigzag runs to its right edge. A
        // range inside one line passes through this branch and the one above in the same turn.
        if (p.LineCmp(range.EndPos) == 0) {
            it->SetAt(range.EndPos);
            CFVT_WordData word;
            if (it->GetWord(word))
                xEnd = word.ptWord.x + word.fWidth;
            last = true;
        }
        fn(xStart, xEnd, y, step);
        if (last || !it->NextLine())
            break;
    }
}

}  // namespace

// Apostrophe (39) and hyphen (45) count as letters, which keeps "don't" and "well-known" whole.
// Digits do not: "abc1de" is scanned as "abc" and "de".
bool IsLatinWordLetter(char16_t ch)
{
    return ch == 39 || ch == 45 || (ch >= 65 && ch <= 90) || (ch >= 97 && ch <= 122) ||
        (ch >= 0xC0 && ch <= 0x2AF);
}

bool IsArabicWordLetter(char16_t ch)
{
    return (ch >= 0x0600 && ch <= 0x06FF) || (ch >= 0xFB50 && ch <= 0xFEFC);
}

std::vector<CFVT_WordRange> FindMisspelledWords(
    IFX_Edit* edit, IPWL_SpellCheck* checker, const CFVT_WordRange* range)
{
    std::vector<CFVT_WordRange> out;
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it || !checker)
        return out;
    // The loop steps forward before it reads, so the character at BeginPos itself is not read,
    // while the one at EndPos is.
    if (range)
        it->SetAt(range->BeginPos);
    else
        it->SetAtIndex(0);
    QString letters;
    // Places of the first and last letter collected so far; they mean something only while letters
    // is not empty.
    CFVT_WordPlace start, end;
    // The letters go to the checker as code-page (UTF-8) bytes, as the menu's suggestions do.
    // A run of hyphens and apostrophes alone (a dash between words of another script) is no
    // word to check.
    auto test = [&]() {
        const bool word = std::any_of(
            letters.cbegin(), letters.cend(), [](QChar c) { return c != u'-' && c != u'\''; });
        if (word && checker->CheckWord(letters.toUtf8()) == 0)
            out.emplace_back(start, end);
        letters.clear();
    };
    while (it->NextWord()) {
        const CFVT_WordPlace p = it->GetAt();
        if (range && after(p, range->EndPos))
            break;
        CFVT_WordData word;
        const bool got = it->GetWord(word);
        // A word wrapped over lines goes on at the next line's start.
        if (!got && !letters.isEmpty() && p.nSecIndex == end.nSecIndex &&
            p.nLineIndex != end.nLineIndex)
            continue;
        if (got && IsLatinWordLetter(word.Word)) {
            if (letters.isEmpty())
                start = p;
            letters += QChar(word.Word);
            end = p;
            continue;
        }
        if (!letters.isEmpty()) {
            // The character at p has ended the word. The iterator is put back to p afterwards, so
            // the scan goes on from there wherever the check left it.
            test();
            it->SetAt(p);
        }
    }
    // A word that runs to the end of the scan meets no closing character and is tested here. With
    // no letters collected this does nothing.
    test();
    return out;
}

void AddSquigglePoints(PathData& path, float xStart, float xEnd, float y, float step)
{
    // A step of zero or less would never bring x up to xEnd.
    if (step <= 0)
        return;
    path.moveTo(xStart, y);
    float x = xStart;
    for (int i = 1;; ++i) {
        x += step;
        // Written as a negated comparison so that a NaN coordinate ends the loop too.
        if (!(x < xEnd))
            break;
        // Odd points lie one step above y, even ones on it. From 0 to 5 with step 2 the path is
        // (0, y), (2, y + 2), (4, y); the next x, 6, is past the end, so the zigzag stops short of
        // xEnd.
        path.lineTo(x, y + ((i & 1) ? step : 0));
    }
}

// Builds the same points as AddSquigglePoints: for 0, 5, 10, 2 it writes a move to 0 10 and lines
// to 2 12 and 4 10. No colour operator is written, so the stroke takes the stroking colour in
// force where the text is placed. With a step of zero or less the width, move and stroke operators
// are still written, without lines.
QByteArray GetSquiggleText(float xStart, float xEnd, float y, float step)
{
    StreamText s;
    s << "0 w\n" << xStart << " " << y << " m\n";
    if (step > 0) {
        float x = xStart;
        for (int i = 1;; ++i) {
            x += step;
            if (!(x < xEnd))
                break;
            s << x << " " << (y + ((i & 1) ? step : 0)) << " l\n";
        }
    }
    s << "S\n";
    return s.bytes();
}

void AddSquiggleForRange(PathData& path, IFX_Edit* edit, const CFVT_WordRange& range)
{
    walkRangeLines(edit ? edit->GetIterator() : nullptr, range,
        [&](float x0, float x1, float y, float step) { AddSquigglePoints(path, x0, x1, y, step); });
}

QByteArray GetRangeSquiggleText(
    IFX_Edit_Iterator* it, const PWL_FloatPoint& offset, const CFVT_WordRange& range)
{
    QByteArray out;
    walkRangeLines(it, range, [&](float x0, float x1, float y, float step) {
        out += GetSquiggleText(offset.x + x0, offset.x + x1, offset.y + y, step);
    });
    return out;
}

QByteArray GetSpellCheckAppStream(IFX_Edit* edit, IPWL_SpellCheck* checker,
    const PWL_FloatPoint& offset, const CFVT_WordRange* range)
{
    // A null range gives no text here, whereas DrawSpellCheckMarks passes it on and marks the
    // whole text.
    if (!range || range->BeginPos == range->EndPos || !edit || !edit->GetIterator())
        return {};
    QByteArray out;
    // The search is complete before the loop body runs, so the zigzag builder may move the
    // iterator it used.
    for (const CFVT_WordRange& word : FindMisspelledWords(edit, checker, range))
        out += GetRangeSquiggleText(edit->GetIterator(), offset, word);
    return out;
}

void DrawSpellCheckMarks(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    IFX_Edit* edit, const PWL_FloatRect& clip, const PWL_FloatPoint& offset,
    const CFVT_WordRange* range, IPWL_SpellCheck* checker)
{
    (void)offset;
    if (!device)
        return;
    // Paired with restoreState at the end, so the clip set here does not outlast the marks.
    // Nothing between the two may return early.
    device->saveState();
    const QTransform t = user2Device ? ToDeviceTransform(*user2Device) : QTransform();
    // An empty clip rectangle sets no clip at all rather than hiding the marks.
    if (clip.x1 > clip.x0 && clip.y1 > clip.y0) {
        // mapRect gives the bounding box, so under a rotation the clip is larger than the rotated
        // rectangle. The corners are truncated to integers, and a QRect built from two points
        // includes both of them.
        const QRectF r = t.mapRect(QRectF(QPointF(clip.x0, clip.y0), QPointF(clip.x1, clip.y1)));
        device->setClipRect(
            QRect(QPoint(int(r.left()), int(r.top())), QPoint(int(r.right()), int(r.bottom()))));
    }
    // The zigzags of all words gather in one path in the edit's coordinates; the transform is
    // applied once, when the path is drawn.
    PathData path;
    if (edit && edit->GetIterator() && edit->GetFontMap()) {
        for (const CFVT_WordRange& word : FindMisspelledWords(edit, checker, range))
            AddSquiggleForRange(path, edit, word);
    }
    if (!path.isEmpty())
        device->drawPath(path, &t, nullptr, 0, 0xFFFF0000u, qx::platform::FillRule::Winding);
    device->restoreState();
}

namespace {

// The scans of the two word-range functions: `inWord` tells the characters that continue the
// word; `retry` fetches once more after a failing fetch; `bound` keeps to the section.
struct Scan {
    IFX_Edit_Iterator* it;
    bool delimited;  // stop at a delimiter (else continue while inWord holds)
    bool (*inWord)(char16_t);
    bool retry;
    bool bound;
};

// Returns the place where the backward scan stopped and the place of the last character found
// going forward. In "ab cd" with characters 0 to 4, a delimited scan from 3 ('c') reads 'd' and
// ends at 4, then goes back over 'c' to the blank and begins at 2. The begin is thus the blank
// before the word, not its first letter.
CFVT_WordRange scanWord(IFX_Edit* edit, const CFVT_WordPlace& place, const Scan& s)
{
    IFX_Edit_Iterator* it = s.it;
    CFVT_WordPlace b = place, e = place;
    IFX_VariableText* vt = edit->GetVariableText();
    // Without a bound, or without the variable text, both limits are the place itself; they are
    // consulted only when bound is set.
    const CFVT_WordPlace sb = vt && s.bound ? vt->GetSectionBeginPlace(place) : place;
    const CFVT_WordPlace se = vt && s.bound ? vt->GetSectionEndPlace(place) : place;
    auto fetch = [&](CFVT_WordData& word, bool forward) {
        if (it->GetWord(word))
            return true;
        // A place can hold no character. With retry set the scan steps over one such place in its
        // own direction; a second failure in a row ends it.
        if (!s.retry)
            return false;
        if (!(forward ? it->NextWord() : it->PrevWord()))
            return false;
        return it->GetWord(word);
    };
    it->SetAt(place);
    if (it->NextWord()) {
        for (;;) {
            CFVT_WordData word;
            if (!fetch(word, true))
                break;
            if (s.delimited ? isDelimiter(word.Word) : !s.inWord(word.Word))
                break;
            e = it->GetAt();
            // The retry can carry the scan past the end of the section, so the end is pulled back
            // to it. The backward scan does the same with the section's begin.
            if (s.bound && after(e, se)) {
                e = se;
                break;
            }
            if (!it->NextWord())
                break;
        }
    }
    // The forward scan has moved the iterator. Going back, the character at place itself is
    // examined first; going forward, the one after it was.
    it->SetAt(place);
    for (;;) {
        CFVT_WordData word;
        if (!fetch(word, false) || (s.delimited ? isDelimiter(word.Word) : !s.inWord(word.Word))) {
            b = it->GetAt();
            if (s.bound && after(sb, b))
                b = sb;
            break;
        }
        if (!it->PrevWord()) {
            b = place;
            break;
        }
    }
    if (after(b, e))
        std::swap(b, e);
    return {b, e};
}

// Fills the inWord slot of a delimited scan, which tests isDelimiter and does not call it.
bool noLetter(char16_t)
{
    return false;
}

}  // namespace

CFVT_WordRange GetWordRangeAtPlace(
    IFX_Edit* edit, const CFVT_WordPlace& place, bool delimited, bool arabic)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it)
        return {};
    // With neither flag set there is no rule to grow by, and the range stays collapsed at the
    // place.
    if (!delimited && !arabic)
        return {place, place};
    // The delimited rule wins when both flags are set, and it alone brings the retry and the
    // section bound.
    return scanWord(edit, place,
        {it, delimited, delimited ? noLetter : IsArabicWordLetter, delimited, delimited});
}

CFVT_WordRange GetWordRangeAtPlaceEx(
    IFX_Edit* edit, const CFVT_WordPlace& place, bool latin, bool arabic)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it)
        return {};
    if (!latin && !arabic)
        return {place, place};
    // Latin wins over Arabic when both are set. Without the retry the scan stops at the first
    // place that holds no character.
    return scanWord(
        edit, place, {it, false, latin ? IsLatinWordLetter : IsArabicWordLetter, false, false});
}

PWL_FloatPoint GetWordPlacePoint(IFX_Edit* edit, const CFVT_WordPlace& place)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it)
        return {0, 0};
    // The iterator is returned to its old place before leaving, so a caller in the middle of a
    // scan is not disturbed.
    const CFVT_WordPlace old = it->GetAt();
    it->SetAt(place);
    CFVT_WordData word;
    PWL_FloatPoint out {0, 0};
    // Right edge and descent line: x 10, width 5, y 100 and descent -3 give (15, 97).
    if (it->GetWord(word))
        out = {word.ptWord.x + word.fWidth, word.ptWord.y + word.fDescent};
    it->SetAt(old);
    return out;
}

CFVT_WordRange IntersectWordRanges(const CFVT_WordRange& a, const CFVT_WordRange& b)
{
    // Ranges that share a single place still meet. By character index, 2..5 and 4..9 give 4..5,
    // 2..4 and 4..9 give 4..4, and 1..3 and 5..8 give the default range.
    if (after(a.BeginPos, b.EndPos) || after(b.BeginPos, a.EndPos))
        return {};
    return {after(a.BeginPos, b.BeginPos) ? a.BeginPos : b.BeginPos,
        after(a.EndPos, b.EndPos) ? b.EndPos : a.EndPos};
}
