/*
 * Connects interactive forms to the host application. The constructor registers the annotation
 * handler, the event object, the form action executor, the page copy hooks and a toolbar menu
 * entry, and the destructor takes back those that would call into a dead module. Work on a
 * document mostly starts at EnsureDocumentForm, which finds or attaches its CBF_InterForm; form
 * actions then go to that object and mark the document modified when they change it. Opening and
 * saving are a pair: a list of widgets is set up on opening and consulted on saving, so that what
 * it holds is not rebuilt again.
 */
#include "forms/module.h"

#include "annot/annot_module.h"
#include "document/core_annot.h"
#include "document/page_ops.h"
#include "editing/undo.h"
#include "forms/annot_handler.h"
#include "forms/appearance.h"
#include "forms/fields_copy.h"
#include "forms/highlight.h"
#include "forms/inter_form.h"
#include "forms/widget.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/page.h"
#include "ui/ui_manager.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <new>

using qx::pdfcore::Object;

namespace {

const QString kSettingsSection = QStringLiteral("GlobalData\\Widget");

// Looks up without creating: the answer is null for no document, for a document without a form
// object and for one whose form object is of another class. Callers that need a form to exist use
// EnsureDocumentForm instead.
CBF_InterForm* formOf(IPDE_PEDocument* doc)
{
    return doc ? dynamic_cast<CBF_InterForm*>(doc->GetReaderInterForm()) : nullptr;
}

}  // namespace

// The host releases event handlers and modules through operations of the same name, so the
// module's event handling lives in an object of its own.
class CBF_Module::Events : public IReader_AppEventHandler,
                           public IReader_DocEventHandler,
                           public IReader_POEventHandler {
public:
    explicit Events(CBF_Module* module)
        : m_module(module)
    {}
    void OnUpdateUIText() override {}
    void OnDocumentOpened(IPDE_PEDocument* doc) override { m_module->OnDocumentOpened(doc); }
    void OnWillSave(IPDE_PEDocument* doc) override { m_module->OnWillSave(doc); }
    void OnFrameWindowCreated(IPDE_PEDocument* doc, PDE_HWND window) override
    {
        m_module->m_highLight->OnFrameWindowCreated(doc, window);
    }
    void OnFrameWindowDestroyed(IPDE_PEDocument* doc, PDE_HWND window) override
    {
        m_module->m_highLight->OnFrameWindowDestroyed(doc, window);
    }
    void OnEnterFullScreen() override { m_module->m_highLight->OnEnterFullScreen(); }
    void OnExitFullScreen() override { m_module->m_highLight->OnExitFullScreen(); }
    // The module owns this object through m_events, so a release by the host must leave it alive.
    void Release() override {}

private:
    CBF_Module* m_module;
};

IBaseForm* GetBaseFormInterface(IPDE_App* app)
{
    // The name must equal what CBF_Module::GetName answers, or the lookup finds nothing. A module
    // of that name that does not implement IBaseForm gives null through the cast.
    IPDE_Module* module = app ? app->GetModuleByName(QByteArrayLiteral("BaseForm")) : nullptr;
    return dynamic_cast<IBaseForm*>(module);
}

IPDE_Module* CreateBaseFormModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return new (std::nothrow) CBF_Module(instance, app);
}

CBF_InterForm* EnsureDocumentForm(IBaseForm* service, IPDE_PEDocument* document)
{
    if (!document)
        return nullptr;
    if (CBF_InterForm* form = formOf(document))
        return form;
    // A form object of another class is left in place and not replaced, and a document without a
    // PDF document behind it has nothing to build a form on. Both give null, so callers must test
    // the result.
    if (document->GetReaderInterForm() || !document->GetPDFDocument())
        return nullptr;
    auto* module = dynamic_cast<CBF_Module*>(service);
    // The form notify is read at this moment. A service that is not a CBF_Module gives the form a
    // null notify.
    auto* form = new CBF_InterForm(service, document, module ? module->GetFormNotify() : nullptr);
    document->SetReaderInterForm(form);
    // Ownership passes with the call above only if the document really keeps the pointer. Reading
    // it back decides that: on a mismatch the form still belongs to this function and is deleted
    // here.
    if (document->GetReaderInterForm() != form) {
        delete form;  // a facade that keeps no form object
        return nullptr;
    }
    return form;
}

