// CPDE_AnnotHandlerMgr: the one annotation dispatcher. Handlers register by subtype; the host's
// pages, documents and views create, release, hit-test, draw and focus annotation objects through
// it (CReader_AnnotHandlerMgr, and IPE_AnnotViewDrawer for the page window's drawing pass).
#pragma once

#include "annot/annot.h"
#include "annot/annot_handler.h"
#include "annot/drag_mark.h"
#include "document/annot.h"
#include "editing/format_tools.h"
#include "host/handlers.h"
#include "view/page_record.h"

#include <QByteArray>

#include <algorithm>
#include <unordered_map>
#include <vector>

class IPDE_App;
class IPDE_DocView;
class IPDE_Module;

// Told before and after a bulk operation on the annotation selection (codes 0 delete, 1 align,
// 2 centre, 3 distribute, 5 keyboard resize, 6 keyboard move, 7 paste).
class IPDE_AnnotSelectionListener {
public:
    virtual ~IPDE_AnnotSelectionListener() = default;
    virtual void OnBeginOperation(IPDE_PEDocument* document, int operation) = 0;
    virtual void OnEndOperation(IPDE_PEDocument* document, int operation) = 0;
};

class CPDE_AnnotHandlerMgr : public CReader_AnnotHandlerMgr,
                             public IPDE_SelectionHandler,
                             public IReader_DocViewEventHandler,
                             public IPDE_FormatToolsNotify,
                             public IPE_AnnotViewDrawer {
public:
    using IntRect = qx::pdfcore::IntRect;
    using Matrix = qx::pdfcore::Matrix;
    using Rect = qx::pdfcore::Rect;

    // Virtual-key codes of the keys the dispatcher handles.
    static constexpr int kVkTab = 9;
    static constexpr int kVkReturn = 13;
    static constexpr int kVkControl = 17;
    static constexpr int kVkEnd = 35;
    static constexpr int kVkHome = 36;
    static constexpr int kVkLeft = 37;
    static constexpr int kVkUp = 38;
    static constexpr int kVkRight = 39;
    static constexpr int kVkDown = 40;
    static constexpr int kVkDelete = 46;

    CPDE_AnnotHandlerMgr(IPDE_App* app, IPDE_Module* module);
    ~CPDE_AnnotHandlerMgr() override;
    CPDE_AnnotHandlerMgr(const CPDE_AnnotHandlerMgr&) = delete;
    CPDE_AnnotHandlerMgr& operator=(const CPDE_AnnotHandlerMgr&) = delete;

    // ---- CReader_AnnotHandlerMgr ----
    CReader_Annot* CreateXFAAnnotObject(void* widget, IPDE_PEPage* page) override;
    CReader_Annot* CreateAnnotObject(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page) override;
    void ReleaseAnnotObject(CReader_Annot* annot) override;
    void OnAnnotAdded(CReader_Annot* annot) override;
    void OnAnnotLoaded(CReader_Annot* annot) override;
    void OnAnnotDeselected(CReader_Annot* annot) override;
    void OnAnnotSelected(CReader_Annot* annot) override;
    void* GetAccessibleObject(IPDE_PageView* pageView, CReader_Annot* annot) override;
    void ShowPopup(IPDE_PageView* pageView, CReader_Annot* annot) override;
    void HidePopup(IPDE_PageView* pageView, CReader_Annot* annot) override;
    BOOL HitTest(IPDE_PageView* pageView, CReader_Annot* annot, const QPoint& point) override;
    BOOL SetFocus(CReader_Annot* annot) override;
    BOOL KillFocus(CReader_Annot* annot) override;
    BOOL CanChangeFocus(CReader_Annot* newAnnot, CReader_Annot* oldAnnot) override;
    void SetAnnotVisible(CReader_Annot* annot, BOOL visible) override;

    // ---- IPDE_SelectionHandler "Annotation" (annot_selection.cpp) ----
    QByteArray GetName() override { return QByteArrayLiteral("Annotation"); }
    BOOL CanCopy(IPDE_PEDocument* doc, void* obj) override;
    void DoCopy(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanDelete(IPDE_PEDocument* doc, void* obj) override;
    void DoDelete(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanCut(IPDE_PEDocument* doc, void* obj) override;
    void DoCut(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanPaste(IPDE_PEDocument* doc) override;
    void DoPaste(IPDE_PEDocument* doc) override;
    BOOL RefusePaste(IPDE_PEDocument* doc) override;
    BOOL CanDeselectAll(IPDE_PEDocument* doc, void* obj) override;
    void DoDeselectAll(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanSelectAll(IPDE_PEDocument* doc, void* obj) override;
    void DoSelectAll(IPDE_PEDocument* doc, void* obj) override;
    void OnDeselect(IPDE_PEDocument* doc, void* obj, BOOL flag) override;
    void OnSelect(IPDE_PEDocument* doc, void* obj) override;
    void* OnSelectionObjectReleased(IPDE_PEDocument* doc, void* obj, void* info) override;
    void* OnSelectionObjectChanged(IPDE_PEDocument* doc, void* obj, void* info) override;
    void OnRefreshSelection(IPDE_PEDocument* doc, void* obj) override;
    // Keys arrive as Qt key codes from the page window.
    BOOL OnKeyDown(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags) override;
    BOOL OnKeyUp(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags) override;
    BOOL OnChar(IPDE_PEDocument* doc, void* obj, unsigned ch, unsigned flags) override;
    BOOL OnMouseWheel(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;

    // ---- IReader_DocViewEventHandler ----
    // Tab, the arrows, Home and End of the page window go to OnNavigationKey.
    BOOL OnKeyDown(IPDE_DocView* view, unsigned key, unsigned flags) override;

    // ---- IPDE_FormatToolsNotify (annot_arrange.cpp) ----
    void SetFontName(QString, QString) override {}
    void SetFontSize(float) override {}
    void SetTextColor(COLORREF) override {}
    void SetBorderColor(COLORREF color, int flag) override;
    void SetFillColor(COLORREF color, int flag) override;
    void SetBold(int, int) override {}
    void SetItalic(int, int) override {}
    void SetAlignment(int) override {}
    void SetCharSpacing(float) override {}
    void SetHorzScale(int) override {}
    void SetLineLeading(float) override {}
    void SetUnderline(int) override {}
    void SetStrikeOut(int) override {}
    void SetSuperscript(int) override {}
    void SetSubscript(int) override {}
    void IncreaseIndent() override {}
    void DecreaseIndent() override {}
    void SetWordSpacing(float) override {}
    void AlignObjects(int how) override;
    void CenterObjects(int how) override;
    void DistributeObjects(int how) override;
    void SetWritingDirection(int) override {}
    void QueryObjectCommand(int kind, int* enabled) override;
    void OnBorderColorClicked(int*) override {}
    void OnFillColorClicked(int* which) override
    {
        if (which)
            *which = 1;
    }
    void ApplyAnnotStyle(PDE_AnnotStyle style) override;
    void ReservedHook(int) override {}

    // ---- Clipboard, deletion, Select All ----
    void CopySelection(IPDE_PEDocument* document);
    void DeleteSelection(IPDE_PEDocument* document, bool cut);
    BOOL CanPasteOnPage(IPDE_PEDocument* document, IPDE_PEPage* page);
    // From the context-menu point, else at the centre of the visible area or cascaded.
    void PasteCommand(IPDE_PEDocument* document, IPDE_PEPage* page);
    // The content's top-left corner at the page point, pushed inside the page.
    void PasteAtPoint(IPDE_PEDocument* document, IPDE_PEPage* page, float x, float y);
    void SelectAllOnPage(IPDE_PEDocument* document);
    // The visual rotation of a page view: the page's /Rotate plus the view's quarter turns.
    static int VisualRotation(IPDE_PageView* pageView);

    // ---- IPE_AnnotViewDrawer ----
    BOOL GetViewBBox(IntRect& out, IPDE_PageView* pageView, CReader_Annot* annot) override;
    // The focused annotation when its handler has its drop-down list open in the page view.
    CReader_Annot* GetOpenDropDown(IPDE_PageView* pageView, IntRect* box) override;
    void CloseDropDown(IPDE_PageView* pageView, CReader_Annot* annot) override;
    // The drawing pass for one annotation; 1 for every annotation object of the framework (also
    // when its visibility tests leave it undrawn).
    BOOL DrawAnnot(IPDE_PageView* pageView, QPainter* dc, CReader_Annot* annot, QPainter* device,
        const Matrix& matrix, const ViewerRenderOptions* options, int flag) override;

    // ---- Input forwards to the edit handler ----
    virtual BOOL OnNavigationKey(IPDE_DocView* view, unsigned nChar, unsigned nFlags);
    virtual void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot);
    virtual void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot);
    virtual BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point);
    virtual BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point);
    virtual BOOL OnLButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point);
    virtual BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point);
    virtual BOOL OnMouseWheel(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
        short zDelta, const QPoint& point);
    virtual BOOL OnRButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point);
    virtual BOOL OnRButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point);
    virtual BOOL OnRButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point);
    virtual BOOL QueryGroupedSelection(IPDE_PEDocument* document);
    virtual void ForwardMarkupCommand(int a, int b);

    // ---- Registry and lookup ----
    void RegisterAnnotHandler(IPDE_AnnotHandler* handler);
    IPDE_AnnotHandler* FindHandlerByType(const QByteArray& subtype) const;
    IPDE_AnnotHandler* GetHandlerForAnnot(CPDE_Annot* annot);
    IPDE_AnnotHandler* GetEditHandler(CPDE_Annot* annot);
    int CountHandlers() const { return int(m_handlers.size()); }

    void RunPageOpen(IPDE_PageView* pageView, CPDE_Annot* annot);
    void RunPageClose(IPDE_PageView* pageView, CPDE_Annot* annot);
    IPDE_AnnotSelectionListener* AddSelectionListener(IPDE_AnnotSelectionListener* listener);
    void BeginSelectionOperation(IPDE_PEDocument* document, int operation);
    void EndSelectionOperation();
    QString* GetPropertiesTitle(QString* out, const QByteArray& key);
    BOOL CanModifyByKey(IPDE_PEDocument* document, const QByteArray& key);
    BOOL CanDeleteAnnot(CPDE_Annot* annot);
    // Deletes through the handler (OnBeforeDelete, then DeleteAnnot); 0 when refused.
    BOOL DeleteAnnotation(CPDE_Annot* annot);
    void NotifyLockChanged(CPDE_Annot* annot, BOOL locked);
    // The string-table text of an undo group, with the framework's own texts as the fallback.
    QString groupName(int id);

    IPDE_AnnotMarkupHandler* SetMarkupHandler(IPDE_AnnotMarkupHandler* handler)
    {
        return m_markupHandler = handler;
    }
    IPDE_AnnotMarkupHandler* GetMarkupHandler() const { return m_markupHandler; }
    IPDE_App* GetApp() const { return m_app; }

    // Whether every handler of the annotation's group answers IsInteractive (the handler itself
    // for an annotation outside a group).
    bool IsInteractiveForTool(CPDE_Annot* annot) { return GetEditHandler(annot) != nullptr; }

    // ---- Selection (group-aware: a comment stands for its whole group) ----
    void AddToSelection(IPDE_PEDocument* document, CPDE_Annot* annot);
    void RemoveFromSelection(IPDE_PEDocument* document, CPDE_Annot* annot);
    void DeselectOthers(CPDE_Annot* annot);
    void DeselectOtherPages(IPDE_PEPage* page);
    void DeselectPage(IPDE_PEPage* page);
    void SetFocusAnnot(IPDE_PEDocument* document, CPDE_Annot* annot);
    // With two or more selected, adds the page's editable annotations that meet the selection's
    // device box.
    void ExtendSelection(IPDE_PageView* pageView);
    IntRect SelectionDeviceBox(IPDE_PageView* pageView);
    // Every selected annotation passes CanModify, carries no Locked flag and answers CanEdit.
    bool SelectionModifiable(IPDE_PEDocument* document);
    bool SelectionUnlocked(IPDE_PEDocument* document);
    bool SelectionEditable(IPDE_PEDocument* document);

    // ---- Mouse state ----
    bool IsLeftTracking() const { return m_leftTracking; }
    bool IsRightTracking() const { return m_rightTracking; }
    bool IsDragging() const { return m_dragging; }
    bool IsNudging() const { return m_nudging; }
    CPDE_AnnotDragMark& DragMark() { return m_dragMark; }

