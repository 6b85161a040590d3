// The handler of Link annotations and its two companions: the filler (links as hyperlinks: the
// pressed look and following the link) and the designer (outlines, handles, moving and
// resizing). The handler sends each call to one of them by the current tool.
#pragma once

#include "annot/annot.h"
#include "annot/annot_handler.h"

#include <QByteArray>
#include <QPoint>

#include <pugixml.hpp>

// Splits the behaviour of a link between three classes that share the host pointer and no other
// state. The handler is the object the host calls; it creates the other two in its constructor,
// keeps them for its whole life and hands them the page view and annotation with the calls that
// need them. The filler holds one pressed link and the designer one set of drag rectangles, so a
// single press and a single drag can be tracked at a time.
class CPDE_LinkAnnot;
class IPDE_App;

// Implements the general filler interface, of which a hyperlink needs little: loading, hovering in
// and out and selection do nothing here, and focus changes are accepted with 1. What remains is
// drawing, the left button and mouse movement. The handler calls it whenever no editing tool is
// current.
class CPDE_LinkAnnotFiller : public IPDE_AnnotFiller {
public:
    explicit CPDE_LinkAnnotFiller(IPDE_App* app)
        : m_app(app)
    {}

    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnDraw(const PDE_AnnotDrawArgs& args) override;
    void OnCreate(CPDE_Annot*) override {}
    void OnLoad(CPDE_Annot*) override {}
    void OnRelease(CPDE_Annot*) override {}
    void OnMouseEnter(IPDE_PageView*, CPDE_Annot*) override {}
    void OnMouseLeave(IPDE_PageView*, CPDE_Annot*) override {}
    BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    // Answered with 1 without starting an action from here; following the link is left to the
    // plain button events.
    BOOL OnLButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        return 1;
    }
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseWheel(IPDE_PageView*, CPDE_Annot*, unsigned, short, const QPoint&) override
    {
        return 0;
    }
    BOOL OnRButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        return 0;
    }
    void OnDeselected(CPDE_Annot*) override {}
    void OnSelected(CPDE_Annot*) override {}
    BOOL OnSetFocus(CPDE_Annot*) override { return 1; }
    BOOL OnKillFocus(CPDE_Annot*) override { return 1; }
    virtual void OnBeforeDelete(CPDE_Annot*) {}

    void RunAction(CPDE_Annot* annot, const qx::pdfcore::Object& action);
    BOOL IsPressed() const { return m_pressed; }
    CPDE_Annot* GetPressedAnnot() const { return m_pressedAnnot; }

private:
    void setLinkCursor(IPDE_PageView* pageView);

    IPDE_App* m_app;
    BOOL m_pressed = 0;
    // Borrowed, null while no link is recorded. Annotation objects are freed through the handler's
    // ReleaseAnnotObject, so the filler must not delete it.
    CPDE_Annot* m_pressedAnnot = nullptr;
};

// Stands outside the annotation interfaces: it has no base class, and the handler holds it by its
// concrete type. A drag is spread over several calls: GetDragHandleAt finds the handle,
// OnDragResize or OnDragging follow the pointer, and OnDragEnd or OnDragVertex finish. The private
// rectangles and the last vertex carry the state from one call to the next, so these calls must
// not be mixed between two links.
class CPDE_LinkAnnotDesigner {
public:
    using IntRect = qx::pdfcore::IntRect;
    using Rect = qx::pdfcore::Rect;

    explicit CPDE_LinkAnnotDesigner(IPDE_App* app)
        : m_app(app)
    {}
    // Virtual because IsShiftDown can be overridden: deleting a derived designer through this type
    // needs it.
    virtual ~CPDE_LinkAnnotDesigner() = default;

    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot);
    void OnDraw(const PDE_AnnotDrawArgs& args);
    BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point);
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point);
    void Repaint(CPDE_Annot* annot);
    int GetDragHandleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point);
    // Reached through the handler's OnMoveFeedback, whose previous rectangle arrives as start and
    // whose next one arrives as current.
    BOOL OnDragResize(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& start,
        const IntRect& current, BOOL first);
    void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& previous, const QPoint& current, BOOL first);
    void OnDragEnd(
        IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect);
    // The handler drops the press and release points and passes just the handle, so the final
    // corner has to come from what the designer kept during the drag.
    void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle);
    void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect);
    // The reason is the handler's operation argument, passed on unchanged.
    void SetAnnotRect(IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int reason);
    BOOL CanApplyFormatTool(int kind);

    // The eight handle squares of a device rectangle (point +-3), top-left first, clockwise.
    static void GetHandleRects(const IntRect& rect, IntRect out[8]);
    void CommitRect(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect, BOOL resized);
    void CommitQuad(IPDE_PageView* pageView, CPDE_LinkAnnot* link,
        const std::vector<QPointF>& points, const QString& name);

    // A reference to the live field, not a snapshot: a caller that needs the value beyond the next
    // drag call must copy it.
    const IntRect& GetWorkingRect() const { return m_workRect; }

protected:
    // The key state is read through this one overridable method, so a derived class can supply it
    // without a keyboard.
    virtual bool IsShiftDown();

