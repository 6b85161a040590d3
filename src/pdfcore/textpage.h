// The text of one page: characters with their boxes and fonts, lines, words, search.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "pdfcore/geometry.h"

namespace qx::pdfcore {

class Document;
class Object;

// A font as the page's text uses it; the characters drawn with one font share one.
struct TextFont {
    std::string name;  // as the font names itself, subset tag included
    bool bold = false;
    bool italic = false;
    bool serif = false;
    bool fixedPitch = false;
    bool type3 = false;
};

struct TextChar {
    char32_t unicode = 0;
    Rect box;                              // page user space (PDF units, y up)
    Point origin;                          // start of the glyph on its baseline, page user space
    std::shared_ptr<const TextFont> font;  // null when the glyph has no font
    float fontSize = 0;                    // size the glyph is drawn at, in user space units
    uint32_t color = 0;                    // fill colour, sRGB as 0xRRGGBB
    // Unit vector along the baseline of the character's run, page user space; for vertical
    // writing the direction the run advances in.
    Point direction {1, 0};
    int writingMode = 0;  // 0 horizontal, 1 vertical
    int line = 0;         // index into TextPage::lines()
    int block = 0;        // the paragraph (MuPDF's text block) of the line, counted from 0

    const std::string& fontName() const;  // empty without a font
    // The orientation of the glyph as a matrix of unit axes (x axis a b, y axis c d), placed at
    // the origin: the text matrix of the run without its size, skew or mirroring.
    Matrix matrix() const;
};

// Stops a text extraction from another thread: cancel() makes the running load() end with
// PdfError(Aborted) at MuPDF's next check.
class TextCancel {
public:
    TextCancel();
    ~TextCancel();
    TextCancel(const TextCancel&) = delete;
    TextCancel& operator=(const TextCancel&) = delete;
    void cancel();
    bool cancelled() const;

private:
    friend class TextPage;
    struct Cookie;
    std::unique_ptr<Cookie> m_cookie;
};

struct TextRange {
    int first = 0;
    int count = 0;
    int end() const { return first + count; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false;  // the match starts and ends on word boundaries (pdfcore/words.h)
    bool backward = false;
};

struct TextMatch {
    TextRange range;          // characters of the match
    std::vector<Rect> rects;  // one per line the match touches
};

// A snapshot taken when the page is read: plain data, safe to use from any thread.
//
// Characters are in reading order (the order MuPDF's text device groups them:
// blocks, then lines, then characters); spaces between words are characters
// too. A line ends where its characters end (no line-break characters).
// Words are the runs of non-white-space characters of a line.
//
// Search folds runs of white space, and line ends, to one space on both sides,
// so "Hello World" also finds a "Hello" at the end of one line and "World" at
// the start of the next; case-insensitive search compares case-folded letters.
// A line of a paragraph that ends in a hyphen continues on the next line of that
// paragraph without a space, and the hyphen is not searched (unless it is the
// line's only character), as MuPDF's dehyphenating text extraction joins them:
// "hyphen-" above "ation" is found as "hyphenation". Between two lines of a paragraph in
// writing without spaces between words (CJK, in rows or columns) search reads on without one.
class TextPage {
public:
    TextPage() = default;
    TextPage(const TextPage&) = default;
    TextPage(TextPage&&) noexcept = default;
    TextPage& operator=(const TextPage&) = default;
    TextPage& operator=(TextPage&&) noexcept = default;
    ~TextPage();

    // Reads page `pageIndex`; throws PdfError (Aborted when `cancel` was cancelled).
    static TextPage load(const Document& document, int pageIndex);
    static TextPage load(const Document& document, int pageIndex, TextCancel& cancel);

    // Reads the content of form XObject `form` of `document` with the form's Resources, clipped
    // to its BBox unless `clipToBox` is false; boxes are mapped by the form's Matrix, then by
    // `toPage`. A form drawing itself again is drawn once. Throws PdfError (not a stream, no
    // BBox, unreadable content).
    static TextPage loadForm(
        const Document& document, const Object& form, const Matrix& toPage, bool clipToBox = true);

    const std::vector<TextChar>& chars() const { return m_chars; }
    const std::vector<TextRange>& lines() const { return m_lines; }
    const std::vector<TextRange>& words() const { return m_words; }
    int charCount() const { return int(m_chars.size()); }

    // Whether line `line` ends in a hyphen and continues on the next line of its paragraph.
    bool joinsNextLine(int line) const;
    // Whether character `index` is the hyphen that ends a joining line of more than one
    // character: search passes over it.
    bool isLineEndHyphen(int index) const;

    // Lines joined with '\n'.
    QString text() const;
    QString text(TextRange range) const;

    // The boxes of a range, united per line.
    std::vector<Rect> rects(TextRange range) const;

    // Forward: the first match starting at or after character `from`.
    // Backward: the last match starting before `from` (-1: from the end).
    std::optional<TextMatch> find(
        const QString& needle, const SearchOptions& options, int from = -1) const;
    // Every match, in page order, not overlapping. `options.backward` is ignored.
    std::vector<TextMatch> findAll(const QString& needle, const SearchOptions& options) const;

    // Builds a page from characters whose `line` and `block` fields are set (lines,
    // words and line joins are derived); for the loader.
    static TextPage fromChars(std::vector<TextChar> chars);

private:
    struct Unit {
        char32_t c;  // folded when searching case-insensitively
        int index;   // character index, -1 for a line end
    };
    std::vector<Unit> units(bool matchCase) const;
    // The units of either case mode, built on the first search that needs them (a search steps
    // through a page's matches one find() at a time); shared by copies, the characters being
    // the same.
    const std::vector<Unit>& searchUnits(bool matchCase) const;
    // Per unit position (and the end): whether a word boundary lies there.
    const std::vector<bool>& wordEdges(bool matchCase) const;
    struct UnitCache;
    std::shared_ptr<UnitCache> m_unitCache;
    std::optional<TextMatch> matchAt(const std::vector<Unit>& hay, std::size_t pos,
        const std::vector<char32_t>& needle, const SearchOptions& options) const;

    std::vector<TextChar> m_chars;
    std::vector<TextRange> m_lines;
    std::vector<TextRange> m_words;
    std::vector<bool> m_joins;  // per line: joinsNextLine()
    // Per line: it ends and the next line of its paragraph starts in writing without spaces
    // between words (CJK), so search reads on without a space.
    std::vector<bool> m_unspaced;
};

// The mapping of an appearance form onto its annotation's rectangle: the form's BBox mapped by
// its Matrix is moved and scaled onto `annotRect` (normalised). To be used as
// TextPage::loadForm's `toPage`. Throws PdfError when `form` is not a stream.
Matrix appearanceToPage(const Object& form, const Rect& annotRect);

}  // namespace qx::pdfcore
