/*
 * Connects the bookmarks panel to the host: the handler creates, finds and drops panel windows by
 * document and docking window, and each window owns one tree view. Outline queries go through a
 * bookmark tree object kept per document, which its windows share. Init must run first, because it
 * stores the application that titles, icon and selection depend on. The property box gets its
 * bookmarks by calling back into SelectedBookmarks, which follows the active document to its
 * current panel window.
 */
#include "navigation/bookmarks/bmk_panel_handler.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "navigation/bookmarks/bmk_tree_view.h"

#include <algorithm>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {
constexpr int kTitleString = 19904;
constexpr int kIconImage = 231;
}  // namespace

// ---- CPDE_BmkPanelWnd ----

CPDE_BmkPanelWnd::CPDE_BmkPanelWnd(Document* document, PDE_HWND parent, CBmkPanelHandler* handler)
    : m_document(document)
    , m_parent(parent)
    , m_handler(handler)
{}

CPDE_BmkPanelWnd::~CPDE_BmkPanelWnd()
{
    // The QPointer turns null if Qt has already destroyed the view, for example along with a
    // parent widget, so nothing is deleted twice.
    delete m_view.data();
}

void CPDE_BmkPanelWnd::CreateTreeView()
{
    // Without its docking window the view would become a window of its own.
    if (m_view || !m_parent)
        return;
    m_view = new CPDE_BmkPanelTreeView(this, m_parent);
    m_view->setGeometry(0, 0, 300, 400);
    m_view->hide();
}

void CPDE_BmkPanelWnd::Show()
{
    // Makes up for a view that is missing, say because it was destroyed since creation; if the
    // docking window is gone too, there is still none and Show does nothing.
    CreateTreeView();
    if (!m_view)
        return;
    m_view->show();
    m_view->Rebuild();
}

CPDE_BmkPanelTreeView* CPDE_BmkPanelWnd::TreeView() const
{
    return m_view.data();
}

PDE_HWND CPDE_BmkPanelWnd::GetHwnd()
{
    return m_view.data();
}

// ---- CBmkPanelHandler ----

CBmkPanelHandler::~CBmkPanelHandler()
{
    // Panel windows go before the trees, since their views hold a path back to this handler and
    // its outline queries.
    m_panelWnds.Clear();
    m_trees.clear();
    // The application was given a raw pointer, so it has to let go before the unique_ptr member
    // frees the selection handler.
    if (m_app && m_selection)
        m_app->UnregisterSelectionHandler(m_selection.get());
}

int CBmkPanelHandler::Init(IPDE_App* app)
{
    m_app = app;
    m_selection = std::make_unique<CBmkPanelSelHandler>(app, this);
    // Created and registered once; a further Init keeps the existing source. The lambda captures
    // this, which is valid as long as the handler that owns the source.
    if (!m_properties) {
        m_properties =
            std::make_unique<qx::navigation::ObjectPropertySource>(QByteArrayLiteral("Bookmark"),
                QStringLiteral("Bookmark Properties"), [this] { return SelectedBookmarks(); });
        qx::navigation::RegisterPropertySource(
            app, qx::navigation::kBoxTypeBookmark, m_properties.get());
    }
    return app ? app->RegisterSelectionHandler(m_selection.get()) : 0;
}

QString& CBmkPanelHandler::GetTitle(QString& out)
{
    // Without an application out comes back unchanged, not emptied.
    return m_app ? m_app->LoadString(out, nullptr, "QelPDF", kTitleString) : out;
}

QString& CBmkPanelHandler::GetDescription(QString& out)
{
    out = QStringLiteral("Bookmark Panel");
    return out;
}

QString& CBmkPanelHandler::GetTooltip(QString& out)
{
    return GetTitle(out);
}

IPDE_PanelWnd* CBmkPanelHandler::CreatePanelWnd(Document* doc, PDE_HWND parent)
{
    // A second docking window for the same document finds the tree already there and shares it.
    if (!m_trees.count(doc))
        m_trees.emplace(doc, std::make_unique<CPDE_BookmarkTree>(doc));
    auto wnd = std::make_unique<CPDE_BmkPanelWnd>(doc, parent, this);
    // The view is made now but stays hidden and unfilled until Show.
    wnd->CreateTreeView();
    return m_panelWnds.Add(std::move(wnd));
}

IPDE_PanelWnd* CBmkPanelHandler::FindPanelWnd(Document* doc, PDE_HWND parent)
{
    return m_panelWnds.Find(doc, parent);
}

void CBmkPanelHandler::DestroyPanelWnd(Document* doc, PDE_HWND parent)
{
    m_panelWnds.Destroy(doc, parent);
}

qx::pdfcore::Bitmap* CBmkPanelHandler::GetIcon()
{
    // The image belongs to the host's cache and is not freed here; a null result is not
    // remembered, so the next call tries again.
    if (!m_icon && m_app)
        m_icon = m_app->LoadCachedImage(nullptr, kIconImage);
    return m_icon;
}

void CBmkPanelHandler::SetCurrentPanelWnd(Document* doc, PDE_HWND parent)
{
    m_panelWnds.SetCurrent(doc, parent);
}

IPDE_PanelWnd* CBmkPanelHandler::GetCurrentPanelWnd(Document* doc)
{
    return m_panelWnds.Current(doc);
}

const CPDE_BookmarkTree* CBmkPanelHandler::treeOf(Document* document) const
{
    auto it = m_trees.find(document);
    return it == m_trees.end() ? nullptr : it->second.get();
}

Object CBmkPanelHandler::GetFirstChild(Document* document, const Object& parent) const
{
    const CPDE_BookmarkTree* tree = treeOf(document);
    // A document that never had a panel window has no tree and yields a null object, just as the
    // end of the outline would.
    return tree ? tree->GetFirstChild(parent) : Object();
}

Object CBmkPanelHandler::GetNextSibling(Document* document, const Object& bookmark) const
{
    const CPDE_BookmarkTree* tree = treeOf(document);
    return tree ? tree->GetNextSibling(bookmark) : Object();
}

std::vector<Object> CBmkPanelHandler::SelectedBookmarks() const
{
    std::vector<Object> out;
    // Each step may come back null, and the chain then falls through to an empty list.
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    CPDE_BmkPanelWnd* wnd = pdf ? m_panelWnds.Current(pdf) : nullptr;
    CPDE_BmkPanelTreeView* view = wnd ? wnd->TreeView() : nullptr;
    CPDE_BmkTreeCtrl* tree = view ? view->Tree() : nullptr;
    if (!tree)
        return out;
    // Items without a record or whose bookmark is not a dictionary are skipped: three selected
    // items, one of them without a record, give two bookmarks.
    for (QTreeWidgetItem* item : tree->selectedItems())
        if (const CPDE_BmkTreeCtrl::ColorFont_BMDict* record = tree->FindRecord(item))
            if (record->bookmark.isDictionary())
                out.push_back(record->bookmark);
    return out;
}

bool CBmkPanelHandler::ShowPropertiesMenu(CPDE_BmkPanelWnd* wnd, const QPoint& globalPos)
{
    if (!wnd)
        return false;
    // Must come before the menu: SelectedBookmarks reads the document's current window, so
    // otherwise the properties could be those of a selection in another window.
    m_panelWnds.SetCurrent(wnd->GetDocument(), wnd->GetParent());
    CPDE_BmkPanelTreeView* view = wnd->TreeView();
    return qx::navigation::ShowPropertiesMenu(
        m_app, qx::navigation::kBoxTypeBookmark, globalPos, view ? view->Tree() : nullptr);
}
