/*
 * Sets up the signature side of the host and serves it while the module lives. Init makes the
 * managers, registers the module with the host and fills in the signature host; the destructor
 * unhooks it and drops the managers last-made first. Signature fields are looked up in the
 * document's own collection and then in m_fields, which FindSignature fills on demand. Preferences
 * go straight to the host's registry manager with no copy kept here, while rendered pages are kept
 * until the cache is cleared.
 */
#include "security/signature/sig_module.h"

#include "annot/annot.h"
#include "document/core_annot.h"
#include "editing/undo_module.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/ui_manager.h"
#include "pdfcore/context.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "security/signature/sig_designer.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_filler.h"
#include "security/signature/sig_ui_mgr.h"

#include <QDir>
#include <QMenu>

#include <algorithm>
#include <cmath>

using qx::pdfcore::Bitmap;

CSG_Module* CSG_Module::Create(IPDE_App* app)
{
    if (app) {
        if (auto* existing = dynamic_cast<CSG_Module*>(app->GetModuleByName(kSignatureModuleName)))
            return existing;
    }
    auto* module = new CSG_Module(app);
    if (!module->Init()) {
        delete module;
        return nullptr;
    }
    return module;
}

CSG_Module::CSG_Module(IPDE_App* app)
    : m_app(app)
{}

namespace {

// The "Designer" entries of the annotation menu, for a selection with a signature field.
void addDesignerMenuItems(void* data, QMenu* menu, const QByteArray& context)
{
    (void)context;
    // data is the this pointer that LoadToolbarUI registered. It must have been a CSG_Module
    // pointer when it became void, since a pointer to one of the base classes may hold another
    // address.
    auto* module = static_cast<CSG_Module*>(data);
    CSG_EventHandler* events = module ? module->GetEventHandler() : nullptr;
    CSG_AnnotHandler* handler = events ? events->GetAnnotHandler() : nullptr;
    if (auto* designer = handler ? dynamic_cast<CSG_Designer*>(handler->GetDesigner()) : nullptr)
        designer->AddContextMenuItems(menu, nullptr);
}

}  // namespace

CSG_Module::~CSG_Module()
{
    // The host's menu holds this module's address, so the entry must go before the object does.
    if (m_app && m_menuAdded)
        if (IReader_UIMgr* ui = m_app->GetUIMgr())
            ui->RemoveContextMenuAddition(QByteArrayLiteral("Annot"), &addDesignerMenuItems);
    // Another module may have taken the handler slot since, so it is emptied only when it still
    // points here.
    if (m_app && m_app->GetSignature3Handler() == this)
        m_app->SetSignature3Handler(nullptr);
    m_uiMgr.reset();
    m_eventHandler.reset();
    m_handlersMgr.reset();
    m_fields.clear();
    ClearPageBitmaps();
    if (GetSignatureHost() == m_app)
        SetSignatureHost(nullptr);
}

// The order matters: the event handler starts with the handler manager already filled, and a
// failure there returns before the host has been told of this module.
BOOL CSG_Module::Init()
{
    // The UI manager and the event handler of the signature side join here as they are built.
    m_handlersMgr = std::make_unique<CSG_SigHandlersMgr>();
    m_handlersMgr->RegisterDefaultHandlers();
    m_eventHandler = std::make_unique<CSG_EventHandler>();
    if (!m_eventHandler->Initialize(this))
        return 0;
    if (m_app)
        m_app->SetSignature3Handler(this);
    SetSignatureHost(m_app);
    m_uiMgr = std::make_unique<SG_UIMGR>();
    m_uiMgr->Create(this);
    return m_handlersMgr ? 1 : 0;
}

BOOL CSG_Module::LoadToolbarUI()
{
    if (m_uiMgr)
        m_uiMgr->LoadToolbarUI();
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    // A repeated call adds no second entry. When the host answers 0, m_menuAdded stays false, so a
    // later call tries again and the destructor removes nothing.
    if (ui && !m_menuAdded)
        m_menuAdded = ui->AddContextMenuAddition(
                          QByteArrayLiteral("Annot"), &addDesignerMenuItems, this) != 0;
    return 1;
}

BOOL CSG_Module::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    (void)instance;
    (void)app;
    return 1;
}

// Counts entries of m_fields; a field whose annotation is on no page belongs to no document.
// GetSignature filters the same way, so its valid indices run from 0 to this count minus 1.
int CSG_Module::CountSignatures(IPDE_PEDocument* document)
{
    int count = 0;
    for (const auto& field : m_fields) {
        IPDE_PEPage* page = field->GetAnnot()->GetPage();
        count += page && page->GetDocument() == document ? 1 : 0;
    }
    return count;
}