// A null app is accepted: the highlight object, the annotation handler and the event object are
// still created, but nothing is registered on the app and the designer-assist setting keeps its
// default of 1.
CBF_Module::CBF_Module(PDE_HINSTANCE instance, IPDE_App* app)
    : m_instance(instance)
    , m_app(app)
{
    m_highLight = std::make_unique<CBF_HighLight>(app);
    m_handler = std::make_unique<CBF_AnnotHandler>(app, this, this);
    if (IPDE_Annot* annots = GetBaseAnnotInterface(app))
        annots->RegisterAnnotHandler(m_handler.get());
    m_events = std::make_unique<Events>(this);
    if (app) {
        app->RegisterAppEventHandler(m_events.get());
        app->RegisterDocEventHandler(m_events.get());
        app->RegisterPOEventHandler(m_events.get());
        if (auto* executor = dynamic_cast<CPDE_ActionHandlerImpl*>(app->GetActionHandler()))
            executor->SetFormActionHandler(this);
        // Pages inserted from another document bring their fields into the document's form.
        qx::document::setPageWidgetCopier(
            [this](IPDE_PEDocument* doc, int firstPage, qx::pdfcore::Document* source,
                const std::vector<int>& sourcePages) {
                // The form is ensured and not just looked up, so that a document that had no form
                // object yet can still take in the fields of the inserted pages.
                CBF_InterForm* form = EnsureDocumentForm(this, doc);
                if (!form || !source)
                    return;
                qx::forms::CopyPagesWidgets(form->GetInterForm(), firstPage, *source,
                    std::vector<int>(sourcePages.begin(), sourcePages.end()));
            });
        // Pages extracted into a new document (Extract, Split, Duplicate) keep theirs too.
        qx::document::setPageWidgetExtractor(
            [](qx::pdfcore::Document& target, int firstPage, const qx::pdfcore::Document& source,
                const std::vector<int>& sourcePages) {
                // The target is a bare PDF document with no host document around it, so a
                // temporary form over it is enough. It captures nothing from the module, unlike
                // the copier above.
                qx::pdfcore::InterForm form(target);
                qx::forms::CopyPagesWidgets(&form, firstPage, source,
                    std::vector<int>(sourcePages.begin(), sourcePages.end()));
            });
        if (IReader_RegistryManager* registry = app->GetRegistryManager())
            m_designerAssist = registry->GetProfileInt(
                kSettingsSection, QStringLiteral("EnableDesignerAssist"), 1);
        if (IReader_UIMgr* ui = app->GetUIMgr())
            ui->AddContextMenuAddition(
                QByteArrayLiteral("Toolbar"), &CBF_Module::toolbarMenu, this);
    }
}

// The auto-complete store is written first, while m_app can still be asked for the setting. The
// action executor and the page copier hold this module's address, so they are emptied before any
// member goes.
CBF_Module::~CBF_Module()
{
    if (m_autoComplete && IsAutoCompleteEnabled())
        m_autoComplete->SaveStore();
    if (m_app) {
        if (auto* executor = dynamic_cast<CPDE_ActionHandlerImpl*>(m_app->GetActionHandler()))
            executor->SetFormActionHandler(nullptr);
        qx::document::setPageWidgetCopier({});
        qx::document::setPageWidgetExtractor({});
        if (IReader_UIMgr* ui = m_app->GetUIMgr())
            ui->RemoveContextMenuAddition(QByteArrayLiteral("Toolbar"), &CBF_Module::toolbarMenu);
    }
    // Left to themselves, members would be destroyed in reverse order of declaration, m_highLight
    // before m_handler. The explicit resets turn this round, so the annotation handler goes while
    // the highlight object still exists.
    m_handler.reset();
    m_highLight.reset();
    m_counts.clear();
}

// ---- IBaseForm ----

void CBF_Module::SetTabOrderHandler(IBF_TabOrderHandler* handler)
{
    m_handler->SetTabOrderHandler(handler);
}

void CBF_Module::BeginTabOrder(int value)
{
    m_handler->BeginTabOrder(value);
}

void CBF_Module::EndTabOrder(int value)
{
    m_handler->EndTabOrder(value);
}

void CBF_Module::SetTabOrderOption(int option)
{
    m_handler->SetTabOrderOption(option);
}

void CBF_Module::SetAnnotFiller(IPDE_AnnotFiller* filler)
{
    m_handler->SetFiller(filler);
}

void CBF_Module::SetAnnotDesigner(IPDE_AnnotDesigner* designer)
{
    m_handler->SetDesigner(designer);
}

