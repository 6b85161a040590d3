#include "pdfcore/textpage.h"

#include <mutex>
#include <optional>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include <QChar>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include "pdfcore/actual_text_watch.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/object_internal.h"
#include "pdfcore/render_internal.h"
#include "pdfcore/words.h"

namespace qx::pdfcore {

namespace {

bool isSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xa0 || QChar::isSpace(c);
}

// The hyphens MuPDF's dehyphenation removes at a line end.
bool isHyphen(char32_t c)
{
    return c == '-' || c == 0xAD || c == 0x2010 || c == 0x2011;
}

char32_t fold(char32_t c, bool matchCase)
{
    if (matchCase)
        return c;
    // ASCII, most of what is searched, without the Unicode tables.
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

// The compatibility decomposition of one character (U+FB01 "fi" -> "f" "i", Thai SARA AM ->
// NIKHAHIT SARA AA), so that text and needle compare as their NFKC forms compare.
template <typename Push> void decomposed(char32_t c, const Push& push)
{
    if (c < 0x80 || QChar::decompositionTag(c) == QChar::NoDecomposition) {
        push(c);
        return;
    }
    const QString one = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    for (char32_t d : one.toUcs4())
        push(d);
}

// Needle as code points, white-space runs collapsed to one space.
std::vector<char32_t> prepareNeedle(const QString& needle, bool matchCase)
{
    std::vector<char32_t> out;
    for (char32_t c : needle.normalized(QString::NormalizationForm_KD).toUcs4()) {
        if (isSpace(c)) {
            if (out.empty() || out.back() != ' ')
                out.push_back(' ');
        } else {
            out.push_back(fold(c, matchCase));
        }
    }
    return out;
}

// Owns one structured-text page.
struct StextRef {
    fz_stext_page* page = nullptr;
    ~StextRef()
    {
        if (page)
            fz_drop_stext_page(Context::ctx(), page);
    }
};

// Character buffers of pages read and dropped on this thread, kept for the next page: a fresh
// buffer of a few hundred kilobytes costs more in first-touch page faults than filling it.
// A fresh buffer is reserved large enough for the densest pages: memory it never touches costs
// nothing, and one buffer serving every page touches no more than the longest page needs.
struct CharBufferPool {
    static constexpr std::size_t kBuffers = 2;
    static constexpr std::size_t kMinBytes = 64 * 1024;
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kFreshChars = 512 * 1024 / sizeof(TextChar);
    std::vector<TextChar> buffers[kBuffers];

    std::vector<TextChar> take(std::size_t count)
    {
        std::vector<TextChar>* best = nullptr;
        for (auto& slot : buffers)
            if (slot.capacity() >= count && (!best || slot.capacity() < best->capacity()))
                best = &slot;
        if (!best) {
            // Head room, so that the next somewhat longer page fits too.
            std::vector<TextChar> fresh;
            fresh.reserve(std::max(count + count / 2, kFreshChars));
            return fresh;
        }
        return std::exchange(*best, {});
    }

    void give(std::vector<TextChar>&& chars)
    {
        const std::size_t bytes = chars.capacity() * sizeof(TextChar);
        if (bytes < kMinBytes || bytes > kMaxBytes)
            return;
        chars.clear();
        auto* smallest = &buffers[0];
        for (auto& slot : buffers)
            if (slot.capacity() < smallest->capacity())
                smallest = &slot;
        if (smallest->capacity() < chars.capacity())
            *smallest = std::move(chars);
    }
};

CharBufferPool& charBuffers()
{
    thread_local CharBufferPool pool;
    return pool;
}

// fz_transform_point, inline: the same operations in the same order.
inline fz_point mapPoint(fz_point p, const fz_matrix& m)
{
    return {p.x * m.a + p.y * m.c + m.e, p.x * m.b + p.y * m.d + m.f};
}

// MuPDF lists a line's characters in the order they stand on the page (left to right); a line
// with right-to-left letters is put into reading order by the inverse of the Unicode
// bidirectional algorithm, a mirrored character (a bracket) turned back.
void toReadingOrder(std::vector<TextChar>& chars, std::size_t first, std::size_t end)
{
    int rtl = 0, ltr = 0;
    for (std::size_t i = first; i < end; ++i) {
        if (isRightToLeftLetter(chars[i].unicode))
            ++rtl;
        else if (u_charDirection(UChar32(chars[i].unicode)) == U_LEFT_TO_RIGHT)
            ++ltr;
    }
    if (rtl == 0)
        return;
    std::u16string text;
    std::vector<int32_t> owner;  // UTF-16 unit -> character
    for (std::size_t i = first; i < end; ++i) {
        const UChar32 c = chars[i].unicode <= 0x10FFFF ? UChar32(chars[i].unicode) : 0xFFFD;
        if (c > 0xFFFF) {
            text.push_back(char16_t(U16_LEAD(c)));
            text.push_back(char16_t(U16_TRAIL(c)));
        } else {
            text.push_back(char16_t(c));
        }
        owner.resize(text.size(), int32_t(i - first));
    }
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(int32_t(text.size()), 0, &status);
    if (U_FAILURE(status))
        return;
    ubidi_setReorderingMode(bidi, UBIDI_REORDER_INVERSE_NUMBERS_AS_L);
    const UBiDiLevel level = rtl >= ltr ? 1 : 0;
    ubidi_setPara(bidi, text.data(), int32_t(text.size()), level, nullptr, &status);
    std::vector<int32_t> map(text.size());
    if (U_SUCCESS(status))
        ubidi_getVisualMap(bidi, map.data(), &status);
    if (U_FAILURE(status)) {
        ubidi_close(bidi);
        return;
    }
    // The reordered text with mirrored characters turned back, unit for unit as the map.
    std::u16string written(text.size(), u'\0');
    const int32_t length = ubidi_writeReordered(
        bidi, written.data(), int32_t(written.size()), UBIDI_DO_MIRRORING, &status);
    const bool mirrored = U_SUCCESS(status) && length == int32_t(map.size());
    ubidi_close(bidi);
    std::vector<TextChar> ordered;
    ordered.reserve(end - first);
    int32_t lastOwner = -1;
    for (std::size_t i = 0; i < map.size(); ++i) {
        const int32_t source = map[i];
        if (source < 0 || owner[std::size_t(source)] == lastOwner)
            continue;
        const std::size_t k = first + std::size_t(owner[std::size_t(source)]);
        lastOwner = owner[std::size_t(source)];
        TextChar c = chars[k];
        if (mirrored && c.unicode <= 0xFFFF && char32_t(written[i]) != c.unicode &&
            u_isMirrored(UChar32(c.unicode)))
            c.unicode = char32_t(written[i]);
        ordered.push_back(std::move(c));
    }
    if (ordered.size() != end - first)
        return;
    std::move(ordered.begin(), ordered.end(), chars.begin() + std::ptrdiff_t(first));
}

// One line of structured text as the producer wrote it: chars [first, end).
struct SourceLine {
    std::size_t first = 0, end = 0;
    float along0 = 0, along1 = 0;  // extent along the direction
    float across = 0;              // the baseline's offset across the direction
    float size = 0;                // the largest font size
    int group = -1;
    // Whether a drawn space ends it (at along1) or starts it (at along0): word spacing may
    // stretch the gap beyond such a space.
    bool spaceAtEnd = false, spaceAtStart = false;
};

float alongOf(const TextChar& c)
{
    return c.origin.x * c.direction.x + c.origin.y * c.direction.y;
}

// The character's extent along its direction.
float widthOf(const TextChar& c)
{
    return std::abs((c.box.x1 - c.box.x0) * c.direction.x + (c.box.y1 - c.box.y0) * c.direction.y);
}

float acrossOf(const TextChar& c)
{
    return c.origin.y * c.direction.x - c.origin.x * c.direction.y;
}

// Lines by position, whatever text object or font their characters came in: pieces on one
// baseline in one direction that touch (a space set in another font between two words) are one
// line. Each line's runs (what the producer drew in one go) are laid left to right by their
// positions, a run drawn right to left turned round, so that the line reads in visual order
// whatever order the producer wrote it in; the bidirectional pass then gives reading order.
void arrangeLines(std::vector<TextChar>& chars)
{
    std::vector<SourceLine> lines;
    for (std::size_t i = 0; i < chars.size();) {
        SourceLine l;
        l.first = i;
        const int id = chars[i].line;
        l.along0 = l.along1 = alongOf(chars[i]);
        l.across = acrossOf(chars[i]);
        while (i < chars.size() && chars[i].line == id) {
            const TextChar& c = chars[i];
            const float a = alongOf(c);
            const float w = widthOf(c);
            if (a <= l.along0)
                l.spaceAtStart = c.unicode == ' ';
            if (a + w >= l.along1)
                l.spaceAtEnd = c.unicode == ' ';
            l.along0 = std::min(l.along0, a);
            l.along1 = std::max(l.along1, a + w);
            l.size = std::max(l.size, c.fontSize);
            ++i;
        }
        l.end = i;
        lines.push_back(l);
    }
    // Groups of lines; a line joins the first group on its baseline that it touches.
    struct Group {
        std::vector<std::size_t> members;
        float along0, along1, across, size;
        Point direction;
        int writingMode;
        bool spaceAtStart, spaceAtEnd;
    };
    std::vector<Group> groups;
    bool merged = false;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        SourceLine& l = lines[li];
        const TextChar& c0 = chars[l.first];
        for (std::size_t g = groups.size(); g-- > 0 && l.group < 0;) {
            Group& G = groups[g];
            const float dot = G.direction.x * c0.direction.x + G.direction.y * c0.direction.y;
            if (G.writingMode != c0.writingMode || c0.writingMode != 0 || dot < 0.999f)
                continue;
            const float size = std::max(1.0f, std::min(G.size, l.size > 0 ? l.size : G.size));
            if (std::abs(G.across - l.across) > 0.2f * size)
                continue;
            const bool before = G.along0 - l.along1 > l.along0 - G.along1;
            const float gap = before ? G.along0 - l.along1 : l.along0 - G.along1;
            // Past a drawn space, word spacing may widen the gap to more than an em.
            const bool stretched = before ? l.spaceAtEnd : G.spaceAtEnd;
            if (gap > (stretched ? 1.5f : 0.6f) * std::max(G.size, l.size))
                continue;
            l.group = int(g);
            G.members.push_back(li);
            if (l.along0 < G.along0)
                G.spaceAtStart = l.spaceAtStart;
            if (l.along1 > G.along1)
                G.spaceAtEnd = l.spaceAtEnd;
            G.along0 = std::min(G.along0, l.along0);
            G.along1 = std::max(G.along1, l.along1);
            G.size = std::max(G.size, l.size);
            merged = true;
        }
        if (l.group < 0) {
            l.group = int(groups.size());
            groups.push_back({{li}, l.along0, l.along1, l.across, l.size, c0.direction,
                c0.writingMode, l.spaceAtStart, l.spaceAtEnd});
        }
    }
    // Runs of one source line: glyphs of one font that touch, each a step along the direction
    // of one sign from the last (marks that do not move join either way).
    struct Run {
        std::size_t first, end;
        bool backward;
        float start, stop;  // extent along the direction
    };
    auto runsOf = [&](const SourceLine& l, std::vector<Run>& out) {
        std::size_t k = l.first;
        while (k < l.end) {
            Run r {k, k + 1, false, alongOf(chars[k])};
            int sign = 0;
            while (r.end < l.end) {
                const TextChar& prev = chars[r.end - 1];
                const TextChar& next = chars[r.end];
                if (next.font != prev.font)
                    break;
                const float step = alongOf(next) - alongOf(prev);
                const float em = std::max(1.0f, next.fontSize);
                const int s = step > 0.05f * em ? 1 : step < -0.05f * em ? -1 : 0;
                if (s != 0 && sign != 0 && s != sign)
                    break;
                const float gap = s > 0 ? step - widthOf(prev) : s < 0 ? -step - widthOf(next) : 0;
                if (gap > 0.3f * em)
                    break;
                if (s != 0)
                    sign = s;
                ++r.end;
            }
            r.backward = sign < 0;
            r.stop = r.start + widthOf(chars[k]);
            for (std::size_t j = r.first; j < r.end; ++j) {
                r.start = std::min(r.start, alongOf(chars[j]));
                r.stop = std::max(r.stop, alongOf(chars[j]) + widthOf(chars[j]));
            }
            out.push_back(r);
            k = r.end;
        }
    };
    // Nothing to do for lines that are alone and drawn left to right in one pass.
    bool needed = merged;
    std::vector<Run> runs;
    for (std::size_t li = 0; li < lines.size() && !needed; ++li) {
        if (chars[lines[li].first].writingMode != 0)
            continue;
        runs.clear();
        runsOf(lines[li], runs);
        for (std::size_t r = 0; r < runs.size() && !needed; ++r)
            needed = runs[r].backward || (r > 0 && runs[r].start < runs[r - 1].start);
    }
    if (!needed) {
        for (const SourceLine& l : lines)
            if (chars[l.first].writingMode == 0)
                toReadingOrder(chars, l.first, l.end);
        return;
    }
    std::vector<TextChar> out;
    out.reserve(chars.size());
    int lineIndex = 0;
    for (const Group& G : groups) {
        const std::size_t start = out.size();
        const int block = chars[lines[G.members.front()].first].block;
        if (G.writingMode != 0) {
            for (std::size_t li : G.members)
                for (std::size_t j = lines[li].first; j < lines[li].end; ++j)
                    out.push_back(chars[j]);
        } else {
            runs.clear();
            for (std::size_t li : G.members)
                runsOf(lines[li], runs);
            std::stable_sort(runs.begin(), runs.end(),
                [](const Run& a, const Run& b) { return a.start < b.start; });
            float reached = 0;  // where the text laid out so far ends
            for (const Run& r : runs) {
                const std::size_t n = r.end - r.first;
                auto at = [&](std::size_t k) -> const TextChar& {
                    return chars[r.backward ? r.end - 1 - k : r.first + k];
                };
                const float em = std::max(1.0f, at(0).fontSize);
                if (out.size() > start && r.start < reached - 0.2f * em && n <= 2) {
                    // A short run within what is laid out (a space another font set between
                    // two words of one run) goes where it stands.
                    std::size_t k = out.size();
                    while (k > start && alongOf(out[k - 1]) > r.start)
                        --k;
                    for (std::size_t m = 0; m < n; ++m)
                        out.insert(out.begin() + std::ptrdiff_t(k + m), at(m));
                    continue;
                }
                // Words apart on the page stay apart: a space where two runs do not touch.
                if (out.size() > start && out.back().unicode != ' ' && at(0).unicode != ' ' &&
                    r.start - reached > 0.2f * em) {
                    TextChar space = out.back();
                    const float shift = reached - alongOf(space);
                    const Point d = space.direction;
                    space.unicode = ' ';
                    space.origin = {space.origin.x + shift * d.x, space.origin.y + shift * d.y};
                    space.box = {space.box.x0 + shift * d.x, space.box.y0 + shift * d.y,
                        space.box.x1 + shift * d.x, space.box.y1 + shift * d.y};
                    out.push_back(space);
                }
                for (std::size_t m = 0; m < n; ++m)
                    out.push_back(at(m));
                reached = out.size() - n == start ? r.stop : std::max(reached, r.stop);
            }
        }
        for (std::size_t j = start; j < out.size(); ++j) {
            out[j].line = lineIndex;
            out[j].block = block;
        }
        if (G.writingMode == 0)
            toReadingOrder(out, start, out.size());
        ++lineIndex;
    }
    chars.swap(out);
    charBuffers().give(std::move(out));
}

// Lines laid out as columns but written row by row (each row's pieces on one baseline, far
// apart) read column by column: a run of two or more rows in a row, each of the same number of
// pieces of at least two words, piece i of every row within column i, the columns an em or more
// apart. Right-to-left text takes its columns from the right.
void columnsFirst(std::vector<TextChar>& chars)
{
    struct Piece {
        std::size_t first, end;
        float along0, along1, across, size;
        int words;
        int rtl;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < chars.size();) {
        Piece p {i, i, alongOf(chars[i]), alongOf(chars[i]), acrossOf(chars[i]), 0, 1, 0};
        while (p.end < chars.size() && chars[p.end].line == chars[i].line) {
            const TextChar& c = chars[p.end];
            p.along0 = std::min(p.along0, alongOf(c));
            p.along1 = std::max(p.along1, alongOf(c) + widthOf(c));
            p.size = std::max(p.size, c.fontSize);
            if (c.unicode == ' ' && p.end > i && chars[p.end - 1].unicode != ' ')
                ++p.words;
            p.rtl += isRightToLeftLetter(c.unicode) ? 1 : 0;
            if (c.writingMode != 0 || std::abs(c.direction.x - 1) > 0.001f)
                return;
            ++p.end;
        }
        if (chars[p.end - 1].unicode == ' ')
            --p.words;
        pieces.push_back(p);
        i = p.end;
    }
    // Rows: pieces in a row on one baseline, each after the last.
    struct Row {
        std::size_t first, end;  // pieces
    };
    std::vector<Row> rows;
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t e = i + 1;
        while (e < pieces.size() &&
            std::abs(pieces[e].across - pieces[i].across) <=
                0.2f * std::max(1.0f, pieces[i].size) &&
            pieces[e].along0 >= pieces[e - 1].along1)
            ++e;
        rows.push_back({i, e});
        i = e;
    }
    std::vector<std::size_t> order;  // pieces in reading order
    bool moved = false;
    for (std::size_t r = 0; r < rows.size();) {
        const std::size_t k = rows[r].end - rows[r].first;
        std::size_t e = r;
        std::vector<float> lo, hi;
        auto fits = [&](const Row& row) {
            if (row.end - row.first != k || k < 2)
                return false;
            std::vector<float> l2 = lo, h2 = hi;
            for (std::size_t c = 0; c < k; ++c) {
                const Piece& p = pieces[row.first + c];
                if (p.words < 2)
                    return false;
                if (l2.size() <= c) {
                    l2.push_back(p.along0);
                    h2.push_back(p.along1);
                } else {
                    l2[c] = std::min(l2[c], p.along0);
                    h2[c] = std::max(h2[c], p.along1);
                }
            }
            for (std::size_t c = 0; c + 1 < k; ++c)
                if (l2[c + 1] - h2[c] < std::max(1.0f, pieces[row.first].size))
                    return false;
            lo.swap(l2);
            hi.swap(h2);
            return true;
        };
        while (e < rows.size() && fits(rows[e]))
            ++e;
        if (e - r >= 2) {
            int rtl = 0, all = 0;
            for (std::size_t q = rows[r].first; q < rows[e - 1].end; ++q) {
                rtl += pieces[q].rtl;
                all += int(pieces[q].end - pieces[q].first);
            }
            for (std::size_t c = 0; c < k; ++c)
                for (std::size_t q = r; q < e; ++q)
                    order.push_back(rows[q].first + (2 * rtl > all ? k - 1 - c : c));
            moved = true;
            r = e;
        } else {
            for (std::size_t q = rows[r].first; q < rows[r].end; ++q)
                order.push_back(q);
            ++r;
        }
    }
    if (!moved)
        return;
    std::vector<TextChar> out;
    out.reserve(chars.size());
    int line = 0;
    for (std::size_t q : order) {
        for (std::size_t j = pieces[q].first; j < pieces[q].end; ++j) {
            out.push_back(chars[j]);
            out.back().line = line;
        }
        ++line;
    }
    chars.swap(out);
}

