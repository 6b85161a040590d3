/*
 * Turns the characters the PDF core reports for one page into a flat list with line breaks added
 * between lines, and answers text, hit-test, caret and search queries by index into that list. The
 * build step fills the list, the text objects and the map from core characters to list indexes,
 * and it runs again on a reparse, which closes any search and discards the word ranges. Word and
 * cluster ranges are worked out on first need. Caret moves derive a new caret from the index and
 * leading side of the old one. Plain search runs in the core and comes back through the index map,
 * while regular expressions run in ICU over the joined text.
 */
#include "viewer/text_page.h"

#include <array>

#include <QChar>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "pdfcore/page.h"
#include "pdfcore/words.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using qx::pdfcore::TextRange;

namespace {

// Orientation state of a glyph from its matrix: vertical when its run writes vertically or
// the matrix is turned by a quarter.
int orientationOf(const qx::pdfcore::TextChar& ch)
{
    const qx::pdfcore::Matrix m = ch.matrix();
    // The factor of 1000 allows for rounding in the matrix: beside b = 1, an a of 0.0005 still
    // counts as a quarter turn, an a of 0.01 does not.
    const bool vertical = ch.writingMode == 1 ||
        (std::fabs(m.b) > std::fabs(m.a) * 1000 && std::fabs(m.c) > std::fabs(m.d) * 1000);
    // Upright glyphs of a vertical run have neither b nor c below zero and fall through to 0. The
    // column handling in build relies on that.
    if (vertical && m.c < 0)
        return 3;
    if (vertical && m.b < 0)
        return 1;
    // Both signs must be negative for a half turn; a glyph mirrored along one axis stays at 0.
    if (!vertical && m.a < 0 && m.d < 0)
        return 2;
    return 0;
}

// Steps of the regular-expression engine one search may take (about a second at most).
constexpr int32_t kRegexStepLimit = 1000;

unsigned tickNow()
{
    // Counts milliseconds from the first call, so a tick can be compared with other ticks but is
    // not a time of day.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return unsigned(clock.elapsed()) + 1;  // never 0: 0 means "not reparsed"
}

// Looks at the last UTF-16 unit and accepts ASCII digits alone. Empty text, as a line-end hyphen
// has, gives false.
bool digitAtEnd(const QString& s)
{
    return !s.isEmpty() && s.back() >= QLatin1Char('0') && s.back() <= QLatin1Char('9');
}

}  // namespace

// A comma or full stop between two digits belongs to the number: in "3.14" the character at index
// 1 has digits at 0 and 2 and counts as a word character. The test needs both the page and the
// index; without them the core's classification decides alone.
bool IsWordChar(char32_t c, IReader_TextPage* page, int index)
{
    if ((c == ',' || c == '.') && page && index >= 0) {
        if (index >= 1 && index + 1 < page->CountChars() &&
            digitAtEnd(page->GetText(index - 1, 1)) && digitAtEnd(page->GetText(index + 1, 1)))
            return true;
    }
    return qx::pdfcore::isWordCharacter(c);
}

// A matcher refers to the pattern it was made from, so this object has to outlive every matcher in
// use.
struct CPDE_TextPageImpl::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

// The caller owns the returned page. A PdfError while loading becomes a null result; other
// exceptions pass through.
IReader_TextPage* CreateTextPage(const qx::pdfcore::Document& document, int pageIndex)
{
    try {
        return new CPDE_TextPageImpl(document, pageIndex);
    } catch (const qx::pdfcore::PdfError&) {
        return nullptr;
    }
}

CPDE_TextPageImpl::CPDE_TextPageImpl(qx::pdfcore::Document document, int pageIndex)
    : m_document(std::move(document))
    , m_pageIndex(pageIndex)
{
    // The parameter has been moved from by now, so the body has to read m_document.
    const Rect crop = qx::pdfcore::pageBox(m_document, pageIndex, qx::pdfcore::PageBox::Crop);
    // The top edge of the crop box; GetTextStartCaret places the caret there when the page has no
    // text.
    m_pageHeight = crop.y1;
    // Kept in quarter turns: 270 degrees is stored as 3.
    m_rotation = qx::pdfcore::pageRotation(m_document, pageIndex) / 90;
    build(qx::pdfcore::TextPage::load(m_document, pageIndex));
}

// Takes text that is already loaded. The rotation is brought into 0 to 3 even when it is negative
// or beyond a full turn: -90 gives -1, then 3; 450 gives 5, then 1.
CPDE_TextPageImpl::CPDE_TextPageImpl(
    const qx::pdfcore::TextPage& text, float pageHeight, int rotation)
    : m_pageHeight(pageHeight)
    , m_rotation(((rotation / 90) % 4 + 4) % 4)
{
    build(text);
}

int CPDE_TextPageImpl::Reparse()
{
    // Stamped before anything is loaded, so an attempt that fails or has nothing to do counts as a
    // reparse too.
    m_parseTick = tickNow();
    // With no document there is nothing to load again: the present text stays and the call
    // succeeds.
    if (m_document.isNull())
        return 1;
    try {
        build(qx::pdfcore::TextPage::load(m_document, m_pageIndex));
        return 1;
    } catch (const qx::pdfcore::PdfError&) {
        // A failed load leaves an empty page instead of the old text, so indexes and carets from
        // before must not be used afterwards.
        build({});
        return 0;
    }
}

namespace {

// One character as text; an ASCII one shares a string made once instead of allocating its own.
QString oneCharText(char32_t c)
{
    // Filled on the first call. Copies of a QString share their data, so handing out an entry
    // costs no allocation.
    static const std::array<QString, 128> ascii = [] {
        std::array<QString, 128> table;
        for (char16_t i = 0; i < 128; ++i)
            table[i] = QString(QChar(i));
        return table;
    }();
    // A character above U+FFFF becomes two UTF-16 units, so text offsets and character indexes can
    // drift apart; textWithOffsets maps one to the other.
    return c < 128 ? ascii[c] : QString::fromUcs4(&c, 1);
}

}  // namespace

