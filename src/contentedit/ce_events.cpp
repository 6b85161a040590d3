/*
 * Finishes open content edits around events that change, save, print or close a document, and
 * carries paragraph records across page changes. The handlers look the module up through the
 * application at the time of the event and pass the document to the tool that is current. Work
 * before a change releases that tool first, so the paragraph store is read or emptied only after
 * the tool has let go. For a changed or rotated page, CapturePage moves the records out of the
 * store into maps keyed by document and page index. The page-load event later hands the page to
 * RestorePage, which binds the records to the new objects and returns them to the store.
 * ClearPending drops what is still waiting when the document closes.
 */
#include "contentedit/ce_events.h"

#include "contentedit/ce_add_text_tool.h"
#include "contentedit/ce_content_undo.h"
#include "contentedit/ce_image_tool.h"
#include "contentedit/ce_module.h"
#include "document/document.h"
#include "document/document_impl.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"

using qx::pdfcore::PageObjectType;
using qx::pdfcore::TextObject;

namespace {

// Gives null for a null application, for a name that finds nothing and for a module of another
// type, so callers have a single check to make. The pointer is fetched anew for an event and not
// kept.
CPDE_CE_Module* moduleOf(IPDE_App* app)
{
    return app ? dynamic_cast<CPDE_CE_Module*>(app->GetModuleByName("EditContent")) : nullptr;
}

// A null tool is never current. Without that test a tool the module does not have would match an
// application with no current tool, as null equals null.
bool isCurrent(IPDE_App* app, IPDE_Tool* tool)
{
    return app && tool && app->GetCurrentTool() == tool;
}

// Clears the selection by setting null under the edit tool's selection name; a null document is
// ignored.
void resetEditSelection(IPDE_PEDocument* doc)
{
    if (doc)
        doc->SetSelection("Edit Touchup", nullptr);
}

}  // namespace

namespace qx::contentedit {

void ReleaseToolsFromDocument(IPDE_App* app, IPDE_PEDocument* doc)
{
    CPDE_CE_Module* module = moduleOf(app);
    IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr;
    if (!module || !tool)
        return;
    // The tools are compared as IPDE_Tool pointers, the type GetCurrentTool returns. At most one
    // branch runs, so a tool that is not current keeps its state, and a null document is passed on
    // as it is.
    if (tool == static_cast<IPDE_Tool*>(module->m_editTool))
        module->m_editTool->ReleaseDocument(doc);
    else if (tool == static_cast<IPDE_Tool*>(module->m_addTextTool))
        module->m_addTextTool->ReleaseDocument(doc);
    else if (tool == static_cast<IPDE_Tool*>(module->m_imageTool))
        module->m_imageTool->ReleaseDocument(doc);
}

}  // namespace qx::contentedit

using qx::contentedit::ReleaseToolsFromDocument;

// ---- application

void CPDE_CE_AppEventHandler::OnUpdateUIText()
{
    moduleOf(m_app);
}

void CPDE_CE_AppEventHandler::OnEnterFullScreen()
{
    // The edit tool is released here whether or not it is current, with null in place of one
    // document.
    if (CPDE_CE_Module* module = moduleOf(m_app); module && module->m_editTool)
        module->m_editTool->ReleaseDocument(nullptr);
}

void CPDE_CE_AppEventHandler::OnEnterReadMode()
{
    OnEnterFullScreen();
}

// ---- documents and pages

void CPDE_CE_DocEventHandler::RemoveParagraphStreams(IPDE_PEDocument* doc)
{
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf)
        return;
    const int count = pdf->pageCount();
    for (int i = 0; i < count; ++i) {
        qx::pdfcore::Object dict;
        // A page whose dictionary cannot be read is passed over, so one bad page does not keep the
        // streams of the later pages in the file.
        try {
            dict = qx::pdfcore::pageDictionary(*pdf, i);
        } catch (...) {
            continue;
        }
        if (dict.isNull())
            continue;
        for (const char* key : {"xmlParaInfo", "xmlParaLinks"}) {
            if (!dict.contains(key))
                continue;
            // The stream stays in the object table, unreferenced: its data goes with the key.
            qx::pdfcore::Object stream = dict.get(key);
            if (stream.isStream())
                stream.writeStream(QByteArray(), qx::pdfcore::StreamEncoding::None);
            dict.remove(key);
        }
    }
}