bool isWide(char32_t c)
{
    const int w = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
    return w == U_EA_WIDE || w == U_EA_FULLWIDTH;
}

// Whether a character belongs to writing that puts no spaces between words (CJK ideographs,
// kana, their punctuation), so that a line may end inside a word without a hyphen.
bool writtenUnspaced(char32_t c)
{
    return isWide(c) && !isSpace(c) &&
        u_getIntPropertyValue(UChar32(c), UCHAR_SCRIPT) != USCRIPT_HANGUL;
}

// Vertical writing set with upright glyphs one under the other (each glyph a line of its own to
// MuPDF, two side by side from neighbouring columns, or a row of glyphs standing apart, one from
// each column) reads top to bottom, its columns right to left: a run of three or more lines of
// at most two glyphs each, or of glyphs apart, two thirds of them wide (CJK), becomes one line
// per column, unless rows of glyphs apart stand closer side by side than one under the other
// (spaced-out horizontal text). Lines written vertically (writing mode 1) that follow one another
// in a paragraph read right to left.
void uprightColumns(std::vector<TextChar>& chars)
{
    struct Line {
        std::size_t first, end;
    };
    std::vector<Line> lines;
    bool anyWide = false;
    bool anyVertical = false;
    for (std::size_t i = 0; i < chars.size();) {
        std::size_t e = i;
        while (e < chars.size() && chars[e].line == chars[i].line) {
            anyWide = anyWide || isWide(chars[e].unicode);
            anyVertical = anyVertical || chars[e].writingMode == 1;
            ++e;
        }
        lines.push_back({i, e});
        i = e;
    }
    if (!anyWide && !anyVertical)
        return;
    auto glyphs = [&](const Line& l) {
        int n = 0;
        for (std::size_t k = l.first; k < l.end; ++k)
            n += isSpace(chars[k].unicode) ? 0 : 1;
        return n;
    };
    // Whether each glyph of the line stands apart from the next (a tenth of an em or more).
    auto apart = [&](const Line& l) {
        const TextChar* last = nullptr;
        for (std::size_t k = l.first; k < l.end; ++k) {
            const TextChar& c = chars[k];
            if (isSpace(c.unicode))
                continue;
            if (last && c.box.x0 - last->box.x1 < 0.1f * std::max(1.0f, c.fontSize))
                return false;
            last = &c;
        }
        return true;
    };
    auto upright = [&](const Line& l) {
        const TextChar& c = chars[l.first];
        const int n = glyphs(l);
        return c.writingMode == 0 && std::abs(c.direction.x - 1) < 0.001f && n >= 1 &&
            (n <= 2 || apart(l));
    };
    auto vertical = [&](const Line& l) { return chars[l.first].writingMode == 1; };
    auto centreX = [](const TextChar& c) { return (c.box.x0 + c.box.x1) / 2; };
    std::vector<TextChar> out;
    out.reserve(chars.size());
    int line = 0;
    bool moved = false;
    auto putLine = [&](std::vector<TextChar> column) {
        for (TextChar& c : column) {
            c.line = line;
            out.push_back(std::move(c));
        }
        ++line;
    };
    for (std::size_t l = 0; l < lines.size();) {
        std::size_t e = l;
        if (vertical(lines[l])) {
            while (e < lines.size() && vertical(lines[e]) &&
                chars[lines[e].first].block == chars[lines[l].first].block)
                ++e;
            std::vector<std::size_t> order;
            for (std::size_t k = l; k < e; ++k)
                order.push_back(k);
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return centreX(chars[lines[a].first]) > centreX(chars[lines[b].first]);
            });
            for (std::size_t k = 0; k < order.size(); ++k) {
                moved = moved || order[k] != l + k;
                putLine({chars.begin() + std::ptrdiff_t(lines[order[k]].first),
                    chars.begin() + std::ptrdiff_t(lines[order[k]].end)});
            }
            l = e;
            continue;
        }
        int wide = 0, all = 0;
        bool rows = false;  // a line of more than two glyphs
        while (e < lines.size() && upright(lines[e])) {
            rows = rows || glyphs(lines[e]) > 2;
            for (std::size_t k = lines[e].first; k < lines[e].end; ++k) {
                if (isSpace(chars[k].unicode))
                    continue;
                ++all;
                wide += isWide(chars[k].unicode) ? 1 : 0;
            }
            ++e;
        }
        if (e - l < 3 || 3 * wide < 2 * all) {
            putLine({chars.begin() + std::ptrdiff_t(lines[l].first),
                chars.begin() + std::ptrdiff_t(lines[l].end)});
            ++l;
            continue;
        }
        // The glyphs by columns, right to left: a glyph joins the column its box overlaps.
        // Each keeps where it was written.
        using Cell = std::pair<TextChar, std::size_t>;
        std::vector<Cell> region;
        for (std::size_t k = lines[l].first; k < lines[e - 1].end; ++k)
            if (!isSpace(chars[k].unicode))
                region.emplace_back(chars[k], k);
        std::stable_sort(region.begin(), region.end(),
            [&](const Cell& a, const Cell& b) { return centreX(a.first) > centreX(b.first); });
        std::vector<std::vector<Cell>> columns;
        float x0 = 0;
        for (Cell& c : region) {
            if (columns.empty() || centreX(c.first) < x0) {
                columns.emplace_back();
                x0 = c.first.box.x0;
            }
            x0 = std::min(x0, c.first.box.x0);
            columns.back().push_back(std::move(c));
        }
        std::vector<float> below;  // gaps between a column's glyphs, one under the other
        for (auto& cells : columns) {
            // Top to bottom; of two glyphs mostly level with each other (a full stop a
            // producer moved up into its cell), the one written first.
            std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
                return a.first.box.y0 + a.first.box.y1 > b.first.box.y0 + b.first.box.y1;
            });
            for (std::size_t k = 1; k < cells.size(); ++k) {
                const Rect& a = cells[k - 1].first.box;
                const Rect& b = cells[k].first.box;
                const float overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                if (overlap > 0.5f * std::min(a.y1 - a.y0, b.y1 - b.y0) &&
                    cells[k].second < cells[k - 1].second)
                    std::swap(cells[k - 1], cells[k]);
            }
            for (std::size_t k = 1; k < cells.size(); ++k)
                below.push_back(cells[k - 1].first.box.y0 - cells[k].first.box.y1);
        }
        if (rows && !below.empty()) {
            // Glyphs apart in rows are columns only when they stand closer one under the other
            // than side by side.
            float beside = std::numeric_limits<float>::max();
            for (std::size_t k = l; k < e; ++k)
                for (std::size_t a = lines[k].first, b = a + 1; b < lines[k].end; ++b) {
                    if (isSpace(chars[b].unicode))
                        continue;
                    if (!isSpace(chars[a].unicode))
                        beside = std::min(beside, chars[b].box.x0 - chars[a].box.x1);
                    a = b;
                }
            std::nth_element(
                below.begin(), below.begin() + std::ptrdiff_t(below.size() / 2), below.end());
            if (below[below.size() / 2] >= beside) {
                for (; l < e; ++l)
                    putLine({chars.begin() + std::ptrdiff_t(lines[l].first),
                        chars.begin() + std::ptrdiff_t(lines[l].end)});
                continue;
            }
        }
        // The columns of a region are one paragraph, whatever text objects drew them.
        const int block = columns.front().front().first.block;
        for (auto& cells : columns) {
            std::vector<TextChar> column;
            for (Cell& c : cells) {
                column.push_back(std::move(c.first));
                column.back().block = block;
            }
            putLine(std::move(column));
        }
        moved = true;
        l = e;
    }
    if (moved)
        chars.swap(out);
}