// Rebuilds all page data from the core's text, line by line: first the characters with their text
// objects, then orientation and columns, then the line break. Pointers and indexes obtained
// earlier are invalid afterwards.
void CPDE_TextPageImpl::build(const qx::pdfcore::TextPage& text)
{
    // The search state holds positions in the old lists, so it has to go before they are replaced.
    EndFind();
    m_core = text;
    m_chars.clear();
    // Makes buildWords run again on next need; its arrays are sized to the old list.
    m_wordsBuilt = false;
    m_objects.clear();
    const auto& core = m_core.chars();
    // Each line but the last ends in a carriage return and a line feed.
    m_chars.reserve(core.size() + 2 * m_core.lines().size());
    // Entries stay -1 until the character is added to the list; plainFind uses this map to turn
    // core matches into list indexes.
    m_coreToIndex.assign(core.size(), -1);
    const auto& lines = m_core.lines();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const TextRange line = lines[l];
        // Reset for each line, so a text object does not run over a line end even when the style
        // stays the same.
        int object = -1;
        for (int k = line.first; k < line.end(); ++k) {
            const auto& cc = core[std::size_t(k)];
            // A text object here is a run of one line with one font, size, colour and direction.
            const PDE_TextObjectStyle* last =
                object >= 0 ? &m_objects[std::size_t(object)] : nullptr;
            // The first character of a line is compared with itself, but there last is null and a
            // new object starts anyway.
            const auto& previous = k > line.first ? core[std::size_t(k - 1)] : cc;
            if (!last || previous.font != cc.font || previous.fontSize != cc.fontSize ||
                previous.color != cc.color || !(previous.direction == cc.direction) ||
                previous.writingMode != cc.writingMode) {
                PDE_TextObjectStyle style;
                style.fontName = cc.fontName();
                style.fontSize = cc.fontSize;
                if (cc.font) {
                    // The font program's own style; a Type 3 font has none.
                    style.bold = cc.font->bold && !cc.font->type3;
                    style.italic = cc.font->italic && !cc.font->type3;
                    style.fixedPitch = cc.font->fixedPitch;
                    style.serif = cc.font->serif;
                }
                // Swaps red and blue: 0x112233 in the core becomes 0x332211 here.
                style.rgb = (cc.color >> 16 & 0xFF) | (cc.color & 0xFF00) | (cc.color & 0xFF) << 16;
                style.vertical = cc.writingMode == 1;
                style.direction = cc.direction;
                m_objects.push_back(style);
                object = int(m_objects.size()) - 1;
            }
            Char c;
            c.unicode = cc.unicode;
            c.box = cc.box;
            c.origin = cc.origin;
            c.textObject = object;
            c.line = int(l);
            c.core = k;
            // A character with code 0 keeps its index and its box but adds nothing to the text.
            if (cc.unicode)
                c.text = oneCharText(cc.unicode);
            // Has to come before the push, while the list size is still the index this character
            // will get.
            m_coreToIndex[std::size_t(k)] = int(m_chars.size());
            m_chars.push_back(c);
        }
        // No break has been added for this line yet, so its characters are exactly the last
        // line.count entries.
        const std::size_t lineStart = m_chars.size() - std::size_t(line.count);
        for (std::size_t i = lineStart; i < m_chars.size(); ++i) {
            Char& c = m_chars[i];
            c.orientation = orientationOf(core[std::size_t(c.core)]);
        }
        // Upright glyphs one under the other: a column, whose carets go by height.
        const Char* top = nullptr;
        const Char* bottom = nullptr;
        for (std::size_t i = lineStart; i < m_chars.size(); ++i) {
            const Char& c = m_chars[i];
            if (c.orientation != 0 || c.box.isEmpty() || c.unicode == ' ')
                continue;
            // Pointers into m_chars are good here because nothing is added to the list until after
            // the column test.
            top = top ? top : &c;
            bottom = &c;
        }
        // Compares sums of opposite edges, which are doubled centres. First and last glyph centred
        // at (100, 700) and (100, 640) differ by 120 in height and 0 across, so the line is a
        // column.
        if (top && bottom != top &&
            std::fabs(top->box.y0 + top->box.y1 - bottom->box.y0 - bottom->box.y1) >
                std::fabs(top->box.x0 + top->box.x1 - bottom->box.x0 - bottom->box.x1))
            for (std::size_t i = lineStart; i < m_chars.size(); ++i) {
                Char& c = m_chars[i];
                // Turned glyphs in the same line are not part of the column and keep their boxes.
                c.column = c.orientation == 0;
                // Each glyph its em square (0.88 em above the baseline to 0.12 below, as CJK
                // fonts set upright glyphs), not the font's extents, which may span the glyphs
                // above and below.
                const float size = core[std::size_t(c.core)].fontSize;
                // With size 10 and a baseline at 700 the box runs from 698.8 to 708.8.
                if (c.column && size > 0)
                    c.box = {
                        c.box.x0, c.origin.y - 0.12f * size, c.box.x1, c.origin.y + 0.88f * size};
            }
        if (l + 1 == lines.size())
            break;
        // A hyphen that the core's search passes over at the end of a line joins the word with
        // the next line.
        if (line.count >= 2 && m_core.isLineEndHyphen(line.end() - 1)) {
            Char& endChar = m_chars.back();
            endChar.lineEndHyphen = true;
            endChar.text.clear();
            continue;
        }
        // The two break characters are given no text object and no core index; that is how the
        // other methods tell them from characters of the page.
        for (char32_t g : {U'\r', U'\n'}) {
            Char c;
            c.unicode = g;
            c.text = QString(QChar(char16_t(g)));
            c.line = int(l);
            // A box of no width at the right edge of the character before. The line feed takes its
            // box from the carriage return, so both stand at the same place. On a page that starts
            // with an empty line there is nothing to take it from.
            if (!m_chars.empty()) {
                const Rect& prev = m_chars.back().box;
                c.box = {prev.x1, prev.y0, prev.x1, prev.y1};
            }
            m_chars.push_back(c);
        }
    }
}

// The range check that the index-based methods share. The pointer holds until the next build.
const CPDE_TextPageImpl::Char* CPDE_TextPageImpl::at(int index) const
{
    if (index < 0 || index >= int(m_chars.size()))
        return nullptr;
    return &m_chars[std::size_t(index)];
}

QString CPDE_TextPageImpl::charText(int index) const
{
    const Char* c = at(index);
    return c ? c->text : QString();
}

// Covers line feed, carriage return and the plain space, not tabs or no-break spaces. An index out
// of range is neither blank nor visible.
bool CPDE_TextPageImpl::isBlank(int index) const
{
    const Char* c = at(index);
    return c && (c->unicode == 10 || c->unicode == 13 || c->unicode == 32);
}