void CBF_Module::SetSignatureHandler(IPDE_AnnotHandler* handler)
{
    m_handler->SetSignatureHandler(handler);
}

BOOL CBF_Module::IsHighlightFields()
{
    return m_highLight->GetHighlightFlag();
}

BOOL CBF_Module::SetHighlightFields(bool highlight)
{
    // The flag is set before the repaint and the button update, so that both already see the new
    // state.
    m_highLight->SetHighlightFlag(highlight);
    m_highLight->RepaintAll();
    m_highLight->UpdateBarButtons();
    return 1;
}

void CBF_Module::SetHighlightColor(COLORREF color)
{
    m_highLight->SetHighlightColor(color);
}

COLORREF CBF_Module::GetHighlightColor()
{
    return m_highLight->GetHighlightColor();
}

COLORREF CBF_Module::GetRequiredFieldColor()
{
    return m_highLight->GetRequiredColor();
}

BOOL CBF_Module::SetDesignerAssist(bool assist)
{
    // The member changes even when the setting cannot be stored. The answer tells only about the
    // storing: 0 without a registry means that the choice holds for this session.
    m_designerAssist = assist ? 1 : 0;
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    return registry ? registry->WriteProfileInt(kSettingsSection,
                          QStringLiteral("EnableDesignerAssist"), m_designerAssist)
                    : 0;
}

BOOL CBF_Module::IsAutoCompleteEnabled()
{
    // Read from the registry at each call and not cached, unlike the designer-assist setting, so a
    // change made elsewhere takes effect at once. Without a registry, or without a stored value,
    // the answer is 1.
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    return registry
        ? registry->GetProfileInt(kSettingsSection, QStringLiteral("EnableAutoComplete"), 1)
        : 1;
}

BOOL CBF_Module::IsOpenPropertyAfterCreate()
{
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    return registry
        ? registry->GetProfileInt(kSettingsSection, QStringLiteral("OpenPropertyAfterCreate"), 1)
        : 1;
}

// ---- Shared appearance counts ----

void CBF_Module::CountSharedAppearances(qx::pdfcore::Document* document)
{
    if (!document)
        return;
    // The entry is created even for a document without fields, so HasCounts is true afterwards. A
    // second call passes the existing map on without clearing it; ReleaseDocument first gives a
    // fresh count.
    std::map<int, int>& counts = m_counts[document];
    CPDF_InterForm form(*document);
    for (int i = 0; i < form.countFields(); ++i) {
        CPDF_FormField* field = form.field(i);
        for (int c = 0; c < field->countControls(); ++c)
            qx::forms::CountAppearanceStreams(field->control(c)->widget(), counts);
    }
}

BOOL CBF_Module::ReleaseDocument(qx::pdfcore::Document* document)
{
    // The map is keyed by the bare pointer, so the entry has to go before the document does; a
    // later document at the same address would otherwise find these counts.
    return m_counts.erase(document) ? 1 : 0;
}

BOOL CBF_Module::GetAppearanceUseCount(
    qx::pdfcore::Document* document, const Object& streamDict, int* count)
{
    auto doc = m_counts.find(document);
    // The counts are kept by object number, which a direct object does not have. When the answer
    // is 0, *count is left as it was, so the caller must test the answer before using it.
    if (doc == m_counts.end() || !streamDict.isIndirect())
        return 0;
    auto at = doc->second.find(streamDict.objectNumber());
    if (at == doc->second.end())
        return 0;
    if (count)
        *count = at->second;
    return 1;
}

// ---- Form actions ----

BOOL CBF_Module::DoHide(const Object& action, IPDE_PEDocument* doc)
{
    CBF_InterForm* form = EnsureDocumentForm(this, doc);
    if (!form || !form->HideFields(action))
        return 0;
    // Reached only after HideFields succeeded, so a failed or empty action does not mark the
    // document as changed. Unlike a reset or an import, hiding leaves the undo list alone.
    doc->SetModified();
    return 1;
}

BOOL CBF_Module::DoSubmitForm(const Object& action, IPDE_PEDocument* doc, IPDE_DocView* view)
{
    (void)view;
    CBF_InterForm* form = EnsureDocumentForm(this, doc);
    return form ? form->SubmitForm(action) : 0;
}

BOOL CBF_Module::DoResetForm(const Object& action, IPDE_PEDocument* doc)
{
    CBF_InterForm* form = EnsureDocumentForm(this, doc);
    if (!form || !form->ResetFields(action))
        return 0;
    doc->SetModified();
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->ClearUndo(doc);
    return 1;
}