// Marked content with /ActualText: the structured-text characters [first, end) it spans (in
// the order the page gives them) and the text that stands for them.
struct ActualText {
    std::size_t first = 0, end = 0;
    std::u32string text;
    int depth = 0;  // how many spans with /ActualText hold it
};

int countStextChars(fz_stext_page* stext)
{
    int n = 0;
    for (fz_stext_block* block = stext->first_block; block; block = block->next)
        if (block->type == FZ_STEXT_BLOCK_TEXT)
            for (fz_stext_line* ln = block->u.t.first_line; ln; ln = ln->next)
                for (fz_stext_char* ch = ln->first_char; ch; ch = ch->next)
                    ++n;
    return n;
}

// The /ActualText spans of a page's text as it is read: where each one's characters start and
// end in the structured text.
struct ActualTextSpans {
    fz_stext_page* stext = nullptr;
    std::vector<std::pair<int, std::u32string>> open;  // each open span's start and text
    std::vector<ActualText> spans;
};

// Each ActualText's characters (on one line) give way to its text, laid over their boxes in
// reading order; an outer span's text stands for all it holds, the inner spans' among it.
void applyActualText(std::vector<TextChar>& chars, std::vector<ActualText> spans)
{
    // Outermost first: a span is taken unless it lies in one taken before (of spans over the
    // same characters, the one holding the others).
    std::stable_sort(spans.begin(), spans.end(), [](const ActualText& a, const ActualText& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.end != b.end ? a.end > b.end : a.depth < b.depth;
    });
    std::vector<ActualText> taken;
    std::size_t reached = 0;
    for (ActualText& a : spans) {
        if (a.end > chars.size() || a.first >= a.end || a.first < reached ||
            chars[a.first].line != chars[a.end - 1].line)
            continue;
        reached = a.end;
        // The spaces at either end of the span's characters (the gap before its first glyph,
        // a space drawn last) stay the page's, unless its text has them itself; a span read as
        // nothing keeps one space where the page has none beside it.
        const bool spaceBeside = (a.first > 0 && isSpace(chars[a.first - 1].unicode)) ||
            (a.end < chars.size() && isSpace(chars[a.end].unicode));
        if (a.text.empty() ? !spaceBeside : !isSpace(a.text.front()))
            while (a.first + 1 < a.end && isSpace(chars[a.first].unicode))
                ++a.first;
        if (!a.text.empty() && !isSpace(a.text.back()))
            while (a.end - 1 > a.first && isSpace(chars[a.end - 1].unicode))
                --a.end;
        taken.push_back(std::move(a));
    }
    // Replaced from the last, so that the earlier ones' places hold.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        const ActualText& a = *it;
        Rect box = chars[a.first].box;
        for (std::size_t i = a.first; i < a.end; ++i)
            box = box.united(chars[i].box);
        const TextChar model = chars[a.first];
        const bool rtl = !a.text.empty() && isRightToLeftLetter(a.text.front());
        const float n = float(std::max<std::size_t>(a.text.size(), 1));
        const bool across = std::abs(model.direction.x) < 0.5f;
        std::vector<TextChar> made;
        for (std::size_t k = 0; k < a.text.size(); ++k) {
            TextChar c = model;
            c.unicode = a.text[k];
            const float t0 = float(rtl ? a.text.size() - 1 - k : k) / n;
            const float t1 = t0 + 1 / n;
            if (across) {
                c.box = box;
            } else {
                const float w = box.x1 - box.x0;
                c.box = {box.x0 + w * t0, box.y0, box.x0 + w * t1, box.y1};
                c.origin = {c.box.x0, model.origin.y};
            }
            made.push_back(std::move(c));
        }
        // Laid out on the page left to right, as the other characters of the line are.
        if (rtl)
            std::reverse(made.begin(), made.end());
        chars.erase(chars.begin() + std::ptrdiff_t(a.first), chars.begin() + std::ptrdiff_t(a.end));
        chars.insert(chars.begin() + std::ptrdiff_t(a.first), made.begin(), made.end());
    }
}

