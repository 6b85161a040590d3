// IPDE_DocView: one view of a document as the modules reach it: the pages laid out in one page
// display window, current page, zoom and layout, navigation, the text caret, printing and
// snapshots. Page coordinates are PDF points in the page's own space; device coordinates are
// client pixels of the page display window. A page rectangle passed as four floats is in the
// order left, right, bottom, top.
#pragma once

#include "host/host_types.h"
#include "host/page_view.h"
#include "pdfcore/geometry.h"

#include <QImage>
#include <QPoint>

#include <cstdint>

#include <vector>

class CReader_Annot;
class IPDE_PEDocument;
class IReader_DispViewer;
class IReader_DispViewerNotify;

namespace qx::pdfcore {
class Object;
class OCContext;
}  // namespace qx::pdfcore

// The text caret of a view: page and rectangle in page space.
struct PDE_CaretInfo {
    int pageIndex = 0;
    float left = 0, right = 0, bottom = 0, top = 0;
    BOOL visible = 0;
};

class IPDE_DocView {
public:
    virtual ~IPDE_DocView() = default;

    virtual IPDE_PEDocument* GetDocument() { return nullptr; }
    // The optional-content state the view shows, or null.
    virtual qx::pdfcore::OCContext* GetOCContext() { return nullptr; }
    virtual void Invalidate() {}
    // Repaints the whole page window (with erase), without rendering the pages again.
    virtual void RepaintWindow() {}
    // Repaints the annotations of a subtype (all for null) on every shown page.
    virtual void InvalidateAnnotsBySubtype(const char* subtype) { (void)subtype; }
    virtual void DragScroll(int x1, int y1, int x2, int y2)
    {
        (void)x1;
        (void)y1;
        (void)x2;
        (void)y2;
    }
    virtual BOOL IsValidPageView(IPDE_PageView* pv)
    {
        (void)pv;
        return 0;
    }
    virtual IPDE_PageView* GetXFAPageView(int pageIndex)
    {
        (void)pageIndex;
        return nullptr;
    }
    virtual IPDE_PageView* GetPageView(int pageIndex)
    {
        (void)pageIndex;
        return nullptr;
    }
    virtual IPDE_PageView* GetPageViewAtPoint(int x, int y)
    {
        (void)x;
        (void)y;
        return nullptr;
    }
    virtual int CountPageViews() { return 0; }
    // Makes the page view of every page that has none yet.
    virtual void CreateMissingPageViews() {}
    virtual void ReservedHook(int a, int b, int c, int d, int e, int f, int g)
    {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
        (void)e;
        (void)f;
        (void)g;
    }
    virtual void ShowCaret(int pageIndex, float left, float right, float bottom, float top)
    {
        (void)pageIndex;
        (void)left;
        (void)right;
        (void)bottom;
        (void)top;
    }
    virtual PDE_CaretInfo* GetCaretInfo() { return nullptr; }
    virtual void HideCaret() {}
    virtual int GetRotation() { return 0; }
    virtual IPDE_PageView* GetCurrentPageView() { return nullptr; }
    virtual int CountVisiblePageViews() { return 0; }
    virtual IPDE_PageView* GetVisiblePageView(int n)
    {
        (void)n;
        return nullptr;
    }
    virtual BOOL ZoomToRect(int pageIndex, float left, float right, float bottom, float top)
    {
        (void)pageIndex;
        (void)left;
        (void)right;
        (void)bottom;
        (void)top;
        return 0;
    }
    virtual BOOL GoToPagePoint(int pageIndex, float x, float y)
    {
        (void)pageIndex;
        (void)x;
        (void)y;
        return 0;
    }
    virtual BOOL GoToView(const PDE_ViewDest& dest)
    {
        (void)dest;
        return 0;
    }
    virtual BOOL GoToAnnot(CReader_Annot* annot)
    {
        (void)annot;
        return 0;
    }
    virtual BOOL GoToPage(int pageIndex)
    {
        (void)pageIndex;
        return 0;
    }
    virtual void GoToDest(const qx::pdfcore::Object& dest) { (void)dest; }
    virtual int DoAction(const qx::pdfcore::Object& action)
    {
        (void)action;
        return 0;
    }
    virtual QPoint& ScrollBy(QPoint& out, int dx, int dy)
    {
        (void)dx;
        (void)dy;
        out = {};
        return out;
    }
    virtual void CenterOnPagePoint(int pageIndex, float x, float y)
    {
        (void)pageIndex;
        (void)x;
        (void)y;
    }
    virtual void RefreshAnnots(const std::vector<CReader_Annot*>& annots, int flag)
    {
        (void)annots;
        (void)flag;
    }
    // `hint` must not be null.
    virtual IPDE_PageView* FindPageViewByRect(const qx::pdfcore::IntRect* rect, IPDE_PageView* hint)
    {
        (void)rect;
        (void)hint;
        return nullptr;
    }
    virtual void Print(BOOL quiet, int fromPage, int toPage)
    {
        (void)quiet;
        (void)fromPage;
        (void)toPage;
    }
    virtual void ShowPrintSetup() {}
    virtual void SetLayoutMode(int mode) { (void)mode; }
    virtual int GetLayoutMode() { return 0; }
    virtual void SetZoom(int zoomMode, float zoom, int anchorX, int anchorY)
    {
        (void)zoomMode;
        (void)zoom;
        (void)anchorX;
        (void)anchorY;
    }
    virtual int GetZoomMode() { return 0; }
    virtual float GetZoom() { return 1.0f; }
    virtual void GoBackView() {}
    virtual void GoForwardView() {}
    virtual PDE_HWND GetHwnd() { return nullptr; }
    // The caller owns the result and frees it through its release operation.
    virtual IReader_DispViewer* CreateDispViewer(IReader_DispViewerNotify* receiver)
    {
        (void)receiver;
        return nullptr;
    }
    virtual std::intptr_t GetXFAView(std::intptr_t a, std::intptr_t b)
    {
        (void)a;
        (void)b;
        return 0;
    }
    virtual int GetXFATypeEx(int a, int b, int c, int d)
    {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
        return 0;
    }
    virtual void InvalidateXFARect(
        int pageIndex, float left, float right, float bottom, float top, int reserved)
    {
        (void)pageIndex;
        (void)left;
        (void)right;
        (void)bottom;
        (void)top;
        (void)reserved;
    }
    virtual void SetViewValue(int value) { (void)value; }
    virtual BOOL IsAutoScrolling() { return 0; }
    // True while the view's page window is rendering.
    virtual BOOL IsRendering() { return 0; }
    virtual void SetUserData(void* data) { (void)data; }
    virtual void* GetUserData() { return nullptr; }
    virtual int QueryReserved(int value)
    {
        (void)value;
        return 0;
    }
    virtual BOOL ProcessKey(int virtualKey)
    {
        (void)virtualKey;
        return 0;
    }
    // The caller owns the image; a null image when there is no snapshot area.
    virtual QImage CreateSnapshotBitmap() { return {}; }
};