BOOL CBF_Module::DoImportData(const Object& action, IPDE_PEDocument* doc, IPDE_DocView* view)
{
    (void)view;
    CBF_InterForm* form = EnsureDocumentForm(this, doc);
    if (!form || !form->ImportFormData(action))
        return 0;
    doc->SetModified();
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->ClearUndo(doc);
    return 1;
}

// ---- IPDE_BasicForm ----

BOOL CBF_Module::CopyPageWidgets(qx::pdfcore::InterForm* target, int targetFirstPage,
    qx::pdfcore::Document* source, int sourceFirstPage, int count)
{
    if (!target || !source || count <= 0)
        return 0;
    std::vector<int> pages;
    // The source pages are consecutive: a first page of 4 and a count of 3 give 4, 5 and 6. The
    // answer 1 says that the arguments were usable, not how many widgets were copied.
    for (int i = 0; i < count; ++i)
        pages.push_back(sourceFirstPage + i);
    qx::forms::CopyPagesWidgets(target, targetFirstPage, *source, pages);
    return 1;
}

int CBF_Module::GetWidgetFieldType(
    IPDE_App* app, qx::pdfcore::Document* document, int pageIndex, CPE_CoreAnnot* annot)
{
    IPDE_PEDocument* doc = app && document ? app->GetDocumentByPDFDoc(document) : nullptr;
    IPDE_PEPage* page = doc ? doc->GetPage(pageIndex) : nullptr;
    if (!page || !annot)
        return 0;
    // Called for its effect on the page; the result is not used. It has to stay ahead of the
    // annotation lookup.
    page->GetPDFPage();
    auto* widget = dynamic_cast<CBF_Widget*>(page->FindAnnotByDict(annot->dictionary()));
    return widget && widget->GetSubtype() == "Widget" ? widget->GetFieldType() : 0;
}

void CBF_Module::RegeneratePageWidgetAppearances(
    IPDE_App* app, qx::pdfcore::Document* document, int pageIndex, BOOL onlyMissing)
{
    if (!document || pageIndex < 0 || pageIndex >= document->pageCount())
        return;
    const Object pageDict = qx::pdfcore::pageDictionary(*document, pageIndex);
    const Object annots = pageDict.get("Annots");
    if (!annots.isArray())
        return;
    CPDF_InterForm form(*document);
    // While the form asks for new appearances, the existing ones cannot be relied on, so the wish
    // to build only missing ones is dropped and the page's widgets are rebuilt even where "AP" is
    // filled.
    if (onlyMissing && form.needAppearances())
        onlyMissing = 0;
    IPDE_PEDocument* doc = app ? app->GetDocumentByPDFDoc(document) : nullptr;
    qx::forms::BuildContext context;
    context.form = &form;
    context.service = this;
    context.document = document;
    // The page may be null here, when the PDF document is not open in the host. The context is
    // shared by the whole loop and only its widget changes from one round to the next.
    context.page = doc ? doc->GetPage(pageIndex) : nullptr;
    for (int i = 0; i < annots.size(); ++i) {
        const Object widget = annots.at(i);
        if (!widget.isIndirect() || !widget.isDictionary() ||
            !widget.get("Subtype").isName("Widget"))
            continue;
        // An "AP" dictionary without entries counts as missing, so such a widget is still built.
        if (onlyMissing && widget.get("AP").isDictionary() && widget.get("AP").size() > 0)
            continue;
        CPDF_FormControl* control = CBF_Widget::FindFormControl(&form, widget);
        if (!control)
            continue;
        context.widget = widget;
        // Kept in a local because the builder gets its address; it must live until that call
        // returns. Only text fields and combo boxes pass it, other kinds pass null, and signature
        // fields are not built at all.
        const QString value = control->field()->value();
        const int kind = control->field()->type();
        if (kind != qx::pdfcore::kFieldSignature)
            qx::forms::BuildWidgetAppearance(context, kind,
                kind == qx::pdfcore::kFieldText || kind == qx::pdfcore::kFieldComboBox ? &value
                                                                                       : nullptr,
                true);
    }
}

// ---- Document events ----

void CBF_Module::OnDocumentOpened(IPDE_PEDocument* doc)
{
    CBF_InterForm* form = EnsureDocumentForm(this, doc);
    // The list is set up only for forms that ask for new appearances, the same condition under
    // which OnWillSave goes on to read it.
    if (form && form->GetInterForm()->needAppearances())
        RegeneratedWidgets(doc, this, true);
}