// MuPDF sets a space wherever two glyphs stand a little apart, so text drawn with character
// spacing gets one between every two letters. Where nearly every two letters of a line stand
// apart by one such space (`loose`: a space narrower or wider than its font's own), all of one
// width under a quarter em (narrower than a word space: single letters set apart as words keep
// theirs), those spaces are the spacing and go; the spans' places follow.
void dropLetterSpacing(
    std::vector<TextChar>& chars, const std::vector<char>& loose, std::vector<ActualText>& spans)
{
    std::vector<char> drop(chars.size(), 0);
    bool any = false;
    for (std::size_t i = 0; i < chars.size();) {
        std::size_t e = i;
        while (e < chars.size() && chars[e].line == chars[i].line)
            ++e;
        int pairs = 0;
        std::vector<float> widths;
        float size = 0;
        for (std::size_t k = i; k < e; ++k) {
            if (isSpace(chars[k].unicode))
                continue;
            size = std::max(size, chars[k].fontSize);
            std::size_t m = k + 1;
            while (m < e && isSpace(chars[m].unicode))
                ++m;
            if (m == e)
                break;
            if (m == k + 1) {
                ++pairs;
            } else if (m == k + 2 && loose[k + 1]) {
                ++pairs;
                widths.push_back(widthOf(chars[k + 1]));
            }
        }
        if (widths.size() >= 2 && widths.size() * 10 >= std::size_t(pairs) * 9) {
            std::sort(widths.begin(), widths.end());
            const float median = widths[widths.size() / 2];
            const float tolerance = 0.05f * std::max(size, 1.0f);
            if (widths.back() - widths.front() <= tolerance && median < 0.25f * size) {
                for (std::size_t k = i; k < e; ++k) {
                    if (loose[k] && std::abs(widthOf(chars[k]) - median) <= tolerance) {
                        drop[k] = 1;
                        any = true;
                    }
                }
            }
        }
        i = e;
    }
    if (!any)
        return;
    std::vector<std::size_t> kept(chars.size() + 1, 0);  // characters kept before each
    std::size_t n = 0;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        kept[k] = n;
        if (!drop[k])
            chars[n++] = std::move(chars[k]);
    }
    kept[chars.size()] = n;
    chars.resize(n);
    for (ActualText& a : spans) {
        a.first = kept[std::min(a.first, kept.size() - 1)];
        a.end = kept[std::min(a.end, kept.size() - 1)];
    }
}