// A line-end hyphen counts as visible although its text is empty, because it has a text object and
// a code of its own.
bool CPDE_TextPageImpl::isVisible(int index) const
{
    const Char* c = at(index);
    return c && c->textObject >= 0 && !isBlank(index);
}

bool CPDE_TextPageImpl::isRtl(int index) const
{
    const Char* c = at(index);
    return c && qx::pdfcore::isRightToLeftLetter(c->unicode);
}

bool CPDE_TextPageImpl::isHyphenOrDash(int index) const
{
    // The flag also catches a line-end hyphen whose code is not the ASCII one.
    const Char* c = at(index);
    return c && (c->lineEndHyphen || c->unicode == '-');
}

// For an index out of range info is left as it was.
bool CPDE_TextPageImpl::GetCharInfo(int index, PDE_CharInfo& info)
{
    const Char* c = at(index);
    if (!c)
        return false;
    info = *c;
    return true;
}

// Points into m_objects, so the result must not be kept over a Reparse.
const PDE_TextObjectStyle* CPDE_TextPageImpl::GetTextObjectStyle(int textObject)
{
    if (textObject < 0 || textObject >= int(m_objects.size()))
        return nullptr;
    return &m_objects[std::size_t(textObject)];
}

// Start and count are in characters, not UTF-16 units, and the range is cut to the page: start -2
// with count 5 gives characters 0 to 2. The sum is formed in 64 bits, so a huge count meaning "to
// the end" cannot overflow.
QString CPDE_TextPageImpl::GetText(int start, int count)
{
    QString out;
    const int first = std::max(0, start);
    const int end = int(std::min<long long>(CountChars(), (long long)start + std::max(0, count)));
    for (int i = first; i < end; ++i)
        out += m_chars[std::size_t(i)].text;
    return out;
}

// Joins the text and notes for each UTF-16 unit the index of its character. For "a", an emoji of
// two units, a line-end hyphen and "b" the owners are 0, 1, 1, 3: the hyphen has no unit, so its
// index 2 is absent. Owners do not decrease, which allows binary search in them.
QString CPDE_TextPageImpl::textWithOffsets(std::vector<int>& owner) const
{
    QString out;
    owner.clear();
    for (std::size_t i = 0; i < m_chars.size(); ++i) {
        out += m_chars[i].text;
        owner.resize(std::size_t(out.size()), int(i));
    }
    return out;
}

// The sides may come in either order. Characters whose boxes share no area with the rectangle are
// left out.
QString CPDE_TextPageImpl::GetTextInRect(float left, float right, float bottom, float top)
{
    const Rect r {
        std::min(left, right), std::min(bottom, top), std::max(left, right), std::max(bottom, top)};
    QString out;
    int lastLine = -1;
    for (const Char& c : m_chars) {
        if (c.textObject < 0 || c.box.intersected(r).isEmpty())
            continue;
        // Breaks come from the change of line, since the page's own break characters are passed
        // over above. A hyphenated word over two lines therefore gets a break here, while GetText
        // joins it.
        if (lastLine >= 0 && c.line != lastLine)
            out += QLatin1String("\r\n");
        lastLine = c.line;
        out += c.text;
    }
    return out;
}

std::vector<TextRange> CPDE_TextPageImpl::GetBoundedSegments(const Rect& rect)
{
    std::vector<TextRange> out;
    for (int i = 0; i < CountChars(); ++i) {
        const Char& c = m_chars[std::size_t(i)];
        const bool hit = c.textObject >= 0 && !c.box.intersected(rect).isEmpty();
        if (!hit)
            continue;
        // The line has to be compared too: after a line-end hyphen no break characters separate
        // the lines, and the indexes run on without a gap.
        if (!out.empty() && out.back().end() == i && m_chars[std::size_t(i - 1)].line == c.line)
            ++out.back().count;
        else
            out.push_back({i, 1});
    }
    return out;
}

// Gives one rectangle for each line touched, the union of its character boxes. Break characters
// and empty boxes add nothing, so the result can be empty for a valid range.
int CPDE_TextPageImpl::GetCharRects(int start, int count, CFX_RectArray& rects)
{
    rects.clear();
    const int first = std::max(0, start);
    const int end = int(std::min<long long>(CountChars(), (long long)start + std::max(0, count)));
    int line = -1;
    for (int i = first; i < end; ++i) {
        const Char& c = m_chars[std::size_t(i)];
        if (c.textObject < 0 || c.box.isEmpty())
            continue;
        if (c.line != line || rects.empty()) {
            rects.push_back(c.box);
            line = c.line;
        } else {
            rects.back() = rects.back().united(c.box);
        }
    }
    return int(rects.size());
}

