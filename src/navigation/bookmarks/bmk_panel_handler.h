// The navigation panel "Bookmark": its handler, which keeps one bookmark tree object per
// document and one panel window object per (document, docking window); the panel window
// object, which owns the tree view; and the selection handler that takes the document's
// selection after a bookmark click, so that the editing commands turn off.
#pragma once

#include "host/handlers.h"
#include "navigation/bookmarks/bookmark_tree.h"
#include "navigation/object_source.h"
#include "navigation/panel_wnd_list.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class CBmkPanelHandler;
class CPDE_BmkPanelTreeView;

class CPDE_BmkPanelWnd : public IPDE_PanelWnd {
public:
    CPDE_BmkPanelWnd(qx::pdfcore::Document* document, PDE_HWND parent, CBmkPanelHandler* handler);
    ~CPDE_BmkPanelWnd() override;
    CPDE_BmkPanelWnd(const CPDE_BmkPanelWnd&) = delete;
    CPDE_BmkPanelWnd& operator=(const CPDE_BmkPanelWnd&) = delete;

    // Makes the tree view (hidden) in the parent window when there is none.
    void CreateTreeView();
    CPDE_BmkPanelTreeView* TreeView() const;
    qx::pdfcore::Document* GetDocument() const { return m_document; }
    PDE_HWND GetParent() const { return m_parent; }
    CBmkPanelHandler* GetHandler() const { return m_handler; }

    // ---- IPDE_PanelWnd ----
    // Every showing rebuilds the tree from the outline.
    void Show() override;
    PDE_HWND GetHwnd() override;

private:
    QPointer<CPDE_BmkPanelTreeView> m_view;
    qx::pdfcore::Document* m_document;
    QPointer<QWidget> m_parent;
    CBmkPanelHandler* m_handler;
};

class CBmkPanelSelHandler : public IPDE_SelectionHandler {
public:
    CBmkPanelSelHandler(IPDE_App* app, CBmkPanelHandler* handler)
        : m_app(app)
        , m_handler(handler)
    {}
    // The interface's answers (nothing to copy, cut, delete or select) are this handler's.
    QByteArray GetName() override { return QByteArrayLiteral("Bookmark"); }

private:
    IPDE_App* m_app;
    CBmkPanelHandler* m_handler;
};

class CBmkPanelHandler : public IPDE_PanelHandler {
public:
    CBmkPanelHandler() = default;
    ~CBmkPanelHandler() override;
    CBmkPanelHandler(const CBmkPanelHandler&) = delete;
    CBmkPanelHandler& operator=(const CBmkPanelHandler&) = delete;

    IPDE_App* GetApp() const { return m_app; }
    // The outline of a document with a panel window: null when the document has none.
    qx::pdfcore::Object GetFirstChild(
        qx::pdfcore::Document* document, const qx::pdfcore::Object& parent) const;
    qx::pdfcore::Object GetNextSibling(
        qx::pdfcore::Document* document, const qx::pdfcore::Object& bookmark) const;
    int CountPanelWnds() const { return m_panelWnds.Count(); }
    // The bookmarks selected in the active document's current panel window.
    std::vector<qx::pdfcore::Object> SelectedBookmarks() const;
    // The "Properties" context command of a panel window's tree: the window becomes its
    // document's current one and the property box shows the bookmark type.
    bool ShowPropertiesMenu(CPDE_BmkPanelWnd* wnd, const QPoint& globalPos);
    IRP_PropertySource* GetPropertySource() const { return m_properties.get(); }

    // ---- IPDE_PanelHandler ----
    int Init(IPDE_App* app) override;
    QByteArray GetName() override { return QByteArrayLiteral("Bookmark"); }
    QString& GetTitle(QString& out) override;
    QString& GetDescription(QString& out) override;
    QString& GetTooltip(QString& out) override;
    IPDE_PanelWnd* CreatePanelWnd(qx::pdfcore::Document* doc, PDE_HWND parent) override;
    IPDE_PanelWnd* FindPanelWnd(qx::pdfcore::Document* doc, PDE_HWND parent) override;
    void DestroyPanelWnd(qx::pdfcore::Document* doc, PDE_HWND parent) override;
    qx::pdfcore::Bitmap* GetIcon() override;
    void SetCurrentPanelWnd(qx::pdfcore::Document* doc, PDE_HWND parent) override;
    IPDE_PanelWnd* GetCurrentPanelWnd(qx::pdfcore::Document* doc) override;

private:
    const CPDE_BookmarkTree* treeOf(qx::pdfcore::Document* document) const;

    IPDE_App* m_app = nullptr;
    qx::pdfcore::Bitmap* m_icon = nullptr;  // the host's cached image
    std::unique_ptr<CBmkPanelSelHandler> m_selection;
    std::unique_ptr<qx::navigation::ObjectPropertySource> m_properties;
    std::map<qx::pdfcore::Document*, std::unique_ptr<CPDE_BookmarkTree>> m_trees;
    qx::navigation::PanelWndList<CPDE_BmkPanelWnd> m_panelWnds;
};
