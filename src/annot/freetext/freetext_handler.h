// CPDE_FreeTextAnnotHandler: the handler the dispatcher calls for FreeText annotations. It owns
// the kind handlers and hands them what depends on the kind (drawing, grips, resizing, mouse
// input during typing); what the kinds share stays here: which tools make them interactive,
// the start of typing, moves (also to another page), rectangles from the format tools and the
// property-box titles. Kinds without their own handler are drawn from their appearance and
// moved like other comments.
#pragma once

#include "annot/markup/markup_annot_handler.h"

#include <memory>

class CPDE_FreeTextAnnot;
class CPDE_FreeTextAnnotBaseAnnotHandler;
class CPDE_FreeTextAnnotCOAnnotHandler;
class CPDE_FreeTextAnnotModule;
class CPDE_FreeTextAnnotTBAnnotHandler;
class CPDE_FreeTextAnnotTWAnnotHandler;

class CPDE_FreeTextAnnotHandler : public CPDE_MarkupAnnotHandler {
public:
    CPDE_FreeTextAnnotHandler(IPDE_App* app, CPDE_FreeTextAnnotModule* module = nullptr);
    ~CPDE_FreeTextAnnotHandler() override;

    QByteArray GetSubtype() override { return QByteArrayLiteral("FreeText"); }
    QByteArray GetName() override { return QByteArrayLiteral("FreeTextAnnotHandler"); }
    // With the hand, the annotation tool or one of the free-text tools current.
    BOOL IsInteractive(CPDE_Annot* annot) override;
    // A kind whose handler has an open edit is not dragged or selected by the framework.
    BOOL IsToolSupported(const QByteArray& kind) override;
    BOOL CanResize(const QByteArray&) override { return 1; }
    BOOL CanMove(const QByteArray&) override { return 1; }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    void ReleaseAnnotObject(CPDE_Annot* annot) override { delete annot; }
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    // A callout by its box, grips and line; the other kinds by their view box.
    BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    void DrawInCurrentView(const PDE_AnnotDrawArgs& args) override;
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
    BOOL OnKillFocus(CPDE_Annot* annot) override;
    int GetDragHandleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& previous, const QPoint& current, BOOL first) override;
    // A move keeps the size: "Rect" and the callout line are translated by the page-space
    // offset of the centres.
    void OnDragEnd(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect) override;
    void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    // A move onto another page: the geometry follows the pages' matrix, the pop-up and replies
    // go along, one undo step.
    void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect) override;
    void OnDragRelease(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    BOOL OnDrawDragFeedback(
        IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&, BOOL) override
    {
        return 0;
    }
    // Reasons 11, 12, 13 and 16 record a change, the others a move.
    void SetAnnotRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation) override;
    // The text box of a callout or cloudy box: "Rect" around it, the callout line re-attached,
    // "RD" recomputed.
    void SetAnnotContentRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation) override;
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;

    // Opens the annotation for typing when the document and the annotation allow it.
    BOOL BeginEditIfAllowed(IPDE_PageView* pageView, CPDE_Annot* annot);
    // The kind's handler; null for kinds without one.
    CPDE_FreeTextAnnotBaseAnnotHandler* SubHandlerOf(CPDE_Annot* annot);
    CPDE_FreeTextAnnotTBAnnotHandler* GetTextBoxHandler() const { return m_textBox.get(); }
    CPDE_FreeTextAnnotTWAnnotHandler* GetTypewriterHandler() const { return m_typewriter.get(); }
    CPDE_FreeTextAnnotCOAnnotHandler* GetCalloutHandler() const { return m_callout.get(); }

private:
    bool isEditing(CPDE_Annot* annot);

    CPDE_FreeTextAnnotModule* m_module;
    // The grips family of text boxes and typewriters.
    CPDE_FreeTextAnnotTBAnnotHandler* boxFamilyOf(CPDE_Annot* annot);

    std::unique_ptr<CPDE_FreeTextAnnotTWAnnotHandler> m_typewriter;
    std::unique_ptr<CPDE_FreeTextAnnotTBAnnotHandler> m_textBox;
    std::unique_ptr<CPDE_FreeTextAnnotCOAnnotHandler> m_callout;
};