// Picks the character whose box is nearest. Each axis is held to its own tolerance first; then the
// squared distance decides, with the lower index winning a tie. Edges count as inside, so a
// tolerance of 0 accepts a point on the border. Gives -1 when nothing is near enough.
int CPDE_TextPageImpl::GetIndexAtPos(float x, float y, float xTolerance, float yTolerance)
{
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (int i = 0; i < CountChars(); ++i) {
        const Char& c = m_chars[std::size_t(i)];
        if (c.textObject < 0)
            continue;
        const float dx = x < c.box.x0 ? c.box.x0 - x : (x > c.box.x1 ? x - c.box.x1 : 0);
        const float dy = y < c.box.y0 ? c.box.y0 - y : (y > c.box.y1 ? y - c.box.y1 : 0);
        if (dx > xTolerance || dy > yTolerance)
            continue;
        const float d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

// Fills, for each character, the inclusive first and last index of its word and of its grapheme
// cluster. Every method that reads these arrays has to call this first.
void CPDE_TextPageImpl::buildWords()
{
    if (m_wordsBuilt)
        return;
    m_wordsBuilt = true;
    const std::size_t count = m_chars.size();
    m_wordFirst.resize(count);
    m_wordLast.resize(count);
    // Each character starts as its own range, so one without text still has a valid answer.
    for (std::size_t i = 0; i < count; ++i)
        m_wordFirst[i] = m_wordLast[i] = int(i);
    std::vector<int> owner;
    const QString text = textWithOffsets(owner);
    if (text.isEmpty()) {
        m_clusterFirst = m_wordFirst;
        m_clusterLast = m_wordLast;
        return;
    }
    // Outside words, a grapheme cluster stands together (an emoji sequence, a base with its
    // marks); then each word, which may run over a line-end hyphen.
    auto span = [&](int from, int to) {
        const int first = owner[std::size_t(from)];
        const int last = owner[std::size_t(to - 1)];
        for (int i = first; i <= last; ++i) {
            m_wordFirst[std::size_t(i)] = first;
            m_wordLast[std::size_t(i)] = last;
        }
    };
    const std::vector<int> clusters = qx::pdfcore::graphemeBoundaries(text);
    for (std::size_t k = 0; k + 1 < clusters.size(); ++k)
        span(clusters[k], clusters[k + 1]);
    // The copy must be taken now: the loop over words overwrites the same arrays with wider
    // ranges.
    m_clusterFirst = m_wordFirst;
    m_clusterLast = m_wordLast;
    for (const TextRange& w : qx::pdfcore::wordSegments(text))
        span(w.first, w.end());
}

// The end is inclusive. Outside a word the range is that of the grapheme cluster. On 0 start and
// end are not touched.
int CPDE_TextPageImpl::GetWordRange(int index, int& start, int& end)
{
    const int count = CountChars();
    if (index < 0 || index >= count)
        return 0;
    buildWords();
    start = m_wordFirst[std::size_t(index)];
    end = m_wordLast[std::size_t(index)];
    return 1;
}

// The offset counts UTF-16 units within the returned word, or is -1 without a hit. In "exam-ple"
// broken over two lines a hit on "p" gives 4, as the hyphen adds no text.
QString CPDE_TextPageImpl::GetWordAtPos(float x, float y, int& offset)
{
    offset = -1;
    const int hit = GetIndexAtPos(x, y, 0, 0);
    int s = 0, e = 0;
    if (hit < 0 || !GetWordRange(hit, s, e))
        return {};
    QString word;
    for (int i = s; i <= e; ++i) {
        if (i == hit)
            offset = int(word.size());
        word += charText(i);
    }
    return word;
}

// Finds the line by its break characters or line-end hyphens and includes them: in "ab", CR, LF,
// "cd" index 1 gives 0 to 3 and index 4 gives 4 to 5. An index past the end is taken as the last
// character. On an empty page the result is 1, but start and end keep the caller's values.
int CPDE_TextPageImpl::GetLineRange(int index, int& start, int& end)
{
    if (index < 0)
        return 0;
    const int count = CountChars();
    if (count == 0)
        return 1;
    index = std::min(index, count - 1);
    start = 0;
    end = count - 1;
    for (int i = index; i >= 0; --i) {
        const Char& c = m_chars[std::size_t(i)];
        // A line-end hyphen at the index itself belongs to the line it closes, so it does not stop
        // the walk back. A line feed at the index does: the answer is then the following line,
        // which GetPrevLineCaret has to allow for.
        if (c.text == QLatin1String("\n") || (c.lineEndHyphen && i != index)) {
            start = i + 1;
            break;
        }
    }
    for (int i = index; i < count; ++i) {
        const Char& c = m_chars[std::size_t(i)];
        if (c.lineEndHyphen) {
            end = i;
            break;
        }
        if (c.text == QLatin1String("\r")) {
            end = std::min(i + 1, count - 1);
            break;
        }
    }
    return 1;
}

// Shrinks the character's box to one edge. Here leading means the visual side, left or top; the
// caret stored at the end has it turned into reading order. A negative x or y means there is no
// point to choose the side by.
int CPDE_TextPageImpl::GetCaretAtIndex(
    int index, CPDE_TextCaret& caret, int leading, float x, float y)
{
    const Char* c = at(index);
    if (!c)
        return 0;
    const int state = c->textObject >= 0 ? c->orientation : 0;
    caret.rotation = m_rotation;
    CFX_RectArray rects;
    GetCharRects(index, 1, rects);
    // Break characters yield no rectangle, so their own zero-width box serves.
    Rect r = rects.empty() ? c->box : rects.front();
    int lead = leading ? 1 : 0;
    if (c->column) {
        // Before the glyph is above it.
        if (x >= 0 && y >= 0 && r.height() > 0)
            lead = y >= (r.y0 + r.y1) / 2 ? 1 : 0;
        // Page y grows upwards, so y1 is the top edge; the caret becomes a flat line across the
        // column.
        if (lead)
            r.y0 = r.y1;
        else
            r.y1 = r.y0;
    } else if (state == 1 || state == 3) {
        // In text turned by a quarter, the point alone can move the caret away from the top edge.
        lead = 1;
        if (x >= 0 && y >= 0 && r.width() > 0 && r.height() > 0)
            lead = y >= (r.y0 + r.y1) / 2 ? 1 : 0;
        if (lead)
            r.y0 = r.y1;
        else
            r.y1 = r.y0;
    } else if (lead) {
        r.x1 = r.x0;
    } else {
        r.x0 = r.x1;
    }
    const bool rtl = qx::pdfcore::isRightToLeftLetter(c->unicode);
    // The left edge of a right-to-left letter is where reading leaves it: lead 1 on an upright
    // Hebrew letter is stored as leading 0. Left-to-right text turned upside down is swapped for
    // the same reason.
    const bool invert = rtl ? (state == 0 || state == 1) : (state == 2 || state == 3);
    caret.setRect(r);
    caret.leading = invert ? 1 - lead : lead;
    caret.textObject = c->textObject;
    caret.index = index;
    return 1;
}

// Works only for a point on a glyph's box. The left half, with the exact middle, gives the leading
// side; for columns and turned text the point is passed on so that its height can decide instead.
int CPDE_TextPageImpl::GetCaretAtPoint(float x, float y, CPDE_TextCaret& caret)
{
    const int index = GetIndexAtPos(x, y, 0, 0);
    if (index < 0)
        return 0;
    const Rect& b = m_chars[std::size_t(index)].box;
    const int lead = (b.width() <= 0 || b.height() <= 0 || x <= (b.x0 + b.x1) / 2) ? 1 : 0;
    return GetCaretAtIndex(index, caret, lead, x, y);
}

// Here end is 0 for the caret before the character in reading order and 1 for the one after it.
// For end 1 a Latin letter gives its right edge, a Hebrew letter its left.
int CPDE_TextPageImpl::readingCaret(int index, int end, CPDE_TextCaret& out)
{
    // GetCaretAtIndex takes the visual edge (1 left) and turns it for right-to-left letters.
    const int left = isRtl(index) ? end : 1 - end;
    return GetCaretAtIndex(index, out, left, -1, -1);
}

// Tries in turn the glyph under the point, a line level with it, the nearest line above in its
// column, and the nearest below.
int CPDE_TextPageImpl::GetCaretNearPoint(float x, float y, CPDE_TextCaret& caret)
{
    if (GetCaretAtPoint(x, y, caret)) {
        // On the outer half of a line's outermost character: the line's start or end in reading
        // order, as beyond the line (a number at the right end of a right-to-left line).
        const int i = caret.index;
        const Char& c = m_chars[std::size_t(i)];
        if (c.textObject < 0 || c.orientation != 0 || c.column || c.box.isEmpty())
            return 1;
        int first = i, last = i;
        // Widens by line number, not by break characters, so a hyphenated line ends at the right
        // place.
        while (first > 0 && m_chars[std::size_t(first - 1)].line == c.line)
            --first;
        while (last + 1 < CountChars() && m_chars[std::size_t(last + 1)].line == c.line)
            ++last;
        int start = -1, end = -1;
        float x0 = c.box.x0, x1 = c.box.x1;
        for (int k = first; k <= last; ++k) {
            const Char& o = m_chars[std::size_t(k)];
            if (o.textObject < 0 || o.box.isEmpty())
                continue;
            x0 = std::min(x0, o.box.x0);
            x1 = std::max(x1, o.box.x1);
            if (start < 0)
                start = k;
            // Trailing spaces do not move the end: for "ab " it stays on "b". A blank is taken
            // only while nothing else has been found.
            if (!isBlank(k) || end < 0)
                end = k;
        }
        const bool rightHalf = x > (c.box.x0 + c.box.x1) / 2;
        // The character is not outermost on the side of the point, so the ordinary caret already
        // set stands.
        if (start < 0 || (rightHalf ? c.box.x1 < x1 : c.box.x0 > x0))
            return 1;
        const Rect& a = m_chars[std::size_t(start)].box;
        const Rect& z = m_chars[std::size_t(end)].box;
        // The line reads from right to left when its first character stands right of its last. The
        // right half then means the start, and in a left-to-right line the end.
        const bool atStart = rightHalf == (a.x0 + a.x1 > z.x0 + z.x1);
        return readingCaret(atStart ? start : end, atStart ? 0 : 1, caret);
    }
    // One entry for each line that has a visible box. The entries live only for this call, and the
    // pointers level, above and below refer into the vector, which must not grow after it is
    // filled.
    struct Line {
        Rect box;
        int first = -1, last = -1;  // visible characters in reading order
        int block = -1;
        bool upright = true;
    };
    std::vector<Line> lines;
    const auto& core = m_core.chars();
    for (int i = 0; i < CountChars(); ++i) {
        const Char& c = m_chars[std::size_t(i)];
        if (c.textObject < 0 || c.box.isEmpty())
            continue;
        if (lines.empty() || lines.back().first < 0 ||
            m_chars[std::size_t(lines.back().first)].line != c.line) {
            Line line;
            line.box = c.box;
            line.first = i;
            line.block = c.core >= 0 ? core[std::size_t(c.core)].block : -1;
            line.upright = c.orientation == 0 || c.orientation == 2;
            lines.push_back(line);
        } else {
            lines.back().box = lines.back().box.united(c.box);
        }
        if (!isBlank(i) || lines.back().last < 0)
            lines.back().last = i;
    }
    if (lines.empty())
        return 0;
    // Zero when x lies within the rectangle, edges included.
    const auto horizontalGap = [x](const Rect& r) {
        return x < r.x0 ? r.x0 - x : (x > r.x1 ? x - r.x1 : 0.f);
    };
    // The paragraphs of the point's column: those whose width spans its x (all when none does).
    std::map<int, Rect> blocks;
    // Lines of one block are united, so a short last line still counts with the full width of its
    // paragraph.
    for (const Line& l : lines) {
        auto [it, added] = blocks.emplace(l.block, l.box);
        if (!added)
            it->second = it->second.united(l.box);
    }
    bool anyColumn = false;
    for (const auto& [block, box] : blocks)
        anyColumn = anyColumn || horizontalGap(box) == 0;
    // Whether a paragraph stands beside the point's column (shares no x with a paragraph whose
    // width spans the point).
    const auto besideColumn = [&](int block) {
        if (!anyColumn)
            return false;
        // With columns at 50 to 280 and 310 to 540 and x at 100, the right one is beside. If a
        // heading from 50 to 540 also spans the point, the right column shares x with it and is
        // not.
        const Rect& b = blocks[block];
        for (const auto& [other, box] : blocks)
            if (horizontalGap(box) == 0 && b.x0 <= box.x1 && box.x0 <= b.x1)
                return false;
        return true;
    };
    // A line level with the point, not beside its column: its character nearest along the line
    // (under a short column the pointer is not in the other column's line beside it).
    const Line* level = nullptr;
    // Among several level lines the one with the smallest horizontal gap wins, the earlier one on
    // a tie. Turned lines are left out, as their characters do not follow one another along x.
    for (const Line& l : lines)
        if (l.upright && y >= l.box.y0 && y <= l.box.y1 && !besideColumn(l.block) &&
            (!level || horizontalGap(l.box) < horizontalGap(level->box)))
            level = &l;
    if (level) {
        // Beyond either end of the line: its start or its end in reading order, whatever
        // character stands at that end (the number at the right end of a right-to-left line).
        if (horizontalGap(level->box) > 0) {
            const Rect& a = m_chars[std::size_t(level->first)].box;
            const Rect& z = m_chars[std::size_t(level->last)].box;
            // Left of a left-to-right line is its start; left of a right-to-left line is its end.
            const bool start = (x < level->box.x0) != (a.x0 + a.x1 > z.x0 + z.x1);
            return readingCaret(start ? level->first : level->last, start ? 0 : 1, caret);
        }
        int best = level->first;
        float bestGap = std::numeric_limits<float>::max();
        for (int i = level->first; i <= level->last; ++i) {
            const Char& c = m_chars[std::size_t(i)];
            if (c.textObject < 0 || c.box.isEmpty())
                continue;
            const float gap = horizontalGap(c.box);
            if (gap < bestGap) {
                bestGap = gap;
                best = i;
            }
        }
        const Rect& b = m_chars[std::size_t(best)].box;
        // The side has been chosen by x already, so no point is passed on.
        return GetCaretAtIndex(best, caret, x <= (b.x0 + b.x1) / 2 ? 1 : 0, -1, -1);
    }
    const Line* above = nullptr;
    const Line* below = nullptr;
    for (const Line& l : lines) {
        // When some paragraph spans the point, lines of the others are no candidates.
        if (anyColumn && horizontalGap(blocks[l.block]) > 0)
            continue;
        // The lowest line that lies wholly above the point. Of lines with bottoms at 520 and 700
        // and a point at 500, the first is taken; on equal bottoms the later in reading order.
        if (l.box.y0 > y &&
            (!above || l.box.y0 < above->box.y0 ||
                (l.box.y0 == above->box.y0 && l.first > above->first)))
            above = &l;
        if (l.box.y1 < y && (!below || l.box.y1 > below->box.y1))
            below = &l;
    }
    // The line above goes first: a click in the space under a paragraph lands at the end of that
    // paragraph. The line below serves above the first line.
    if (above)
        return readingCaret(above->last, 1, caret);
    if (below)
        return readingCaret(below->first, 0, caret);
    return 0;
}

// Built straight from the box, at its right edge. A break character has no text object, so the
// result is 0 and out is not touched.
int CPDE_TextPageImpl::trailingCaret(int index, CPDE_TextCaret& out)
{
    const Char* c = at(index);
    if (!c || c->textObject < 0)
        return 0;
    out.setRect({c->box.x1, c->box.y0, c->box.x1, c->box.y1});
    out.leading = 0;
    out.index = index;
    out.textObject = c->textObject;
    out.rotation = m_rotation;
    return 1;
}

// The counterpart of trailingCaret, at the left edge and with the same failure rule.
int CPDE_TextPageImpl::leadingCaret(int index, CPDE_TextCaret& out)
{
    const Char* c = at(index);
    if (!c || c->textObject < 0)
        return 0;
    out.setRect({c->box.x0, c->box.y0, c->box.x0, c->box.y1});
    out.leading = 1;
    out.index = index;
    out.textObject = c->textObject;
    out.rotation = m_rotation;
    return 1;
}

int CPDE_TextPageImpl::GetNextCharCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out)
{
    const int count = CountChars();
    if (count == 0 || caret.index < 0)
        return 0;
    const int index = std::min(caret.index, count - 1);
    // Behind the last character there is nowhere to go: out still receives a usable caret, but the
    // result is 0.
    if (!caret.leading && index == count - 1) {
        out = caret;
        out.left = out.right = m_chars[std::size_t(index)].box.x1;
        return 0;
    }
    // A leading caret stands before its own character and has to pass that one; a trailing caret
    // passes the next. From before 3 the move goes behind 3, from behind 3 it goes behind 4.
    int candidate = caret.leading ? index : index + 1;
    // Passes over spaces and breaks, so one step from behind "a" in "a b" ends behind "b". The
    // loop stops at the last character even if that is not visible.
    while (candidate < count - 1 && !isVisible(candidate))
        ++candidate;
    // Over the whole grapheme cluster (an emoji with its modifier, a letter with its marks).
    buildWords();
    candidate = m_clusterLast[std::size_t(std::min(candidate, count - 1))];
    return trailingCaret(candidate, out);
}

int CPDE_TextPageImpl::GetPrevCharCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out)
{
    if (CountChars() == 0 || caret.index < 0)
        return 0;
    const int index = std::min(caret.index, CountChars() - 1);
    if (caret.leading && index == 0) {
        out = caret;
        out.index = 0;
        return 0;
    }
    // A trailing caret steps back over its own character, a leading one over the character before.
    int candidate = caret.leading ? index - 1 : index;
    while (candidate >= 0 && !isVisible(candidate))
        --candidate;
    // Nothing visible stands before the caret; unlike at the very start of the text, out is not
    // written here.
    if (candidate < 0)
        return 0;
    buildWords();
    candidate = m_clusterFirst[std::size_t(candidate)];
    return leadingCaret(candidate, out);
}

