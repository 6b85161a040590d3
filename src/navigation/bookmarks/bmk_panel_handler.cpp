#include "navigation/bookmarks/bmk_panel_handler.h"

#include "host/app.h"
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
    m_currentWnds.clear();
    m_panelWnds.clear();
    m_trees.clear();
    if (m_app && m_selection)
        m_app->UnregisterSelectionHandler(m_selection.get());
}

int CBmkPanelHandler::Init(IPDE_App* app)
{
    m_app = app;
    m_selection = std::make_unique<CBmkPanelSelHandler>(app, this);
    return app ? app->RegisterSelectionHandler(m_selection.get()) : 0;
}

QString& CBmkPanelHandler::GetTitle(QString& out)
{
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
    if (!m_trees.count(doc))
        m_trees.emplace(doc, std::make_unique<CPDE_BookmarkTree>(doc));
    auto wnd = std::make_unique<CPDE_BmkPanelWnd>(doc, parent, this);
    wnd->CreateTreeView();
    m_panelWnds.push_back(std::move(wnd));
    return m_panelWnds.back().get();
}

std::vector<std::unique_ptr<CPDE_BmkPanelWnd>>::iterator CBmkPanelHandler::findWnd(
    Document* doc, PDE_HWND parent)
{
    return std::find_if(m_panelWnds.begin(), m_panelWnds.end(),
        [&](const auto& wnd) { return wnd->GetDocument() == doc && wnd->GetParent() == parent; });
}

IPDE_PanelWnd* CBmkPanelHandler::FindPanelWnd(Document* doc, PDE_HWND parent)
{
    auto it = findWnd(doc, parent);
    return it == m_panelWnds.end() ? nullptr : it->get();
}

void CBmkPanelHandler::DestroyPanelWnd(Document* doc, PDE_HWND parent)
{
    auto it = findWnd(doc, parent);
    if (it == m_panelWnds.end())
        return;
    // The document's current window must not outlive it.
    auto current = m_currentWnds.find(doc);
    if (current != m_currentWnds.end() && current->second == it->get())
        m_currentWnds.erase(current);
    m_panelWnds.erase(it);
}

qx::pdfcore::Bitmap* CBmkPanelHandler::GetIcon()
{
    if (!m_icon && m_app)
        m_icon = m_app->LoadCachedImage(nullptr, kIconImage);
    return m_icon;
}

void CBmkPanelHandler::SetCurrentPanelWnd(Document* doc, PDE_HWND parent)
{
    auto it = findWnd(doc, parent);
    if (it != m_panelWnds.end())
        m_currentWnds[doc] = it->get();
}

IPDE_PanelWnd* CBmkPanelHandler::GetCurrentPanelWnd(Document* doc)
{
    auto it = m_currentWnds.find(doc);
    return it == m_currentWnds.end() ? nullptr : it->second;
}

const CPDE_BookmarkTree* CBmkPanelHandler::treeOf(Document* document) const
{
    auto it = m_trees.find(document);
    return it == m_trees.end() ? nullptr : it->second.get();
}

Object CBmkPanelHandler::GetFirstChild(Document* document, const Object& parent) const
{
    const CPDE_BookmarkTree* tree = treeOf(document);
    return tree ? tree->GetFirstChild(parent) : Object();
}

Object CBmkPanelHandler::GetNextSibling(Document* document, const Object& bookmark) const
{
    const CPDE_BookmarkTree* tree = treeOf(document);
    return tree ? tree->GetNextSibling(bookmark) : Object();
}
