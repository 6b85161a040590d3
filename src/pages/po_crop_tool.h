// The interactive crop tool: a rectangle dragged, moved or resized on a page of the document
// view opens the crop dialog with Enter or a double-click; while the dialog is open the tool
// draws the proposed margins as dotted guides over the page.
#pragma once

#include "host/handlers.h"
#include "host/tool.h"
#include "pdfcore/geometry.h"

#include <QCursor>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class IPDE_DocView;

class CPDE_POCropToolHandler : public IPDE_Tool {
public:
    using IntRect = qx::pdfcore::IntRect;
    using Rect = qx::pdfcore::Rect;

    // The fill, outline and guide colours (RGB) and the fill's constant alpha.
    static constexpr unsigned kFillRgb = 0xCDE1EB;
    static constexpr unsigned kPenRgb = 0x99C1DB;
    static constexpr int kFillAlpha = 95;
    static constexpr int kHandleHalf = 4;
    static constexpr int kEdgeScroll = 20;

    explicit CPDE_POCropToolHandler(IPDE_App* app);
    ~CPDE_POCropToolHandler() override;

    QByteArray GetName() override { return {}; }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override { return 0; }
    BOOL IsTracking() override { return m_tracking; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseWheel(IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt) override;
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved) override;

    // For the crop dialog and the module.
    void ResetCropTool();
    void SetCropGuidesVisible(BOOL visible);
    void SetCropGuideRect(const Rect& pageRect);
    void SetPageView(IPDE_PageView* pv) { m_pageView = pv; }
    IPDE_PageView* GetPageView() const { return m_pageView; }

    // State as the tests read it.
    IntRect SelectionDevice() const { return m_sel; }
    Rect SelectionPage() const { return m_selPage; }
    IntRect GuideRect() const { return m_guide; }
    bool GuidesVisible() const { return m_guides; }
    BOOL IsEnabled() const { return m_enabled; }
    bool IsDrawing() const { return m_drawing; }
    bool IsMoving() const { return m_moving; }
    bool IsResizing() const { return m_resizing; }

private:
    QWidget* window() const { return m_wnd.data(); }
    void takeWindow();
    IPDE_DocView* docView() const;
    IntRect pageDeviceRect(IPDE_PageView* pv) const;
    IntRect toDevice(const Rect& pageRect) const;
    QPointF toPage(const QPoint& pt) const;
    QPoint toDevicePoint(const QPointF& pt) const;
    void placeHandles(const IntRect& r);
    void invalidate(const IntRect& r, int grow = 0);
    void invalidateHandles();
    // Keeps the drag rectangle on the held page; true when the moving point changed.
    bool clampToPage();
    void openDialog(IPDE_PageView* pv, bool byPoint, const QPoint& pt);
    int handleAt(const QPoint& pt) const;
    void setCursor(const QCursor& cursor);

    IPDE_PageView* m_pageView = nullptr;
    QPointer<QWidget> m_wnd;
    IPDE_App* m_app;
    QPoint m_anchor;
    QPoint m_movingPt;
    QPoint m_lastMouse;
    QPointF m_anchorPage;
    QPointF m_oppositePage;
    bool m_drawing = false;
    bool m_moving = false;
    bool m_resizing = false;
    BOOL m_enabled = 0;
    BOOL m_tracking = 0;
    bool m_guides = false;
    IntRect m_guide;
    IntRect m_handles[4];
    IntRect m_sel;
    Rect m_selPage;
    QCursor m_previousCursor;
    QCursor m_crosshair {Qt::CrossCursor};
    QCursor m_moveCursor {Qt::SizeAllCursor};
    int m_hotHandle = 0;
};

// Resets the crop tool before pages are deleted, replaced, swapped, rotated or changed.
class CPDE_POEventHandler : public IReader_POEventHandler {
public:
    explicit CPDE_POEventHandler(CPDE_POCropToolHandler* tool)
        : m_tool(tool)
    {}
    void OnWillDeletePages(IPDE_PEDocument*, int, int) override { reset(); }
    void OnWillReplacePages(IPDE_PEDocument*, Value, Value, Value) override { reset(); }
    void OnWillSwapPages(IPDE_PEDocument*, int, int) override { reset(); }
    void OnWillRotatePage(IPDE_PEDocument*, int, int) override { reset(); }
    void OnWillChangePage(
        IPDE_PEDocument*, int, const qx::pdfcore::Rect*, const qx::pdfcore::Rect*) override
    {
        reset();
    }

private:
    void reset()
    {
        if (m_tool)
            m_tool->ResetCropTool();
    }
    CPDE_POCropToolHandler* m_tool;
};
