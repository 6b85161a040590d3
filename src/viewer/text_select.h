// The text selection engine of one document: selections by drag, word, line, rectangle and
// keys across pages, their highlight, queries and copying.
#pragma once

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "host/text_select_tool.h"
#include "viewer/text_copy.h"
#include "viewer/text_page.h"

// The selection state of one page.
class CPDE_TextPageSelector {
public:
    explicit CPDE_TextPageSelector(IReader_TextPage* page)
        : m_page(page)
    {}
    virtual ~CPDE_TextPageSelector() = default;

    void SelectRange(int first, int last);
    void SelectInRect(const CFX_FloatRect& rect);
    void SelectWholePage();
    void Clear();
    void SetCharRange(int a, int b);
    void SetRect(const CFX_FloatRect& rect);
    QString GetSelectedText();
    void GetQuads(CFX_QuadArray& quads);

    bool HasSelection() const { return !m_selected.empty() || !m_added.empty(); }

    IReader_TextPage* m_page;
    std::vector<std::pair<int, int>> m_ranges;
    CFX_RectArray m_selected;
    CFX_RectArray m_added;
    CFX_RectArray m_painted;
    bool m_wholePage = false;
    CFX_FloatRect m_rect;
    int m_charFirst = -1;
    int m_charLast = -1;
};

class CPDE_TextSelectTool : public IReader_TextSelectTool {
public:
    explicit CPDE_TextSelectTool(ITextSelectDocument* document)
        : m_doc(document)
    {}
    ~CPDE_TextSelectTool() override;

    void OnDraw() override;
    QString GetSelectedText() override;
    ITextSelectDocument* GetDocument() override { return m_doc; }
    void ClearPageSelection(int page) override;
    void OnLButtonUp(ITextSelectPageView* view, int x, int y) override;
    void OnLButtonDown(ITextSelectPageView* view, int x, int y, bool noCaret) override;
    void OnLButtonDblClk(ITextSelectPageView* view, int x, int y) override;
    int OnRButtonUp(ITextSelectPageView* view, int x, int y) override;
    void OnMouseMove(ITextSelectPageView* view, int x, int y) override;
    int IsRectSelecting() override { return m_mode == 3; }
    int HasSelection() override;
    int GetPageSelectionRects(int page, CFX_RectArray& rects) override;
    int GetPageSelectionCharRects(int page, CFX_QuadArray& quads) override;
    int OnKeyDown(int key, unsigned flags, bool showCaret) override;
    int GetSelectedPageRange(int& first, int& last) override;
    int GetCaretAtPoint(int page, float x, float y, CPDE_TextCaret& caret) override;
    int GetFocusCaret(int& page, CPDE_TextCaret& caret) override;
    void SelectBetweenCarets(int anchorPage, const CPDE_TextCaret& anchor, int focusPage,
        const CPDE_TextCaret& focus) override;
    void ClearSelection() override;
    void SelectAll() override;
    int OnPagesChanged() override;
    void SelectTextInRects(ITextSelectPageView* view, const CFX_RectArray& rects) override;
    void SelectCharRange(ITextSelectPageView* view, int a, int b) override;
    int GetFirstSelectionRect(int& page, CFX_FloatRect& rect) override;
    void CopyTextToClipboard(const QString& text) override;
    void CopySelection(int flag) override;
    int IsSelectingAll() override { return m_selectAll; }
    void ResetSelection() override;
    void SetCopyFlag(int flag) override { m_copyFlag = flag; }
    int IsTextAtPoint(ITextSelectPageView* view, int x, int y) override;
    int IsPointInSelection(float x, float y, int page) override;

    const std::vector<int>& selectedPages() const { return m_pages; }
    int cursorKind() const { return m_cursor; }
    int mode() const { return m_mode; }

private:
    CPDE_TextPageSelector* selector(int page);  // made on first request; null without text page
    // The page's selector; under Select All the whole page is selected when first asked for.
    CPDE_TextPageSelector* shownSelector(int page);
    void leaveSelectAll() { m_selectAll = false; }
    bool selectBetween(
        int anchorPage, const CPDE_TextCaret& anchor, int focusPage, const CPDE_TextCaret& focus);
    void selectOnly(int page, int first, int last);
    void drawingPass();
    void refreshOtherViews();
    void clearDocumentSelection();
    void fullReset();
    void setCursor(int kind);
    bool hitsSelection(ITextSelectPageView* view, int x, int y);
    CFX_FloatRect pageBox8(ITextSelectPageView* view, int x, int y);
    int caretNear(ITextSelectPageView* view, int x, int y, CPDE_TextCaret& caret);
    bool pageHasText(int page);
    void listPage(int page);

    ITextSelectDocument* m_doc;
    ITextSelectPageView* m_current = nullptr;
    CPDE_TextCaret m_focus;
    CPDE_TextCaret m_anchor;
    int m_focusPage = -1;
    int m_anchorPage = -1;
    std::map<int, std::unique_ptr<CPDE_TextPageSelector>> m_records;
    std::vector<int> m_pages;
    QPoint m_dragOrigin, m_dragPoint;
    // Where a press inside the selection was: a drag from there selects anew.
    CPDE_TextCaret m_pressCaret;
    int m_pressPage = -1;
    // The press as the start of a drag, taken once the drag moves: on the outer half of a line's
    // outermost glyph, the line's start or end in reading order (unset when the press is not).
    CPDE_TextCaret m_dragAnchor;
    static constexpr int kDragStart = 4;  // pixels a press moves before it is a drag
    int m_mode = 0;
    bool m_busy = false;
    bool m_rectMoved = false;
    // Select All is held as the whole document: pages get their rectangles as they are shown.
    bool m_selectAll = false;
    int m_firstTextPage = -1;  // under Select All, the first page with text
    bool m_caretShown = false;
    int m_cursor = 0;
    qint64 m_lastDblClk = -1;
    int m_dblClkTime = 0;
    int m_copyFlag = 0;
    PDE_RICHTEXT_EXPORT m_export;
};
