// The text of one page as the reader services see it: characters with boxes, words, lines,
// carets for keyboard selection, search, and the context text of a search result.
//
// The character list is the PDF core's characters with a generated "\r\n" pair (two
// characters without a text object) between lines. A hyphen that the core's search passes over
// at a line end (TextPage::isLineEndHyphen) is a line-end hyphen: it stays in the list but its
// page text is empty and no "\r\n" follows it.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/textpage.h"

using CFX_FloatRect = qx::pdfcore::Rect;
using CFX_RectArray = std::vector<qx::pdfcore::Rect>;

// A caret position in page text.
struct CPDE_TextCaret {
    float left = 0, right = 0, bottom = 0, top = 0;  // collapsed to one edge of the character
    int textObject = -1;                             // text object of the character, -1 for none
    int index = -1;                                  // character index, -1 when unset
    int leading = 1;   // 1: before the character in reading order, 0: after it
    int rotation = 0;  // page rotation in quarter turns

    qx::pdfcore::Rect rect() const { return {left, bottom, right, top}; }
    void setRect(const qx::pdfcore::Rect& r)
    {
        left = r.x0;
        right = r.x1;
        bottom = r.y0;
        top = r.y1;
    }
};

// Style of the text object a character belongs to (what copying needs).
struct PDE_TextObjectStyle {
    std::string fontName;  // as the core names the font, subset tag included
    float fontSize = 0;    // in user space units
    bool bold = false;
    bool italic = false;
    bool serif = false;
    bool fixedPitch = false;
    int charset = -1;
    unsigned rgb = 0;       // red in the low byte, then green, then blue
    bool vertical = false;  // the run writes vertically
    // Unit vector along the run's baseline (the text matrix a, b over the font size).
    qx::pdfcore::Point direction {1, 0};
};

// One character of the list.
struct PDE_CharInfo {
    char32_t unicode = 0;
    qx::pdfcore::Rect box;
    qx::pdfcore::Point origin;
    int textObject = -1;  // -1 for generated characters
    int orientation = 0;  // 0 upright, 1 and 3 turned by a quarter, 2 upside down
    bool lineEndHyphen = false;
};

class IReader_TextPage {
public:
    virtual ~IReader_TextPage() = default;
    virtual void Release() { delete this; }
    virtual int Reparse() = 0;
    virtual void SetUserValue(int value) = 0;
    virtual unsigned GetParseTick() = 0;
    virtual int CountChars() = 0;
    virtual QString GetText(int start, int count) = 0;
    virtual QString GetTextInRect(float left, float right, float bottom, float top) = 0;
    virtual int GetCharRects(int start, int count, CFX_RectArray& rects) = 0;
    virtual int GetIndexAtPos(float x, float y, float xTolerance, float yTolerance) = 0;
    virtual int GetWordRange(int index, int& start, int& end) = 0;
    virtual QString GetWordAtPos(float x, float y, int& offset) = 0;
    virtual int GetLineRange(int index, int& start, int& end) = 0;
    virtual int GetCaretAtPoint(float x, float y, CPDE_TextCaret& caret) = 0;
    // The caret nearest to a point anywhere on the page, in reading order: on a character as
    // GetCaretAtPoint; in the blank space beside a line, that line's nearer end; between or
    // below lines, the end of the nearest line above in the column (a paragraph's end below its
    // last line); above all text, the start of the first line below. 0 without text.
    virtual int GetCaretNearPoint(float x, float y, CPDE_TextCaret& caret) = 0;
    virtual int GetCaretAtIndex(
        int index, CPDE_TextCaret& caret, int leading, float x, float y) = 0;
    virtual int GetNextCharCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) = 0;
    virtual int GetPrevCharCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) = 0;
    virtual int GetNextWordCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) = 0;
    virtual int GetPrevWordCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) = 0;
    virtual int GetNextLineCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) = 0;
    virtual int GetPrevLineCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) = 0;
    virtual int GetTextStartCaret(CPDE_TextCaret& out, int leading) = 0;
    virtual int GetTextEndCaret(CPDE_TextCaret& out, int leading) = 0;
    virtual int GetLineStartCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) = 0;
    virtual int GetLineEndCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) = 0;
    // Option bits: 1 match case, 2 whole words only.
    virtual int FindFirst(int regex, const QString& pattern, int options, int start) = 0;
    virtual int FindPrev() = 0;
    virtual int FindNext() = 0;
    virtual void EndFind() = 0;
    virtual void GetMatchRects(CFX_RectArray& rects) = 0;
    virtual int GetMatchStart() = 0;
    virtual int GetMatchLength() = 0;
    virtual QString GetContextText(int start, int end) = 0;

    // Character and text-object information for the selection engine and copying.
    virtual bool GetCharInfo(int index, PDE_CharInfo& info) = 0;
    virtual const PDE_TextObjectStyle* GetTextObjectStyle(int textObject) = 0;
    // Index ranges (first, count) of the runs of characters the rectangle touches.
    virtual std::vector<qx::pdfcore::TextRange> GetBoundedSegments(
        const qx::pdfcore::Rect& rect) = 0;
    virtual float GetPageHeight() = 0;
};

// A new text page of page `pageIndex`, parsed; null when the page cannot be read.
IReader_TextPage* CreateTextPage(const qx::pdfcore::Document& document, int pageIndex);

