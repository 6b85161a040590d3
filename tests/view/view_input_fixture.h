// Fakes for the input chain, the hand tool and the pointer handlers: a page window with page
// cells, page views, a document view and a document that record what reaches them.
#pragma once

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd_input.h"

#include "../viewer/viewer_fixture.h"

#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace qx::view::test {

using Log = std::vector<std::string>;
using qx::pdfcore::IntRect;

// A document whose answers are plain fields set by the test. The pointers are opaque marks to
// compare or test for null and are not owned.
class FakeDocument : public IPDE_PEDocument {
public:
    // Counts only the calls that ask for a notification; a quiet clear leaves the counter as it
    // was.
    void ClearSelection(BOOL notify) override { clearSelections += notify ? 1 : 0; }
    void* GetCapture() override { return capture; }
    void* GetSelection() override { return selection; }
    int GetXFAType() override { return xfaType; }
    // A page view counts as valid only after the test has put it into `known`. Leaving one out
    // imitates a view that has gone away.
    BOOL IsValidPageView(IPDE_PageView* pv) override { return known.count(pv) ? 1 : 0; }
    int clearSelections = 0;
    void* capture = nullptr;
    void* selection = nullptr;
    int xfaType = 0;
    std::set<IPDE_PageView*> known;
};

// Scrolls like the page window: by (x2 - x1, y2 - y1) unless the pages fit.
class FakeDocView : public IPDE_DocView {
public:
    IPDE_PEDocument* GetDocument() override { return doc; }
    // A drag from (10, 10) to (7, 14) takes the offsets from (100, 100) to (97, 104). There is no
    // clamping, so the sum of several drags can be checked directly.
    void DragScroll(int x1, int y1, int x2, int y2) override
    {
        if (pagesFit)
            return;
        scrollX += x2 - x1;
        scrollY += y2 - y1;
    }
    IPDE_PEDocument* doc = nullptr;
    bool pagesFit = false;
    // Starting at 100 instead of 0 leaves room for movement both ways before a value turns
    // negative.
    int scrollX = 100;
    int scrollY = 100;
};

// A page view for one rectangle of the window. The document view and the window are borrowed, so
// they have to outlive it.
class FakePageView : public IPDE_PageView {
public:
    FakePageView(IntRect cell, IPDE_DocView* view, QWidget* window)
        : cell(cell)
        , view(view)
        , window(window)
    {}
    QByteArray GetDataType() override { return QByteArrayLiteral("GuidesLine"); }
    // Fills the caller's rectangle and returns that same object, so the result does not refer to
    // the `cell` member.
    IntRect& GetPageCellRect(IntRect& out) override { return out = cell; }
    IPDE_DocView* GetDocView() override { return view; }
    PDE_HWND GetWindow() override { return window; }
    // Page and device coordinates are the same here, with no scale and no flipped y axis, so
    // expected values can be written in window pixels.
    void DevicePointToPage(int x, int y, float* px, float* py) override
    {
        *px = float(x);
        *py = float(y);
    }
    IntRect cell;
    IPDE_DocView* view;
    QWidget* window;
};

