/*
 * Puts a page thumbnail view, with a band of zoom and page-command buttons above it, into a
 * docking panel, and keeps one panel object per document and parent window. The handler creates
 * and finds the panel objects, while a panel builds its widget only when it is first shown, so the
 * calls that reach for the thumbnails first check that they exist. Button and menu commands go
 * straight to the thumbnail view, after which the band is brought up to date. View changes in the
 * active document and page-organizer events travel the other way, through the panel into the
 * thumbnails. The current panel recorded by the handler decides whose selection feeds the page
 * properties.
 */
#include "navigation/thumbnails/pages_panel_handler.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "navigation/thumbnails/thumb_view.h"
#include "pdfcore/boundary.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QMenu>
#include <QMetaObject>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

using qx::pdfcore::Document;

namespace {
constexpr int kTitleString = 19905;
constexpr int kIconImage = 545;
// Bit masks passed to CheckPermission: 8 is bit 4 and 1024 is bit 11 of the PDF permission flags,
// counting from 1.
constexpr std::uint32_t kPermModify = 8;
constexpr std::uint32_t kPermAssemble = 1024;
}  // namespace

// ---- CPDE_PagesPanelView ----

CPDE_PagesPanelView::CPDE_PagesPanelView(
    CPDE_PagesPanelWnd* panel, Document* document, QWidget* parent)
    : QWidget(parent)
    , m_thumbs(new CPDE_ThumbView(panel, document, this))
{
    m_thumbs->show();
    IPDE_App* app = panel ? panel->GetApp() : nullptr;
    // The page organizer's own names where its table has them.
    auto text = [app](int id, const char* fallback) {
        // The result of LoadString is judged only by whether the text is empty, so a missing
        // application and a missing string both end in the English fallback.
        QString out;
        if (app)
            app->LoadString(out, nullptr, QByteArrayLiteral("PageOrganizer_DLL"), id);
        return out.isEmpty() ? QString::fromLatin1(fallback) : out;
    };
    m_zoomOut = addBandButton(
        QStringLiteral("\u2212"), QStringLiteral("Zoom Out"), CPDE_ThumbView::kCmdZoomOut);
    m_zoomIn =
        addBandButton(QStringLiteral("+"), QStringLiteral("Zoom In"), CPDE_ThumbView::kCmdZoomIn);
    // Command 0 means that no click handler is connected; the button only opens its menu.
    m_pages = addBandButton(QStringLiteral("Pages"), QStringLiteral("Page commands"), 0);
    m_pages->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_pages);
    // A textId of 0 skips the string table and uses the fallback as the label, as for Swap or
    // Print.
    const struct {
        int command;
        int textId;
        const char* fallback;
    } entries[] = {
        {CPDE_ThumbView::kCmdInsertFromFile, 19726, "Insert From File"},
        {CPDE_ThumbView::kCmdInsertBlank, 19727, "Insert Blank Page"},
        {CPDE_ThumbView::kCmdDelete, 19728, "Delete"},
        {CPDE_ThumbView::kCmdExtract, 19729, "Extract"},
        {CPDE_ThumbView::kCmdReplace, 19730, "Replace"},
        {CPDE_ThumbView::kCmdSwap, 0, "Swap"},
        {CPDE_ThumbView::kCmdDuplicate, 0, "Duplicate"},
        {CPDE_ThumbView::kCmdMove, 0, "Move"},
        {CPDE_ThumbView::kCmdCrop, 19732, "Crop"},
        {CPDE_ThumbView::kCmdRotate, 19733, "Rotate"},
        {CPDE_ThumbView::kCmdSplit, 19731, "Split Document"},
        {CPDE_ThumbView::kCmdPrint, 0, "Print"},
    };
    for (const auto& entry : entries) {
        QAction* action = m_menu->addAction(entry.textId ? text(entry.textId, entry.fallback)
                                                         : QString::fromLatin1(entry.fallback));
        // UpdateBand reads the command back from this data to decide whether the entry is enabled,
        // so an action added without it would be tested as command 0.
        action->setData(entry.command);
        // Copied to a local because the lambda outlives the entries array, which ends with the
        // constructor.
        const int command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] {
            m_thumbs->RunCommand(command);
            UpdateBand();
        });
    }
    // The selection may have changed since the last command, so the entries are checked again just
    // before the menu opens.
    connect(m_menu, &QMenu::aboutToShow, this, &CPDE_PagesPanelView::UpdateBand);
    m_pages->setMenu(m_menu);
    UpdateBand();
}

