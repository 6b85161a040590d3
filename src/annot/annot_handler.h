// The contract between the annotation dispatcher and the handler of each annotation subtype
// (IPDE_AnnotHandler), the live-control half of a handler (IPDE_AnnotFiller), and the services
// the markup module offers the framework (IPDE_AnnotMarkupHandler, IPDE_CommentsAnnot).
//
// Device rectangles and points are client pixels of the page window; page rectangles are in PDF
// user space, normalised. `nFlags` are the mouse key-state flags (1 left, 2 right, 4 Shift,
// 8 Control). The kind name is CPDE_Annot::GetKindName (mostly empty).
#pragma once

#include "host/host_types.h"
#include "pdfcore/geometry.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <pugixml.hpp>

class CPDE_Annot;
class CPE_CoreAnnot;
class IPDE_PEDocument;
class IPDE_PEPage;
class IPDE_PageView;
class QPainter;
struct ViewerRenderOptions;

// The drawing arguments of a handler: page view, the window's painter, the annotation, the
// painter over the page pixels, the user-to-device matrix, render options and a flag.
struct PDE_AnnotDrawArgs {
    IPDE_PageView* pageView = nullptr;
    QPainter* dc = nullptr;
    CPDE_Annot* annot = nullptr;
    QPainter* device = nullptr;
    qx::pdfcore::Matrix matrix;
    const ViewerRenderOptions* options = nullptr;
    int flag = 0;
};

// Operation codes of SetAnnotRect and SetAnnotContentRect.
enum PDE_AnnotRectOperation {
    kAnnotRectAlignLeft = 0,
    kAnnotRectAlignRight = 1,
    kAnnotRectAlignTop = 2,
    kAnnotRectAlignBottom = 3,
    kAnnotRectAlignVertically = 4,
    kAnnotRectAlignHorizontally = 5,
    kAnnotRectCenterVertically = 6,
    kAnnotRectCenterHorizontally = 7,
    kAnnotRectCenterBoth = 8,
    kAnnotRectDistributeVertically = 9,
    kAnnotRectDistributeHorizontally = 10,
    kAnnotRectKeyResize = 13,
    kAnnotRectKeyMove = 14,
    kAnnotRectKeyMoveShift = 15,
};

class IPDE_AnnotHandler {
public:
    using Rect = qx::pdfcore::Rect;
    using IntRect = qx::pdfcore::IntRect;

    virtual BOOL IsInteractive(CPDE_Annot* annot) = 0;
    virtual BOOL IsToolSupported(const QByteArray& kind) = 0;
    virtual BOOL CanResize(const QByteArray& kind) = 0;
    virtual BOOL CanMove(const QByteArray& kind) = 0;
    virtual BOOL SnapsToGrid(const QByteArray& kind)
    {
        (void)kind;
        return 0;
    }
    virtual QByteArray GetSubtype() = 0;
    virtual QByteArray GetName() = 0;
    virtual CPDE_Annot* CreateXFAAnnotObject(void* widget, IPDE_PEPage* page)
    {
        (void)widget;
        (void)page;
        return nullptr;
    }
    virtual CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) = 0;
    virtual void ReleaseAnnotObject(CPDE_Annot* annot) = 0;
    virtual void DeleteAnnot(CPDE_Annot* annot) { (void)annot; }
    virtual IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    // By default the point lies in GetViewBBox.
    virtual BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point);
    virtual void DrawInCurrentView(const PDE_AnnotDrawArgs& args) = 0;
    // By default the normal appearance.
    virtual void DrawInOtherView(const PDE_AnnotDrawArgs& args);
    virtual void OnAnnotAdded(CPDE_Annot* annot) { (void)annot; }
    virtual void OnAnnotLoaded(CPDE_Annot* annot) { (void)annot; }
    virtual void OnBeforeDelete(CPDE_Annot* annot) { (void)annot; }
    virtual void OnReleaseAnnot(CPDE_Annot* annot) { (void)annot; }
    virtual void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    virtual void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    virtual BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnLButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnMouseWheel(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
        short zDelta, const QPoint& point) = 0;
    virtual BOOL OnRButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnRButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnRButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnEnterKey(IPDE_PageView* pageView, CPDE_Annot* annot)
    {
        (void)pageView;
        (void)annot;
        return 0;
    }
    virtual void OnDeselected(CPDE_Annot* annot) = 0;
    virtual void OnSelected(CPDE_Annot* annot) = 0;
    virtual BOOL OnSetFocus(CPDE_Annot* annot) = 0;
    virtual BOOL OnKillFocus(CPDE_Annot* annot) = 0;
    virtual BOOL CanChangeFocus(CPDE_Annot* oldAnnot, CPDE_Annot* newAnnot)
    {
        (void)oldAnnot;
        (void)newAnnot;
        return 1;
    }
    virtual void* GetAccessibleObject(IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    virtual void OnShowPopup(IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    virtual void OnHidePopup(IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    virtual void OnPageOpen(IPDE_PageView* pageView, CPDE_Annot* annot)
    {
        (void)pageView;
        (void)annot;
    }
    virtual void OnPageClose(IPDE_PageView* pageView, CPDE_Annot* annot)
    {
        (void)pageView;
        (void)annot;
    }
    virtual int GetDragHandleAt(
        IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) = 0;
    virtual BOOL OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& previous,
        const IntRect& next, BOOL first) = 0;
    virtual void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
        const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first) = 0;
    virtual void OnDragEnd(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect) = 0;
    virtual void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
        const QPoint& press, const QPoint& release) = 0;
    virtual void OnDragFinish(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect,
        const IntRect& offsetRect) = 0;
    virtual void OnDragRelease(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
        const QPoint& press, const QPoint& release) = 0;
    virtual BOOL OnDrawDragFeedback(IPDE_PageView* pageView, CPDE_Annot* annot,
        const IntRect& previous, const IntRect& next, BOOL first)
    {
        (void)pageView;
        (void)annot;
        (void)previous;
        (void)next;
        (void)first;
        return 0;
    }
    virtual void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect) = 0;
    virtual void SetAnnotRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation) = 0;
    virtual void SetAnnotContentRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
    {
        (void)pageView;
        (void)annot;
        (void)rect;
        (void)operation;
    }
    virtual BOOL CanApplyFormatTool(int toolKind, void* argument) = 0;
    virtual BOOL QueryFormatToolState(int state) = 0;
    virtual void FlipAnnot(CPDE_Annot* annot, int direction) = 0;
    virtual BOOL CanCopyAnnot(const QByteArray& kind) = 0;
    virtual BOOL CanCutAnnot(const QByteArray& kind) = 0;
    virtual BOOL CanPasteAnnot(const QByteArray& kind) = 0;
    virtual pugi::xml_node CopyToClipboard(CPDE_Annot* annot) = 0;
    virtual CPDE_Annot* PasteFromClipboard(
        pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect) = 0;
    virtual BOOL CanDelete(CPDE_Annot* annot)
    {
        (void)annot;
        return 1;
    }
    virtual BOOL CanModify(IPDE_PEDocument* document, const QByteArray& kind) = 0;
    virtual QString* GetPropertiesTitle(QString* out, const QByteArray& kind) = 0;

    // Handlers belong to their modules; the dispatcher never deletes one.
    virtual ~IPDE_AnnotHandler() = default;
};