CSG_SignatureF* CSG_Module::GetSignature(IPDE_PEDocument* document, int index)
{
    for (const auto& field : m_fields) {
        IPDE_PEPage* page = field->GetAnnot()->GetPage();
        // The index goes down only on a field of this document, as && stops earlier for the
        // others. With fields of A, B, A and index 1 for A, the first A lowers it to 0, B leaves
        // it alone and the third field is returned. A negative index finds nothing.
        if (page && page->GetDocument() == document && index-- == 0)
            return field.get();
    }
    return nullptr;
}

// Gives the existing field object of the annotation or makes one on first use. A field made here
// is owned by m_fields, so callers must not delete it.
CSG_SignatureF* CSG_Module::FindSignature(CPDE_Annot* annot)
{
    if (!annot || annot->GetKindName() != "Signature")
        return nullptr;
    IPDE_PEPage* page = annot->GetPage();
    CSG_Signatures* collection =
        m_eventHandler && page ? m_eventHandler->GetSigsMgr()->Find(page->GetDocument()) : nullptr;
    if (CSG_SignatureF* filed = collection ? collection->FindFieldByAnnot(annot) : nullptr) {
        filed->SetAnnot(annot);
        return filed;
    }
    for (const auto& field : m_fields) {
        if (field->GetAnnot() == annot)
            return field.get();
    }
    // The vector may move its unique_ptr elements as it grows, but the field objects stay in
    // place, so pointers handed out earlier hold.
    m_fields.push_back(std::make_unique<CSG_SignatureF>(annot));
    return m_fields.back().get();
}

// A field in the document's collection is kept and only loses its annotation, while one in
// m_fields is deleted, which ends the life of pointers that FindSignature gave out for it.
void CSG_Module::RemoveSignature(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    CSG_Signatures* collection =
        m_eventHandler && page ? m_eventHandler->GetSigsMgr()->Find(page->GetDocument()) : nullptr;
    if (CSG_SignatureF* filed = collection ? collection->FindFieldByAnnot(annot) : nullptr)
        filed->SetAnnot(nullptr);
    std::erase_if(m_fields, [&](const auto& field) { return field->GetAnnot() == annot; });
}

void CSG_Module::ClearSignature(CSG_SignatureF* field)
{
    // Without the document's signature collection only the verification is dropped.
    if (field && field->GetCollection())
        field->ClearSignature();
    else if (field)
        field->SetVerifyResult(nullptr);
}

IPDE_AnnotFiller* CSG_Module::CreateFiller(CSG_AnnotHandler* handler)
{
    return new CSG_Filler(handler, this);
}

IPDE_AnnotDesigner* CSG_Module::CreateDesigner(CSG_AnnotHandler* handler)
{
    return new CSG_Designer(handler, this);
}

int CSG_Module::SetOutsideSigner(void* signer)
{
    if (!signer)
        return 0;
    m_outsideSigner = signer;
    return 1;
}

// Any non-zero stored value reads as 1, so a stored 5 gives 1. Without a registry manager the
// default is the answer, and writeInt then drops the value silently.
int CSG_Module::readInt(const char* name, int defaultValue)
{
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    const int value = registry ? registry->GetProfileInt(QString::fromLatin1(kSignatureSection),
                                     QString::fromLatin1(name), defaultValue)
                               : defaultValue;
    return value ? 1 : 0;
}

void CSG_Module::writeInt(const char* name, BOOL value)
{
    if (IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr)
        registry->WriteProfileInt(
            QString::fromLatin1(kSignatureSection), QString::fromLatin1(name), value ? 1 : 0);
}

BOOL CSG_Module::IsInstantlySign()
{
    return readInt("InstantlySign", 1);
}
void CSG_Module::SetInstantlySign(BOOL value)
{
    writeInt("InstantlySign", value);
}
BOOL CSG_Module::IsNameSigned()
{
    return readInt("NameSigned", 0);
}
void CSG_Module::SetNameSigned(BOOL value)
{
    writeInt("NameSigned", value);
}
BOOL CSG_Module::IsOpenWithCheck()
{
    return readInt("OpenWithCheck", 0);
}
void CSG_Module::SetOpenWithCheck(BOOL value)
{
    writeInt("OpenWithCheck", value);
}
BOOL CSG_Module::IsShowNoCertPrompt()
{
    // The setter uses this same spelling of the key. Changing it would lose the values users have
    // already stored.
    return readInt("ShowNoCertPromet", 1);
}
void CSG_Module::SetShowNoCertPrompt(BOOL value)
{
    writeInt("ShowNoCertPromet", value);
}
BOOL CSG_Module::IsShowPESPDialog()
{
    return readInt("ShowPESPDialog", 1);
}
void CSG_Module::SetShowPESPDialog(BOOL value)
{
    writeInt("ShowPESPDialog", value);
}