QToolButton* CPDE_PagesPanelView::addBandButton(
    const QString& text, const QString& tip, int command)
{
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    if (command) {
        connect(button, &QToolButton::clicked, this, [this, command] {
            m_thumbs->RunCommand(command);
            UpdateBand();
        });
    }
    return button;
}

// Needs both zoom buttons and the menu to exist, which is why the constructor calls it last. The
// zoom buttons depend on IsCommandEnabled alone; menu entries must also pass commandReady.
void CPDE_PagesPanelView::UpdateBand()
{
    m_zoomOut->setEnabled(m_thumbs->IsCommandEnabled(CPDE_ThumbView::kCmdZoomOut));
    m_zoomIn->setEnabled(m_thumbs->IsCommandEnabled(CPDE_ThumbView::kCmdZoomIn));
    // An entry that would do nothing (Swap or an insertion without a focused page) is grey.
    for (QAction* action : m_menu->actions()) {
        const int command = action->data().toInt();
        action->setEnabled(m_thumbs->IsCommandEnabled(command) && m_thumbs->commandReady(command));
    }
}

void CPDE_PagesPanelView::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter(this).fillRect(rect(), Qt::white);
}

// Places the children by hand, as there is no layout object. With a button side of s, Zoom Out
// starts at x = 2, Zoom In at s + 4 and Pages at 2s + 6, leaving 2 pixels between buttons and
// above and below them.
void CPDE_PagesPanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The buttons sit in the white band, from the left.
    const int side = kBandHeight - 4;
    int x = 2;
    for (QToolButton* button : {m_zoomOut, m_zoomIn}) {
        button->setGeometry(x, 2, side, side);
        x += side + 2;
    }
    // The Pages button is at least square but grows to fit its text.
    m_pages->setGeometry(x, 2, std::max(side, m_pages->sizeHint().width()), side);
    // The height is clamped at 0, since a pane lower than the band would otherwise give a negative
    // one.
    m_thumbs->setGeometry(0, kBandHeight, width(), std::max(0, height() - kBandHeight));
    m_thumbs->show();
}

void CPDE_PagesPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateBand();
    m_thumbs->setGeometry(0, kBandHeight, width(), std::max(0, height() - kBandHeight));
    m_thumbs->show();
}

// ---- CPDE_PagesPanelWnd ----

CPDE_PagesPanelWnd::CPDE_PagesPanelWnd(
    IPDE_App* app, Document* document, PDE_HWND parent, CPagesPanelHandler* handler)
    : m_app(app)
    , m_document(document)
    , m_parent(parent)
    , m_handler(handler)
{}

// The view's Qt parent is the docking window, not this object, so it has to be deleted here: its
// thumbnail view was given a pointer to this panel and must not outlive it. Deleting null is
// harmless when the panel was never shown.
CPDE_PagesPanelWnd::~CPDE_PagesPanelWnd()
{
    delete m_view.data();
}

// Does nothing when the view already exists, so Show can call it each time. The 300 by 400 size is
// only a starting size, and the view stays hidden until Show.
void CPDE_PagesPanelWnd::CreatePanelView()
{
    // Without its docking window the view would become a window of its own.
    if (m_view || !m_parent)
        return;
    m_view = new CPDE_PagesPanelView(this, m_document, m_parent);
    m_view->setGeometry(0, 0, 300, 400);
    m_view->hide();
    m_view->ThumbView()->InitThumbnails();
}

CPDE_ThumbView* CPDE_PagesPanelWnd::ThumbView() const
{
    return m_view ? m_view->ThumbView() : nullptr;
}

void CPDE_PagesPanelWnd::Show()
{
    // Must be read before CreatePanelView, which sets m_view; afterwards a new view could not be
    // told from an old one.
    const bool created = !m_view;
    CreatePanelView();
    if (!m_view)
        return;
    m_view->show();
    CPDE_ThumbView* thumbs = ThumbView();
    // The pages may have been loaded or changed since the window was made.
    if (created)
        thumbs->InitThumbnails();
    else
        thumbs->Refresh();
    // Scroll to the current page once the pane has laid the view out.
    QPointer<CPDE_ThumbView> target(thumbs);
    // The queued call runs only when control is back in the event loop. The view may be destroyed
    // by then, hence the QPointer test.
    QMetaObject::invokeMethod(
        thumbs,
        [target, created] {
            if (target)
                target->ShowCurrentPage(created);
        },
        Qt::QueuedConnection);
}