// Goes to the end of the next word. A caret inside a word goes to that word's end, one behind its
// last letter to the end of the following word.
int CPDE_TextPageImpl::GetNextWordCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out)
{
    const int count = CountChars();
    if (count == 0 || caret.index < 0)
        return 0;
    int index = std::min(caret.index, count - 1);
    if (!caret.leading) {
        if (index >= count - 1) {
            out = caret;
            return 0;
        }
        ++index;
    }
    while (index < count && !isVisible(index))
        ++index;
    if (index >= count) {
        out = caret;
        return 0;
    }
    int s = 0, e = 0;
    GetWordRange(index, s, e);
    // In reading order the end of a right-to-left word is the left edge of its last letter, hence
    // the turned side.
    return GetCaretAtIndex(e, out, isRtl(e) ? 1 : 0, -1, -1);
}

// Goes to the start of a word: the caret's own word when it stands inside or behind it, the
// previous one when it stands before the first letter.
int CPDE_TextPageImpl::GetPrevWordCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out)
{
    if (CountChars() == 0 || caret.index < 0)
        return 0;
    int index = std::min(caret.index, CountChars() - 1);
    if (caret.leading) {
        if (index <= 0) {
            out = caret;
            return 0;
        }
        --index;
    }
    while (index >= 0 && isBlank(index))
        --index;
    if (index < 0) {
        out = caret;
        return 0;
    }
    int s = 0, e = 0;
    GetWordRange(index, s, e);
    return GetCaretAtIndex(s, out, isRtl(s) ? 0 : 1, -1, -1);
}

