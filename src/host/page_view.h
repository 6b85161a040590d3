// IPDE_PageView: the view of one page inside one document view. It maps the page's own space
// (PDF points) to client pixels of the page display window and back, and answers for the page's
// rectangle, visibility, annotations under a point, highlights and guide lines.
//
// Page rectangles are qx::pdfcore::Rect (x0 left, y0 bottom, x1 right, y1 top); device rectangles
// are qx::pdfcore::IntRect (x0 left, y0 top, x1 right, y1 bottom, right and bottom exclusive).
#pragma once

#include "host/host_types.h"
#include "pdfcore/geometry.h"

#include <QByteArray>
#include <QRegion>

#include <vector>

class CReader_Annot;
class CPE_CorePage;
class IPDE_DocView;
class IPDE_PEPage;
class IPDE_InputMethod;
class QPainter;
struct CPDE_TextCaret;

// A view of a page as a destination: fit type (1 XYZ, 2 Fit, 3 FitH, 4 FitV, 5 FitR, 7 FitBH)
// and its parameters.
struct PDE_ViewDest {
    int pageIndex = 0;
    int fitType = 0;
    std::vector<float> params;
};

class IPDE_PageView : public CDataType {
public:
    using Rect = qx::pdfcore::Rect;
    using IntRect = qx::pdfcore::IntRect;
    using Matrix = qx::pdfcore::Matrix;

    ~IPDE_PageView() override = default;
    QByteArray GetDataType() override { return {}; }
    // Repaint (with erase) an annotation's device rectangle, or page rectangles.
    virtual void InvalidateAnnot(CReader_Annot* annot) { (void)annot; }
    virtual void InvalidatePageRects(const std::vector<Rect>& rects) { (void)rects; }
    virtual IPDE_PEPage* GetPage() { return nullptr; }
    virtual BOOL GetDisplayMatrix(Matrix& out)
    {
        (void)out;
        return 0;
    }
    virtual void ClientToScreen(int x, int y, int* sx, int* sy)
    {
        (void)x;
        (void)y;
        (void)sx;
        (void)sy;
    }
    virtual void ScreenToClient(int x, int y, int* cx, int* cy)
    {
        (void)x;
        (void)y;
        (void)cx;
        (void)cy;
    }
    virtual void DeviceRectToPage(int left, int top, int right, int bottom, Rect& out)
    {
        (void)left;
        (void)top;
        (void)right;
        (void)bottom;
        (void)out;
    }
    virtual void DevicePointToPage(int x, int y, float* px, float* py)
    {
        (void)x;
        (void)y;
        (void)px;
        (void)py;
    }
    virtual BOOL PageRectToDevice(Rect rect, IntRect* out)
    {
        (void)rect;
        (void)out;
        return 0;
    }
    virtual void PagePointToDevice(float x, float y, int* dx, int* dy)
    {
        (void)x;
        (void)y;
        (void)dx;
        (void)dy;
    }
    virtual BOOL IsVisible() { return 0; }
    virtual IntRect& GetPageRect(IntRect& out)
    {
        out = {};
        return out;
    }
    virtual int GetPageHeight() { return 0; }
    virtual int GetPageWidth() { return 0; }
    virtual Rect& GetVisiblePageRect(Rect& out)
    {
        out = {};
        return out;
    }
    virtual float GetZoom() { return 1.0f; }
    virtual CReader_Annot* GetAnnotAtPoint(int x, int y, const char* subtype)
    {
        (void)x;
        (void)y;
        (void)subtype;
        return nullptr;
    }
    virtual BOOL GetCaretAtPoint(int x, int y, CPDE_TextCaret* out)
    {
        (void)x;
        (void)y;
        (void)out;
        return 0;
    }
    virtual PDE_HWND GetWindow() { return nullptr; }
    virtual BOOL GoToDestination(int fitType, const std::vector<float>* params)
    {
        (void)fitType;
        (void)params;
        return 0;
    }
    virtual void Reserved20(void* a, int b)
    {
        (void)a;
        (void)b;
    }
    virtual void GetViewDestination(PDE_ViewDest& out) { (void)out; }
    virtual void SetDisplayParams(int a, double b, int c, int d)
    {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
    }
    virtual void HighlightRegion(QPainter* dc, const QRegion& region, BOOL add, BOOL replace)
    {
        (void)dc;
        (void)region;
        (void)add;
        (void)replace;
    }
    virtual void HighlightRects(
        QPainter* dc, const std::vector<Rect>& rects, BOOL add, BOOL replace)
    {
        (void)dc;
        (void)rects;
        (void)add;
        (void)replace;
    }
    virtual void PageRectsToRegion(const std::vector<Rect>& rects, QRegion& region)
    {
        (void)rects;
        (void)region;
    }
    virtual IntRect& GetPageCellRect(IntRect& out)
    {
        out = {};
        return out;
    }
    virtual IPDE_InputMethod* GetInputMethod() { return nullptr; }
    virtual void* GetAccessibleObject() { return nullptr; }
    virtual IPDE_DocView* GetDocView() { return nullptr; }
    // An object of this page that pointer handlers report (an annotation) is about to go or to
    // leave the page: the window's pointer state lets go of it.
    virtual void ForgetObject(void* object) { (void)object; }
};
