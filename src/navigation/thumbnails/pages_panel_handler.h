// The navigation panel "Pages": its handler, which keeps one panel window object per (document,
// docking window); the panel window object, which owns the panel view; the panel view, a white
// band over the thumbnail view; and the selection and page-organizer handlers it registers.
#pragma once

#include "host/handlers.h"
#include "navigation/object_source.h"
#include "navigation/panel_wnd_list.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class CPagesPanelHandler;
class CPDE_PagesPanelView;
class CPDE_ThumbView;
class QMenu;
class QToolButton;

class CPDE_PagesPanelWnd : public IPDE_PanelWnd {
public:
    CPDE_PagesPanelWnd(IPDE_App* app, qx::pdfcore::Document* document, PDE_HWND parent,
        CPagesPanelHandler* handler);
    ~CPDE_PagesPanelWnd() override;
    CPDE_PagesPanelWnd(const CPDE_PagesPanelWnd&) = delete;
    CPDE_PagesPanelWnd& operator=(const CPDE_PagesPanelWnd&) = delete;

    // Makes the panel view (hidden) in the parent window when there is none.
    void CreatePanelView();
    CPDE_PagesPanelView* PanelView() const { return m_view.data(); }
    CPDE_ThumbView* ThumbView() const;
    IPDE_App* GetApp() const { return m_app; }
    qx::pdfcore::Document* GetDocument() const { return m_document; }
    PDE_HWND GetParent() const { return m_parent; }
    CPagesPanelHandler* GetHandler() const { return m_handler; }

    // ---- IPDE_PanelWnd ----
    BOOL OnViewChanged(int page) override;
    void Show() override;
    void SetRotation(int quarterTurns) override;
    void GetSelectedPages(std::vector<std::uint32_t>& out) override;
    PDE_HWND GetHwnd() override;
    void Refresh() override;

private:
    QPointer<CPDE_PagesPanelView> m_view;
    IPDE_App* m_app;
    qx::pdfcore::Document* m_document;
    QPointer<QWidget> m_parent;
    CPagesPanelHandler* m_handler;
};

// The panel's window: white, with the thumbnail view 27 pixels below its top. It takes every
// command sent to it, so the thumbnails' commands go to the thumbnail view's own window.
class CPDE_PagesPanelView : public QWidget {
public:
    static constexpr int kBandHeight = 27;
    CPDE_PagesPanelView(
        CPDE_PagesPanelWnd* panel, qx::pdfcore::Document* document, QWidget* parent);
    CPDE_ThumbView* ThumbView() const { return m_thumbs; }
    // The band's buttons: zoom out, zoom in and the page-command menu.
    QToolButton* ZoomOutButton() const { return m_zoomOut; }
    QToolButton* ZoomInButton() const { return m_zoomIn; }
    QToolButton* PagesButton() const { return m_pages; }
    // Enables the band's buttons and menu entries by the view's command rules.
    void UpdateBand();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* addBandButton(const QString& text, const QString& tip, int command);

    CPDE_ThumbView* m_thumbs;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_pages = nullptr;
    QMenu* m_menu = nullptr;
};

class CPagesPanelSelHandler : public IPDE_SelectionHandler {
public:
    CPagesPanelSelHandler(IPDE_App* app, CPagesPanelHandler* handler)
        : m_app(app)
        , m_handler(handler)
    {}
    QByteArray GetName() override { return QByteArrayLiteral("Pages"); }
    BOOL CanDelete(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanSelectAll(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanDeselectAll(IPDE_PEDocument* doc, void* obj) override;

private:
    IPDE_App* m_app;
    CPagesPanelHandler* m_handler;
};

// Refreshes the document's thumbnails after the page organizer changed its pages.
class CPagesPanel_POEventHandler : public IReader_POEventHandler {
public:
    CPagesPanel_POEventHandler(IPDE_App* app, CPagesPanelHandler* handler)
        : m_app(app)
        , m_handler(handler)
    {}
    void OnPagesInserted(IPDE_PEDocument* doc, Value, int) override { refresh(doc); }
    void OnPagesDeleted(IPDE_PEDocument* doc, int, int) override { refresh(doc); }
    void OnPagesReplaced(IPDE_PEDocument* doc, Value, Value, Value) override { refresh(doc); }
    void OnPagesSwapped(IPDE_PEDocument* doc, int, int) override { refresh(doc); }
    void OnPageRotated(IPDE_PEDocument* doc, int, int) override { refresh(doc, true); }
    void OnPageChanged(
        IPDE_PEDocument* doc, int, const qx::pdfcore::Rect*, const qx::pdfcore::Rect*) override
    {
        refresh(doc, true);
    }
    void OnPagesMoved(IPDE_PEDocument* doc, int, Value) override { refresh(doc); }

private:
    // `soon`: once the event loop runs again (the page count stays).
    void refresh(IPDE_PEDocument* doc, bool soon = false);
    IPDE_App* m_app;
    CPagesPanelHandler* m_handler;
};

class CPagesPanelHandler : public IPDE_PanelHandler {
public:
    CPagesPanelHandler() = default;
    ~CPagesPanelHandler() override;
    CPagesPanelHandler(const CPagesPanelHandler&) = delete;
    CPagesPanelHandler& operator=(const CPagesPanelHandler&) = delete;

    IPDE_App* GetApp() const { return m_app; }
    int CountPanelWnds() const { return m_panelWnds.Count(); }
    // The dictionaries of the pages selected in the active document's current panel window.
    std::vector<qx::pdfcore::Object> SelectedPages() const;
    // The "Properties" context command of a panel window's thumbnails: the window becomes its
    // document's current one and the property box shows the page type.
    bool ShowPropertiesMenu(CPDE_PagesPanelWnd* wnd, const QPoint& globalPos);
    IRP_PropertySource* GetPropertySource() const { return m_properties.get(); }

    // ---- IPDE_PanelHandler ----
    int Init(IPDE_App* app) override;
    QByteArray GetName() override { return QByteArrayLiteral("Pages"); }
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
    IPDE_App* m_app = nullptr;
    qx::pdfcore::Bitmap* m_icon = nullptr;  // the host's cached image
    std::unique_ptr<CPagesPanelSelHandler> m_selection;
    qx::navigation::PanelWndList<CPDE_PagesPanelWnd> m_panelWnds;
    std::unique_ptr<CPagesPanel_POEventHandler> m_poEvents;
    std::unique_ptr<qx::navigation::ObjectPropertySource> m_properties;
};
