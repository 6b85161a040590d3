/*
 * Connects the host's mouse, key and selection events to one text selection engine per document.
 * Loading the module installs a factory that makes a DocumentEngine for a document and, when there
 * is an app, registers the tool and the selection handler. A mouse event reaches the tool, which
 * finds the engine by going from page view to doc view to document; the engine reads text pages
 * and page views back through its DocumentAdapter. The document holds the engine as an untyped
 * selection object, so the code that stores that pointer and the code that reads it must agree on
 * its type.
 */
#include "view/text_select_module.h"

#include "document/document_impl.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_view_facade.h"
#include "viewer/text_page.h"
#include "viewer/text_select.h"

#include <map>
#include <memory>

namespace {

constexpr char kToolName[] = "Select Text";
constexpr char kSelectionName[] = "Text";
constexpr int kPermissionCopy = 16;

// The engine's view of one document facade. Text pages are made here (the page facades keep
// none) and dropped when the pages change.
class DocumentAdapter : public ITextSelectDocument {
public:
    explicit DocumentAdapter(IPDE_PEDocument* doc)
        : m_doc(doc)
    {}
    void SetEngine(IReader_TextSelectTool* engine) { m_engine = engine; }
    // Destroys the cached pages, which the map owns, so pointers obtained from the cache earlier
    // must not be used afterwards.
    void ResetTextPages() { m_textPages.clear(); }

    int CountPages() override { return m_doc->GetPageCount(); }
    IReader_TextPage* GetTextPage(int page) override
    {
        return DocumentTextPage(m_doc, page, m_textPages);
    }
    ITextSelectPageView* GetPageView(int page) override
    {
        // Without a current doc view the document's first one is used; the result is null when the
        // document has no view at all.
        IPDE_DocView* view = m_doc->GetCurrentDocView();
        if (!view && m_doc->CountDocViews() > 0)
            view = m_doc->GetDocView(0);
        return view ? TextSelectViewOf(view->GetPageView(page)) : nullptr;
    }
    void ClearSelection() override
    {
        // Dropping the document's selection can lead back here through
        // TextSelectionHandler::OnDeselect. The flag makes a nested call return at once, and
        // OnDeselect reads it through IsClearing so that it does not ask the engine to clear
        // again.
        if (m_clearing)
            return;
        m_clearing = true;
        m_doc->ClearSelection(1);
        m_clearing = false;
    }
    bool IsTextSelectionCurrent() override
    {
        // The name alone is not enough: the selected object must also be this document's own
        // engine.
        return m_doc->GetSelectionHandlerName() == kSelectionName &&
            m_doc->GetSelection() == m_engine;
    }
    // The pointer goes out as IReader_TextSelectTool*, and the selection handler has to cast it
    // back to exactly that type first.
    void SetTextSelection() override { m_doc->SetSelection(kSelectionName, m_engine); }
    bool CanCopy() override { return m_doc->CheckPermission(kPermissionCopy) != 0; }
    Qt::KeyboardModifiers KeyboardModifiers() override
    {
        return QGuiApplication::keyboardModifiers();
    }
    bool IsClearing() const { return m_clearing; }

private:
    IPDE_PEDocument* m_doc;
    IReader_TextSelectTool* m_engine = nullptr;
    std::map<int, std::unique_ptr<IReader_TextPage>> m_textPages;
    bool m_clearing = false;
};

// Holds the adapter as a base class because bases are constructed in order, before members.
// DocumentEngine lists it first, so the adapter exists when CPDE_TextSelectTool's constructor
// takes its address, and it is destroyed after that base. As a plain member it would be
// constructed too late.
struct AdapterHolder {
    explicit AdapterHolder(IPDE_PEDocument* doc)
        : adapter(doc)
    {}
    DocumentAdapter adapter;
};

// The engine of one document with the adapter it reads the document through.
class DocumentEngine : private AdapterHolder, public CPDE_TextSelectTool {
public:
    explicit DocumentEngine(IPDE_PEDocument* doc)
        : AdapterHolder(doc)
        , CPDE_TextSelectTool(&adapter)
    {
        // Closes the circle between the two: the adapter needs the engine pointer to set and
        // recognise the selection, and can get it only once the engine's bases are constructed.
        adapter.SetEngine(this);
    }
    int OnPagesChanged() override
    {
        // The engine handles the change while the cached text pages still exist; dropping them
        // first would invalidate pages it may still refer to.
        const int result = CPDE_TextSelectTool::OnPagesChanged();
        adapter.ResetTextPages();
        return result;
    }
    bool IsClearing() const { return adapter.IsClearing(); }
};

// Returns null as soon as one link of the chain is missing, including for a null page view.
IReader_TextSelectTool* engineOf(IPDE_PageView* pv)
{
    IPDE_DocView* view = pv ? pv->GetDocView() : nullptr;
    IPDE_PEDocument* doc = view ? view->GetDocument() : nullptr;
    return doc ? doc->GetTextSelectTool() : nullptr;
}

// The tool: page-window presses, moves and releases go to the engine.
class SelectTextTool : public IPDE_Tool {
public:
    QByteArray GetName() override { return QByteArrayLiteral("Select Text"); }
    BOOL KeepOnDocumentSwitch() override { return 1; }
    BOOL IsTracking() override { return m_tracking; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        IReader_TextSelectTool* engine = engineOf(pv);
        ITextSelectPageView* tv = TextSelectViewOf(pv);
        // A press without an engine or a selectable page view is refused with 0 and starts no
        // tracking. Moves and releases, by contrast, report 1 even when there is nothing to
        // forward.
        if (!engine || !tv)
            return 0;
        m_tracking = true;
        engine->OnLButtonDown(tv, pt.x(), pt.y(), false);
        return 1;
    }
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        IReader_TextSelectTool* engine = engineOf(pv);
        if (ITextSelectPageView* tv = TextSelectViewOf(pv); engine && tv)
            engine->OnMouseMove(tv, pt.x(), pt.y());
        return 1;
    }
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        // Cleared before the lookup, so that tracking ends even when the release comes without an
        // engine or page view.
        m_tracking = false;
        IReader_TextSelectTool* engine = engineOf(pv);
        if (ITextSelectPageView* tv = TextSelectViewOf(pv); engine && tv)
            engine->OnLButtonUp(tv, pt.x(), pt.y());
        return 1;
    }
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        IReader_TextSelectTool* engine = engineOf(pv);
        if (ITextSelectPageView* tv = TextSelectViewOf(pv); engine && tv)
            engine->OnLButtonDblClk(tv, pt.x(), pt.y());
        return 1;
    }
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        IReader_TextSelectTool* engine = engineOf(pv);
        ITextSelectPageView* tv = TextSelectViewOf(pv);
        return engine && tv ? engine->OnRButtonUp(tv, pt.x(), pt.y()) : 0;
    }