// The live-control half of a handler (links, form fields, signature fields): the handler
// forwards to it unchanged while the current tool does not edit its subtype.
class IPDE_AnnotFiller {
public:
    using IntRect = qx::pdfcore::IntRect;

    virtual IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    virtual void OnDraw(const PDE_AnnotDrawArgs& args) = 0;
    virtual void OnCreate(CPDE_Annot* annot) = 0;
    virtual void OnLoad(CPDE_Annot* annot) = 0;
    virtual void OnRelease(CPDE_Annot* annot) = 0;
    virtual void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    virtual void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    virtual BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnLButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnMouseWheel(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
        short zDelta, const QPoint& point) = 0;
    virtual BOOL OnRButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnRButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnRButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual void OnDeselected(CPDE_Annot* annot) = 0;
    virtual void OnSelected(CPDE_Annot* annot) = 0;
    virtual BOOL OnSetFocus(CPDE_Annot* annot) = 0;
    virtual BOOL OnKillFocus(CPDE_Annot* annot) = 0;

    virtual ~IPDE_AnnotFiller() = default;
};

// What the markup module tells the framework about comments and their groups.
class IPDE_AnnotMarkupHandler {
public:
    virtual ~IPDE_AnnotMarkupHandler() = default;
    virtual BOOL IsMarkupAnnot(CPDE_Annot* annot) = 0;
    // The head of the annotation's group (itself when not grouped); null for a reply.
    virtual CPDE_Annot* GetThreadOwner(CPDE_Annot* annot) = 0;
    virtual int CountGroupMembers(CPDE_Annot* head) = 0;
    virtual CPDE_Annot* GetGroupMember(CPDE_Annot* head, int index) = 0;
    // 0 for a reply.
    virtual BOOL IsNoteShown(CPDE_Annot* annot) = 0;
    virtual void OnAnnotBlocked(CPDE_Annot* annot, BOOL locked)
    {
        (void)annot;
        (void)locked;
    }
    virtual BOOL CanSaveAsDefaults(IPDE_PEDocument* document)
    {
        (void)document;
        return 0;
    }
    virtual void SaveAsDefaults(int a, int b)
    {
        (void)a;
        (void)b;
    }
};

// The comments service of the markup module (IPDE_App::GetCommentsService).
class IPDE_CommentsAnnot {
public:
    virtual ~IPDE_CommentsAnnot() = default;
    // Nonzero when the service took note of the change.
    virtual int NotifyAnnotChanged(CPDE_Annot* annot) = 0;
};