// The tool lets go first, while the paragraphs it may still need are in the store. The pending
// pages go too: their keys hold the bare document pointer, and a document created later at the
// same address would otherwise match them.
void CPDE_CE_DocEventHandler::OnDocumentWillClose(IPDE_PEDocument* doc)
{
    CPDE_CE_Module* module = moduleOf(m_app);
    ReleaseToolsFromDocument(m_app, doc);
    if (module && module->m_paraStore)
        module->m_paraStore->RemoveDocumentParagraphs(doc);
    if (m_pageOrganizer)
        m_pageOrganizer->ClearPending(doc);
}

void CPDE_CE_DocEventHandler::OnDocumentClosed(IPDE_PEDocument* doc)
{
    ReleaseToolsFromDocument(m_app, doc);
}

void CPDE_CE_DocEventHandler::OnWillSave(IPDE_PEDocument* doc)
{
    CPDE_CE_Module* module = moduleOf(m_app);
    // The image tool's pages of this document are written before every save.
    if (module && module->m_imageTool && module->m_imageTool->HasSelection())
        module->m_imageTool->ReleaseDocument(doc);
    // From here on some tool must be current, whichever it is; with none, the paragraph streams
    // stay in the pages.
    if (!m_app || !m_app->GetCurrentTool() || !module)
        return;
    RemoveParagraphStreams(doc);
    if (isCurrent(m_app, module->m_editTool)) {
        module->m_editTool->ReleaseDocument(doc);
        resetEditSelection(doc);
    } else if (isCurrent(m_app, module->m_addTextTool)) {
        module->m_addTextTool->ReleaseDocument(doc);
    }
}

void CPDE_CE_DocEventHandler::OnDocumentSaved(IPDE_PEDocument* doc)
{
    CPDE_CE_Module* module = moduleOf(m_app);
    if (!module || !m_app || !m_app->GetCurrentTool())
        return;
    if (isCurrent(m_app, module->m_editTool)) {
        module->m_editTool->ReleaseDocument(doc);
        resetEditSelection(doc);
    } else if (isCurrent(m_app, module->m_addTextTool)) {
        module->m_addTextTool->ReleaseDocument(doc);
    }
}

void CPDE_CE_DocEventHandler::OnDocumentActivated(CPE_Document* doc)
{
    CPDE_CE_Module* module = moduleOf(m_app);
    // The tools work with the facade, not with the CPE_Document of the event, so a document
    // without one activates nothing.
    IPDE_PEDocument* facade = doc ? doc->GetFacade() : nullptr;
    if (!module || !facade)
        return;
    if (isCurrent(m_app, module->m_editTool))
        module->m_editTool->ActivateForDocument(facade);
    else if (isCurrent(m_app, module->m_addTextTool))
        module->m_addTextTool->ActivateForDocument(facade);
    else if (isCurrent(m_app, module->m_imageTool))
        module->m_imageTool->ActivateForDocument(facade);
}

void CPDE_CE_DocEventHandler::OnDocumentDeactivated(IPDE_PEDocument* doc)
{
    ReleaseToolsFromDocument(m_app, doc);
}

void CPDE_CE_DocEventHandler::OnWillPrint(void* printTarget)
{
    // The print command passes the printed document.
    auto* doc = static_cast<IPDE_PEDocument*>(printTarget);
    // The pointer comes untyped, so it reaches the tools only after the application has recognised
    // it as an open document.
    if (doc && m_app && m_app->IsDocumentOpen(doc))
        ReleaseToolsFromDocument(m_app, doc);
}

// The view events bring a view that is not used; the active document stands in for it, and only
// while the edit tool is current.
void CPDE_CE_DocEventHandler::ResetEditSelectionOfActive()
{
    CPDE_CE_Module* module = moduleOf(m_app);
    IPDE_PEDocument* active = m_app ? m_app->GetActiveDocument() : nullptr;
    if (module && active && isCurrent(m_app, module->m_editTool))
        resetEditSelection(active);
}

void CPDE_CE_DocEventHandler::OnViewCreated(IPDE_DocView*)
{
    ResetEditSelectionOfActive();
}

void CPDE_CE_DocEventHandler::OnViewDestroyed(IPDE_DocView*)
{
    ResetEditSelectionOfActive();
}

void CPDE_CE_DocEventHandler::OnPageLoaded(IPDE_PEPage* page, std::intptr_t)
{
    // This is the second half of CapturePage: a page with nothing pending passes through
    // RestorePage unchanged.
    if (m_pageOrganizer)
        m_pageOrganizer->RestorePage(page);
}