private:
    struct MoveTarget {
        IPDE_PageView* view = nullptr;
        IntRect moved;  // the selection's box at the new place
        QPoint step;    // offset between the centres of the moved and the unmoved box
        bool fits = true;
    };
    MoveTarget moveTarget(IPDE_PageView* pressView, QPoint point, unsigned nFlags, bool commit);
    void moveFeedback(const QPoint& point, unsigned nFlags, BOOL first);
    void commitMove(CPDE_Annot* annot, const QPoint& point, unsigned nFlags);
    void snapToGrid(IPDE_PageView* pageView, const IntRect& reference, IntRect* rect);
    void showCursor(IPDE_PageView* pageView, int kind);
    void setUndoEnabled(BOOL enabled);
    // The capture of a handled press, with undo and redo off until it ends.
    void beginCapture(IPDE_PEDocument* document, CPDE_Annot* annot);
    void endCapture(IPDE_PEDocument* document);
    // Shift adds and extends; a plain click on an unselected one selects only it.
    void selectForClick(IPDE_PEDocument* document, IPDE_PageView* pageView, CPDE_Annot* annot,
        unsigned nFlags, bool selected);
    std::vector<CPDE_Annot*> selectedAnnots(IPDE_PEDocument* document);
    // The annotation, or for a comment its group head and members; empty for a reply.
    std::vector<CPDE_Annot*> groupOf(CPDE_Annot* annot);
    bool allCanMove(IPDE_PEDocument* document);
    bool allCanResize(IPDE_PEDocument* document);
    // Modifiable, unlocked and editable.
    bool selectionChangeable(IPDE_PEDocument* document);
    void endPress();
    // Opens an undo group named with the string-table text; false without undo. Unless kept, a
    // group of one item is recorded as that item.
    bool beginGroup(IPDE_PEDocument* document, int id, bool keep = false);
    void endGroup(IPDE_PEDocument* document);
    IPDE_PageView* currentPageView(IPDE_PEDocument* document);
    IPDE_PageView* pageViewOf(CPDE_Annot* annot);
    // The search of OnNavigationKey; `mode` 0 Tab, 1 arrows, 2 Control+Home.
    CPDE_Annot* searchTabOrder(
        IPDE_PEDocument* document, CPDE_Annot* focused, IPDE_PEPage* start, bool forward, int mode);

    // Arranging and the key nudge (annot_arrange.cpp).
    struct Unit {
        CPDE_Annot* head;
        std::vector<CPDE_Annot*> members;  // the head first
        Rect box;
    };
    std::vector<Unit> arrangeUnits(IPDE_PEDocument* document);
    bool arrangeReady(IPDE_PEDocument** document, IPDE_PageView** pageView, CPDE_Annot** focus);
    void moveUnit(IPDE_PageView* pageView, const Unit& unit, float dx, float dy, int operation);
    Rect nudged(CPDE_Annot* annot, int rotation, float distance, bool resize);
    float nudgeStep(IPDE_PageView* pageView, int rotation, bool shift);
    BOOL nudgeKeyDown(IPDE_PEDocument* document, int vk);
    void endNudge(IPDE_PEDocument* document);

    bool isMarkup(CPDE_Annot* annot) const;
    bool passesVisibility(IPDE_PageView* pageView, CPDE_Annot* annot);
    bool noteShown(CPDE_Annot* annot) const;
    IPDE_AnnotHandler* inputHandler(CReader_Annot* annot);

    IPDE_AnnotMarkupHandler* m_markupHandler = nullptr;
    IPDE_App* m_app;
    IPDE_Module* m_module;
    std::vector<IPDE_AnnotHandler*> m_handlers;  // registration order, not owned
    std::unordered_map<QByteArray, IPDE_AnnotHandler*> m_handlerMap;
    std::vector<IPDE_AnnotSelectionListener*> m_listeners;  // not owned
    IPDE_PEDocument* m_operationDocument = nullptr;
    int m_operation = -1;

    bool m_leftTracking = false;
    bool m_dragging = false;
    bool m_rightTracking = false;
    bool m_nudging = false;  // a key nudge runs
    int m_nudgeKey = 0;      // the arrow (virtual-key code) that started it
    bool m_nudgeResize = false;
    float m_nudgeDistance = 0;
    IPDE_PageView* m_nudgeView = nullptr;
    // The paste cascade: the last pasted content, its page, the visible rectangle then and the
    // last paste point.
    QByteArray m_pasteKey;
    IPDE_PEPage* m_pastePage = nullptr;
    Rect m_pasteVisible;
    float m_pasteX = 0;
    float m_pasteY = 0;
    bool m_wasSelected = false;
    bool m_focusChanging = false;  // the selection object passes to another annotation
    int m_dragHandle = 0;          // 0 none, 1 move, 2 or more the handler's own
    QPoint m_pressPoint;
    IPDE_PageView* m_pressView = nullptr;
    QPoint m_lastOffset;
    QPoint m_lastDragPoint;
    CPDE_AnnotDragMark m_dragMark;
};

// The smallest rectangle holding both (empty ones included).
inline qx::pdfcore::Rect UniteRects(const qx::pdfcore::Rect& a, const qx::pdfcore::Rect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The rectangle pushed inside the page's box keeping its size (the left edge tested first, then
// the right; the top first, then the bottom); unchanged without a PDF page.
qx::pdfcore::Rect ClampRectIntoPage(const qx::pdfcore::Rect& rect, IPDE_PEPage* page);

// The page document of an annotation, or null.
IPDE_PEDocument* AnnotDocument(CPDE_Annot* annot);