// A character outside the BMP that a ToUnicode map gives within a glyph's sequence comes as its
// two surrogates: one character, with the box of both; a surrogate without its pair stands for
// no character.
void joinSurrogates(std::vector<TextChar>& chars)
{
    std::size_t n = 0;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        TextChar& c = chars[k];
        if (U16_IS_TRAIL(c.unicode) && n > 0 && U16_IS_LEAD(chars[n - 1].unicode) &&
            chars[n - 1].line == c.line) {
            TextChar& lead = chars[n - 1];
            lead.unicode = char32_t(U16_GET_SUPPLEMENTARY(lead.unicode, c.unicode));
            lead.box = lead.box.united(c.box);
            continue;
        }
        if (n > 0 && U16_IS_SURROGATE(chars[n - 1].unicode))
            chars[n - 1].unicode = 0xFFFD;
        if (n != k)
            chars[n] = std::move(c);
        ++n;
    }
    if (n > 0 && U16_IS_SURROGATE(chars[n - 1].unicode))
        chars[n - 1].unicode = 0xFFFD;
    chars.resize(n);
}

// Characters of structured text, their boxes mapped by `toUser`, marked content with
// /ActualText read as that text.
TextPage fromStext(fz_stext_page* stext, fz_matrix toUser, std::vector<ActualText> actual = {})
{
    fz_context* ctx = Context::ctx();
    std::size_t total = 0;
    for (fz_stext_block* block = stext->first_block; block; block = block->next)
        if (block->type == FZ_STEXT_BLOCK_TEXT)
            for (fz_stext_line* ln = block->u.t.first_line; ln; ln = ln->next)
                for (fz_stext_char* ch = ln->first_char; ch; ch = ch->next)
                    ++total;
    std::vector<TextChar> chars = charBuffers().take(total);
    // One record per font, shared by its characters.
    std::unordered_map<fz_font*, std::shared_ptr<const TextFont>> fonts;
    fz_font* lastFont = nullptr;
    std::shared_ptr<const TextFont> last;
    // Per character: a space of another width than its font's own space (MuPDF's own).
    std::vector<char> loose(total, 0);
    std::unordered_map<fz_font*, float> spaceAdvance;  // per unit of size; 0 unknown
    bool anyLoose = false;
    int line = 0;
    int blockIndex = -1;
    for (fz_stext_block* block = stext->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        ++blockIndex;
        for (fz_stext_line* ln = block->u.t.first_line; ln; ln = ln->next, ++line) {
            fz_point dir = fz_transform_vector(ln->dir, toUser);
            const float length = std::hypot(dir.x, dir.y);
            if (length > 0)
                dir = {dir.x / length, dir.y / length};
            else
                dir = {1, 0};
            const std::size_t lineStart = chars.size();
            for (fz_stext_char* ch = ln->first_char; ch; ch = ch->next) {
                TextChar& c = chars.emplace_back();
                c.unicode = char32_t(ch->c);
                // fz_rect_from_quad of the mapped quad.
                const fz_point ul = mapPoint(ch->quad.ul, toUser);
                const fz_point ur = mapPoint(ch->quad.ur, toUser);
                const fz_point ll = mapPoint(ch->quad.ll, toUser);
                const fz_point lr = mapPoint(ch->quad.lr, toUser);
                c.box = {fz_min(fz_min(ll.x, lr.x), fz_min(ul.x, ur.x)),
                    fz_min(fz_min(ll.y, lr.y), fz_min(ul.y, ur.y)),
                    fz_max(fz_max(ll.x, lr.x), fz_max(ul.x, ur.x)),
                    fz_max(fz_max(ll.y, lr.y), fz_max(ul.y, ur.y))};
                const fz_point origin = mapPoint(ch->origin, toUser);
                c.origin = {origin.x, origin.y};
                if (ch->font != lastFont) {
                    lastFont = ch->font;
                    auto& slot = fonts[ch->font];
                    if (!slot && ch->font) {
                        auto font = std::make_shared<TextFont>();
                        font->name = fz_font_name(ctx, ch->font);
                        font->bold = fz_font_is_bold(ctx, ch->font) != 0;
                        font->italic = fz_font_is_italic(ctx, ch->font) != 0;
                        font->serif = fz_font_is_serif(ctx, ch->font) != 0;
                        font->fixedPitch = fz_font_is_monospaced(ctx, ch->font) != 0;
                        font->type3 = fz_font_t3_procs(ctx, ch->font) != nullptr;
                        slot = std::move(font);
                    }
                    last = slot;
                }
                c.font = last;
                c.fontSize = ch->size;
                c.color = uint32_t(ch->color) & 0xFFFFFFu;
                c.direction = {dir.x, dir.y};
                c.writingMode = ln->wmode;
                c.line = line;
                c.block = blockIndex;
                if (ch->c == ' ' && ch->font && ch->size > 0) {
                    auto [slot, fresh] = spaceAdvance.try_emplace(ch->font, 0.0f);
                    if (fresh) {
                        float advance = 0;
                        fz_var(advance);
                        fz_try(ctx)
                        {
                            const int gid = fz_encode_character(ctx, ch->font, ' ');
                            if (gid > 0)
                                advance = fz_advance_glyph(ctx, ch->font, gid, 0);
                        }
                        fz_catch(ctx)
                        {
                            advance = 0;
                        }
                        slot->second = advance;
                    }
                    const float width =
                        std::hypot(ch->quad.ur.x - ch->quad.ul.x, ch->quad.ur.y - ch->quad.ul.y);
                    if (slot->second > 0 &&
                        std::abs(width - slot->second * ch->size) > 0.02f * ch->size) {
                        loose[chars.size() - 1] = 1;
                        anyLoose = true;
                    }
                }
            }
            (void)lineStart;
        }
    }
    if (anyLoose)
        dropLetterSpacing(chars, loose, actual);
    if (!actual.empty())
        applyActualText(chars, std::move(actual));
    joinSurrogates(chars);
    arrangeLines(chars);
    if (!chars.empty())
        columnsFirst(chars);
    uprightColumns(chars);
    return TextPage::fromChars(std::move(chars));
}

}  // namespace