// ---- page organizer

void CPDE_CE_POEventHandler::ResetEditSelection(IPDE_PEDocument* doc)
{
    CPDE_CE_Module* module = moduleOf(m_app);
    if (module && isCurrent(m_app, module->m_editTool))
        resetEditSelection(doc);
}

void CPDE_CE_POEventHandler::OnWillInsertPages(IPDE_PEDocument* doc, int, Value)
{
    ReleaseToolsFromDocument(m_app, doc);
}

void CPDE_CE_POEventHandler::OnWillSwapPages(IPDE_PEDocument* doc, int, int)
{
    ReleaseToolsFromDocument(m_app, doc);
}

void CPDE_CE_POEventHandler::OnWillExtractPages(IPDE_PEDocument* doc, Value, Value)
{
    ReleaseToolsFromDocument(m_app, doc);
}

void CPDE_CE_POEventHandler::OnWillDeletePages(IPDE_PEDocument* doc, int index, int count)
{
    ReleaseToolsFromDocument(m_app, doc);
    CPDE_CE_Module* module = moduleOf(m_app);
    if (!doc || !module || !module->m_paraStore)
        return;
    // Runs before the deletion, while the indexes still name the pages to go. With index 2 and
    // count 3 it visits pages 4, 3 and 2.
    for (int i = index + count - 1; i >= index; --i) {
        if (IPDE_PEPage* page = doc->GetPage(i))
            module->m_paraStore->RemovePageParagraphs(doc, page);
    }
}

void CPDE_CE_POEventHandler::OnWillReplacePages(IPDE_PEDocument* doc, Value index, Value, Value)
{
    ReleaseToolsFromDocument(m_app, doc);
    CPDE_CE_Module* module = moduleOf(m_app);
    if (!doc || !module || !module->m_paraStore)
        return;
    // The records go for the first replaced page and for the pages after it up to the end: index 3
    // in a document of 10 pages clears pages 3 to 9.
    for (int i = int(index); i < doc->GetPageCount(); ++i) {
        if (IPDE_PEPage* page = doc->GetPage(i))
            module->m_paraStore->RemovePageParagraphs(doc, page);
    }
}

void CPDE_CE_POEventHandler::OnWillChangePage(
    IPDE_PEDocument* doc, int index, const qx::pdfcore::Rect*, const qx::pdfcore::Rect*)
{
    // The release must come before the capture, so that the records are copied after the tool has
    // ended its edit. The boxes are not used, which lets OnWillRotatePage pass null for them.
    ReleaseToolsFromDocument(m_app, doc);
    CapturePage(doc, index);
}

void CPDE_CE_POEventHandler::OnWillRotatePage(IPDE_PEDocument* doc, int index, int)
{
    OnWillChangePage(doc, index, nullptr, nullptr);
}

void CPDE_CE_POEventHandler::OnPagesInserted(IPDE_PEDocument* doc, Value, int)
{
    ResetEditSelection(doc);
}

void CPDE_CE_POEventHandler::OnPagesDeleted(IPDE_PEDocument* doc, int, int)
{
    ResetEditSelection(doc);
}

void CPDE_CE_POEventHandler::OnPagesReplaced(IPDE_PEDocument* doc, Value, Value, Value)
{
    ResetEditSelection(doc);
}

void CPDE_CE_POEventHandler::OnPagesSwapped(IPDE_PEDocument* doc, int, int)
{
    ResetEditSelection(doc);
}

void CPDE_CE_POEventHandler::OnPageRotated(IPDE_PEDocument* doc, int, int)
{
    ResetEditSelection(doc);
}

void CPDE_CE_POEventHandler::OnPageChanged(
    IPDE_PEDocument* doc, int, const qx::pdfcore::Rect*, const qx::pdfcore::Rect*)
{
    ResetEditSelection(doc);
}

void CPDE_CE_POEventHandler::OnPagesExtracted(IPDE_PEDocument* doc, Value, Value)
{
    ResetEditSelection(doc);
}

// ---- pending pages

