// The text selection engine as the document and the modules reach it, and what the engine needs
// of its document and of the view of one page.
#pragma once

#include "pdfcore/geometry.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class IReader_TextPage;
class QMimeData;
struct CPDE_TextCaret;

using CFX_FloatRect = qx::pdfcore::Rect;
using CFX_RectArray = std::vector<qx::pdfcore::Rect>;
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
    // The shown pages are painted again (the whole document's selection changed).
    virtual void RepaintPages() {}
    virtual void SetClipboard(std::unique_ptr<QMimeData> data);
    // Progress of copying, shown once the work has taken a second; ProgressStep answers false
    // when the user cancelled.
    virtual void BeginProgress(int range) { (void)range; }
    virtual void SetProgressText(const QString& text) { (void)text; }
    virtual bool ProgressStep(int position)
    {
        (void)position;
        return true;
    }
    virtual void EndProgress() {}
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
