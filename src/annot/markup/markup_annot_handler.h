// CPDE_MarkupAnnotHandler: the base of the handlers of every comment subtype. It deletes with
// undo (a group together), draws the selection outline, sends group members' clicks to their
// head, shows the hover hint after the pointer rests 800 ms, opens and closes the note on
// double-click, shows and hides notes with their pages, moves and resizes (onto other pages too,
// turning the geometry with the pages' rotation), runs page-open and page-close actions, and
// copies and pastes comments with their pop-up and replies.
#pragma once

#include "annot/annot.h"
#include "annot/annot_handler.h"
#include "host/handlers.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"
#include "platform/messages.h"

#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <pugixml.hpp>

class CPDE_MarkupAnnot;
class CPDE_MarkupAnnotEventHandlerMgr;
class IPDE_App;
class QPainter;

// The matrix that carries geometry from `oldRect` on the source page to `newRect` on the target
// page, turned by the difference of the pages' (inherited) rotations.
qx::pdfcore::Matrix& GetPageMoveMatrix(qx::pdfcore::Matrix& out,
    const qx::pdfcore::Object& sourcePage, const qx::pdfcore::Object& targetPage,
    const qx::pdfcore::Rect& oldRect, const qx::pdfcore::Rect& newRect);

class CPDE_MarkupAnnotHandler : public IPDE_AnnotHandler, public IPDE_SelectionHandler {
public:
    static constexpr int kHoverDelayMs = 800;

    explicit CPDE_MarkupAnnotHandler(IPDE_App* app);
    ~CPDE_MarkupAnnotHandler() override;
    CPDE_MarkupAnnotHandler(const CPDE_MarkupAnnotHandler&) = delete;
    CPDE_MarkupAnnotHandler& operator=(const CPDE_MarkupAnnotHandler&) = delete;

    // Both bases name an operation GetName; the subtype handler's answers for both.
    QByteArray GetName() override = 0;

    void DeleteAnnot(CPDE_Annot* annot) override;
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void DrawInCurrentView(const PDE_AnnotDrawArgs& args) override;
    void OnAnnotAdded(CPDE_Annot* annot) override { OnAnnotLoaded(annot); }
    void OnAnnotLoaded(CPDE_Annot* annot) override;
    void OnReleaseAnnot(CPDE_Annot* annot) override;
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
    void* GetAccessibleObject(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnShowPopup(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnHidePopup(IPDE_PageView* pageView, CPDE_Annot* annot) override;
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
    void OnDragFinish(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect,
        const IntRect& offsetRect) override;
    void OnDragRelease(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect) override;
    void SetAnnotRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation) override;
    BOOL CanApplyFormatTool(int toolKind, void* argument) override;
    BOOL QueryFormatToolState(int state) override;
    void FlipAnnot(CPDE_Annot* annot, int direction) override;
    BOOL CanCopyAnnot(const QByteArray& kind) override;
    BOOL CanCutAnnot(const QByteArray& kind) override;
    BOOL CanPasteAnnot(const QByteArray& kind) override;
    pugi::xml_node CopyToClipboard(CPDE_Annot* annot) override;
    CPDE_Annot* PasteFromClipboard(
        pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect) override;
    BOOL CanModify(IPDE_PEDocument* document, const QByteArray& kind) override;

    // ---- The comment handlers' own ----
    // The head when the annotation is a group member ("RT" /Group), else the annotation; null
    // when the head is not on the page.
    virtual CPDE_Annot* GetGroupHeadOf(CPDE_Annot* annot);
    virtual void OnAnnotPasted(CPDE_Annot* annot, const Rect& targetRect)
    {
        (void)annot;
        (void)targetRect;
    }
    virtual void DrawRect(QPainter* dc, const IntRect& rect, COLORREF color, BOOL fill, int width);
    virtual void DrawDragRect(IPDE_PageView* pageView, const IntRect& rect, const IntRect& last);
    virtual pugi::xml_node ExportReplies(CPDE_Annot* annot);
    virtual void ImportReplies(pugi::xml_node element, CPDE_Annot* annot);

    // The hover timer's tick: the hint of the hovered comment.
    virtual void TimerProc();

    // Copied items live in this document until the clipboard takes them.
    pugi::xml_document& GetItemDocument() { return m_items; }
    // The running hover timer, 0 while none runs.
    qx::platform::TimerId GetHoverTimerID() const { return m_hoverTimer; }
    IPDE_App* GetApp() const { return m_app; }

protected:
    IPDE_App* m_app;
    QPoint m_lastPoint {0, 0};
    // The page window of the last move: the hint shows at m_lastPoint in it.
    QPointer<QWidget> m_lastWindow;
    CPDE_MarkupAnnotEventHandlerMgr* m_eventMgr = nullptr;
    BOOL m_inPageAction = 0;

private:
    void beginHoverTimer();
    void endHoverTimer();
    // Stops the timer, hides the hint and forgets the hovered comment.
    void endHover();
    void redirectToHead(CPDE_Annot* annot);
    void runPageAction(IPDE_PageView* pageView, CPDE_Annot* annot, bool open);
    CPDE_MarkupAnnot* pasteItem(pugi::xml_node item, IPDE_PEPage* target);

    qx::platform::TimerId m_hoverTimer = 0;
    pugi::xml_document m_items;
};