namespace {

// An upright caret has equal left and right and is measured along x; a flat one, from a column or
// turned text, by height. The shape of the candidate decides which.
float caretDistance(const CPDE_TextCaret& candidate, const CPDE_TextCaret& from)
{
    return candidate.left == candidate.right ? candidate.left - from.left
                                             : candidate.top - from.top;
}

}  // namespace

// Both ends of the range are inclusive. Caret and out must be different objects, since out is
// written while caret is still being compared.
int CPDE_TextPageImpl::nearestCaretInRange(
    int first, int last, const CPDE_TextCaret& caret, CPDE_TextCaret& out)
{
    bool found = false;
    float best = std::numeric_limits<float>::max();
    for (int i = first; i <= last; ++i) {
        if (!isVisible(i))
            continue;
        for (int lead : {1, 0}) {
            CPDE_TextCaret candidate;
            GetCaretAtIndex(i, candidate, lead, -1, -1);
            const float d = std::fabs(caretDistance(candidate, caret));
            // The strict comparison keeps the first of equal candidates: with glyphs at 10 to 20
            // and 20 to 30 and the caret at 20, the trailing side of the first glyph wins.
            if (d < best) {
                best = d;
                out = candidate;
                found = true;
            }
        }
    }
    return found ? 1 : 0;
}

