// The annotation module's links to the property box and the page events: the property source of
// the annotation selection, the Locked check box with undo, the page-event handler and the
// (pageless) preference handler.
#pragma once

#include "editing/property_box.h"
#include "editing/undo.h"
#include "host/handlers.h"
#include "pdfcore/object.h"

class CPDE_Annot;
class CPDE_AnnotHandlerMgr;
class IPDE_App;
class IPDE_Module;
class IPDE_PEDocument;
class IPDE_PEPage;

// The selection key of an annotation: its subtype, one blank and its kind name.
QByteArray AnnotSelectionKey(CPDE_Annot* annot);

// The annotation selection of the active document as the property box sees it (type 0).
class CPDE_AnnotPropertySrc : public IRP_PropertySource {
public:
    CPDE_AnnotPropertySrc(IPDE_App* app, CPDE_AnnotHandlerMgr* mgr)
        : m_app(app)
        , m_mgr(mgr)
    {}
    IPDE_PEDocument* GetDocument();

    int IsAvailable() override { return GetDocument() ? 1 : 0; }
    int GetCount() override;
    void* GetAt(int index) override;
    int GetKinds(QList<QByteArray>& out) override;
    int IsLocked() override;
    int IsReadOnly() override;
    int CanEditKind(const QByteArray& kind) override;
    void GetCaption(QString& out, const QByteArray& kind) override;
    // The dispatcher's answer for a selection of grouped comments.
    int CanSetDefault() override;
    // Forwards both values to the markup handler.
    void SetAsDefault(int a, int b) override;

private:
    IPDE_App* m_app;
    CPDE_AnnotHandlerMgr* m_mgr;
};

// The property box's Locked check box for annotations.
class CPDE_AnnotPropertyNotify : public IRP_PropertyNotify {
public:
    CPDE_AnnotPropertyNotify(IPDE_App* app, CPDE_AnnotHandlerMgr* mgr, CPDE_AnnotPropertySrc* own)
        : m_app(app)
        , m_mgr(mgr)
        , m_ownSource(own)
    {}
    // Locks or unlocks every selected annotation whose state differs, in one "Lock" undo group.
    void OnLockChanged(int locked) override;

private:
    IPDE_App* m_app;
    CPDE_AnnotHandlerMgr* m_mgr;
    CPDE_AnnotPropertySrc* m_ownSource;
};

// One annotation's lock change; finds the annotation again by its dictionary.
class CPDE_AnnotUndoItemLock : public IPDE_UndoItem {
public:
    CPDE_AnnotUndoItemLock(CPDE_AnnotHandlerMgr* mgr, IPDE_PEDocument* doc, IPropertyBox* box,
        IPDE_PEPage* page, const qx::pdfcore::Object& dict, int oldLocked, int newLocked)
        : m_mgr(mgr)
        , m_doc(doc)
        , m_box(box)
        , m_page(page)
        , m_dict(dict)
        , m_old(oldLocked)
        , m_new(newLocked)
    {}
    void Undo() override { apply(m_old); }
    void Redo() override { apply(m_new); }
    QString& GetName(QString& out) override { return out = QString(); }
    void Release() override { delete this; }

private:
    virtual ~CPDE_AnnotUndoItemLock() = default;
    void apply(int locked);

    CPDE_AnnotHandlerMgr* m_mgr;
    IPDE_PEDocument* m_doc;
    IPropertyBox* m_box;
    IPDE_PEPage* m_page;
    qx::pdfcore::Object m_dict;
    int m_old;
    int m_new;
};

// Sets or clears the Locked bit of the annotation's /F flags.
void SetAnnotLocked(CPDE_Annot* annot, bool locked);

// Tells the handlers of a page view's annotations when the page opens, closes, shows or hides.
class CPDE_AnnotPageEventHandler : public IReader_PageEventHandler {
public:
    CPDE_AnnotPageEventHandler(IPDE_App* app, CPDE_AnnotHandlerMgr* mgr)
        : m_app(app)
        , m_mgr(mgr)
    {}
    void OnPageOpen(IPDE_PageView* pv) override;
    void OnPageClose(IPDE_PageView* pv) override;
    void OnPageVisible(IPDE_PageView* pv) override;
    void OnPageInvisible(IPDE_PageView* pv) override;
    void Release() override {}

private:
    template <typename Fn> void forEachAnnot(IPDE_PageView* pv, Fn fn);

    [[maybe_unused]] IPDE_App* m_app;
    CPDE_AnnotHandlerMgr* m_mgr;
};

// The module's entry in the host's preference handlers; it adds no page.
class CPDE_AnnotPrefereneHandler : public IReader_PreferenceHandler {
public:
    CPDE_AnnotPrefereneHandler(IPDE_App* app, IPDE_Module* module)
        : m_app(app)
        , m_module(module)
    {}

private:
    [[maybe_unused]] IPDE_App* m_app;
    [[maybe_unused]] IPDE_Module* m_module;
    [[maybe_unused]] int m_reserved = 0;
};
