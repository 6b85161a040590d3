// Text boxes: the sub-handler that draws a text box (the live box while it is typed in, else
// its appearance with the selection frame), tells its grips and their cursors apart and resizes
// it; and the "Textbox" tool, which drags a rectangle on a page, makes a text box there and
// opens it for typing.
#pragma once

#include "annot/freetext/freetext_base_handler.h"
#include "annot/freetext/freetext_module.h"
#include "host/handlers.h"
#include "host/tool.h"

class CPDE_FreeTextAnnotHandler;

class CPDE_FreeTextAnnotTBAnnotHandler : public CPDE_FreeTextAnnotBaseAnnotHandler {
public:
    using CPDE_FreeTextAnnotBaseAnnotHandler::CPDE_FreeTextAnnotBaseAnnotHandler;

    QByteArray GetName() override { return QByteArrayLiteral("FreeTextSelectHandler_TB"); }
    IntRect GetDeviceRect(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot) override;
    void Draw(const PDE_AnnotDrawArgs& args) override;
    void UpdateCursor(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point) override;

    // 2 to 9 for the grip under the point (top-left clockwise), else 1 (move).
    virtual int HitTestGrip(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point);
    void ResizeFeedback(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, int grip,
        const QPoint& previous, const QPoint& current);
    void ResizeCommit(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, int grip, const QPoint& end);

    // The rectangle the grips sit on: the inner rectangle of a cloudy box, else "Rect".
    virtual Rect GetGripFrame(CPDE_FreeTextAnnot* annot);
    // The selection frame's colour: the border colour with every channel XORed with 170.
    static COLORREF FrameColor(COLORREF border) { return border ^ 0xAAAAAA; }
    // The cursor kind of a grip code (IPDE_Annot::GetCursor).
    static int GripCursorKind(int grip);
    // The frame moved by `point` for the grip, held at the minimum size `g` x `h` (pixels).
    static IntRect ResizedFrame(const IntRect& frame, int grip, const QPoint& point, int g, int h);

protected:
    // Pixels the resize feedback's rectangles are grown by before they are repainted.
    virtual int feedbackPad() { return 4; }
    // The page rectangle less the margins between "Rect" and the grip frame, and the minimum
    // size plus one pixel.
    void resizeBounds(
        IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, IntRect* allowed, int* g, int* h);
    void drawSelection(const PDE_AnnotDrawArgs& args, CPDE_FreeTextAnnot* annot);
};

class CPDE_FreeTextAnnotTBToolHandler : public IPDE_Tool,
                                        public IReader_DocEventHandler,
                                        public IPDE_FreeTextToolReset {
public:
    CPDE_FreeTextAnnotTBToolHandler(
        IPDE_App* app, CPDE_FreeTextAnnotModule* module, CPDE_FreeTextAnnotHandler* handler)
        : m_app(app)
        , m_module(module)
        , m_handler(handler)
    {}

    // ---- IPDE_Tool ----
    QByteArray GetName() override { return QByteArrayLiteral("Textbox"); }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned, unsigned) override { return 0; }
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
    // Makes the text box and opens it for typing; answers 0 in every case.
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    void Draw(IPDE_PageView*, QPainter*, QPainter*, int) override {}
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

    // ---- IReader_DocEventHandler ----
    void OnPermissionsChanged(IPDE_PEDocument* doc) override;

    // ---- IPDE_FreeTextToolReset ----
    void Reset() override;

    const QPoint& GetStartPoint() const { return m_start; }
    IPDE_PageView* GetPageView() const { return m_pageView; }

private:
    qx::pdfcore::IntRect dragRect(IPDE_PageView* pv, const QPoint& a, const QPoint& b);

    IPDE_App* m_app;
    CPDE_FreeTextAnnotModule* m_module;
    CPDE_FreeTextAnnotHandler* m_handler;
    BOOL m_tracking = 0;
    QPoint m_start;
    QPoint m_last;
    IPDE_PageView* m_pageView = nullptr;
};