int CPDE_TextPageImpl::GetNextLineCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out)
{
    const int count = CountChars();
    if (count == 0 || caret.index < 0)
        return 0;
    int s = 0, e = 0;
    GetLineRange(caret.index, s, e);
    // This is the last line, so out keeps the caret's place and index.
    if (e >= count - 1) {
        out = caret;
        if (!caret.leading)
            return 0;
        out.leading = isRtl(caret.index) ? 1 : 0;
        return 1;
    }
    int ls = e + 1;
    int s2 = 0, e2 = 0;
    for (;;) {
        GetLineRange(ls, s2, e2);
        // Keeps ls growing in each round, which guarantees that the loop ends.
        e2 = std::max(e2, ls);
        bool visible = false;
        for (int i = s2; i <= e2 && !visible; ++i)
            visible = isVisible(i);
        if (visible)
            break;
        // No line further down has anything visible; out is not written.
        if (e2 >= count - 1)
            return 0;
        ls = e2 + 1;
    }
    return nearestCaretInRange(s2, e2, caret, out);
}

int CPDE_TextPageImpl::GetPrevLineCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out)
{
    const int count = CountChars();
    if (count == 0 || caret.index < 0)
        return 0;
    int s = 0, e = 0;
    GetLineRange(caret.index, s, e);
    if (s <= 0) {
        out = caret;
        if (caret.leading)
            return 0;
        out.leading = isRtl(caret.index) ? 0 : 1;
        return 1;
    }
    int s2 = 0, e2 = 0;
    int le = s - 1;
    for (;;) {
        // The character before a line is normally the line feed of the one above, and GetLineRange
        // would take that for the line below. Stepping back to the carriage return gives the right
        // line. After a line-end hyphen no step is needed.
        if (charText(le) == QLatin1String("\n") && le > 0)
            --le;
        GetLineRange(le, s2, e2);
        bool visible = false;
        for (int i = s2; i <= e2 && !visible; ++i)
            visible = isVisible(i);
        if (visible)
            break;
        if (s2 <= 0)
            return 0;
        le = s2 - 1;
    }
    return nearestCaretInRange(s2, e2, caret, out);
}

// Leading is meant in reading order and is turned to the visual side for right-to-left letters. On
// an empty page out gets a caret at the left edge and page height, yet the result is 0.
int CPDE_TextPageImpl::GetTextStartCaret(CPDE_TextCaret& out, int leading)
{
    const int count = CountChars();
    if (count == 0) {
        out = CPDE_TextCaret {};
        out.left = out.right = 0;
        out.bottom = out.top = m_pageHeight;
        out.index = 0;
        out.rotation = m_rotation;
        return 0;
    }
    int i = 0;
    while (i < count && !isVisible(i))
        ++i;
    // Text with nothing visible falls back to the last character, so there is still an index to
    // use.
    if (i == count)
        i = count - 1;
    const int lead = leading ? 1 : 0;
    return GetCaretAtIndex(i, out, isRtl(i) ? 1 - lead : lead, -1, -1);
}

// An empty page is left to GetTextStartCaret, with the same caret and the same result of 0.
int CPDE_TextPageImpl::GetTextEndCaret(CPDE_TextCaret& out, int leading)
{
    const int count = CountChars();
    if (count == 0)
        return GetTextStartCaret(out, leading);
    int i = count - 1;
    while (i >= 0 && !isVisible(i))
        --i;
    if (i < 0)
        i = 0;
    const int lead = leading ? 1 : 0;
    return GetCaretAtIndex(i, out, isRtl(i) ? 1 - lead : lead, -1, -1);
}

int CPDE_TextPageImpl::GetLineStartCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out)
{
    if (caret.index < 0 || CountChars() == 0)
        return 0;
    int s = 0, e = 0;
    GetLineRange(caret.index, s, e);
    int i = s;
    // Leading spaces are skipped. In a line without visible characters the walk stops at its last
    // index.
    while (i < e && !isVisible(i))
        ++i;
    return GetCaretAtIndex(i, out, isRtl(i) ? 0 : 1, -1, -1);
}

int CPDE_TextPageImpl::GetLineEndCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out)
{
    if (caret.index < 0 || CountChars() == 0)
        return 0;
    int s = 0, e = 0;
    GetLineRange(caret.index, s, e);
    int i = e;
    // The line range includes its break characters, so they and trailing spaces are passed over:
    // the caret lands behind the last visible character.
    while (i > s && !isVisible(i))
        --i;
    return GetCaretAtIndex(i, out, isRtl(i) ? 1 : 0, -1, -1);
}

// Search.

void CPDE_TextPageImpl::setMatch(int first, int last)
{
    // Both ends are inclusive list indexes; -1 and -1 mean no match and leave the rectangles
    // empty.
    m_matchFirst = first;
    m_matchLast = last;
    m_matchRects.clear();
    if (first >= 0 && last >= first)
        GetCharRects(first, last - first + 1, m_matchRects);
}

// Turns a list index into a core position. Break characters have no core index, so the next
// character that has one is used; past the last, the core's character count stands for the end.
int CPDE_TextPageImpl::coreIndexAtOrAfter(int index) const
{
    for (int i = std::max(0, index); i < int(m_chars.size()); ++i)
        if (m_chars[std::size_t(i)].core >= 0)
            return m_chars[std::size_t(i)].core;
    return m_core.charCount();
}

// The two kinds of search differ in what this call does. A plain search looks for its first match
// at once, from start on. A regular expression is merely compiled: the result is 1 even for a
// rejected pattern, and the first FindNext does the looking, from the top of the page.
int CPDE_TextPageImpl::FindFirst(int regex, const QString& pattern, int options, int start)
{
    m_pattern = pattern;
    m_regex = regex != 0;
    m_options = options;
    setMatch(-1, -1);
    m_coreMatch = {-1, 0};
    if (m_regex) {
        m_plainOpen = false;
        m_nextStart = 0;
        // Drops the previous pattern first, so that a rejected one cannot leave the old expression
        // in use.
        m_compiled.reset();
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        const icu::UnicodeString source(
            reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()));
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(source, 0, where, status));
        if (U_SUCCESS(status) && compiled)  // a rejected pattern is searched as "no match"
            m_compiled = std::make_shared<Compiled>(Compiled {std::move(compiled)});
        return 1;
    }
    m_plainOpen = true;
    m_coreCursor = coreIndexAtOrAfter(start);
    return plainFind(true);
}