struct TextCancel::Cookie {
    fz_cookie cookie {};
};

TextCancel::TextCancel()
    : m_cookie(std::make_unique<Cookie>())
{}
TextCancel::~TextCancel() = default;

void TextCancel::cancel()
{
    // MuPDF polls the plain int from the thread that extracts.
    __atomic_store_n(&m_cookie->cookie.abort, 1, __ATOMIC_RELAXED);
}

bool TextCancel::cancelled() const
{
    return __atomic_load_n(&m_cookie->cookie.abort, __ATOMIC_RELAXED) != 0;
}

const std::string& TextChar::fontName() const
{
    static const std::string none;
    return font ? font->name : none;
}

Matrix TextChar::matrix() const
{
    // For vertical writing the glyph's x axis is the advance direction turned a quarter
    // counter-clockwise.
    const Point x = writingMode == 1 ? Point {-direction.y, direction.x} : direction;
    return {x.x, x.y, -x.y, x.x, origin.x, origin.y};
}

TextPage::~TextPage()
{
    charBuffers().give(std::move(m_chars));
}

TextPage TextPage::load(const Document& document, int pageIndex)
{
    TextCancel never;
    return load(document, pageIndex, never);
}

TextPage TextPage::load(const Document& document, int pageIndex, TextCancel& cancel)
{
    fz_context* ctx = Context::ctx();
    StextRef text;
    ActualTextSpans actual;
    detail::ActualTextWatch watch(
        [&actual](fz_context*, const std::u32string& text) {
            actual.open.emplace_back(countStextChars(actual.stext), text);
        },
        [&actual](fz_context*) {
            if (actual.open.empty())
                return;
            auto [first, text] = std::move(actual.open.back());
            actual.open.pop_back();
            const int end = countStextChars(actual.stext);
            if (end > first)
                actual.spans.push_back({std::size_t(first), std::size_t(end), std::move(text),
                    int(actual.open.size())});
        });
    fz_matrix pageToUser = fz_identity;
    fz_cookie* cookie = &cancel.m_cookie->cookie;
    {
        detail::DocLock lock(detail::coreOf(document));
        detail::checkPage(lock, document, pageIndex);
        pageToUser = fz_invert_matrix(detail::pageSpace(ctx, lock.core(), pageIndex).userToPage);
        // The page's own content only: annotation and form-field texts are not page text.
        fz_page* page = nullptr;
        fz_stext_page* stext = nullptr;
        fz_device* dev = nullptr;
        pdf_processor* proc = nullptr;
        fz_var(page);
        fz_var(stext);
        fz_var(dev);
        fz_var(proc);
        std::optional<MemoryBound> bound;
        bound.emplace();
        fz_try(ctx)
        {
            if (cancel.cancelled())
                fz_throw(ctx, FZ_ERROR_ABORT, "text extraction cancelled");
            page = reinterpret_cast<fz_page*>(detail::loadPage(ctx, lock.core(), pageIndex));
            stext = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
            const fz_stext_options options = {0, 1};
            dev = fz_new_stext_device(ctx, stext, &options);
            // The page's contents through a run processor whose marked-content operators are
            // watched for /ActualText.
            auto* pdfPage = reinterpret_cast<pdf_page*>(page);
            fz_rect mediabox;
            fz_matrix pageCtm;
            pdf_page_transform(ctx, pdfPage, &mediabox, &pageCtm);
            proc = detail::newFormRunProcessor(ctx, dev, pageCtm, "View");
            actual.stext = stext;
            watch.attach(proc);
            pdf_process_contents(ctx, proc, pdfPage->doc, pdf_page_resources(ctx, pdfPage),
                pdf_page_contents(ctx, pdfPage), cookie);
            pdf_close_processor(ctx, proc);
            watch.detach();
            fz_close_device(ctx, dev);
            // The interpreter stops quietly at a cancel: report it.
            if (cancel.cancelled())
                fz_throw(ctx, FZ_ERROR_ABORT, "text extraction cancelled");
        }
        fz_always(ctx)
        {
            watch.detach();
            pdf_drop_processor(ctx, proc);
            fz_drop_device(ctx, dev);
            fz_drop_page(ctx, page);
        }
        fz_catch(ctx)
        {
            bound.reset();
            fz_drop_stext_page(ctx, stext);
            detail::throwCaught(ctx, Status::Damaged);
        }
        bound.reset();
        text.page = stext;
    }

    // The structured text holds its own font references: read it unlocked.
    return fromStext(text.page, pageToUser, std::move(actual.spans));
}