// A real widget that also plays the host of the input chain. Calls are either answered from fields
// or recorded: most go into the shared log as text, while wheel amounts and timers have lists of
// their own.
class FakeWnd : public QWidget, public IPE_PageWndInputHost {
public:
    explicit FakeWnd(Log& log)
        : log(log)
    {
        // A fixed size, as `ClientRect` reports the widget's own rectangle.
        resize(800, 600);
    }
    CPE_AppImpl* GetApp() override { return app; }
    IPDE_PEDocument* GetDocument() override { return doc; }
    IPDE_DocView* GetDocView() override { return docView; }
    // The right and bottom edges are outside a cell. With x from 0 to 100, x = 99 hits and x = 100
    // belongs to a neighbour starting there. If cells overlap, the first in the list wins; a point
    // in a gap gives null.
    IPDE_PageView* PageViewAtPoint(const QPoint& pt) override
    {
        for (FakePageView* pv : pages) {
            if (pt.x() >= pv->cell.x0 && pt.x() < pv->cell.x1 && pt.y() >= pv->cell.y0 &&
                pt.y() < pv->cell.y1)
                return pv;
        }
        return nullptr;
    }
    QRect ClientRect() override { return rect(); }
    void SetMouseCapture(bool c) override { captured = c; }
    // True as soon as one of the asked buttons is down, so a combined mask means "either of
    // these".
    bool IsButtonDown(unsigned mk) override { return (buttons & mk) != 0; }
    bool IsKeyDown(int key) override { return keys.count(key) != 0; }
    bool IsAutoScrollIndicatorShown() override { return indicatorShown; }
    void DismissAutoScroll() override { log.push_back("dismiss auto scroll"); }
    // The offer is logged even when the answer is false, so a test can follow the order in which
    // receivers were asked and see where the chain stopped.
    bool OfferToCaptureHandler(
        MouseMsg, IPDE_PageView*, void*, unsigned, short, const QPoint&) override
    {
        log.push_back("capture");
        return captureAnswer;
    }
    bool OfferToSelectionHandler(KeyMsg, void*, unsigned, unsigned) override
    {
        log.push_back("selection");
        return selectionAnswer;
    }
    void ShowPageContextMenu(const QPoint&) override { log.push_back("menu"); }
    void ZoomAtPoint(bool in, const QPoint&) override
    {
        log.push_back(in ? "zoom in" : "zoom out");
    }
    void WheelScroll(int amount) override { wheel.push_back(amount); }
    void PageUp() override { log.push_back("page up"); }
    void PageDown() override { log.push_back("page down"); }
    void ScrollBy(int dx, int dy) override
    {
        log.push_back("scroll " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void PostViewCommand(int id) override { log.push_back("post " + std::to_string(id)); }
    // Nothing is started: only the id and the interval are kept, and a test has to deliver the
    // tick itself.
    void StartWindowTimer(int id, int ms) override { timers.emplace_back(id, ms); }
    void StopWindowTimer(int id) override { stopped.push_back(id); }
    void SetWindowCursor(int id) override { cursor = id; }
    // The drag begins only if a guide is near. The assignment also ends a drag left from before
    // when there is none.
    bool BeginGuideDrag(IPDE_PageView*, const QPoint&) override
    {
        guideDragging = guideNear;
        return guideNear;
    }
    bool IsGuideNear(IPDE_PageView*, const QPoint&) override { return guideNear; }
    bool IsGuideDragging() override { return guideDragging; }
    void MoveGuideTo(IPDE_PageView*, const QPoint&) override { log.push_back("move guide"); }
    void DropGuide(IPDE_PageView*, const QPoint&) override
    {
        guideDragging = false;
        log.push_back("drop guide");
    }
    void* TextLinkAt(IPDE_PageView*, const QPoint&) override { return textLink; }
    BOOL RunTextLink(IPDE_PageView*, void*, const QPoint&) override
    {
        log.push_back("run link");
        return 1;
    }
    // The size of a letter page in points, 8.5 by 11 inches at 72 points each, whatever cells the
    // test has set up.
    bool CurrentPageSize(float* w, float* h) override
    {
        *w = 612;
        *h = 792;
        return true;
    }
    void ShowPageSizeTip(const QString& text, const QRect& r) override
    {
        tipText = text;
        tipRect = r;
        tipShown = true;
    }
    // Only the flag changes; the text and rectangle of the last tip can still be read after it is
    // hidden.
    void HidePageSizeTip() override { tipShown = false; }
    bool IsPageSizeTipShown() override { return tipShown; }

    // A reference shared with the handlers and tools of a test, so a single list shows the order
    // across all of them. It has to outlive this window.
    Log& log;
    CPE_AppImpl* app = nullptr;
    FakeDocument* doc = nullptr;
    IPDE_DocView* docView = nullptr;
    std::vector<FakePageView*> pages;
    unsigned buttons = 0;
    std::set<int> keys;
    bool captured = false;
    bool indicatorShown = false;
    bool captureAnswer = false;
    bool selectionAnswer = false;
    std::vector<int> wheel;
    std::vector<std::pair<int, int>> timers;
    std::vector<int> stopped;
    int cursor = 0;
    QString tipText;
    QRect tipRect;
    bool tipShown = false;
    bool guideNear = false;
    bool guideDragging = false;
    void* textLink = nullptr;
};

// A receiver of each kind that logs its name and answers as told.
class LoggingDocViewHandler : public IReader_DocViewEventHandler {
public:
    explicit LoggingDocViewHandler(Log& log)
        : log(log)
    {}
    BOOL OnLButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return note("docview"); }
    BOOL OnLButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return note("docview"); }
    BOOL OnMouseMove(IPDE_PageView*, unsigned, const QPoint&) override { return note("docview"); }
    BOOL OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return note("docview"); }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override
    {
        return note("docview");
    }
    BOOL OnKeyDown(IPDE_DocView*, unsigned, unsigned) override { return note("docview"); }
    // Logs before answering, so a receiver that declines still leaves its trace. The label is the
    // same for each event: it tells who was asked, not what for.
    BOOL note(const char* what)
    {
        log.push_back(what);
        return answer;
    }
    Log& log;
    BOOL answer = 0;
};