private:
    BOOL m_tracking = 0;
};

// The document selection "Text": the engine of the document is the selected object.
class TextSelectionHandler : public IPDE_SelectionHandler {
public:
    QByteArray GetName() override { return QByteArrayLiteral("Text"); }
    void OnDeselect(IPDE_PEDocument*, void* obj, BOOL) override
    {
        // The cast takes two steps because DocumentEngine has several bases and the interface need
        // not lie at its start. Going from void* straight to DocumentEngine* could give a wrong
        // address. The handler relies on objects selected under "Text" being DocumentEngine
        // instances.
        auto* engine = static_cast<DocumentEngine*>(static_cast<IReader_TextSelectTool*>(obj));
        if (engine && !engine->IsClearing())
            engine->ClearSelection();
    }
    BOOL OnKeyDown(IPDE_PEDocument*, void* obj, unsigned key, unsigned flags) override
    {
        auto* engine = static_cast<IReader_TextSelectTool*>(obj);
        return engine && engine->OnKeyDown(int(key), flags, false);
    }
};

class CPDE_TextSelModule : public IPDE_Module {
public:
    BOOL Load(PDE_HINSTANCE, IPDE_App* app) override
    {
        m_app = app;
        // The factory pairs creation with disposal: an engine made by the first function is given
        // up through Release() by the second. It is installed even when app is null.
        CPE_DocumentImpl::SetTextSelectToolFactory(
            {[](IPDE_PEDocument* doc) -> IReader_TextSelectTool* {
                 return new DocumentEngine(doc);
             },
                [](IReader_TextSelectTool* engine) { engine->Release(); }});
        if (app) {
            app->RegisterTool(&m_tool);
            app->RegisterSelectionHandler(&m_selection);
        }
        return 1;
    }
    void Release() override
    {
        if (m_app)
            m_app->UnregisterSelectionHandler(&m_selection);
        CPE_DocumentImpl::SetTextSelectToolFactory({});
        // The module must have been made with new, and nothing may touch it after this call.
        delete this;
    }
    QByteArray GetName() override { return QByteArrayLiteral("Select Text"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}

private:
    IPDE_App* m_app = nullptr;
    SelectTextTool m_tool;
    TextSelectionHandler m_selection;
};

}  // namespace

IPDE_Module* CreateTextSelModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CPDE_TextSelModule>(instance, app);
}
