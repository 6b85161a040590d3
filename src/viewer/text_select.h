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

#include "viewer/text_copy.h"
#include "viewer/text_page.h"

class QMimeData;

using CFX_Quad = std::array<qx::pdfcore::Point, 4>;
using CFX_QuadArray = std::vector<CFX_Quad>;

// What the engine needs of the view of one page. Points are client pixels of the page window.
class ITextSelectPageView {
public:
    virtual ~ITextSelectPageView() = default;
    virtual int GetPageIndex() = 0;
    virtual void DevicePointToPage(int x, int y, float* px, float* py) = 0;
    virtual CFX_FloatRect DeviceRectToPage(const QRect& rect) = 0;
    virtual QRect PageRectToDevice(const CFX_FloatRect& rect) = 0;
    virtual bool IsRendering() = 0;
    // add and replace as the page view's highlight: add 1 paints, add 0 takes off.
    virtual void HighlightRegion(const QRegion& region, bool add, bool replace) = 0;
    virtual QRect GetClientRect() = 0;
    virtual void SetCapture(bool capture) { (void)capture; }
    // Inverting outline: drawing the same rectangle again erases it.
    virtual void DrawRubberBand(const QRect& rect) { (void)rect; }
};

// What the engine needs of its document and the surrounding program.
class ITextSelectDocument {
public:
    virtual ~ITextSelectDocument() = default;
    virtual int CountPages() = 0;
    virtual IReader_TextPage* GetTextPage(int page) = 0;  // borrowed; null when none
    // The page's view in the current document view; null when it is not shown.
    virtual ITextSelectPageView* GetPageView(int page) = 0;
    // The document's selection: clearing it deselects whichever handler owns it.
    virtual void ClearSelection() = 0;
    virtual bool IsTextSelectionCurrent() = 0;
    virtual void SetTextSelection() = 0;  // the engine becomes the selection, named "Text"
    virtual bool CanCopy() { return true; }
    virtual bool IsDynamicXFA() { return false; }
    virtual void ShowCaret(int page, const CPDE_TextCaret& caret)
    {
        (void)page;
        (void)caret;
    }
    virtual void HideCaret() {}
    virtual QPoint ScrollBy(int dx, int dy)
    {
        (void)dx;
        (void)dy;
        return {};
    }
    virtual void InvalidateRectsInOtherViews(int page, const CFX_RectArray& rects)
    {
        (void)page;
        (void)rects;
    }
    virtual Qt::KeyboardModifiers KeyboardModifiers()
    {
        return QGuiApplication::queryKeyboardModifiers();
    }
    virtual qint64 TickCount();
    virtual int DoubleClickTime();
    virtual void SetCursor(int kind) { (void)kind; }
    // Shows the context menu (items 3112 Copy, 3113 Select All); the chosen id, 0 for none.
    virtual int TrackContextMenu(ITextSelectPageView* view, const QPoint& point, bool copyEnabled)
    {
        (void)view;
        (void)point;
        (void)copyEnabled;
        return 0;
    }
    virtual void NotifyBeforeCopyText() {}
    virtual void SetClipboard(std::unique_ptr<QMimeData> data);
    // Progress of Select All and copying; ProgressStep answers false when the user cancelled.
    virtual void BeginProgress(int range) { (void)range; }
    virtual void SetProgressText(const QString& text) { (void)text; }
    virtual bool ProgressStep(int position)
    {
        (void)position;
        return true;
    }
    virtual void EndProgress() {}
};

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

class IReader_TextSelectTool {
public:
    virtual ~IReader_TextSelectTool() = default;
    virtual void Release() { delete this; }
    virtual void OnDraw() = 0;
    virtual QString GetSelectedText() = 0;
    virtual ITextSelectDocument* GetDocument() = 0;
    virtual void ClearPageSelection(int page) = 0;
    virtual void OnLButtonUp(ITextSelectPageView* view, int x, int y) = 0;
    virtual void OnLButtonDown(ITextSelectPageView* view, int x, int y, bool noCaret) = 0;
    virtual void OnLButtonDblClk(ITextSelectPageView* view, int x, int y) = 0;
    virtual int OnRButtonUp(ITextSelectPageView* view, int x, int y) = 0;
    virtual void OnMouseMove(ITextSelectPageView* view, int x, int y) = 0;
    virtual int IsRectSelecting() = 0;
    virtual int HasSelection() = 0;
    virtual int GetPageSelectionRects(int page, CFX_RectArray& rects) = 0;
    virtual int GetPageSelectionCharRects(int page, CFX_QuadArray& quads) = 0;
    // key: a Qt::Key.
    virtual int OnKeyDown(int key, unsigned flags, bool showCaret) = 0;
    virtual int GetSelectedPageRange(int& first, int& last) = 0;
    virtual int GetCaretAtPoint(int page, float x, float y, CPDE_TextCaret& caret) = 0;
    virtual int GetFocusCaret(int& page, CPDE_TextCaret& caret) = 0;
    virtual void SelectBetweenCarets(int anchorPage, const CPDE_TextCaret& anchor, int focusPage,
        const CPDE_TextCaret& focus) = 0;
    virtual void ClearSelection() = 0;
    virtual void SelectAll() = 0;
    // Pages inserted, deleted, rotated or re-boxed: the whole selection is dropped.
    virtual int OnPagesChanged() = 0;
    virtual void SelectTextInRects(ITextSelectPageView* view, const CFX_RectArray& rects) = 0;
    virtual void SelectCharRange(ITextSelectPageView* view, int a, int b) = 0;
    virtual int GetFirstSelectionRect(int& page, CFX_FloatRect& rect) = 0;
    virtual void CopyTextToClipboard(const QString& text) = 0;
    virtual void CopySelection(int flag) = 0;
    virtual int IsSelectingAll() = 0;
    virtual void ResetSelection() = 0;
    virtual void SetCopyFlag(int flag) = 0;
    virtual int IsTextAtPoint(ITextSelectPageView* view, int x, int y) = 0;
    virtual int IsPointInSelection(float x, float y, int page) = 0;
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
    int m_mode = 0;
    bool m_busy = false;
    bool m_rectMoved = false;
    bool m_selectAll = false;
    bool m_caretShown = false;
    int m_cursor = 0;
    qint64 m_lastDblClk = -1;
    int m_dblClkTime = 0;
    int m_copyFlag = 0;
    PDE_RICHTEXT_EXPORT m_export;
};