QString CSG_Module::GetDefaultSigner()
{
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    return registry ? registry->GetProfileString(QString::fromLatin1(kSignatureSection),
                          QStringLiteral("DefaultSigner"), QString())
                    : QString();
}

void CSG_Module::SetDefaultSigner(const QString& value)
{
    if (IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr)
        registry->WriteProfileString(
            QString::fromLatin1(kSignatureSection), QStringLiteral("DefaultSigner"), &value);
}

QString CSG_Module::GetDefaultSigStyles()
{
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    return registry ? registry->GetProfileString(QString::fromLatin1(kSignatureSection),
                          QStringLiteral("DefaultSigStyles"), QString())
                    : QString();
}

void CSG_Module::SetDefaultSigStyles(const QString& value)
{
    if (IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr)
        registry->WriteProfileString(
            QString::fromLatin1(kSignatureSection), QStringLiteral("DefaultSigStyles"), &value);
}

int CSG_Module::MessageBox(const QString& text, unsigned style, const QString& caption,
    void* checkBox, int value, PDE_HWND owner)
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    return ui ? ui->MessageBox(text, style, caption, checkBox, value, owner) : 0;
}

// A host folder of /data/app gives /data/app/Signature/, with the missing slash added. Without a
// host folder the result is the relative path Signature/, which is then made under the current
// directory.
QString& CSG_Module::GetSignatureFolder(QString& out)
{
    out.clear();
    if (m_app)
        m_app->GetAppDataFolder(out);
    if (!out.isEmpty() && !out.endsWith(u'/'))
        out += u'/';
    out += QStringLiteral("Signature/");
    QDir().mkpath(out);
    return out;
}

const Bitmap* CSG_Module::GetPageBitmap(CPE_CorePage* page)
{
    if (!page)
        return nullptr;
    // A stored null counts as a hit, so a page that failed is not rendered again until
    // ClearPageBitmaps.
    const auto found = m_pageBitmaps.find(page);
    if (found != m_pageBitmaps.end())
        return found->second.get();
    std::unique_ptr<Bitmap> result;
    try {
        const qx::pdfcore::Document& doc = page->document();
        const int index = page->index();
        const qx::pdfcore::Rect box = qx::pdfcore::pageBox(doc, index, qx::pdfcore::PageBox::Crop);
        const int rotation = qx::pdfcore::pageRotation(doc, index);
        // A page turned by 90 or 270 degrees swaps its sides: a 612 by 792 crop box needs a bitmap
        // of 792 by 612.
        const bool turned = rotation == 90 || rotation == 270;
        const float width = turned ? box.y1 - box.y0 : box.x1 - box.x0;
        const float height = turned ? box.x1 - box.x0 : box.y1 - box.y0;
        qx::pdfcore::RenderOptions options;
        options.matrix = qx::pdfcore::pageToDevice(doc, index, 1.0f);
        // Sizes round to the nearest pixel and never fall below 1: 595.28 gives 595, 841.89 gives
        // 842 and 0.3 gives 1.
        options.clip = qx::pdfcore::IntRect {
            0, 0, std::max(1, int(width + 0.5f)), std::max(1, int(height + 0.5f))};
        options.flags = qx::pdfcore::RenderAnnotations | qx::pdfcore::RenderFormFields;
        options.background = 0xffffffff;
        qx::pdfcore::RenderJob job(doc, index, options);
        ++m_pageRenders;
        if (job.continueRendering(m_pageRenderSliceMs) == qx::pdfcore::RenderStatus::Done)
            result = std::make_unique<Bitmap>(job.takeBitmap());
        else
            job.cancel();
        if (result && result->isNull())
            result.reset();
    } catch (const qx::pdfcore::PdfError&) {
        result.reset();
    }
    // Taken before the move below, which leaves result empty.
    const Bitmap* answer = result.get();
    // The key is the page's address. The cache must be cleared before a page object goes away, or
    // a new page at that address would get the old bitmap.
    m_pageBitmaps[page] = std::move(result);
    return answer;
}

void CSG_Module::ClearPageBitmaps()
{
    m_pageBitmaps.clear();
}

CPDE_UndoImpl* CSG_Module::GetUndo()
{
    auto* undo = m_app ? dynamic_cast<CPDE_UndoModule*>(m_app->GetModuleByName("Undo")) : nullptr;
    return undo ? undo->GetUndo() : nullptr;
}

IPDE_Module* CreateSignatureModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    CSG_Module* module = CSG_Module::Create(app);
    if (module)
        module->Load(instance, app);
    return module;
}

// Unlike CSG_Module::Create, this makes nothing when the module is not loaded.
CSG_Module* GetSignatureModule(IPDE_App* app)
{
    return app ? dynamic_cast<CSG_Module*>(app->GetModuleByName(kSignatureModuleName)) : nullptr;
}