// Returns 1 only when the thumbnails were told to follow, and 0 without a view, for a document
// that is not the active one, or when no current page can be found. The page argument counts only
// with a custom viewer, which passes an empty visible area; otherwise the page index and visible
// rectangle come from the current page view.
BOOL CPDE_PagesPanelWnd::OnViewChanged(int page)
{
    CPDE_ThumbView* thumbs = ThumbView();
    IPDE_PEDocument* active = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!thumbs || !active || active->GetPDFDocument() != m_document)
        return 0;
    if (active->GetCustomViewer()) {
        thumbs->FollowView(page, {});
        return 1;
    }
    IPDE_DocView* view = active->GetCurrentDocView();
    IPDE_PageView* pageView = view ? view->GetCurrentPageView() : nullptr;
    IPDE_PEPage* corePage = pageView ? pageView->GetPage() : nullptr;
    if (!corePage)
        return 0;
    qx::pdfcore::Rect visible;
    pageView->GetVisiblePageRect(visible);
    thumbs->FollowView(corePage->GetPageIndex(), visible);
    return 1;
}

void CPDE_PagesPanelWnd::SetRotation(int quarterTurns)
{
    if (CPDE_ThumbView* thumbs = ThumbView())
        thumbs->SetViewRotation(quarterTurns);
}

// Leaves out untouched when the view has not been made, so the caller's earlier contents remain.
void CPDE_PagesPanelWnd::GetSelectedPages(std::vector<std::uint32_t>& out)
{
    if (CPDE_ThumbView* thumbs = ThumbView())
        out = thumbs->GetSortedSelection();
}

// Null until the panel has been shown for the first time, as no widget exists before that.
PDE_HWND CPDE_PagesPanelWnd::GetHwnd()
{
    return m_view.data();
}

void CPDE_PagesPanelWnd::Refresh()
{
    if (CPDE_ThumbView* thumbs = ThumbView())
        thumbs->Refresh();
}

// ---- CPagesPanelSelHandler ----

BOOL CPagesPanelSelHandler::CanDelete(IPDE_PEDocument* doc, void* obj)
{
    (void)obj;
    // The document must have more than one page, and either of the two permissions is enough. A
    // one-page document gives 0 whatever its permissions.
    return m_app && m_app->GetPOMgr() && doc && doc->GetPageCount() > 1 &&
            (doc->CheckPermission(kPermModify) || doc->CheckPermission(kPermAssemble))
        ? 1
        : 0;
}

BOOL CPagesPanelSelHandler::CanSelectAll(IPDE_PEDocument* doc, void* obj)
{
    (void)doc;
    (void)obj;
    return 1;
}

BOOL CPagesPanelSelHandler::CanDeselectAll(IPDE_PEDocument* doc, void* obj)
{
    (void)doc;
    (void)obj;
    return 1;
}

// ---- CPagesPanel_POEventHandler ----

void CPagesPanel_POEventHandler::refresh(IPDE_PEDocument* doc, bool soon)
{
    // A deferred refresh needs a pages panel whose thumbnails exist; in the other cases the
    // panel's own Refresh is called, which does nothing for a pages panel without a view.
    if (!doc || !m_handler)
        return;
    IPDE_PanelWnd* wnd = m_handler->GetCurrentPanelWnd(doc->GetPDFDocument());
    auto* pages = dynamic_cast<CPDE_PagesPanelWnd*>(wnd);
    if (CPDE_ThumbView* thumbs = soon && pages ? pages->ThumbView() : nullptr)
        thumbs->RefreshSoon();
    else if (wnd)
        wnd->Refresh();
}

// ---- CPagesPanelHandler ----

CPagesPanelHandler::~CPagesPanelHandler()
{
    // The panels hold a pointer to this handler, so they go first, while it is still whole.
    m_panelWnds.Clear();
    // The application was given a raw pointer in Init, and the object behind it is freed when the
    // members are destroyed, so it is withdrawn before that.
    if (m_app && m_selection)
        m_app->UnregisterSelectionHandler(m_selection.get());
    if (m_app && m_poEvents)
        m_app->UnregisterPOEventHandler(m_poEvents.get());
}

