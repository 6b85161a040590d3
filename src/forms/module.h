// CBF_Module "BaseForm": the hub of interactive forms. It owns the widget annotation handler,
// attaches a document form to every document that opens, rebuilds widget appearances before a
// save while the form asks for them, runs hide and reset-form actions, keeps the forms settings
// under "GlobalData\Widget" and the shared-appearance counts, and offers IBaseForm and
// IPDE_BasicForm to the other modules.
#pragma once

#include "annot/action_handler.h"
#include "forms/base_form.h"
#include "host/handlers.h"
#include "host/module.h"

#include <map>
#include <memory>

class CBF_AnnotHandler;
class CBF_HighLight;
class CBF_InterForm;
class QMenu;

// One object serves several interfaces, and other modules reach them by a cast from the
// IPDE_Module pointer. It lives on the heap and ends through Release. Handlers, notifies and
// openers set from outside are kept as plain pointers and are not owned.
class CBF_Module : public IPDE_Module,
                   public IBaseForm,
                   public IPDE_FormActionHandler,
                   public IPDE_BasicForm {
public:
    CBF_Module(PDE_HINSTANCE instance, IPDE_App* app);
    ~CBF_Module() override;
    CBF_Module(const CBF_Module&) = delete;
    CBF_Module& operator=(const CBF_Module&) = delete;

    // ---- IPDE_Module ----
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override
    {
        (void)instance;
        (void)app;
        // The constructor has already taken the instance and the app and made the registrations,
        // so nothing is left to do here.
        return 0;
    }
    // Requires an object made with new, as CreateBaseFormModule does. The caller must not use the
    // pointer afterwards.
    void Release() override { delete this; }
    // GetBaseFormInterface looks the module up by this exact text, so both have to change
    // together.
    QByteArray GetName() override { return QByteArrayLiteral("BaseForm"); }
    BOOL LoadFrameUI() override { return 0; }
    BOOL LoadToolbarUI() override { return 0; }
    void Reserved() override {}
    virtual QByteArray GetModuleName() { return QByteArrayLiteral("BaseForm"); }

    // ---- IBaseForm ----
    void SetTabOrderHandler(IBF_TabOrderHandler* handler) override;
    void BeginTabOrder(int value) override;
    void EndTabOrder(int value) override;
    void SetTabOrderOption(int option) override;
    void SetAnnotFiller(IPDE_AnnotFiller* filler) override;
    void SetAnnotDesigner(IPDE_AnnotDesigner* designer) override;
    void SetSignatureHandler(IPDE_AnnotHandler* handler) override;
    // Stored and handed back untouched; the module itself does not call through this pointer.
    void SetXFASignatureHandler(void* handler) override { m_xfaSignature = handler; }
    void* GetXFASignatureHandler() override { return m_xfaSignature; }
    BOOL IsHighlightFields() override;
    BOOL SetHighlightFields(bool highlight) override;
    void SetHighlightColor(COLORREF color) override;
    COLORREF GetHighlightColor() override;
    COLORREF GetRequiredFieldColor() override;
    // Answers from the cached member. The registry is read once in the constructor, and
    // SetDesignerAssist keeps both in step.
    BOOL IsDesignerAssist() override { return m_designerAssist; }
    BOOL SetDesignerAssist(bool assist) override;
    BOOL IsAutoCompleteEnabled() override;
    BOOL IsOpenPropertyAfterCreate() override;
    IPDE_App* GetApp() override { return m_app; }
    // EnsureDocumentForm hands this pointer to a form when it creates it, so the notify should be
    // set before documents open.
    void SetFormNotify(IBF_FormNotify* notify) override { m_formNotify = notify; }
    void SetPropertyOpener(void* opener) override { m_propertyOpener = opener; }
    void* GetPropertyOpener() override { return m_propertyOpener; }
    // The destructor may still call SaveStore on this object, so it must outlive the module or be
    // replaced with null before it goes.
    void SetAutoComplete(IBF_AutoComplete* autoComplete) override { m_autoComplete = autoComplete; }
    void CountSharedAppearances(qx::pdfcore::Document* document) override;
    BOOL ReleaseDocument(qx::pdfcore::Document* document) override;
    // Answers 0 unless CountSharedAppearances ran for the document and met this stream.
    BOOL GetAppearanceUseCount(qx::pdfcore::Document* document,
        const qx::pdfcore::Object& streamDict, int* count) override;

    // ---- IPDE_FormActionHandler ----
    BOOL DoHide(const qx::pdfcore::Object& action, IPDE_PEDocument* doc) override;
    BOOL DoSubmitForm(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view) override;
    BOOL DoResetForm(const qx::pdfcore::Object& action, IPDE_PEDocument* doc) override;
    BOOL DoImportData(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view) override;

    // ---- IPDE_BasicForm ----
    BOOL CopyPageWidgets(qx::pdfcore::InterForm* target, int targetFirstPage,
        qx::pdfcore::Document* source, int sourceFirstPage, int count) override;
    int GetWidgetFieldType(IPDE_App* app, qx::pdfcore::Document* document, int pageIndex,
        CPE_CoreAnnot* annot) override;
    void RegeneratePageWidgetAppearances(
        IPDE_App* app, qx::pdfcore::Document* document, int pageIndex, BOOL onlyMissing) override;

    // ---- Document events ----
    void OnDocumentOpened(IPDE_PEDocument* doc);
    // Must run before the file is written: it changes appearances and may clear the form's request
    // for new ones.
    void OnWillSave(IPDE_PEDocument* doc);

    CBF_AnnotHandler* GetAnnotHandler() const { return m_handler.get(); }
    CBF_HighLight* GetHighLight() const { return m_highLight.get(); }
    IBF_FormNotify* GetFormNotify() const { return m_formNotify; }
    // True also for a document that was counted and has no appearance streams, since counting
    // creates the entry first.
    bool HasCounts(qx::pdfcore::Document* document) const { return m_counts.count(document) != 0; }
    // Widgets whose appearance the last save hook rebuilt (counted for every save).
    int GetRegeneratedCount() const { return m_regenerated; }

private:
    class Events;
    // Static because the host calls it through a plain function pointer; userData carries the
    // module.
    static void toolbarMenu(void* userData, QMenu* menu, const QByteArray& context);

    PDE_HINSTANCE m_instance;
    IPDE_App* m_app;
    std::unique_ptr<CBF_AnnotHandler> m_handler;
    // Registered with the app by address, so it stays the same object for the module's whole life.
    std::unique_ptr<Events> m_events;
    IBF_FormNotify* m_formNotify = nullptr;
    void* m_propertyOpener = nullptr;
    // Holds 1 until the constructor has read the registry, and keeps it when there is none.
    BOOL m_designerAssist = 1;
    IBF_AutoComplete* m_autoComplete = nullptr;
    // Per document: stream object number -> widgets using it.
    std::map<qx::pdfcore::Document*, std::map<int, int>> m_counts;
    void* m_xfaSignature = nullptr;
    // Declared after m_handler but created before it; the destructor resets both by hand to keep
    // the order it needs.
    std::unique_ptr<CBF_HighLight> m_highLight;
    int m_regenerated = 0;
};

// Answers null when memory runs out, as the allocation does not throw.
IPDE_Module* CreateBaseFormModule(PDE_HINSTANCE instance, IPDE_App* app);
// The document's form object, created and attached when it has none yet.
CBF_InterForm* EnsureDocumentForm(IBaseForm* service, IPDE_PEDocument* document);
