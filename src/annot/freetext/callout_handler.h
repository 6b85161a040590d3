// Callouts: the sub-handler that draws a callout (the live box with its leader line while it is
// typed in, else its appearance with the selection frame, the start and knee grips and the
// line), hit-tests it, tells its grips apart and applies drags of the box, the start point and
// the knee, keeping the line attached to the box; and the "Callout" tool, which places the tip
// and then the box (by a drag, a second click or a double click), makes the callout and opens it
// for typing.
#pragma once

#include "annot/freetext/freetext_base_handler.h"
#include "annot/freetext/freetext_module.h"
#include "host/handlers.h"
#include "host/tool.h"

#include <QCursor>

class CPDE_FreeTextAnnotHandler;
class IPDE_Annot;

class CPDE_FreeTextAnnotCOAnnotHandler : public CPDE_FreeTextAnnotBaseAnnotHandler {
public:
    using Point = qx::pdfcore::Point;

    using CPDE_FreeTextAnnotBaseAnnotHandler::CPDE_FreeTextAnnotBaseAnnotHandler;

    QByteArray GetName() override { return QByteArrayLiteral("FreeTextSelectHandler_CO"); }
    IntRect GetDeviceRect(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot) override;
    void Draw(const PDE_AnnotDrawArgs& args) override;
    void UpdateCursor(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point) override;
    // Also takes the knee length of the line as it is.
    void BeginEdit(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, BOOL setup, BOOL visible) override;

    // The box, its grips, the start and knee grips and the line (within the border width).
    BOOL HitTest(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point);
    // 2 to 9 box grips, 10 start, 11 to 14 the knee above, below, left or right of the box,
    // 15 inside the box, else 1.
    int HitTestGrip(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point);
    // The outline of the box and the line for the grip dragged to `current`, as drag marks.
    void DrawDragFeedback(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, int code,
        const QPoint& start, const QPoint& previous, const QPoint& current, BOOL first);
    // Applies the drag with one undo step.
    void FinishDrag(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, int code,
        const QPoint& start, const QPoint& end);

    float GetKneeLength() const { return m_kneeLength; }
    // The cursor kind of a grip code; `xVertical` when the page's x axis runs down the window.
    static int GripCursorKind(int code, bool xVertical);
    // Where a drag may go in window pixels: what 0 the box (held off the page edge by the cloud's
    // overhang), 1 the start point (its line ending stays on the page), 2 the knee (a border
    // width inside the page).
    static IntRect GetCalloutDragBounds(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, int what, const QPoint& point);
    // "Rect" around the box (border or cloud, line and ending) and "RD" to the box.
    static void UpdateCalloutRectAndRD(CPDE_FreeTextAnnot* annot, const Rect& box);

private:
    // The geometry a drag of `code` to `point` gives: the box in window pixels and the line.
    struct Dragged {
        bool valid = false;
        bool kneeOnly = false;
        IntRect box;
        Point start;
        Point knee;
        Point end;
    };
    Dragged dragged(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, int code,
        const QPoint& start, const QPoint& point);
    void measureKnee(CPDE_FreeTextAnnot* annot);
    void drawSelection(const PDE_AnnotDrawArgs& args, CPDE_FreeTextAnnot* annot);
    void drawLive(
        const PDE_AnnotDrawArgs& args, CPDE_FreeTextAnnot* annot, CPDE_FreeTextAnnotEdit* edit);

    float m_kneeLength = 0;
};

class CPDE_FreeTextAnnotCOToolHandler : public IPDE_Tool,
                                        public IReader_DocEventHandler,
                                        public IPDE_FreeTextToolReset {
public:
    using IntRect = qx::pdfcore::IntRect;
    using Point = qx::pdfcore::Point;

    CPDE_FreeTextAnnotCOToolHandler(
        IPDE_App* app, CPDE_FreeTextAnnotModule* module, CPDE_FreeTextAnnotHandler* handler)
        : m_app(app)
        , m_module(module)
        , m_handler(handler)
    {}

    // ---- IPDE_Tool ----
    QByteArray GetName() override { return QByteArrayLiteral("Callout"); }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    // Esc drops the gesture; the answer is 0 for every key.
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL OnKeyUp(unsigned, unsigned) override { return 0; }
    BOOL OnChar(unsigned, unsigned) override { return 0; }
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return m_tracking; }
    BOOL KeepsMouseCapture() override { return m_tracking; }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override
    {
        return m_tracking;
    }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    // Makes the callout unless released at the tip (a second click places the box then).
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    // Drops the gesture.
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    void Draw(IPDE_PageView*, QPainter*, QPainter*, int) override {}
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

    // ---- IReader_DocEventHandler ----
    void OnDocumentDeactivated(IPDE_PEDocument* doc) override;
    void OnPermissionsChanged(IPDE_PEDocument* doc) override;

    // ---- IPDE_FreeTextToolReset ----
    void Reset() override;

    // The preview for the tip and the box point (window pixels): the knee, the end and the box,
    // 100 x 20 units along the reading direction from the box point.
    void ComputePreview(IPDE_PageView* pv, const QPoint& tip, const QPoint& boxPoint, QPoint* knee,
        QPoint* end, IntRect* box);
    CPDE_FreeTextAnnot* CreateCallout(IPDE_PageView* pv, const QPoint& tip, const QPoint& boxPoint);
    // The page's "Rotate" plus the view's turns, 0 to 359.
    static int Orientation(IPDE_PageView* pv);

    IPDE_PageView* GetPageView() const { return m_pageView; }
    const Point& GetTip() const { return m_tip; }

private:
    void drop(bool repaint);
    // The box united with the rectangles of the line's segments.
    static IntRect previewArea(
        const QPoint& tip, const QPoint& knee, const QPoint& end, const IntRect& box);
    // The steps after the callout is made: typing, its undo step, the keep-tool switch.
    void finishCreation(IPDE_PageView* pv, CPDE_FreeTextAnnot* annot);

    IPDE_App* m_app;
    CPDE_FreeTextAnnotModule* m_module;
    CPDE_FreeTextAnnotHandler* m_handler;
    BOOL m_tracking = 0;
    IPDE_PageView* m_pageView = nullptr;
    Point m_tip;
    Point m_last;
    QCursor m_toolCursor;
    QCursor m_trackingCursor {Qt::CrossCursor};
    IPDE_Annot* m_base = nullptr;
    QPoint m_tipPixels;
    BOOL m_doubleClick = 0;
};
