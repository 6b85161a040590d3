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
#include <QImage>
#include <QPoint>
#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <vector>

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
    // Whether the annotation shows a drop-down list of its own in the page view (an open combo
    // box): it then owns every point of its view box over the annotations beneath, and a press
    // anywhere else only closes it (CloseDropDown).
    virtual BOOL HasOpenDropDown(IPDE_PageView* pageView, CPDE_Annot* annot)
    {
        (void)pageView;
        (void)annot;
        return 0;
    }
    virtual void CloseDropDown(IPDE_PageView* pageView, CPDE_Annot* annot)
    {
        (void)pageView;
        (void)annot;
    }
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

// A source of colours over an image, read by the assist tools: the area it covers (device
// pixels) and the colour at a point of it.
class CPDE_AnnotImageSrc {
public:
    using IntRect = qx::pdfcore::IntRect;

    virtual ~CPDE_AnnotImageSrc() = default;
    virtual IntRect GetSourceRect() = 0;
    // Red in the low byte, then green and blue.
    virtual std::uint32_t GetColorAt(int x, int y) = 0;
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
    virtual BOOL QuerySelectionState() { return 0; }
    // Refreshes the property box for the focused comment of the active document (else of the
    // page view's document); 0 when the focus is no comment.
    virtual BOOL RefreshFocusedComment(IPDE_PageView* pageView, int a, int b)
    {
        (void)pageView;
        (void)a;
        (void)b;
        return 0;
    }
    // Links the pasted replies (`pasted`, in the order of the clipboard items `items`) to the
    // pasted annotations they answered where they were copied; answers `pasted`.
    virtual std::vector<CPDE_Annot*> RelinkPastedAnnots(
        const std::vector<pugi::xml_node>& items, const std::vector<CPDE_Annot*>& pasted)
    {
        (void)items;
        return pasted;
    }
    // The comments of an FDF file into `document` (null: the active document).
    virtual BOOL ImportFdfComments(const QString& path, IPDE_PEDocument* document = nullptr)
    {
        (void)path;
        (void)document;
        return 0;
    }
    // Property-toolbar changes applied to the selected comments of the active document.
    virtual void SetOpacity(int percent) { (void)percent; }
    virtual void SetFillColor(std::uint32_t color, int none)
    {
        (void)color;
        (void)none;
    }
    virtual void SetColor(std::uint32_t color, int unused)
    {
        (void)color;
        (void)unused;
    }
    virtual void SetBorderWidth(int width) { (void)width; }
};

// Told when a comment is blocked or released (IPDE_AnnotMarkupHandler::OnAnnotBlocked).
class IPDE_MarkupAnnotHandlerNotify {
public:
    virtual void OnAnnotBlocked(CPDE_Annot* annot, BOOL blocked) = 0;

protected:
    ~IPDE_MarkupAnnotHandlerNotify() = default;
};

// Registration of those listeners with the markup handler.
class IPDE_MarkupAnnotHandler {
public:
    virtual ~IPDE_MarkupAnnotHandler() = default;
    virtual void AddNotify(IPDE_MarkupAnnotHandlerNotify* notify) = 0;
    virtual int RemoveNotify(IPDE_MarkupAnnotHandlerNotify* notify) = 0;
};

// A listener of comment changes, registered with the comments service, which owns it.
class IPDE_CommentsListener {
public:
    virtual ~IPDE_CommentsListener() = default;
    virtual void OnAnnotRemoving(IPDE_PEDocument* document, CPDE_Annot* annot) = 0;
    virtual void OnAnnotChanged(IPDE_PEDocument* document, CPDE_Annot* annot) = 0;
};

// A snapshot of one open note for printing: its page rectangle and its picture.
struct PDE_NoteSnapshot {
    float left = 0, right = 0, bottom = 0, top = 0;
    QImage snapshot;
};

// The comments service of the markup module (IPDE_App::GetCommentsService).
class IPDE_CommentsAnnot {
public:
    virtual ~IPDE_CommentsAnnot() = default;
    // Nonzero when the service took note of the change.
    virtual int NotifyAnnotChanged(CPDE_Annot* annot) = 0;
    virtual void LoadPage(int pageIndex) { (void)pageIndex; }
    virtual BOOL SetMarkedStatus(CPDE_Annot* annot, BOOL marked)
    {
        (void)annot;
        (void)marked;
        return 0;
    }
    virtual BOOL DeleteReply(CPDE_Annot* annot)
    {
        (void)annot;
        return 0;
    }
    virtual BOOL CollectNoteRects(IPDE_PEPage* page, std::vector<PDE_NoteSnapshot>& out)
    {
        (void)page;
        (void)out;
        return 0;
    }
    virtual BOOL CollectNoteRectsOfPage(int pageIndex, std::vector<PDE_NoteSnapshot>& out)
    {
        (void)pageIndex;
        (void)out;
        return 0;
    }
    virtual int FreeNoteRects(std::vector<PDE_NoteSnapshot>& list)
    {
        list.clear();
        return 0;
    }
    virtual void SetAnnotEditable(CPDE_Annot* annot, int editable)
    {
        (void)annot;
        (void)editable;
    }
    virtual BOOL DeleteAnnotByName(
        IPDE_PEDocument* document, int pageIndex, const QString& name, int notify)
    {
        (void)document;
        (void)pageIndex;
        (void)name;
        (void)notify;
        return 0;
    }
    virtual BOOL SetThreadAuthor(CPDE_Annot* annot, const QString& author)
    {
        (void)annot;
        (void)author;
        return 0;
    }
    virtual BOOL SetAllAuthors(IPDE_PEDocument* document, const QString& author)
    {
        (void)document;
        (void)author;
        return 0;
    }
    virtual BOOL ExportAnnotXfdf(CPDE_Annot* annot, pugi::xml_node element)
    {
        (void)annot;
        (void)element;
        return 0;
    }
    // The comments of the document as an XFDF file; 0 when the file cannot be written.
    virtual BOOL ExportXfdf(IPDE_PEDocument* document, const QString& path)
    {
        (void)document;
        (void)path;
        return 0;
    }
    // Comments of an XFDF file into the document (updated in place when their "name" exists);
    // 0 when the file cannot be read or is no XML. `notify` 0 keeps comment listeners unaware.
    virtual BOOL ImportXfdf(IPDE_PEDocument* document, const QString& path, int notify)
    {
        (void)document;
        (void)path;
        (void)notify;
        return 0;
    }
    // One annotation element: the annotation created or updated, null when skipped.
    virtual CPDE_Annot* ImportAnnotXfdf(
        IPDE_PEDocument* document, pugi::xml_node element, int notify)
    {
        (void)document;
        (void)element;
        (void)notify;
        return nullptr;
    }
    // 1 for null and for a new listener (taken over), 0 for one already registered.
    virtual BOOL AddListener(IPDE_CommentsListener* listener)
    {
        (void)listener;
        return 0;
    }
    virtual BOOL RemoveListener(IPDE_CommentsListener* listener)
    {
        (void)listener;
        return 0;
    }
    virtual void NotifyAnnotRemoving(CPDE_Annot* annot) { (void)annot; }
};