int CPDE_TextPageImpl::plainFind(bool forward)
{
    if (!m_plainOpen || m_pattern.isEmpty())
        return 0;
    qx::pdfcore::SearchOptions o;
    // Bit 1 of the options asks for matching case, bit 2 for whole words.
    o.matchCase = (m_options & 1) != 0;
    o.wholeWord = (m_options & 2) != 0;
    o.backward = !forward;
    // Forward goes on behind the last match, backward from where that match begins, so a change of
    // direction does not find the same place again.
    const int from =
        forward ? m_coreCursor : (m_coreMatch.first >= 0 ? m_coreMatch.first : m_coreCursor);
    const auto match = m_core.find(m_pattern, o, from);
    // The shown match is cleared, but m_coreMatch and the cursor stay, so a search in the other
    // direction can go on from the last hit.
    if (!match || match->range.count <= 0) {
        setMatch(-1, -1);
        return 0;
    }
    m_coreMatch = match->range;
    // Matches found going forward do not overlap: "aa" in "aaaa" is found at 0 and at 2.
    m_coreCursor = match->range.end();
    // Mapping both ends to list indexes takes in any break characters between them when a match
    // runs over a line end.
    setMatch(m_coreToIndex[std::size_t(match->range.first)],
        m_coreToIndex[std::size_t(match->range.end() - 1)]);
    return 1;
}

int CPDE_TextPageImpl::FindNext()
{
    if (!m_regex)
        return plainFind(true);
    std::vector<int> owner;
    const QString text = textWithOffsets(owner);
    if (text.isEmpty())
        return 0;
    m_matchRects.clear();
    if (!m_compiled) {
        setMatch(-1, -1);
        return 0;
    }
    // ICU matches UTF-16 as it stands, unpaired surrogates included, with its backtracking on
    // the heap and a bound on the steps of one search.
    UErrorCode status = U_ZERO_ERROR;
    // This constructor refers to the buffer of text without copying it, and the matcher refers to
    // input. Neither may change or go away while the matcher is in use.
    const icu::UnicodeString input(
        false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(input, status));
    if (matcher)
        matcher->setTimeLimit(kRegexStepLimit, status);
    // Turns the character index into a text offset. With owners 0, 1, 1, 3 and a next start of 2
    // it gives offset 3, the first unit at or after that character.
    int64_t from = std::lower_bound(owner.begin(), owner.end(), m_nextStart) - owner.begin();
    int64_t p0 = -1, p1 = -1;
    while (U_SUCCESS(status) && matcher && from < text.size() && matcher->find(from, status)) {
        p0 = matcher->start(status);
        p1 = matcher->end(status);
        if (U_FAILURE(status) || p1 > p0)
            break;
        // For "x*" in "abx" the empty matches at 0 and 1 are passed over and the "x" at 2 is
        // found.
        from = p0 + 1;  // empty matches do not count
        p0 = p1 = -1;
    }
    // Reached at the end of the text and also when the step limit stops the search. The next call
    // begins again at the top.
    if (U_FAILURE(status) || p0 < 0 || p1 <= p0) {
        m_nextStart = 0;
        setMatch(-1, -1);
        return 0;
    }
    // Going through the owners widens a match that covers half a surrogate pair to the whole
    // character.
    const int first = owner[std::size_t(p0)];
    const int last = owner[std::size_t(p1 - 1)];
    // Always move on, also past a match of characters whose text is shared.
    m_nextStart = std::max(last + 1, m_nextStart + 1);
    setMatch(first, last);
    return 1;
}

// Regular expressions are searched forward alone; the result is 0 and the current match stays as
// it is.
int CPDE_TextPageImpl::FindPrev()
{
    if (m_regex)
        return 0;
    return plainFind(false);
}

// Also called by build. With the plain search closed and no compiled pattern, FindNext finds
// nothing until FindFirst is called again.
void CPDE_TextPageImpl::EndFind()
{
    m_plainOpen = false;
    m_compiled.reset();
    m_nextStart = 0;
    m_coreMatch = {-1, 0};
    m_coreCursor = 0;
    setMatch(-1, -1);
}

void CPDE_TextPageImpl::GetMatchRects(CFX_RectArray& rects)
{
    rects = m_matchRects;
}

int CPDE_TextPageImpl::GetMatchStart()
{
    return m_matchFirst;
}

// Counts list characters, so break characters inside a match are included.
int CPDE_TextPageImpl::GetMatchLength()
{
    return m_matchFirst < 0 ? 0 : m_matchLast - m_matchFirst + 1;
}

// Returns an excerpt that starts with the word around start and runs on for a limited number of
// separators. The end index is tested for -1 but does not set the length.
QString CPDE_TextPageImpl::GetContextText(int start, int end)
{
    if (start == -1 || end == -1 || start < 0)
        return {};
    std::vector<int> owner;
    QString text = textWithOffsets(owner);
    if (text.isEmpty())
        return {};
    // The character index as an offset into the text.
    auto it = std::lower_bound(owner.begin(), owner.end(), start);
    if (it == owner.end())
        return {};
    const qsizetype from = qsizetype(it - owner.begin());
    // Replaces two units by two, so the offset found before remains right.
    text.replace(QLatin1String("\r\n"), QLatin1String("  "));
    // Surrogates count as part of a word, so the excerpt is not cut inside a pair. No page is
    // passed, so the rule for commas and points between digits does not apply here.
    auto wordUnit = [&](qsizetype i) {
        return text[i].isSurrogate() || IsWordChar(text[i].unicode());
    };
    qsizetype s = from;
    while (s > 0 && wordUnit(s))
        --s;
    qsizetype e = text.size() - 1;
    int separators = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        // The excerpt ends at the twelfth separator. Each one counts by itself: a comma followed
        // by a space makes two.
        if (!wordUnit(i) && ++separators == 12) {
            e = i;
            break;
        }
    }
    // Collapses runs of white space, so the two spaces put in for a line break become one.
    return text.mid(s, e - s + 1).simplified();
}
