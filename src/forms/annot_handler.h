// CBF_AnnotHandler "WidgetAnnotHandler": the handler of "Widget" annotations. It routes every
// event to the tab-order handler (in tab-order mode), the signature handler (signature fields),
// the designer (while a field tool is current) or the filler (otherwise); creates and releases
// the widget objects and rebuilds appearances of widgets loaded while the document asks for them.
#pragma once

#include "annot/annot_handler.h"
#include "forms/base_form.h"

class IPDE_Module;

// The class works through raw pointers, and its defaulted destructor frees none of them. Whoever
// supplies the app, the service, the module and the four collaborators must keep them alive for as
// long as events can reach this object.
class CBF_AnnotHandler : public IPDE_AnnotHandler {
public:
    // The app, the service and the module can be given only here, since they have no setters. The
    // tab-order handler, filler, designer and signature handler are attached afterwards and are
    // null until then.
    CBF_AnnotHandler(IPDE_App* app, IBaseForm* service, IPDE_Module* module);
    ~CBF_AnnotHandler() override = default;

    // ---- Collaborators ----
    void SetTabOrderHandler(IBF_TabOrderHandler* handler) { m_tabOrder = handler; }
    // Like the other collaborator setters, this only stores the pointer. A second call replaces
    // the first without releasing it, and null detaches the collaborator again.
    void SetFiller(IPDE_AnnotFiller* filler) { m_filler = filler; }
    void SetDesigner(IPDE_AnnotDesigner* designer) { m_designer = designer; }
    void SetSignatureHandler(IPDE_AnnotHandler* handler) { m_signature = handler; }
    void BeginTabOrder(int value);
    void EndTabOrder(int value);
    void SetTabOrderOption(int option);
    // Reports the flag alone. It can be true while no tab-order handler is attached, in which case
    // tabOrderActive() is still false; routing decisions need that stricter test.
    BOOL IsTabOrderMode() const { return m_tabOrderMode; }

    // ---- IPDE_AnnotHandler ----
    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray& kind) override;
    // The places of the design-time AcceptsTool and CanUseFormatTools.
    BOOL CanResize(const QByteArray& kind) override { return AcceptsTool(kind); }
    // Moving and resizing are separate questions here. A change to CanUseFormatTools also changes
    // which kinds can be moved, and a change to AcceptsTool changes which can be resized.
    BOOL CanMove(const QByteArray& kind) override { return CanUseFormatTools(kind); }
    // Not an override itself: the framework reaches it through CanResize, so its answer has to
    // make sense for resizing as well as for tools.
    BOOL AcceptsTool(const QByteArray& kind);
    BOOL CanUseFormatTools(const QByteArray& kind);
    // The answer is the same for every kind, so the argument is ignored.
    BOOL SnapsToGrid(const QByteArray& kind) override
    {
        (void)kind;
        return 1;
    }
    // "Widget" is the PDF annotation subtype of form fields. The literal is static data, so
    // returning it by value allocates nothing however often it is asked for.
    QByteArray GetSubtype() override { return QByteArrayLiteral("Widget"); }
    QByteArray GetName() override { return QByteArrayLiteral("WidgetAnnotHandler"); }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    void ReleaseAnnotObject(CPDE_Annot* annot) override;
    void DeleteAnnot(CPDE_Annot* annot) override;
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    BOOL HasOpenDropDown(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void CloseDropDown(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void DrawInCurrentView(const PDE_AnnotDrawArgs& args) override;
    void DrawInOtherView(const PDE_AnnotDrawArgs& args) override;
    void OnAnnotAdded(CPDE_Annot* annot) override;
    void OnAnnotLoaded(CPDE_Annot* annot) override;
    void OnBeforeDelete(CPDE_Annot* annot) override;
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
    // A pugi::xml_node is only a handle into an XML document and owns nothing. The returned node
    // is usable just as long as the document that holds it exists.
    pugi::xml_node CopyToClipboard(CPDE_Annot* annot) override;
    // The item is likewise a handle passed by value, so copying the argument does not copy the XML
    // below it.
    CPDE_Annot* PasteFromClipboard(
        pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect) override;
    BOOL CanModify(IPDE_PEDocument* document, const QByteArray& kind) override;
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;

private:
    // Who receives an operation of `annot`.
    enum class Route { TabOrder, Signature, Designer, Filler, None };
    // Decides from the annotation itself and serves calls that have one at hand.
    Route route(CPDE_Annot* annot, bool hasTabOrderEntry);
    // The counterpart for calls that bring only a kind, such as CanCopyAnnot or CanModify, where
    // there is no annotation to inspect. The two should agree for the same sort of widget, or a
    // command could be offered by one collaborator and carried out by another.
    Route routeKind(const QByteArray& kind, bool hasTabOrderEntry);
    // Both halves are needed: the flag can be set without a handler, and a handler may be attached
    // long before the mode starts. Testing the pointer here means that a true result allows
    // m_tabOrder to be dereferenced.
    bool tabOrderActive() const { return m_tabOrder && m_tabOrderMode; }
    void drawAppearanceAndHighlight(const PDE_AnnotDrawArgs& args);
    void drawOverlay(const PDE_AnnotDrawArgs& args);

    // Borrowed like the other pointers below. These first three have no default initializer, so
    // each constructor has to set them.
    IPDE_App* m_app;
    IBaseForm* m_service;
    IPDE_Module* m_module;  // the private-data key of the regenerated-widget lists
    // The four collaborators start out null so that a handler which has not been fully wired up
    // can be recognised by a plain pointer test.
    IBF_TabOrderHandler* m_tabOrder = nullptr;
    IPDE_AnnotFiller* m_filler = nullptr;
    IPDE_AnnotDesigner* m_designer = nullptr;
    IPDE_AnnotHandler* m_signature = nullptr;
    // Off at the start. It is read together with m_tabOrder in tabOrderActive().
    BOOL m_tabOrderMode = 0;
    int m_tabOrderOption = 0;
};

// The regenerated-widget list of a document (stored under the module's pointer); null when the
// document has none. `create` makes one when missing.
std::vector<CPDE_Annot*>* RegeneratedWidgets(
    IPDE_PEDocument* document, IPDE_Module* module, bool create);