TextPage TextPage::loadForm(
    const Document& document, const Object& form, const Matrix& toPage, bool clipToBox)
{
    fz_context* ctx = Context::ctx();
    StextRef text;
    // MuPDF's text device groups lines in a y-down space: run there, map back after.
    const fz_matrix flip = fz_scale(1, -1);
    {
        detail::DocLock lock(detail::coreOf(document));
        if (document.needsPassword())
            throw PdfError(Status::NeedsPassword, std::string("the document is locked"));
        pdf_obj* xobj = detail::formStreamOf(document, form);
        const bool hasBox = detail::guarded([&](fz_context* c) {
            return pdf_is_array(c, pdf_dict_get(c, xobj, PDF_NAME(BBox))) != 0;
        });
        if (!hasBox)
            throw PdfError(Status::Damaged, std::string("the form has no BBox"));

        fz_stext_page* stext = nullptr;
        fz_device* dev = nullptr;
        pdf_processor* proc = nullptr;
        fz_var(stext);
        fz_var(dev);
        fz_var(proc);
        fz_try(ctx)
        {
            const fz_matrix ctm = fz_concat(detail::toFz(toPage), flip);
            const fz_rect box =
                fz_transform_rect(pdf_xobject_bbox(ctx, xobj), pdf_xobject_matrix(ctx, xobj));
            stext = fz_new_stext_page(ctx, fz_transform_rect(box, ctm));
            const fz_stext_options options = {clipToBox ? FZ_STEXT_MEDIABOX_CLIP : 0, 1};
            dev = fz_new_stext_device(ctx, stext, &options);
            proc = detail::newFormRunProcessor(ctx, dev, ctm, "View");
            // As drawn by "Do": the form's Matrix, BBox and Resources apply, and a form that
            // draws itself again is skipped there.
            proc->op_Do_form(ctx, proc, "Fm", xobj, nullptr);
            pdf_close_processor(ctx, proc);
            fz_close_device(ctx, dev);
        }
        fz_always(ctx)
        {
            pdf_drop_processor(ctx, proc);
            fz_drop_device(ctx, dev);
        }
        fz_catch(ctx)
        {
            fz_drop_stext_page(ctx, stext);
            detail::throwCaught(ctx, Status::Damaged);
        }
        text.page = stext;
    }
    return fromStext(text.page, flip);
}

Matrix appearanceToPage(const Object& form, const Rect& annotRect)
{
    detail::ObjectGuard guard(form);
    pdf_obj* xobj = detail::ObjectAccess::raw(form);
    const bool isStream =
        detail::guarded([&](fz_context* c) { return pdf_is_stream(c, xobj) != 0; });
    if (!isStream)
        throw PdfError(Status::InvalidArgument, std::string("not a form XObject"));
    const fz_rect box = detail::guarded([&](fz_context* c) {
        return fz_transform_rect(pdf_xobject_bbox(c, xobj), pdf_xobject_matrix(c, xobj));
    });
    const float x0 = std::min(annotRect.x0, annotRect.x1);
    const float y0 = std::min(annotRect.y0, annotRect.y1);
    const float w = std::abs(annotRect.x1 - annotRect.x0);
    const float h = std::abs(annotRect.y1 - annotRect.y0);
    // A flat box keeps its size along that side.
    const float sx = box.x1 > box.x0 ? w / (box.x1 - box.x0) : 1;
    const float sy = box.y1 > box.y0 ? h / (box.y1 - box.y0) : 1;
    return Matrix::concat(Matrix::translate(-box.x0, -box.y0), Matrix {sx, 0, 0, sy, x0, y0});
}

TextPage TextPage::fromChars(std::vector<TextChar> chars)
{
    TextPage page;
    page.m_chars = std::move(chars);
    page.m_unitCache = std::make_shared<UnitCache>();
    const int n = page.charCount();
    for (int i = 0; i < n;) {
        const int line = page.m_chars[std::size_t(i)].line;
        int j = i;
        while (j < n && page.m_chars[std::size_t(j)].line == line)
            ++j;
        page.m_lines.push_back({i, j - i});
        for (int k = i; k < j;) {
            if (isSpace(page.m_chars[std::size_t(k)].unicode)) {
                ++k;
                continue;
            }
            int e = k;
            while (e < j && !isSpace(page.m_chars[std::size_t(e)].unicode))
                ++e;
            page.m_words.push_back({k, e - k});
            k = e;
        }
        i = j;
    }
    // Line fields become indices into m_lines.
    for (std::size_t l = 0; l < page.m_lines.size(); ++l)
        for (int k = page.m_lines[l].first; k < page.m_lines[l].end(); ++k)
            page.m_chars[std::size_t(k)].line = int(l);
    page.m_joins.assign(page.m_lines.size(), false);
    page.m_unspaced.assign(page.m_lines.size(), false);
    for (std::size_t l = 0; l + 1 < page.m_lines.size(); ++l) {
        const TextChar& last = page.m_chars[std::size_t(page.m_lines[l].end() - 1)];
        const TextChar& next = page.m_chars[std::size_t(page.m_lines[l + 1].first)];
        page.m_joins[l] = isHyphen(last.unicode) && last.block == next.block;
        page.m_unspaced[l] = last.block == next.block && writtenUnspaced(last.unicode) &&
            writtenUnspaced(next.unicode);
    }
    return page;
}

bool TextPage::joinsNextLine(int line) const
{
    return line >= 0 && line < int(m_joins.size()) && m_joins[std::size_t(line)];
}

bool TextPage::isLineEndHyphen(int index) const
{
    if (index < 0 || index >= charCount())
        return false;
    const TextRange& line = m_lines[std::size_t(m_chars[std::size_t(index)].line)];
    return index == line.end() - 1 && line.count > 1 &&
        joinsNextLine(m_chars[std::size_t(index)].line);
}