class LoggingPointerHandler : public IReader_MousePtHandler {
public:
    explicit LoggingPointerHandler(Log& log)
        : log(log)
    {}
    QByteArray GetName() override { return name; }
    // What lies under the pointer is decided by the test alone; the point and the view are
    // ignored, and the default is nothing.
    void* HitTest(IPDE_PageView*, const QPoint&) override { return object; }
    BOOL OnLButtonDown(IPDE_PageView*, void*, unsigned, const QPoint&) override
    {
        return note("pointer");
    }
    BOOL OnLButtonUp(IPDE_PageView*, void*, unsigned, const QPoint&) override
    {
        return note("pointer");
    }
    BOOL OnMouseMove(IPDE_PageView*, void*, unsigned, const QPoint&) override
    {
        return note("pointer");
    }
    BOOL OnRButtonUp(IPDE_PageView*, void*, unsigned, const QPoint&) override
    {
        return note("pointer");
    }
    BOOL OnMouseWheel(IPDE_PageView*, void*, unsigned, short, const QPoint&) override
    {
        return note("pointer");
    }
    // Enter and leave are logged without the handler's name and have no answer, unlike the mouse
    // events below.
    void OnMouseEnter(IPDE_PageView*, void*) override { log.push_back("enter"); }
    void OnMouseLeave(IPDE_PageView*, void*) override { log.push_back("leave"); }
    // A handler with a name logs "pointer" followed by that name, so several handlers in one log
    // can be told apart.
    BOOL note(const char* what)
    {
        log.push_back(std::string(what) + (name.isEmpty() ? "" : " " + name.toStdString()));
        return answer;
    }
    Log& log;
    QByteArray name;
    void* object = nullptr;
    BOOL answer = 0;
};

// Unlike the two handlers above, the tool logs a different text for each event. Its pointer
// handler is borrowed and may be null.
class LoggingTool : public IPDE_Tool {
public:
    LoggingTool(Log& log, QByteArray name)
        : log(log)
        , name(std::move(name))
    {}
    QByteArray GetName() override { return name; }
    BOOL IsTracking() override { return tracking; }
    BOOL KeepsMouseCapture() override { return keepsCapture; }
    IReader_MousePtHandler* GetMousePtHandler() override { return pointer; }
    BOOL OnLButtonDown(IPDE_PageView*, unsigned, const QPoint&) override
    {
        return note("tool down");
    }
    BOOL OnLButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return note("tool up"); }
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned, const QPoint&) override
    {
        // Remembers which view came with the move, since the log text alone cannot show it.
        lastMoveView = pv;
        return note("tool move");
    }
    BOOL OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return note("tool rup"); }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override
    {
        return note("tool wheel");
    }
    BOOL OnKeyDown(unsigned, unsigned) override { return note("tool key"); }
    BOOL OnChar(unsigned, unsigned) override { return note("tool char"); }
    void OnMouseLeave(IPDE_PageView*) override { log.push_back("tool leave"); }
    BOOL note(const char* what)
    {
        log.push_back(what);
        return answer;
    }
    Log& log;
    QByteArray name;
    BOOL tracking = 0;
    BOOL keepsCapture = 0;
    BOOL answer = 0;
    IReader_MousePtHandler* pointer = nullptr;
    IPDE_PageView* lastMoveView = nullptr;
};

}  // namespace qx::view::test