void CBF_Module::OnWillSave(IPDE_PEDocument* doc)
{
    // Cleared before the early return, so that a save with nothing to rebuild reports 0 and not
    // the number of the save before.
    m_regenerated = 0;
    CBF_InterForm* form = formOf(doc);
    CPDF_InterForm* core = form ? form->GetInterForm() : nullptr;
    if (!core || !core->needAppearances())
        return;
    // Sharing is asked of the counts while every widget is rebuilt, not of a walk per widget.
    qx::pdfcore::Document* pdf = doc->GetPDFDocument();
    // Remembers whether the counts were made here. Counts that existed before the save are used as
    // they are and stay after it; those made here are released at the end.
    const bool counted = pdf && !HasCounts(pdf);
    if (counted)
        CountSharedAppearances(pdf);
    // Goes through the pages before any widget is asked for, because widget objects are created
    // through their pages.
    for (int i = 0; i < doc->GetPageCount(); ++i)
        if (IPDE_PEPage* page = doc->GetPage(i))
            page->GetPDFPage();
    std::vector<CPDE_Annot*>* list = RegeneratedWidgets(doc, this, false);
    // In a signed document a signature field's appearance is its signer's: none is written for
    // another (the signature it holds, or the certification's rule on later signatures, would
    // read a changed field).
    bool signedDocument = false;
    for (int i = 0; i < core->countFields() && !signedDocument; ++i) {
        CPDF_FormField* field = core->field(i);
        signedDocument = field && field->type() == qx::pdfcore::kFieldSignature &&
            field->dictionary().get("V").get("ByteRange").isArray();
    }
    // Stays true only while each field has controls and each control leads to a widget object. One
    // gap keeps the form's request for new appearances in the saved file, so that a reader still
    // builds what could not be built here. Widgets skipped on purpose below do not clear it.
    bool complete = true;
    for (int i = 0; i < core->countFields(); ++i) {
        CPDF_FormField* field = core->field(i);
        if (!field || field->countControls() == 0) {
            complete = false;
            continue;
        }
        for (int c = 0; c < field->countControls(); ++c) {
            CPDF_FormControl* control = field->control(c);
            auto* widget =
                dynamic_cast<CBF_Widget*>(control ? form->FindWidgetAnnot(control) : nullptr);
            if (!widget) {
                complete = false;
                continue;
            }
            // Widgets in the list are passed over, which keeps their present appearance. The list
            // is emptied after the loop, so at the next save they are treated like the others.
            if (list && std::find(list->begin(), list->end(), widget) != list->end())
                continue;
            // A signature widget is therefore built in one case: the document holds no signature
            // and the widget has no "AP" yet.
            if (widget->GetTypeName() == "Signature" &&
                (signedDocument || widget->GetAnnotDict().contains("AP")))
                continue;
            widget->ResetAppearanceWithValue();
            ++m_regenerated;
        }
    }
    if (list)
        list->clear();
    if (complete)
        core->setNeedAppearances(false);
    if (counted)
        ReleaseDocument(pdf);
}

// ---- The "Toolbar" context menu ----

void CBF_Module::toolbarMenu(void* userData, QMenu* menu, const QByteArray& context)
{
    (void)context;
    auto* module = static_cast<CBF_Module*>(userData);
    IPDE_PEDocument* doc = module && module->m_app ? module->m_app->GetActiveDocument() : nullptr;
    CBF_InterForm* form = formOf(doc);
    if (!menu || !form || form->GetInterForm()->countFields() == 0)
        return;
    menu->addSeparator();
    CBF_HighLight* highLight = module->m_highLight.get();
    // Read once while the menu is built, so the item's text and its effect agree: a visible bar
    // gives the "Hide" text and a call with 0, a hidden one the "Show" text and a call with 1.
    const bool visible = highLight->IsBarVisible(doc) != 0;
    QAction* item = menu->addAction(
        visible ? QStringLiteral("Hide &Message Bar") : QStringLiteral("Show &Message Bar"));
    item->setObjectName(QStringLiteral("ShowHighlight"));
    // The slot holds plain pointers to the highlight object and the document, so the menu must not
    // outlive either.
    QObject::connect(item, &QAction::triggered,
        [highLight, doc, visible]() { highLight->ShowBar(doc, visible ? 0 : 1); });
}
