// Page text analysis: proposes paragraph rectangles from the geometry of a page's text objects
// alone. Text objects become items, items are grouped into lines by baseline and band, and lines
// into blocks by vertical distance and edge alignment; each block gives one rectangle.
#pragma once

#include "pdfcore/geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace qx::pdfcore {
class PageObjectList;
class TextObject;
}  // namespace qx::pdfcore

struct CPDE_CE_TextItem {
    const qx::pdfcore::TextObject* object = nullptr;
    int id = 0;
    CPDE_CE_TextItem* next = nullptr;
    CPDE_CE_TextItem* previous = nullptr;
    qx::pdfcore::Rect box;      // in page space
    qx::pdfcore::Point origin;  // in page space
    bool vertical = false;
    bool rotated = false;   // the text matrix has b or c set
    float em = 0;           // the font size in page space
    float space = 0;        // the width of the font's space in page space
    long long element = 0;  // the structure element of its text (see BlockKey)
};

struct CPDE_CE_TextLine {
    std::vector<CPDE_CE_TextItem*> items;
    qx::pdfcore::Rect rect;
    int closed = 0;
    int vertical = 0;
    int cell = 0;  // a cell of a table row: a paragraph of its own
    long long element = 0;
};

struct CPDE_CE_TextBlock {
    std::vector<CPDE_CE_TextLine*> lines;
    int alignment = 0;  // 0 none, 1 left, 2 centre, 3 right, 4 both edges
    qx::pdfcore::Rect rect;
    int closed = 0;
    long long element = 0;
};

// The structure element a text object's text belongs to (0 for none): objects of different
// elements never share a line or a block.
using CPDE_CE_BlockKey = std::function<long long(const qx::pdfcore::PageObject&)>;

class CPDE_CE_PageTextAnalyzer {
public:
    explicit CPDE_CE_PageTextAnalyzer(
        const qx::pdfcore::PageObjectList* page, CPDE_CE_BlockKey blockKey = {})
        : m_page(page)
        , m_blockKey(std::move(blockKey))
    {}

    void Analyze();

    const std::vector<std::unique_ptr<CPDE_CE_TextItem>>& Items() const { return m_items; }
    const std::vector<std::unique_ptr<CPDE_CE_TextLine>>& Lines() const { return m_lines; }
    const std::vector<std::unique_ptr<CPDE_CE_TextBlock>>& Blocks() const { return m_blocks; }

    // The relation of two lines (the alignment kinds above).
    static int LineRelation(const CPDE_CE_TextLine& a, const CPDE_CE_TextLine& b);

private:
    // Text in a form takes the element of the form drawn on the page (`element`).
    void Collect(const qx::pdfcore::PageObjectList& list, const qx::pdfcore::Matrix& toPage,
        std::vector<int>& formPath, const long long* element = nullptr);
    bool ItemMayJoinLine(const CPDE_CE_TextItem& item, const CPDE_CE_TextLine& line) const;
    static bool InLineBand(const CPDE_CE_TextItem& item, const CPDE_CE_TextLine& line);
    static void AddItemToLine(CPDE_CE_TextLine& line, CPDE_CE_TextItem* item);
    // Splits the lines whose runs are table cells: runs apart by more than a word space whose
    // gap lines up with one of a line above or below.
    void SplitTableCells();
    static bool LineMayJoinBlock(const CPDE_CE_TextLine& line, const CPDE_CE_TextBlock& block);
    // The line goes on the block's last line: same left edge, font and size, and leading.
    static bool ContinuesBlock(const CPDE_CE_TextLine& line, const CPDE_CE_TextBlock& block);
    static void AddLineToBlock(CPDE_CE_TextBlock& block, CPDE_CE_TextLine* line);

    const qx::pdfcore::PageObjectList* m_page;
    CPDE_CE_BlockKey m_blockKey;
    std::vector<std::unique_ptr<CPDE_CE_TextItem>> m_items;
    std::vector<std::unique_ptr<CPDE_CE_TextLine>> m_lines;
    std::vector<std::unique_ptr<CPDE_CE_TextBlock>> m_blocks;
    int m_lastItemId = -1;
};

namespace qx::contentedit {
// The union of two rectangles, taking empty ones into account as they are.
pdfcore::Rect UnionRect(const pdfcore::Rect& a, const pdfcore::Rect& b);
// The intersection, or the all-zero rectangle when it comes out inverted.
pdfcore::Rect IntersectRect(const pdfcore::Rect& a, const pdfcore::Rect& b);
}  // namespace qx::contentedit

// Runs the analysis over the page's object list; the analyzer is handed to the caller. With a
// block key, `elements` (when given) lists each rectangle's element.
void GetPageBlockRects(const qx::pdfcore::PageObjectList* page,
    std::unique_ptr<CPDE_CE_PageTextAnalyzer>& analyzer, std::vector<qx::pdfcore::Rect>& rects,
    const CPDE_CE_BlockKey& blockKey = {}, std::vector<long long>* elements = nullptr);