QString TextPage::text() const
{
    QString out;
    for (std::size_t l = 0; l < m_lines.size(); ++l) {
        if (l)
            out += QLatin1Char('\n');
        out += text(m_lines[l]);
    }
    return out;
}

QString TextPage::text(TextRange range) const
{
    const int first = std::max(0, range.first);
    const int end = std::min(charCount(), range.end());
    std::u32string s;
    for (int i = first; i < end; ++i)
        s.push_back(m_chars[std::size_t(i)].unicode);
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

std::vector<Rect> TextPage::rects(TextRange range) const
{
    std::vector<Rect> out;
    const int first = std::max(0, range.first);
    const int end = std::min(charCount(), range.end());
    int line = -1;
    for (int i = first; i < end; ++i) {
        const TextChar& ch = m_chars[std::size_t(i)];
        if (ch.line != line) {
            out.emplace_back();
            line = ch.line;
        }
        out.back() = out.back().united(ch.box);
    }
    return out;
}

std::vector<TextPage::Unit> TextPage::units(bool matchCase) const
{
    std::vector<Unit> hay;
    hay.reserve(m_chars.size() + m_lines.size());
    for (std::size_t l = 0; l < m_lines.size(); ++l) {
        const TextRange& line = m_lines[l];
        const bool joins = m_joins[l];
        // A joining line's hyphen is passed over, unless the line is that hyphen alone.
        const int end = joins && line.count > 1 ? line.end() - 1 : line.end();
        for (int i = line.first; i < end; ++i) {
            const char32_t c = m_chars[std::size_t(i)].unicode;
            if (isSpace(c)) {
                if (hay.empty() || hay.back().c != ' ')
                    hay.push_back({' ', i});
            } else {
                decomposed(c, [&](char32_t d) { hay.push_back({fold(d, matchCase), i}); });
            }
        }
        if (!joins && !m_unspaced[l] && (hay.empty() || hay.back().c != ' '))
            hay.push_back({' ', -1});
    }
    return hay;
}

std::optional<TextMatch> TextPage::matchAt(const std::vector<Unit>& hay, std::size_t pos,
    const std::vector<char32_t>& needle, const SearchOptions& options) const
{
    if (pos + needle.size() > hay.size())
        return std::nullopt;
    for (std::size_t k = 0; k < needle.size(); ++k)
        if (hay[pos + k].c != needle[k])
            return std::nullopt;
    if (options.wholeWord) {
        // Units are folded and decomposed, but neither moves a word boundary.
        const std::vector<bool>& edges = wordEdges(options.matchCase);
        if (!edges[pos] || !edges[pos + needle.size()])
            return std::nullopt;
    }
    int first = -1;
    int last = -1;
    for (std::size_t k = 0; k < needle.size(); ++k) {
        const int index = hay[pos + k].index;
        if (index < 0)
            continue;
        if (first < 0)
            first = index;
        last = index;
    }
    if (first < 0)
        return std::nullopt;  // only line ends
    // A collapsed space covers the whole run of white space it stands for.
    if (hay[pos + needle.size() - 1].c == ' ' && hay[pos + needle.size() - 1].index >= 0)
        while (last + 1 < charCount() &&
            m_chars[std::size_t(last + 1)].line == m_chars[std::size_t(last)].line &&
            isSpace(m_chars[std::size_t(last + 1)].unicode))
            ++last;
    TextMatch match;
    match.range = {first, last - first + 1};
    match.rects = rects(match.range);
    return match;
}

struct TextPage::UnitCache {
    std::once_flag built[2];
    std::vector<Unit> units[2];
    std::once_flag edgesBuilt[2];
    std::vector<bool> edges[2];
};

const std::vector<bool>& TextPage::wordEdges(bool matchCase) const
{
    static const std::vector<bool> none(1, true);
    if (!m_unitCache)
        return none;
    const int mode = matchCase ? 1 : 0;
    std::call_once(m_unitCache->edgesBuilt[mode], [&] {
        const std::vector<Unit>& hay = searchUnits(matchCase);
        // The units as UTF-16, and where each unit starts in it.
        QString text;
        text.reserve(qsizetype(hay.size()));
        std::vector<int> offset;
        offset.reserve(hay.size() + 1);
        for (const Unit& u : hay) {
            offset.push_back(int(text.size()));
            const char32_t c = u.c;
            if (QChar::requiresSurrogates(c)) {
                text += QChar(QChar::highSurrogate(c));
                text += QChar(QChar::lowSurrogate(c));
            } else {
                text += QChar(char16_t(c));
            }
        }
        offset.push_back(int(text.size()));
        std::vector<bool> boundary(std::size_t(text.size()) + 1, false);
        for (int b : wordBoundaries(text))
            boundary[std::size_t(b)] = true;
        std::vector<bool>& edges = m_unitCache->edges[mode];
        edges.assign(hay.size() + 1, true);
        for (std::size_t k = 0; k < offset.size(); ++k)
            edges[k] = boundary[std::size_t(offset[k])];
    });
    return m_unitCache->edges[mode];
}

const std::vector<TextPage::Unit>& TextPage::searchUnits(bool matchCase) const
{
    static const std::vector<Unit> none;
    if (!m_unitCache)
        return none;  // a page moved from
    const int mode = matchCase ? 1 : 0;
    std::call_once(m_unitCache->built[mode], [&] { m_unitCache->units[mode] = units(matchCase); });
    return m_unitCache->units[mode];
}

std::optional<TextMatch> TextPage::find(
    const QString& needleText, const SearchOptions& options, int from) const
{
    const std::vector<char32_t> needle = prepareNeedle(needleText, options.matchCase);
    if (needle.empty())
        return std::nullopt;
    const std::vector<Unit>& hay = searchUnits(options.matchCase);
    if (!options.backward) {
        const int start = std::max(0, from);
        for (std::size_t pos = 0; pos < hay.size(); ++pos) {
            if (hay[pos].index >= 0 && hay[pos].index < start)
                continue;
            if (auto m = matchAt(hay, pos, needle, options); m && m->range.first >= start)
                return m;
        }
        return std::nullopt;
    }
    const int limit = from < 0 ? charCount() : from;
    for (std::size_t pos = hay.size(); pos-- > 0;) {
        if (hay[pos].index >= limit)
            continue;
        if (auto m = matchAt(hay, pos, needle, options); m && m->range.first < limit)
            return m;
    }
    return std::nullopt;
}

std::vector<TextMatch> TextPage::findAll(
    const QString& needleText, const SearchOptions& options) const
{
    std::vector<TextMatch> out;
    const std::vector<char32_t> needle = prepareNeedle(needleText, options.matchCase);
    if (needle.empty())
        return out;
    const std::vector<Unit>& hay = searchUnits(options.matchCase);
    for (std::size_t pos = 0; pos < hay.size();) {
        if (auto m = matchAt(hay, pos, needle, options)) {
            out.push_back(std::move(*m));
            pos += needle.size();
        } else {
            ++pos;
        }
    }
    return out;
}

}  // namespace qx::pdfcore