// Characters that can be part of a word (qx::pdfcore::isWordCharacter); with a text page and
// index, a comma or full stop between two digits joins them. Words themselves are found by
// qx::pdfcore::wordSegments.
bool IsWordChar(char32_t c, IReader_TextPage* page = nullptr, int index = -1);

class CPDE_TextPageImpl : public IReader_TextPage {
public:
    CPDE_TextPageImpl(qx::pdfcore::Document document, int pageIndex);

    // Builds a page from core text directly (the page rotation in degrees).
    CPDE_TextPageImpl(const qx::pdfcore::TextPage& text, float pageHeight, int rotation);

    int Reparse() override;
    void SetUserValue(int value) override { m_userValue = value; }
    unsigned GetParseTick() override { return m_parseTick; }
    int CountChars() override { return int(m_chars.size()); }
    QString GetText(int start, int count) override;
    QString GetTextInRect(float left, float right, float bottom, float top) override;
    int GetCharRects(int start, int count, CFX_RectArray& rects) override;
    int GetIndexAtPos(float x, float y, float xTolerance, float yTolerance) override;
    int GetWordRange(int index, int& start, int& end) override;
    QString GetWordAtPos(float x, float y, int& offset) override;
    int GetLineRange(int index, int& start, int& end) override;
    int GetCaretAtPoint(float x, float y, CPDE_TextCaret& caret) override;
    int GetCaretNearPoint(float x, float y, CPDE_TextCaret& caret) override;
    int GetCaretAtIndex(int index, CPDE_TextCaret& caret, int leading, float x, float y) override;
    int GetNextCharCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) override;
    int GetPrevCharCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) override;
    int GetNextWordCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) override;
    int GetPrevWordCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) override;
    int GetNextLineCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) override;
    int GetPrevLineCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) override;
    int GetTextStartCaret(CPDE_TextCaret& out, int leading) override;
    int GetTextEndCaret(CPDE_TextCaret& out, int leading) override;
    int GetLineStartCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) override;
    int GetLineEndCaret(const CPDE_TextCaret& caret, CPDE_TextCaret& out) override;
    int FindFirst(int regex, const QString& pattern, int options, int start) override;
    int FindPrev() override;
    int FindNext() override;
    void EndFind() override;
    void GetMatchRects(CFX_RectArray& rects) override;
    int GetMatchStart() override;
    int GetMatchLength() override;
    QString GetContextText(int start, int end) override;
    bool GetCharInfo(int index, PDE_CharInfo& info) override;
    const PDE_TextObjectStyle* GetTextObjectStyle(int textObject) override;
    std::vector<qx::pdfcore::TextRange> GetBoundedSegments(const qx::pdfcore::Rect& rect) override;
    float GetPageHeight() override { return m_pageHeight; }

    int pageIndex() const { return m_pageIndex; }

private:
    struct Char : PDE_CharInfo {
        QString text;  // the character's page text (empty for a line-end hyphen)
        int line = 0;
        int core = -1;        // index in the core text, -1 for generated characters
        bool column = false;  // an upright glyph of a line set top to bottom
    };

    void build(const qx::pdfcore::TextPage& text);
    const Char* at(int index) const;
    QString charText(int index) const;
    bool isBlank(int index) const;
    bool isVisible(int index) const;
    // The visible caret position of [first, last] nearest to `caret` on its line's axis.
    int nearestCaretInRange(int first, int last, const CPDE_TextCaret& caret, CPDE_TextCaret& out);
    bool isRtl(int index) const;
    bool isHyphenOrDash(int index) const;
    int lineOf(int index, int& start, int& end);
    int trailingCaret(int index, CPDE_TextCaret& out);
    // The caret before (end 0) or after (end 1) character `index` in reading order.
    int readingCaret(int index, int end, CPDE_TextCaret& out);
    int leadingCaret(int index, CPDE_TextCaret& out);
    int plainFind(bool forward);
    void setMatch(int first, int last);
    int coreIndexAtOrAfter(int index) const;
    // The page text with, per code unit, the character it comes from.
    QString textWithOffsets(std::vector<int>& owner) const;
    // Fills the word and cluster spans on first use.
    void buildWords();

    qx::pdfcore::Document m_document;
    int m_pageIndex = -1;
    float m_pageHeight = 0;
    int m_rotation = 0;  // quarter turns
    std::vector<Char> m_chars;
    std::vector<PDE_TextObjectStyle> m_objects;
    qx::pdfcore::TextPage m_core;
    std::vector<int> m_coreToIndex;  // core character index -> list index
    unsigned m_parseTick = 0;
    int m_userValue = 0;
    // Per character: the first and last character of its word, or of its grapheme cluster
    // outside words.
    bool m_wordsBuilt = false;
    std::vector<int> m_wordFirst;
    std::vector<int> m_wordLast;
    std::vector<int> m_clusterFirst;  // the first and last character of its grapheme cluster
    std::vector<int> m_clusterLast;

    // Search state.
    QString m_pattern;
    bool m_regex = false;
    int m_options = 0;
    bool m_plainOpen = false;
    struct Compiled;                       // the regular expression, compiled
    std::shared_ptr<Compiled> m_compiled;  // null for a pattern the compiler rejected
    qx::pdfcore::TextRange m_coreMatch {-1, 0};
    int m_coreCursor = 0;  // where the next plain forward search starts
    int m_nextStart = 0;
    int m_matchFirst = -1;
    int m_matchLast = -1;
    CFX_RectArray m_matchRects;
};