void CPDE_CE_POEventHandler::CapturePage(IPDE_PEDocument* doc, int pageIndex)
{
    // Moves the records of one page from the store to the pending maps. When there is nothing to
    // copy, the store and an earlier pending entry stay as they are.
    CPDE_CE_Module* module = moduleOf(m_app);
    IPDE_PEPage* page = doc ? doc->GetPage(pageIndex) : nullptr;
    if (!module || !module->m_paraStore || !page)
        return;
    CPDE_CE_ParaStructStore* store = module->m_paraStore;
    CPDE_CE_ParaList copy;
    if (!store->CopyPageParagraphs(doc, page, copy, false))
        return;
    if (const qx::pdfcore::PageObjectList* objects = store->PageObjects(doc, page))
        RefreshObjectsFromPositions(*objects, copy);
    // Render modes are kept by object index, because the object pointers need not outlive the
    // page's old content. A missing object is noted as -1, which RestorePage skips. The two lists
    // of a record are walked in step, up to the end of the shorter one.
    std::map<int, int> modes;
    for (const CPDE_CE_ParaRecord& r : copy) {
        for (size_t k = 0; k < r.objects.size() && k < r.indices.size(); ++k) {
            const TextObject* object = r.objects[k];
            modes[r.indices[k]] = object ? object->text.renderMode : -1;
        }
    }
    const Key key {doc, pageIndex};
    m_records[key] = std::move(copy);
    m_textModes[key] = std::move(modes);
    // Comes last, after the copy and the modes have been read from what the store held.
    store->RemovePageParagraphs(doc, page);
}

// Acts only on a page that is already pending. The old entry is erased first, so if CapturePage
// finds nothing to copy the page is no longer pending.
void CPDE_CE_POEventHandler::RecapturePage(IPDE_PEDocument* doc, int pageIndex)
{
    const Key key {doc, pageIndex};
    if (!m_records.count(key))
        return;
    m_records.erase(key);
    m_textModes.erase(key);
    CapturePage(doc, pageIndex);
}

void CPDE_CE_POEventHandler::ForgetPage(IPDE_PEDocument* doc, int pageIndex)
{
    m_records.erase({doc, pageIndex});
    m_textModes.erase({doc, pageIndex});
}

void CPDE_CE_POEventHandler::RestorePage(IPDE_PEPage* page)
{
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return;
    const Key key {doc, page->GetPageIndex()};
    auto found = m_records.find(key);
    if (found == m_records.end())
        return;
    // The entry is taken out of both maps before anything can fail, so a capture is used at most
    // once, even when the module or the page's objects are missing.
    CPDE_CE_ParaList records = std::move(found->second);
    std::map<int, int> modes = std::move(m_textModes[key]);
    m_records.erase(key);
    m_textModes.erase(key);
    CPDE_CE_Module* module = moduleOf(m_app);
    if (!module || !module->m_paraStore)
        return;
    CPDE_CE_ParaStructStore* store = module->m_paraStore;
    // The page's object list is read from its new content, then the records bound to it.
    store->RemovePageParagraphs(doc, page);
    qx::pdfcore::PageObjectList* objects = qx::contentedit::PageObjectsOf(m_app, doc, page);
    if (!objects)
        return;
    // The loop walks a copy, since the call is given the list itself to work on.
    for (const CPDE_CE_ParaRecord& r : CPDE_CE_ParaList(records))
        RefreshObjectsFromIndices(*objects, r.id, records);
    // Needs the objects bound above. If index 4 was captured with mode 3, the object now bound to
    // index 4 gets mode 3; one captured as -1 keeps the mode it was loaded with.
    for (CPDE_CE_ParaRecord& r : records) {
        for (size_t k = 0; k < r.objects.size() && k < r.indices.size(); ++k) {
            auto mode = modes.find(r.indices[k]);
            if (r.objects[k] && mode != modes.end() && mode->second >= 0)
                r.objects[k]->text.renderMode = mode->second;
        }
    }
    store->SetPageParagraphs(doc, page, false, &records);
}

void CPDE_CE_POEventHandler::ClearPending(IPDE_PEDocument* doc)
{
    if (!doc) {
        m_records.clear();
        m_textModes.clear();
        return;
    }
    // erase returns the next iterator, so the walk goes on after a removal. Both maps are swept,
    // to keep them in step.
    for (auto it = m_records.begin(); it != m_records.end();)
        it = it->first.first == doc ? m_records.erase(it) : std::next(it);
    for (auto it = m_textModes.begin(); it != m_textModes.end();)
        it = it->first.first == doc ? m_textModes.erase(it) : std::next(it);
}