private:
    int handleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point, int grow);
    void setCursor(IPDE_PageView* pageView, int kind);

    IPDE_App* m_app;
    QPoint m_lastVertex;
    IntRect m_workRect;
    IntRect m_startRect;
    BOOL m_shift = 0;
    // The move feedback of a quadrilateral link.
    IntRect m_moveStart, m_moveLast, m_moveBox;
};

// Created and deleted by the link module, which also registers it with the annotation service.
// Besides its pointers it keeps two things between calls, the guard against nested page actions
// and the XML nodes of copied links; the mode is worked out afresh from the current tool.
class CPDE_LinkAnnotHandler : public IPDE_AnnotHandler {
public:
    explicit CPDE_LinkAnnotHandler(IPDE_App* app);
    ~CPDE_LinkAnnotHandler() override;
    // Copying is forbidden because the destructor deletes both companions; two copies would delete
    // them twice.
    CPDE_LinkAnnotHandler(const CPDE_LinkAnnotHandler&) = delete;
    CPDE_LinkAnnotHandler& operator=(const CPDE_LinkAnnotHandler&) = delete;

    // 1 while "Annot" or one of the link tools is current.
    BOOL IsEditMode();

    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray& kind) override;
    // The requested kind is ignored. Resizing and moving are allowed under exactly the tools that
    // count as edit mode, so the hand tool cannot drag a link.
    BOOL CanResize(const QByteArray&) override { return IsEditMode(); }
    BOOL CanMove(const QByteArray&) override { return IsEditMode(); }
    // The subtype as PDF spells it in the annotation dictionary; names there are case-sensitive,
    // so the spelling must stay as it is.
    QByteArray GetSubtype() override { return "Link"; }
    QByteArray GetName() override { return "LinkAnnotHandler"; }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    // The counterpart of CreateAnnotObject, which allocates with new; if one changes its way of
    // allocating, the other must follow.
    void ReleaseAnnotObject(CPDE_Annot* annot) override { delete annot; }
    void DeleteAnnot(CPDE_Annot* annot) override;
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    void DrawInCurrentView(const PDE_AnnotDrawArgs& args) override;
    void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseWheel(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, short zDelta,
        const QPoint& point) override;
    BOOL OnRButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnRButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnRButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    void OnDeselected(CPDE_Annot* annot) override;
    void OnSelected(CPDE_Annot* annot) override;
    BOOL OnSetFocus(CPDE_Annot* annot) override;
    BOOL OnKillFocus(CPDE_Annot* annot) override;
    void* GetAccessibleObject(IPDE_PageView*, CPDE_Annot*) override { return nullptr; }
    void OnShowPopup(IPDE_PageView*, CPDE_Annot*) override {}
    void OnHidePopup(IPDE_PageView*, CPDE_Annot*) override {}
    void OnPageOpen(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnPageClose(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    int GetDragHandleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    BOOL OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& previous,
        const IntRect& next, BOOL first) override;
    void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& previous, const QPoint& current, BOOL first) override;
    void OnDragEnd(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect) override;
    void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    // Nothing is left to do at these two points, since the handler passes the end of a drag to the
    // designer from OnDragEnd and OnDragVertex.
    void OnDragFinish(IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&) override {}
    void OnDragRelease(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&) override {}
    BOOL OnDrawDragFeedback(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& previous,
        const IntRect& next, BOOL first) override;
    void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect) override;
    void SetAnnotRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation) override;
    BOOL CanApplyFormatTool(int toolKind, void* argument) override;
    BOOL QueryFormatToolState(int) override { return 0; }
    void FlipAnnot(CPDE_Annot*, int) override {}
    // Copy, cut and paste are offered under any tool and for any document; whether the document
    // may be changed is a separate question, answered by CanModify.
    BOOL CanCopyAnnot(const QByteArray&) override { return 1; }
    BOOL CanCutAnnot(const QByteArray&) override { return 1; }
    BOOL CanPasteAnnot(const QByteArray&) override { return 1; }
    pugi::xml_node CopyToClipboard(CPDE_Annot* annot) override;
    CPDE_Annot* PasteFromClipboard(
        pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect) override;
    BOOL CanModify(IPDE_PEDocument* document, const QByteArray& kind) override;
    // Writes into the caller's string and returns that same pointer, so out must not be null.
    QString* GetPropertiesTitle(QString* out, const QByteArray&) override
    {
        *out = QStringLiteral("Link Properties");
        return out;
    }

    // Both getters lend their pointers; they stay valid until the handler is deleted.
    CPDE_LinkAnnotFiller* GetFiller() const { return m_filler; }
    CPDE_LinkAnnotDesigner* GetDesigner() const { return m_designer; }

private:
    void runPageAction(IPDE_PageView* pageView, CPDE_Annot* annot, bool open);

    IPDE_App* m_app;
    // Both companions are set in the constructor and not replaced later, which is why the
    // forwarding methods use them without a null check.
    CPDE_LinkAnnotFiller* m_filler;
    CPDE_LinkAnnotDesigner* m_designer;
    // One flag for the whole handler, not one per link: while a page action runs, those of other
    // links are skipped too.
    BOOL m_inPageAction = 0;
    // Owns the elements CopyToClipboard returns, since pugixml nodes are mere handles into their
    // document.
    pugi::xml_document m_items;
};