int CPagesPanelHandler::Init(IPDE_App* app)
{
    m_app = app;
    if (!app)
        return 0;
    // Registered once, whatever the number of calls.
    if (!m_selection) {
        m_selection = std::make_unique<CPagesPanelSelHandler>(app, this);
        app->RegisterSelectionHandler(m_selection.get());
    }
    if (!m_properties) {
        m_properties =
            std::make_unique<qx::navigation::ObjectPropertySource>(QByteArrayLiteral("Page"),
                QStringLiteral("Page Properties"), [this] { return SelectedPages(); });
        qx::navigation::RegisterPropertySource(
            app, qx::navigation::kBoxTypePage, m_properties.get());
    }
    if (!m_poEvents) {
        m_poEvents = std::make_unique<CPagesPanel_POEventHandler>(app, this);
        // The first successful pass returns the result of this registration; later calls with an
        // application find everything in place and return 1.
        return app->RegisterPOEventHandler(m_poEvents.get());
    }
    return 1;
}

// Resolves the selection at the moment of the call: active document, its current panel, then that
// panel's thumbnails. A gap anywhere in this chain gives an empty list.
std::vector<qx::pdfcore::Object> CPagesPanelHandler::SelectedPages() const
{
    std::vector<qx::pdfcore::Object> out;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    CPDE_PagesPanelWnd* wnd = pdf ? m_panelWnds.Current(pdf) : nullptr;
    CPDE_ThumbView* thumbs = wnd ? wnd->ThumbView() : nullptr;
    if (!thumbs)
        return out;
    const int count = doc->GetPageCount();
    // Indexes are zero-based, and those past the end are dropped: with 5 pages, a selection of 1,
    // 4 and 7 yields pages 1 and 4. Pages whose dictionary comes back null are skipped too.
    for (std::uint32_t index : thumbs->GetSortedSelection())
        if (int(index) < count)
            if (const qx::pdfcore::Object page = qx::pdfcore::coreCall(qx::pdfcore::Object(),
                    [&] { return qx::pdfcore::pageDictionary(*pdf, int(index)); });
                !page.isNull())
                out.push_back(page);
    return out;
}

bool CPagesPanelHandler::ShowPropertiesMenu(CPDE_PagesPanelWnd* wnd, const QPoint& globalPos)
{
    if (!wnd)
        return false;
    // SelectedPages looks up the document's current panel, so the panel that was clicked has to
    // become current before the menu opens.
    m_panelWnds.SetCurrent(wnd->GetDocument(), wnd->GetParent());
    return qx::navigation::ShowPropertiesMenu(
        m_app, qx::navigation::kBoxTypePage, globalPos, wnd->ThumbView());
}

QString& CPagesPanelHandler::GetTitle(QString& out)
{
    return m_app ? m_app->LoadString(out, nullptr, "QelPDF", kTitleString) : out;
}

QString& CPagesPanelHandler::GetDescription(QString& out)
{
    out = QStringLiteral("Pages Panel");
    return out;
}

QString& CPagesPanelHandler::GetTooltip(QString& out)
{
    return GetTitle(out);
}

IPDE_PanelWnd* CPagesPanelHandler::CreatePanelWnd(Document* doc, PDE_HWND parent)
{
    // The thumbnail view (its viewer reads every page's size) is made when the panel is first
    // shown, not before the document's first page is drawn.
    auto wnd = std::make_unique<CPDE_PagesPanelWnd>(m_app, doc, parent, this);
    // Ownership moves into m_panelWnds; the returned pointer is for use only, and the panel is
    // removed through DestroyPanelWnd or when the handler is destroyed.
    return m_panelWnds.Add(std::move(wnd));
}

IPDE_PanelWnd* CPagesPanelHandler::FindPanelWnd(Document* doc, PDE_HWND parent)
{
    return m_panelWnds.Find(doc, parent);
}

void CPagesPanelHandler::DestroyPanelWnd(Document* doc, PDE_HWND parent)
{
    m_panelWnds.Destroy(doc, parent);
}

qx::pdfcore::Bitmap* CPagesPanelHandler::GetIcon()
{
    // Loaded on first request and then reused. While the result is null, the next call tries
    // again.
    if (!m_icon && m_app)
        m_icon = m_app->LoadCachedImage(nullptr, kIconImage);
    return m_icon;
}

void CPagesPanelHandler::SetCurrentPanelWnd(Document* doc, PDE_HWND parent)
{
    m_panelWnds.SetCurrent(doc, parent);
}

IPDE_PanelWnd* CPagesPanelHandler::GetCurrentPanelWnd(Document* doc)
{
    return m_panelWnds.Current(doc);
}
