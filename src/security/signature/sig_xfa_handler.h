// CSG_XFAAnnotHandler: the handler of signature widgets of XFA forms that the forms module
// uses. It lets the pointer press on them and declines every drawing, editing, selection and
// clipboard request.
#pragma once

#include "annot/annot_handler.h"

class CSG_Module;

// Nearly every override is a fixed answer that ignores its arguments. The only state that changes
// is m_pressed, set by OnLButtonDown.
class CSG_XFAAnnotHandler : public IPDE_AnnotHandler {
public:
    // The module pointer is stored and not owned; the defaulted destructor leaves it alone.
    explicit CSG_XFAAnnotHandler(CSG_Module* module);
    ~CSG_XFAAnnotHandler() override;

    BOOL IsInteractive(CPDE_Annot* annot) override;
    // The three queries by name answer 0 for every name, "Signature" included.
    BOOL IsToolSupported(const QByteArray&) override { return 0; }
    BOOL CanResize(const QByteArray&) override { return 0; }
    BOOL CanMove(const QByteArray&) override { return 0; }
    QByteArray GetSubtype() override { return QByteArrayLiteral("Signature"); }
    QByteArray GetName() override { return QByteArrayLiteral("Signature XFAHandler"); }
    // No annotation object is made here, so ReleaseAnnotObject and DeleteAnnot have nothing to
    // free and stay empty.
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot*, IPDE_PEPage*) override { return nullptr; }
    void ReleaseAnnotObject(CPDE_Annot*) override {}
    void DeleteAnnot(CPDE_Annot*) override {}
    // Writes an empty rectangle and returns the caller's own pointer, so `out` must not be null.
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView*, CPDE_Annot*) override
    {
        *out = {};
        return out;
    }
    // Answers 0 for every point, so this handler never claims a hit by position.
    BOOL HitTest(IPDE_PageView*, CPDE_Annot*, const QPoint&) override { return 0; }
    void DrawInCurrentView(const PDE_AnnotDrawArgs&) override {}
    void DrawInOtherView(const PDE_AnnotDrawArgs&) override {}
    void OnAnnotAdded(CPDE_Annot*) override {}
    void OnAnnotLoaded(CPDE_Annot*) override {}
    void OnBeforeDelete(CPDE_Annot*) override {}
    void OnReleaseAnnot(CPDE_Annot*) override {}
    void OnMouseEnter(IPDE_PageView*, CPDE_Annot*) override {}
    void OnMouseLeave(IPDE_PageView*, CPDE_Annot*) override {}
    // Sets the pressed flag; 1.
    BOOL OnLButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override;
    // Release and move answer 1 like the press, so one whole left-button drag gets the same answer
    // throughout. Neither touches m_pressed.
    BOOL OnLButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    // Double click, wheel and the right button answer 0, in contrast to the plain left button.
    BOOL OnLButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        return 0;
    }
    BOOL OnMouseMove(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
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
    // Focus is declined in both directions, and OnSelected and OnDeselected keep no record.
    BOOL OnSetFocus(CPDE_Annot*) override { return 0; }
    BOOL OnKillFocus(CPDE_Annot*) override { return 0; }
    void* GetAccessibleObject(IPDE_PageView*, CPDE_Annot*) override { return nullptr; }
    void OnShowPopup(IPDE_PageView*, CPDE_Annot*) override {}
    void OnHidePopup(IPDE_PageView*, CPDE_Annot*) override {}
    // 0 is returned for every point; the drag callbacks below are empty, so no drag can alter the
    // annotation through this handler.
    int GetDragHandleAt(IPDE_PageView*, CPDE_Annot*, const QPoint&) override { return 0; }
    BOOL OnMoveFeedback(IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&, BOOL) override
    {
        return 0;
    }
    void OnDragging(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&, const QPoint&,
        BOOL) override
    {}
    void OnDragEnd(IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&) override {}
    void OnDragVertex(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&) override {}
    void OnDragFinish(IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&) override {}
    void OnDragRelease(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&) override {}
    void MoveAnnotToPage(
        IPDE_PageView*, IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&) override
    {}
    void SetAnnotRect(IPDE_PageView*, CPDE_Annot*, const Rect&, int) override {}
    BOOL CanApplyFormatTool(int, void*) override { return 0; }
    BOOL QueryFormatToolState(int) override { return 0; }
    void FlipAnnot(CPDE_Annot*, int) override {}
    // Copy, cut and paste are refused here, and the clipboard functions below match that: an empty
    // XML node for a copy, a null annotation for a paste.
    BOOL CanCopyAnnot(const QByteArray&) override { return 0; }
    BOOL CanCutAnnot(const QByteArray&) override { return 0; }
    BOOL CanPasteAnnot(const QByteArray&) override { return 0; }
    pugi::xml_node CopyToClipboard(CPDE_Annot*) override { return {}; }
    CPDE_Annot* PasteFromClipboard(pugi::xml_node, IPDE_PEPage*, const Rect&) override
    {
        return nullptr;
    }
    // Refuses for every document and name, whatever the document's own permissions are.
    BOOL CanModify(IPDE_PEDocument*, const QByteArray&) override { return 0; }
    // Clears the caller's string, so no title from an earlier call remains, and returns the same
    // pointer; `out` must not be null.
    QString* GetPropertiesTitle(QString* out, const QByteArray&) override
    {
        out->clear();
        return out;
    }

    BOOL IsPressed() const { return m_pressed; }

private:
    CSG_Module* m_module;
    // 0 until the first OnLButtonDown; read through IsPressed.
    BOOL m_pressed = 0;
};
