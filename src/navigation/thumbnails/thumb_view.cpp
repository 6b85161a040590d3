/*
 * Shows a document's pages as a scrolling grid of thumbnails and turns mouse, keyboard and command
 * input into selection, navigation in the main view and page-organizer calls. A page viewer lays
 * out and renders the pages; its events start and stop the timer that drives rendering, and
 * paintEvent draws its bitmap with selection, labels and marker on top. InitThumbnails or Refresh
 * creates the viewer, and Refresh must follow a change of the pages. Cell and page rectangles move
 * with scrolling, while the marker for the main view's visible part is stored with the scroll
 * offset added.
 */
#include "navigation/thumbnails/thumb_view.h"

#include "document/clipboard_documents.h"
#include "document/core_entry.h"
#include "host/app.h"
#include "host/page_organize_mgr.h"
#include "host/pe_document.h"
#include "host/print_mgr.h"
#include "navigation/thumbnails/pages_panel_handler.h"
#include "pdfcore/boundary.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

using qx::pdfcore::Rect;

namespace {
// Smallest width and height in pixels that resizeMarker leaves the marker.
constexpr int kMinMarker = 6;
// Side of the marker's resize corner, and depth of the border zone by which the marker is moved;
// see mousePressEvent.
constexpr int kCornerSize = 12;
constexpr int kPageStateKey = 4;  // the thumbnails' rendering; the main view's keys are lower
const QColor kBandColor(198, 204, 209);
const QColor kMarkerColor(0, 110, 240);

// Treats x1 and y1 as exclusive: x from 10 to 30 gives width 20, and QRect::right() then returns
// 29. The + 1 after right() and bottom() in the code below follows from that.
QRect toQRect(const qx::pdfcore::IntRect& r)
{
    return QRect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
}
}  // namespace

// Hands the viewer's events to the view.
class CPP_ViewerEventHandler : public IPDE_ViewerEventHandler {
public:
    explicit CPP_ViewerEventHandler(CPDE_ThumbView* view)
        : m_view(view)
    {}
    // A new bitmap starts as opaque white, so the space between the pages shows white when
    // paintEvent copies the bitmap.
    void OnBitmapCreated(QImage* bitmap) override { bitmap->fill(0xFFFFFFFFu); }
    void OnDrawPageBackground(QImage* bitmap, IPDE_ToRenderPage* page) override
    {
        m_view->drawPageFrame(bitmap, page);
    }
    void OnPageVisibility(IPDE_ToRenderPage* page, BOOL visible) override
    {
        m_view->onPageVisibility(page, visible != 0);
    }
    void OnPagesQueued() override { m_view->onPagesQueued(); }
    void OnRenderingFinished() override { m_view->onRenderingFinished(); }

private:
    // Not owned. The view owns this handler through m_events and takes it off the viewer in its
    // destructor.
    CPDE_ThumbView* m_view;
};

// Sets up the widget, its scroll bars and timers, but no viewer. The viewer comes later with
// EnsureViewer, which is why the scroll bar and timer callbacks test m_viewer before they use it.
CPDE_ThumbView::CPDE_ThumbView(
    CPDE_PagesPanelWnd* panel, qx::pdfcore::Document* document, QWidget* parent)
    : QWidget(parent)
    , m_panel(panel)
    , m_document(document)
    , m_labelFont(QStringLiteral("Arial"))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // paintEvent fills the whole exposed rectangle itself, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_labelFont.setPixelSize(14);
    m_labelFont.setWeight(QFont::Normal);

    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->hide();
    connect(m_vbar, &QScrollBar::valueChanged, this, [this](int y) {
        // The comparison stops needless scrolling: a bar that already shows the viewer's position
        // has nothing to change.
        if (m_viewer && y != m_viewer->GetScrollY())
            scrollTo(y);
    });
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int x) {
        if (m_viewer && x != m_viewer->GetScrollX()) {
            m_viewer->SetScrollX(x);
            update();
        }
    });

    // An interval of 0 fires whenever the event loop has dealt with its pending events, so
    // rendering goes on without blocking input.
    m_renderTimer.setInterval(0);
    connect(&m_renderTimer, &QTimer::timeout, this, [this] { onRenderTimer(); });
    m_historyTimer.setSingleShot(true);
    // Started again each time pages are queued, so continuous scrolling adds one history entry,
    // half a second after the last queueing, and not one per step.
    m_historyTimer.setInterval(500);
    connect(&m_historyTimer, &QTimer::timeout, this, [this] {
        if (m_viewer)
            m_viewer->PushViewHistory();
    });
    m_reloadTimer.setSingleShot(true);
    // Starting a running timer restarts it, so a burst of reload messages ends in a single reload
    // 50 ms after the last one.
    m_reloadTimer.setInterval(50);
    connect(&m_reloadTimer, &QTimer::timeout, this, [this] {
        if (!m_viewer)
            return;
        m_viewer->Invalidate();
        repaint();
    });
    // Started by mouse moves during a rubber band or a page drag. onEdgeScrollTimer stops it when
    // the pointer is outside the edge zones or the view can scroll no further.
    m_edgeTimer.setInterval(0);
    connect(&m_edgeTimer, &QTimer::timeout, this, [this] { onEdgeScrollTimer(); });
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(50);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        if (m_viewer)
            repaint();
    });
    // Other code finds the view through the document view it follows.
    IPDE_App* app = m_panel ? m_panel->GetApp() : nullptr;
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    // The cast matters: with several base classes the address of the IReader_ThumbnailView part
    // can differ from `this`. The destructor compares with the same cast.
    if (IPDE_DocView* view = active ? active->GetCurrentDocView() : nullptr)
        view->SetUserData(static_cast<IReader_ThumbnailView*>(this));
}

// Withdraws what the view has left with others before its members go: the user data of the
// document view, the selection list and rendering state of the document, and the event handler of
// the viewer.
CPDE_ThumbView::~CPDE_ThumbView()
{
    m_renderTimer.stop();
    IPDE_App* app = m_panel ? m_panel->GetApp() : nullptr;
    // The user data is cleared only if it still points to this view, so another thumbnail view
    // that has registered since then keeps its entry.
    if (IPDE_PEDocument* doc = document(); doc && app && app->IsDocumentOpen(doc))
        if (IPDE_DocView* view = doc->GetCurrentDocView();
            view && view->GetUserData() == static_cast<IReader_ThumbnailView*>(this))
            view->SetUserData(nullptr);
    if (IPDE_PEDocument* doc = document()) {
        // RebuildPages gave the document a pointer to the page list inside m_selection. That list
        // dies with this view, so the pointer must be withdrawn here.
        doc->SetSelectedPages(nullptr);
        doc->SetPageState(kPageStateKey, 0);
    }
    if (m_viewer) {
        // Detached before Release, so that no event raised while the viewer shuts down reaches a
        // view that is being destroyed.
        m_viewer->SetEventHandler(nullptr);
        m_viewer->Release();
        m_viewer = nullptr;
    }
}

// Looks the host's document up on each call and caches nothing. The result is null without a
// panel, an application or a host record for m_document, so callers must test it.
IPDE_PEDocument* CPDE_ThumbView::document() const
{
    IPDE_App* app = m_panel ? m_panel->GetApp() : nullptr;
    return app && m_document ? app->GetDocumentByPDFDoc(m_document) : nullptr;
}

// The area left for thumbnails. The vertical bar's width is taken off even when the bar is
// disabled, the horizontal bar's height only while that bar is visible. Neither side goes below 0.
QSize CPDE_ThumbView::clientSize() const
{
    const int w = width() - (m_vbar ? m_vbar->sizeHint().width() : 0);
    const int h = height() - (m_hbar && m_hbar->isVisible() ? m_hbar->sizeHint().height() : 0);
    return QSize(std::max(0, w), std::max(0, h));
}

void CPDE_ThumbView::layoutScrollBars()
{
    const QSize client = clientSize();
    m_vbar->setGeometry(client.width(), 0, width() - client.width(), client.height());
    m_hbar->setGeometry(0, client.height(), client.width(), height() - client.height());
}

// Creates the viewer if there is none yet and, on each call, passes on the current resolution and
// client size. The host document's content provider is preferred; without one the view makes its
// own and keeps it in m_ownProvider, as the viewer works from it. With a null document m_viewer
// stays null.
void CPDE_ThumbView::EnsureViewer()
{
    if (!m_viewer && m_document && !m_document->isNull()) {
        IPDE_PEDocument* doc = document();
        IPDE_ViewerContentProvider* provider = doc ? doc->GetRenderContentProvider() : nullptr;
        if (!provider) {
            m_ownProvider = std::make_unique<qx::viewer::DocumentContentProvider>(*m_document);
            provider = m_ownProvider.get();
        }
        m_viewer = ::CreateViewer(provider, 1, 0, 0);
        if (m_viewer) {
            m_events = std::make_unique<CPP_ViewerEventHandler>(this);
            m_viewer->SetEventHandler(m_events.get());
            m_viewer->SetRenderAnnots(1);
            IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
            // The double modulo brings negative turns into the range 0 to 3: -1 % 4 is -1 in C++,
            // adding 4 gives 3, and 3 % 4 stays 3.
            m_rotation = view ? ((view->GetRotation() % 4) + 4) % 4 : m_rotation;
            m_viewer->SetRotation(m_rotation);
        }
    }
    if (!m_viewer)
        return;
    m_viewer->SetResolution(logicalDpiX(), logicalDpiY());
    const QSize client = clientSize();
    m_viewer->SetViewSize(client.width(), client.height());
}

// Rebuilds the per-page lists from the document: the crop boxes, the display states, which start
// at 0, and the page count. They must change together, because CellRect and PageRect check an
// index against m_pageCount and the marker code then uses it in m_pageBoxes.
void CPDE_ThumbView::RebuildPages()
{
    if (IPDE_PEDocument* doc = document())
        doc->SetSelectedPages(&m_selection.Pages());
    m_pages.clear();
    m_pageBoxes.clear();
    m_pageCount = 0;
    if (m_document && !m_document->isNull()) {
        // A page the core cannot read keeps its place, empty.
        const int count = qx::pdfcore::coreCall(0, [&] { return m_document->pageCount(); });
        // All dictionaries in one walk of the page tree: page by page, every look-up walks
        // the tree again.
        std::vector<qx::pdfcore::Object> dicts =
            qx::pdfcore::coreCall(std::vector<qx::pdfcore::Object> {},
                [&] { return qx::pdfcore::pageDictionaries(*m_document); });
        // The list from the tree walk is used only if it has one entry per page. Otherwise an
        // entry could belong to another page, so the list is emptied and each box is looked up by
        // its index instead.
        if (dicts.size() != size_t(count))
            dicts.clear();
        for (int i = 0; i < count; ++i)
            m_pageBoxes.push_back(qx::pdfcore::coreCall(qx::pdfcore::Rect {}, [&] {
                return dicts.empty()
                    ? qx::pdfcore::pageBox(*m_document, i, qx::pdfcore::PageBox::Crop)
                    : qx::pdfcore::pageBoxOf(dicts[size_t(i)], qx::pdfcore::PageBox::Crop);
            }));
    }
    m_pageCount = int(m_pageBoxes.size());
    for (int i = 0; i < m_pageCount; ++i)
        m_pages.push_back({i, 0});
    // The current page may now lie past the end: index 9 becomes 4 when five pages remain, and 0
    // when none do.
    if (m_currentPage >= m_pageCount)
        m_currentPage = std::max(0, m_pageCount - 1);
}

// First set-up of the view. The zoom needs the viewer, and the scroll bars come after the zoom
// because the size of the laid-out document depends on it.
void CPDE_ThumbView::InitThumbnails()
{
    EnsureViewer();
    RebuildPages();
    if (m_viewer)
        m_viewer->SetZoom(1, CPDE_ThumbSelection::kStartZoom, -1, -1, 1);
    UpdateScrollBars();
    update();
}

// Joins several requests into one: the first queues a Refresh for the next turn of the event loop,
// and further ones return at once. A direct Refresh in between clears m_refreshQueued, so the
// queued call then does nothing. With `this` as the timer's context, the call is dropped if the
// view is destroyed first.
void CPDE_ThumbView::RefreshSoon()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshQueued)
            Refresh();
    });
}

// Brings the viewer and the per-page lists in line with the document at once. The scroll bars
// follow last, since their ranges come from the reloaded layout.
void CPDE_ThumbView::Refresh()
{
    m_refreshQueued = false;
    m_refresh = true;
    EnsureViewer();
    if (m_viewer)
        m_viewer->ReloadPages(1);
    RebuildPages();
    UpdateScrollBars();
    update();
}

// Turns the layout to the given number of quarter turns, brought into 0 to 3, so 5 and -3 both
// mean 1. The value is kept even without a viewer, and EnsureViewer falls back on it when the
// document has no view to ask.
void CPDE_ThumbView::SetViewRotation(int quarterTurns)
{
    const int r = ((quarterTurns % 4) + 4) % 4;
    if (r == m_rotation)
        return;
    m_rotation = r;
    // The marker was measured in the old layout. It stays empty, and so cannot be dragged, until
    // FollowView sets it again.
    m_marker = QRect();
    if (!m_viewer)
        return;
    m_viewer->SetRotation(r);
    UpdateScrollBars();
    ScrollPageIntoView(m_currentPage);
    update();
}

// Copies the viewer's document size and scroll position into the two bars. It has to run after
// each change of zoom, rotation, view size or pages, or the bars keep their old ranges.
void CPDE_ThumbView::UpdateScrollBars()
{
    if (!m_viewer)
        return;
    const QSize client = clientSize();
    // While signals are blocked, setRange and setValue cannot reach the valueChanged handlers,
    // which would scroll the viewer to a value clipped by a range that is only half updated.
    const QSignalBlocker blockV(m_vbar);
    const QSignalBlocker blockH(m_hbar);
    const int docW = m_viewer->GetDocWidth();
    const int docH = m_viewer->GetDocHeight();
    const bool wide = docW >= client.width() && docW > client.width();
    // Showing or hiding the horizontal bar changes the client height, so the viewer gets its new
    // size first and the client size is read again below.
    if (wide != m_hbar->isVisible()) {
        m_hbar->setVisible(wide);
        const QSize now = clientSize();
        m_viewer->SetViewSize(now.width(), now.height());
    }
    layoutScrollBars();
    const QSize size = clientSize();
    m_hbar->setEnabled(docW >= size.width() + 1);
    // The range is what sticks out of the client area: a document 500 wide in a client 400 wide
    // scrolls from 0 to 100, and a narrower one only has 0.
    m_hbar->setRange(0, std::max(0, docW - size.width()));
    m_hbar->setPageStep(size.width() + 1);
    m_hbar->setValue(m_viewer->GetScrollX());
    m_vbar->setEnabled(docH >= size.height() + 1);
    m_vbar->setRange(0, std::max(0, docH - size.height()));
    m_vbar->setPageStep(size.height() + 1);
    m_vbar->setValue(m_viewer->GetScrollY());
    const double zoom = m_viewer->GetZoom();
    // A line step is a twentieth of the client size times the zoom, but at least 1: a height of
    // 800 at zoom 0.125 gives int(0.125 * 40) = 5 pixels.
    m_lineStepY = std::max(1, int(zoom * (size.height() / 20)));
    m_lineStepX = std::max(1, int(zoom * (size.width() / 20)));
    m_vbar->setSingleStep(m_lineStepY);
    m_hbar->setSingleStep(m_lineStepX);
    m_viewer->Invalidate();
}

// Only starts a timer, so the caller never waits for painting. A reload also invalidates the
// viewer before the repaint, while a repaint shows what is already rendered. Other messages are
// ignored.
void CPDE_ThumbView::PostRenderMessage(int message)
{
    if (!m_viewer)
        return;
    if (message == kMsgReload)
        m_reloadTimer.start();
    else if (message == kMsgRepaint)
        m_repaintTimer.start();
}

double CPDE_ThumbView::Zoom() const
{
    return m_viewer ? m_viewer->GetZoom() : CPDE_ThumbSelection::kStartZoom;
}

int CPDE_ThumbView::ScrollY() const
{
    return m_viewer ? m_viewer->GetScrollY() : 0;
}

// Counts the pages from page 0 on whose cells have the same top. The result is at least 1, also
// for an empty document.
int CPDE_ThumbView::Columns() const
{
    // Pages that share the first page's row.
    const QRect first = CellRect(0);
    int columns = 0;
    while (columns < m_pageCount && CellRect(columns).top() == first.top())
        ++columns;
    return std::max(1, columns);
}

// The whole cell of a page, with its margin and label, relative to the client area at the current
// scroll position. An index out of range gives an empty rectangle.
QRect CPDE_ThumbView::CellRect(int page) const
{
    // Both counts are tested, because Refresh reloads the viewer before it rebuilds m_pageCount,
    // so for a moment an index can be valid for only one of them.
    if (!m_viewer || page < 0 || page >= m_pageCount || page >= m_viewer->GetPageCount())
        return {};
    qx::pdfcore::IntRect r;
    m_viewer->GetPage(page)->GetCellRect(r);
    return toQRect(r);
}

QRect& CPDE_ThumbView::GetPageRect(QRect& out, int page)
{
    out = PageRect(page);
    return out;
}

void CPDE_ThumbView::GetVisibleRange(int* first, int* last)
{
    const int count = int(m_pages.size());
    int i = 0;
    while (i < count && !m_pages[size_t(i)].displayed)
        ++i;
    if (i >= count)
        return;
    if (first)
        *first = i;
    while (i + 1 < count && m_pages[size_t(i + 1)].displayed)
        ++i;
    if (i + 1 < count && last)
        *last = i;
}

// Reaches the page through the active document's current view, and returns null as soon as a link
// of that chain is missing, for instance when the page has no page view. The page is parsed before
// its object is handed out.
CPE_CorePage* CPDE_ThumbView::GetCorePage(int page)
{
    IPDE_App* app = m_panel ? m_panel->GetApp() : nullptr;
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PageView* pageView = view ? view->GetPageView(page) : nullptr;
    IPDE_PEPage* pePage = pageView ? pageView->GetPage() : nullptr;
    if (!pePage)
        return nullptr;
    pePage->ParsePage();
    return pePage->GetPDFPage();
}

int CPDE_ThumbView::CountVisiblePages()
{
    return int(std::count_if(
        m_pages.begin(), m_pages.end(), [](const CPP_ViewPage& p) { return p.displayed != 0; }));
}

// The page image inside its cell, in the same coordinates as mouse positions. HitTestPage and the
// rubber band rely on that.
QRect CPDE_ThumbView::PageRect(int page) const
{
    if (!m_viewer || page < 0 || page >= m_pageCount || page >= m_viewer->GetPageCount())
        return {};
    qx::pdfcore::IntRect r;
    m_viewer->GetPage(page)->GetPageRect(r, 1);
    return toQRect(r);
}

// The bar takes the position read back from the viewer and not `y`, so the two agree wherever the
// viewer has settled. The blocked signal keeps the bar from calling back here.
void CPDE_ThumbView::scrollTo(int y)
{
    if (!m_viewer)
        return;
    m_viewer->SetScrollY(y, 0, 0);
    const QSignalBlocker block(m_vbar);
    m_vbar->setValue(m_viewer->GetScrollY());
    update();
}

// ---- rendering

void CPDE_ThumbView::onPagesQueued()
{
    // Marks the thumbnails as busy in the document. onRenderingFinished clears the same key, and
    // so does the destructor if the view goes before rendering ends.
    if (IPDE_PEDocument* doc = document())
        doc->SetPageState(kPageStateKey, 1);
    m_renderTimer.start();
    m_historyTimer.start();
}

void CPDE_ThumbView::onRenderingFinished()
{
    if (IPDE_PEDocument* doc = document()) {
        doc->CreatePageViews();
        doc->SetPageState(kPageStateKey, 0);
    }
    m_renderTimer.stop();
}

void CPDE_ThumbView::onRenderTimer()
{
    if (!m_viewer) {
        m_renderTimer.stop();
        return;
    }
    // The thumbnails wait while the main view renders.
    IPDE_PEDocument* doc = document();
    // Without a host document there is no main view to wait for. During a wait the timer keeps
    // running, so rendering resumes by itself.
    if (!doc || doc->IsPageStateClearBelow(kPageStateKey))
        m_viewer->ContinueRendering();
    update();
}

// Scrolls while a rubber band or page drag keeps the pointer near an edge: 10 pixels a tick in the
// top and bottom 20 pixels, 2 pixels a tick in the outer 5 at the left and right. The zones do not
// overlap, so one tick asks for one direction only. A client area too small to hold them has no
// zones, and the timer stops.
void CPDE_ThumbView::onEdgeScrollTimer()
{
    const QSize client = clientSize();
    const int w = client.width(), h = client.height();
    const QPoint p = m_last;
    int dx = 0, dy = 0;
    if (h > 40 && w > 10 && m_viewer && (m_band || m_pageDrag)) {
        const bool inner = p.x() >= 5 && p.x() < w - 5;
        if (inner && p.y() >= 0 && p.y() < 20)
            dy = -10;
        else if (inner && p.y() >= h - 20 && p.y() < h)
            dy = 10;
        else if (p.y() >= 20 && p.y() < h - 20 && p.x() >= 0 && p.x() < 5)
            dx = -2;
        else if (p.y() >= 20 && p.y() < h - 20 && p.x() >= w - 5 && p.x() < w)
            dx = 2;
    }
    if (dx == 0 && dy == 0) {
        m_edgeTimer.stop();
        return;
    }
    const int x0 = m_viewer->GetScrollX(), y0 = m_viewer->GetScrollY();
    m_viewer->ScrollBy(dx, dy, 0);
    // The distance really scrolled, which can be less than asked for at the end of the document.
    // Zero means there is nothing left to scroll, so the timer stops.
    const QPoint moved(m_viewer->GetScrollX() - x0, m_viewer->GetScrollY() - y0);
    if (moved.isNull()) {
        m_edgeTimer.stop();
        return;
    }
    // The rectangle keeps its start on the page.
    m_anchor -= moved;
    // The pointer may rest while the cells move under it, so the drop position has to be worked
    // out again without a mouse event.
    if (m_pageDrag)
        m_dropIndex = DropIndexAt(m_last);
    const QSignalBlocker blockV(m_vbar);
    const QSignalBlocker blockH(m_hbar);
    m_vbar->setValue(m_viewer->GetScrollY());
    m_hbar->setValue(m_viewer->GetScrollX());
    update();
}

// Passes only a change of `displayed` on to the document's page, so a repeated report of the same
// state does not begin or end its rendering twice. A null page counts as index -1 and is ignored.
void CPDE_ThumbView::onPageVisibility(IPDE_ToRenderPage* page, bool visible)
{
    const int index = page ? page->GetPageIndex() : -1;
    if (index < 0 || index >= int(m_pages.size()))
        return;
    const int before = m_pages[size_t(index)].displayed;
    m_pages[size_t(index)].displayed = visible ? 1 : 0;
    if (before == m_pages[size_t(index)].displayed)
        return;
    if (IPDE_PEDocument* doc = document())
        if (IPDE_PEPage* p = doc->GetPage(index)) {
            if (visible)
                p->BeginRendering();
            else
                p->EndRendering();
        }
}

// Draws a frame one pixel wide just outside the page image, so it hides nothing of the page: an
// image covering x from 10 to 29 gets its vertical lines at 9 and 30.
void CPDE_ThumbView::drawPageFrame(QImage* bitmap, IPDE_ToRenderPage* page)
{
    qx::pdfcore::IntRect r;
    page->GetPageRect(r, 0);
    const QRect frame = toQRect(r).adjusted(-1, -1, 0, 0);
    QPainter painter(bitmap);
    painter.setClipRect(QRect(QPoint(0, 0), clientSize()));
    const QLine edges[] = {
        {frame.topLeft(), frame.topRight() + QPoint(1, 0)},
        {frame.topLeft(), frame.bottomLeft() + QPoint(0, 1)},
        {frame.bottomLeft() + QPoint(0, 1), frame.bottomRight() + QPoint(1, 1)},
        {frame.topRight() + QPoint(1, 0), frame.bottomRight() + QPoint(1, 1)},
    };
    // Each edge is drawn twice: first in the button colour, then in black at 79 of 255, about 31
    // percent, which darkens whatever colour the palette gives.
    for (const QLine& edge : edges) {
        painter.setPen(palette().color(QPalette::Button));
        painter.drawLine(edge);
        painter.setPen(QColor(0, 0, 0, 79));
        painter.drawLine(edge);
    }
}

// Only the page image counts, not the cell's margin or label. A press there gives -1 and so starts
// a rubber band in mousePressEvent.
int CPDE_ThumbView::HitTestPage(const QPoint& point) const
{
    for (int i = 0; i < m_pageCount; ++i)
        if (PageRect(i).contains(point))
            return i;
    return -1;
}

// A cell that is cut off at the bottom scrolls just far enough to be seen; otherwise its top goes
// to the top of the view. Cells are relative to the scroll position, so ScrollY() is added: at
// scroll 100, a cell with bottom 449 in a client 400 high scrolls to 100 + 450 - 400 = 150.
void CPDE_ThumbView::ScrollPageIntoView(int page)
{
    const QRect cell = CellRect(page);
    const QRect client(QPoint(0, 0), clientSize());
    if (cell.isEmpty() || client.contains(cell))
        return;
    if (cell.bottom() >= client.height() && cell.top() >= 0)
        scrollTo(ScrollY() + cell.bottom() + 1 - client.height());
    else
        scrollTo(ScrollY() + cell.top());
}

// False at the largest step, 0.6667. The tolerance of 0.0001 absorbs any rounding in the zoom that
// the viewer reports.
bool CPDE_ThumbView::CanZoomIn() const
{
    return std::abs(Zoom() - CPDE_ThumbSelection::ZoomSteps().back()) >= 0.0001;
}

bool CPDE_ThumbView::CanZoomOut() const
{
    return std::abs(Zoom() - CPDE_ThumbSelection::ZoomSteps().front()) >= 0.0001;
}

void CPDE_ThumbView::ZoomIn()
{
    if (!m_viewer)
        return;
    m_viewer->SetZoom(1, CPDE_ThumbSelection::ZoomInFrom(m_viewer->GetZoom()), -1, -1, 1);
    // The marker is measured in pixels of the old zoom, so it is dropped until FollowView sets it
    // again.
    m_marker = QRect();
    UpdateScrollBars();
    update();
}

void CPDE_ThumbView::ZoomOut()
{
    if (!m_viewer)
        return;
    m_viewer->SetZoom(1, CPDE_ThumbSelection::ZoomOutFrom(m_viewer->GetZoom()), -1, -1, 1);
    m_marker = QRect();
    UpdateScrollBars();
    update();
}

namespace {

using PageList = IReader_PageOrganizeMgr::PageList;

// Releases a finished print manager when the document runs its notifications.
class CPP_ReleasePrintMgr : public IPDE_Notify {
public:
    explicit CPP_ReleasePrintMgr(IReader_PrintMgr* mgr)
        : m_mgr(mgr)
    {}
    void Notify() override
    {
        if (m_mgr)
            m_mgr->Release();
        // Cleared so that a second Notify, which printSelection makes itself, does not release the
        // manager twice.
        m_mgr = nullptr;
    }

private:
    IReader_PrintMgr* m_mgr;
};

}  // namespace

IReader_PageOrganizeMgr* CPDE_ThumbView::organizer() const
{
    IPDE_App* app = m_panel ? m_panel->GetApp() : nullptr;
    return app ? app->GetPOMgr() : nullptr;
}

// Tests whether the view's own state allows a command: enough pages, a selection or a focus.
// IsCommandEnabled covers zoom limits, permission and editing mode, and RunCommand asks both.
bool CPDE_ThumbView::commandReady(int id) const
{
    switch (id) {
    case kCmdZoomIn:
    case kCmdZoomOut:
        return m_viewer != nullptr;
    case kCmdDelete:
        // The only page of a document cannot be deleted.
        return m_pageCount > 1 && !m_selection.IsEmpty();
    case kCmdSwap:
        return m_pageCount >= 2 && m_selection.Focus() >= 0;
    case kCmdMove:
        return m_pageCount >= 2;
    case kCmdPrint: {
        IPDE_PEDocument* doc = document();
        return doc != nullptr;
    }
    case kCmdInsertFromFile:
    case kCmdInsertDialog:
    case kCmdInsertReserved5:
    case kCmdInsertReserved6:
    case kCmdInsertFromClipboard:
    case kCmdInsertBlank:
        // The insert commands hand the focused page to the organizer as their position, so there
        // must be one.
        return m_selection.Focus() >= 0;
    default:
        return true;
    }
}

// Tells whether a command is offered at all, without looking at the selection. The page commands
// depend on content editing, and an unknown id is refused. A command enabled here can still do
// nothing when commandReady says no, as with a blank page when no page has the focus.
bool CPDE_ThumbView::IsCommandEnabled(int id) const
{
    IPDE_App* app = m_panel ? m_panel->GetApp() : nullptr;
    const bool editing = app && app->IsContentEditingEnabled();
    switch (id) {
    case kCmdZoomIn:
        return CanZoomIn();
    case kCmdZoomOut:
        return CanZoomOut();
    case kCmdNone:
        return false;
    case kCmdPrint: {
        // As the Print command of the menu: the permission and a printing module.
        IPDE_PEDocument* doc = document();
        return doc && doc->CheckPermission(4) && qx::view::HasPrintServices();
    }
    case kCmdInsertFromClipboard:
        return editing && qx::document::ClipboardHoldsDocuments();
    case kCmdInsertBlank:
        return true;
    case kCmdExtract:
    case kCmdReplace:
    case kCmdDelete:
    case kCmdSwap:
    case kCmdRotate:
    case kCmdCrop:
    case kCmdDuplicate:
    case kCmdMove:
    case kCmdSplit:
    case kCmdInsertFromFile:
    case kCmdInsertDialog:
    case kCmdInsertReserved5:
    case kCmdInsertReserved6:
    case kCmdHostObject:
        return editing;
    default:
        return false;
    }
}

// Makes the same choice as CPDE_ThumbSelection::SwapPartner, but returns -1 without a focus and
// takes the page count from the host document if there is one. With focus 4 and pages 1, 4 and 7
// selected, pages 1 and 7 are both 3 away, and page 1 is taken.
int CPDE_ThumbView::SwapPartner() const
{
    const int focus = m_selection.Focus();
    if (focus < 0)
        return -1;
    int nearest = -1;
    for (std::uint32_t page : m_selection.Sorted()) {
        const int index = static_cast<int>(page);
        if (index == focus)
            continue;
        if (std::abs(index - focus) == 1)
            return index;
        // Ascending order keeps the earlier page on ties.
        if (nearest < 0 || std::abs(index - focus) < std::abs(nearest - focus))
            nearest = index;
    }
    if (nearest >= 0)
        return nearest;
    IPDE_PEDocument* doc = document();
    const int count = doc ? doc->GetPageCount() : m_pageCount;
    // No other page is selected, so the next page is the partner, or the previous one for the last
    // page: of five pages, focus 2 gives 3 and focus 4 gives 3.
    return focus >= count - 1 ? focus - 1 : focus + 1;
}

// Returns true only if the organizer reports success. The selection is left as it is; the callers
// clear it on success.
bool CPDE_ThumbView::DeleteSelectedPages(bool withDialog)
{
    IReader_PageOrganizeMgr* mgr = organizer();
    if (!mgr)
        return false;
    const std::vector<std::uint32_t> sorted = GetSortedSelection();
    const PageList pages(sorted.begin(), sorted.end());
    return mgr->DeletePages(&pages, withDialog ? 1 : 0) != 0;
}

// Prints the selected pages in ascending order, with a new print manager for each round. Another
// round follows as long as the manager that has just printed reports IsSummarizeComments. The loop
// also ends when the document returns no manager.
void CPDE_ThumbView::printSelection()
{
    IPDE_PEDocument* doc = document();
    if (!doc)
        return;
    const std::vector<std::uint32_t> sorted = GetSortedSelection();
    const PDE_PageList pages(sorted.begin(), sorted.end());
    IReader_PrintMgr* mgr = doc->CreatePrintMgr();
    while (mgr) {
        mgr->SetPageList(pages);
        mgr->Print();
        // Asked before the manager is released, because it cannot be asked afterwards.
        const bool again = mgr->IsSummarizeComments() != 0;
        CPP_ReleasePrintMgr release(mgr);
        doc->InvokeNotify(&release);
        release.Notify();  // a no-op when the document already ran it
        mgr = again ? doc->CreatePrintMgr() : nullptr;
    }
}

// Tells whether an id belongs to this view, not whether it can run now. kCmdNone belongs to it
// too, so RunCommand takes that id without any effect.
bool CPDE_ThumbView::IsViewCommand(int id)
{
    if (id == kCmdZoomIn || id == kCmdZoomOut)
        return true;
    if (id >= kCmdNone && id <= kCmdPrint)
        return id != kCmdNone + 1 && id != kCmdDuplicate + 1;  // 10307 and 10315 are unused
    return id >= kCmdSplit && id <= kCmdInsertBlank;
}

// The result says whether the id was this view's to handle, not whether something happened: a
// disabled command, or one without an organizer, still returns true, so the caller does not look
// for another handler.
bool CPDE_ThumbView::RunCommand(int id)
{
    if (!IsViewCommand(id))
        return false;
    if (!IsCommandEnabled(id) || !commandReady(id))
        return true;
    if (id == kCmdZoomIn) {
        ZoomIn();
        return true;
    }
    if (id == kCmdZoomOut) {
        ZoomOut();
        return true;
    }
    if (id == kCmdPrint) {
        printSelection();
        return true;
    }
    IReader_PageOrganizeMgr* mgr = organizer();
    if (!mgr)
        return true;
    // The organizer gets an ascending copy, so page order counts and not the order of clicks, and
    // a change of the selection during the call cannot touch the list.
    const std::vector<std::uint32_t> sorted = GetSortedSelection();
    const PageList selection(sorted.begin(), sorted.end());
    const int focus = m_selection.Focus();
    BOOL done = 0;
    switch (id) {
    case kCmdExtract:
        done = mgr->ExtractPages(&selection);
        break;
    case kCmdReplace:
        done = mgr->ReplacePages(&selection);
        break;
    case kCmdDelete:
        done = DeleteSelectedPages(true) ? 1 : 0;
        break;
    case kCmdSwap:
        mgr->SwapPages(focus, SwapPartner(), 1);
        return true;
    case kCmdRotate:
        done = mgr->ShowRotatePagesDialog(&selection);
        break;
    case kCmdCrop:
        done = mgr->CropPages(&selection);
        break;
    case kCmdDuplicate:
        done = mgr->DuplicatePages(0, &selection, 1);
        break;
    case kCmdMove:
        done = mgr->MovePages(0, &selection, 1);
        break;
    case kCmdSplit:
        mgr->SplitDocument();
        return true;
    case kCmdInsertFromFile:
        mgr->InsertPagesFromFile(focus);
        return true;
    case kCmdInsertDialog:
        mgr->ShowInsertPagesDialog(focus);
        return true;
    case kCmdInsertReserved5:
        mgr->Reserved5(focus);
        return true;
    case kCmdInsertReserved6:
        mgr->Reserved6(focus);
        return true;
    case kCmdInsertFromClipboard:
        mgr->InsertPagesFromClipboard(focus);
        return true;
    case kCmdInsertBlank:
        mgr->InsertBlankPages(focus);
        return true;
    case kCmdHostObject:
        // The host keeps no such object: the command has no effect.
        return true;
    default:
        return false;
    }
    // After a successful change the old indices may name other pages, so the selection is dropped.
    // Swap, split and the insert commands have returned earlier and keep it.
    if (done)
        ClearSelection();
    return true;
}

void CPDE_ThumbView::ClearSelection()
{
    m_selection.Clear();
    update();
}

// Maps a rectangle in page units to pixels of the page's thumbnail, clipped to the image. Adding
// ScrollY() makes the result independent of scrolling, the form in which m_marker is kept. With a
// box of 600 by 800 and an image of 75 by 100 both factors are 0.125, so the upper half of the
// page, y from 400 to 800, becomes 75 by 50 pixels at the image's top.
QRect CPDE_ThumbView::pageToThumb(int page, const Rect& r) const
{
    const QRect image = PageRect(page);
    if (image.isEmpty() || r.isEmpty() || page >= int(m_pageBoxes.size()))
        return {};
    // Page space has y upward from the box's bottom; the thumbnail has y downward.
    const Rect& box = m_pageBoxes[size_t(page)];
    // The lower bound of 1 avoids a division by zero for a page whose box could not be read and is
    // empty.
    const double sx = image.width() / std::max(1.f, box.width());
    const double sy = image.height() / std::max(1.f, box.height());
    QRect out(image.left() + int((r.x0 - box.x0) * sx), image.top() + int((box.y1 - r.y1) * sy),
        int(r.width() * sx), int(r.height() * sy));
    out = out.intersected(image);
    out.translate(0, ScrollY());
    return out;
}

// The inverse of pageToThumb: takes the scroll offset off the marker, scales it to page units and
// turns y upward again. QRect's right() and bottom() lie inside the rectangle, so 1 is added to
// get its outer edges. An empty image or marker gives an empty result.
Rect CPDE_ThumbView::markerInPage() const
{
    const QRect image = PageRect(m_currentPage);
    if (image.isEmpty() || m_marker.isEmpty())
        return {};
    const Rect& box = m_pageBoxes[size_t(m_currentPage)];
    const double sx = box.width() / image.width(), sy = box.height() / image.height();
    const QRect m = m_marker.translated(0, -ScrollY());
    return {float(box.x0 + (m.left() - image.left()) * sx),
        float(box.y1 - (m.bottom() + 1 - image.top()) * sy),
        float(box.x0 + (m.right() + 1 - image.left()) * sx),
        float(box.y1 - (m.top() - image.top()) * sy)};
}

// Takes over the current page and its visible part from the main view. Reports are ignored while
// the marker is being dragged: moveMarker itself moves the main view, and an answer to that would
// shift the marker under the pointer.
void CPDE_ThumbView::FollowView(int page, const Rect& visible)
{
    if (m_moving || m_resizing)
        return;
    m_currentPage = page;
    if (m_rotation == 0)
        m_marker = pageToThumb(page, visible);
    else
        m_marker = QRect();  // a rotated main view maps its visible part differently
    ScrollPageIntoView(page);
    update();
}

// Scrolls to the page that the main view shows, or to m_currentPage if there is no page view. It
// returns 0 and does nothing when this view's document is not the active one, has no pages, or the
// widget has no size.
int CPDE_ThumbView::ShowCurrentPage(bool followView)
{
    IPDE_App* app = m_panel ? m_panel->GetApp() : nullptr;
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    if (!app || rect().isEmpty() || m_pageCount == 0 || !active ||
        active->GetPDFDocument() != m_document)
        return 0;
    int page = m_currentPage;
    if (IPDE_DocView* view = active->GetCurrentDocView())
        if (IPDE_PageView* pageView = view->GetCurrentPageView())
            if (IPDE_PEPage* p = pageView->GetPage())
                page = p->GetPageIndex();
    const QRect cell = CellRect(page);
    // Unlike ScrollPageIntoView, this also moves a cell that is already fully visible: its top
    // goes to the top of the view.
    if (!cell.isEmpty())
        scrollTo(cell.bottom() >= clientSize().height()
                ? ScrollY() + cell.bottom() + 1 - clientSize().height()
                : ScrollY() + cell.top());
    if (followView && m_panel)
        m_panel->OnViewChanged(0);
    return 1;
}

void CPDE_ThumbView::goToPage(int page)
{
    IPDE_PEDocument* doc = document();
    if (IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr)
        view->GoToPage(page);
}

// The main view is moved only if the focus is on another page, so a click on the current page's
// thumbnail does not disturb the reading position there.
void CPDE_ThumbView::goToFocusPage()
{
    const int focus = m_selection.Focus();
    if (focus < 0)
        return;
    if (focus != m_currentPage)
        goToPage(focus);
    m_currentPage = focus;
}

// Selects the pages whose images touch the band. The focus goes to the page under the release
// point, else to the page whose centre is nearest to it. A focus that already exists stays unless
// the page under the release point replaces it.
void CPDE_ThumbView::selectInBand(const QRect& band, const QPoint& release)
{
    if (band.isEmpty())
        return;
    int nearest = -1;
    double nearestDistance = 0;
    for (int i = 0; i < m_pageCount; ++i) {
        const QRect image = PageRect(i);
        if (!image.intersects(band))
            continue;
        m_selection.Add(i);
        if (image.contains(release))
            m_selection.SetFocus(i);
        if (m_selection.Focus() == -1) {
            const QPoint centre(
                (image.left() + image.right() + 1) / 2, (image.top() + image.bottom() + 1) / 2);
            const QPoint d = centre - release;
            // Distances are compared in whole pixels, so 10.2 and 10.9 count as equal and the
            // earlier page is kept.
            const double distance = std::floor(std::hypot(d.x(), d.y()));
            if (nearest == -1 || distance < nearestDistance) {
                nearest = i;
                nearestDistance = distance;
            }
        }
    }
    if (!m_selection.IsEmpty() && m_selection.Focus() == -1)
        m_selection.SetFocus(nearest);
}

// Each axis is tested by itself, so a marker blocked at one edge still slides along it. A step
// that would reach the edge is dropped whole and not shortened. The main view is then centred on
// the middle of the marker.
void CPDE_ThumbView::moveMarker(const QPoint& delta)
{
    const QRect image = PageRect(m_currentPage).translated(0, ScrollY());
    QRect moved = m_marker.translated(delta.x(), 0);
    if (moved.left() > image.left() && moved.right() < image.right())
        m_marker = moved;
    moved = m_marker.translated(0, delta.y());
    if (moved.top() > image.top() && moved.bottom() < image.bottom())
        m_marker = moved;
    const Rect r = markerInPage();
    IPDE_PEDocument* doc = document();
    if (IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr)
        view->CenterOnPagePoint(m_currentPage, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
}

void CPDE_ThumbView::resizeMarker(const QPoint& delta)
{
    const QRect image = PageRect(m_currentPage).translated(0, ScrollY());
    // `right` and `bottom` are exclusive edges, left plus width and top plus height, which is why
    // 1 is taken off again for setRight and setBottom.
    int right = m_marker.left() + m_marker.width() + delta.x();
    int bottom = m_marker.top() + m_marker.height() + delta.y();
    // A drag past the opposite edge gives the minimum size and not an inverted rectangle: left 40,
    // width 20 and a step of -25 give 35, which becomes 46.
    if (right <= m_marker.left())
        right = m_marker.left() + kMinMarker;
    if (bottom <= m_marker.top())
        bottom = m_marker.top() + kMinMarker;
    right = std::min(right, image.left() + image.width());
    bottom = std::min(bottom, image.top() + image.height());
    // Never narrower or lower than the minimum, even against the page's edge.
    right = std::max(right, m_marker.left() + kMinMarker);
    bottom = std::max(bottom, m_marker.top() + kMinMarker);
    m_marker.setRight(right - 1);
    m_marker.setBottom(bottom - 1);
}

// Returns an insert position from 0 to m_pageCount, where n means before page n and m_pageCount
// means after the last page. The half of the nearest page's image in which the point lies decides
// between before and after. Without any cell the result is -1.
int CPDE_ThumbView::DropIndexAt(const QPoint& point) const
{
    // The page whose cell holds the point, else the nearest cell.
    int nearest = -1;
    long best = 0;
    for (int i = 0; i < m_pageCount; ++i) {
        const QRect cell = CellRect(i);
        if (cell.isEmpty())
            continue;
        const int dx = point.x() < cell.left() ? cell.left() - point.x()
            : point.x() > cell.right()         ? point.x() - cell.right()
                                               : 0;
        const int dy = point.y() < cell.top() ? cell.top() - point.y()
            : point.y() > cell.bottom()       ? point.y() - cell.bottom()
                                              : 0;
        // The squared distance is enough for a comparison. It is 0 inside a cell, which ends the
        // search.
        const long d = long(dx) * dx + long(dy) * dy;
        if (nearest < 0 || d < best) {
            nearest = i;
            best = d;
        }
        if (d == 0)
            break;
    }
    if (nearest < 0)
        return -1;
    const QRect image = PageRect(nearest);
    const auto sameRow = [&](int other) {
        return other >= 0 && other < m_pageCount &&
            CellRect(other).top() == CellRect(nearest).top();
    };
    // A neighbour with the same top means several columns, so left or right of the image's centre
    // counts; in a single column it is above or below. A point in the right half of page 3 in such
    // a row gives 4.
    const bool row = sameRow(nearest - 1) || sameRow(nearest + 1);
    const bool after = row ? point.x() > image.center().x() : point.y() > image.center().y();
    return nearest + (after ? 1 : 0);
}

// The bar, 4 pixels thick, that shows where the pages would go: upright at a cell's left edge when
// the row has several pages, lying above the cell in a single column. Position m_pageCount has no
// cell of its own, so the bar goes behind the last page.
QRect CPDE_ThumbView::dropMark() const
{
    if (m_dropIndex < 0 || m_pageCount <= 0)
        return {};
    const bool atEnd = m_dropIndex >= m_pageCount;
    const int page = atEnd ? m_pageCount - 1 : m_dropIndex;
    const QRect cell = CellRect(page);
    const auto sameRow = [&](int other) {
        return other >= 0 && other < m_pageCount && CellRect(other).top() == cell.top();
    };
    if (sameRow(page - 1) || sameRow(page + 1)) {
        const int x = atEnd ? cell.right() + 1 : cell.left();
        return QRect(x - 2, cell.top(), 4, cell.height());
    }
    const int y = atEnd ? cell.bottom() + 1 : cell.top();
    return QRect(cell.left(), y - 2, cell.width(), 4);
}

// Dragging a page outside the selection moves that page alone; dragging a selected page moves the
// whole selection. The ascending order is what the block test in dropPages needs.
std::vector<std::uint32_t> CPDE_ThumbView::draggedPages() const
{
    if (m_pressPage >= 0 && !m_selection.Contains(m_pressPage))
        return {static_cast<std::uint32_t>(m_pressPage)};
    return m_selection.Sorted();
}

void CPDE_ThumbView::dropPages()
{
    const std::vector<std::uint32_t> pages = draggedPages();
    const int destination = m_dropIndex;
    if (pages.empty() || destination < 0 || destination > m_pageCount)
        return;
    // Dropped where they stand (one block, just before or after itself): nothing moves.
    bool block = true;
    for (size_t i = 1; i < pages.size(); ++i)
        block = block && pages[i] == pages[i - 1] + 1;
    // Pages 3 to 5 dropped at 3, 4, 5 or 6 stay as they are. Pages with a gap between them are no
    // block, so they move even when dropped among themselves.
    if (block && destination >= int(pages.front()) && destination <= int(pages.back()) + 1)
        return;
    IReader_PageOrganizeMgr* mgr = organizer();
    // A drop does not pass through RunCommand, so the conditions of the Move command are tested
    // here.
    if (!mgr || !IsCommandEnabled(kCmdMove) || m_pageCount < 2)
        return;
    const PageList list(pages.begin(), pages.end());
    if (mgr->MovePages(destination, &list, 0))
        ClearSelection();
}

// Chooses what a drag with the left button will be. Outside the page images it is a rubber band;
// on the marker it resizes or moves the marker; elsewhere on a page it stays open until
// mouseMoveEvent turns it into a page drag or the release makes it a click.
void CPDE_ThumbView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Kept for the release of the right button, which compares it with the page then under the
        // pointer.
        m_pressPage = HitTestPage(event->position().toPoint());
        return;
    }
    const QPoint point = event->position().toPoint();
    m_tracking = true;
    m_pressPage = HitTestPage(point);
    // The marker is stored with the scroll offset added, so the offset is taken off before it is
    // compared with the pointer.
    const QRect marker = m_marker.translated(0, -ScrollY());
    if (m_pressPage == -1) {
        m_band = true;
        if (!m_selection.IsEmpty())
            ClearSelection();
    } else if (!marker.isEmpty()) {
        const QRect corner(marker.right() + 1 - kCornerSize, marker.bottom() + 1 - kCornerSize,
            kCornerSize, kCornerSize);
        const QRect outer = marker.adjusted(0, -kCornerSize, 0, kCornerSize);
        const QRect inner = marker.adjusted(kCornerSize, kCornerSize, -kCornerSize, -kCornerSize);
        // The corner is tested first because it also lies in the zone for moving. That zone
        // reaches from 12 pixels above and below the marker to 12 pixels inside it; at the left
        // and right it ends at the marker's own edges.
        if (corner.contains(point))
            m_resizing = true;
        else if (outer.contains(point) && !inner.contains(point))
            m_moving = true;
    }
    m_anchor = m_last = point;
}

void CPDE_ThumbView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The button is down but its press was not tracked here, so m_anchor and m_pressPage do not
    // belong to this movement.
    if ((event->buttons() & Qt::LeftButton) && !m_tracking)
        return;
    if (m_band) {
        m_edgeTimer.start();
        if (m_last != m_anchor && !m_selection.IsEmpty())
            m_selection.Clear();
        update();
    } else if (m_pageDrag ||
        (m_tracking && (event->buttons() & Qt::LeftButton) && m_pressPage >= 0 && !m_moving &&
            !m_resizing &&
            (point - m_anchor).manhattanLength() >= QApplication::startDragDistance())) {
        // Pages pressed on follow the pointer: the mark shows where they would stand.
        m_pageDrag = true;
        // Reached only after the pointer has moved Qt's start-drag distance away from the press,
        // so a slight shake remains a click. Once begun, the drag goes on until the release, even
        // if the pointer comes back.
        m_dropIndex = DropIndexAt(point);
        setCursor(Qt::DragMoveCursor);
        m_edgeTimer.start();
        update();
    } else if (point != m_anchor && !m_marker.isEmpty() && m_currentPage < m_pageCount) {
        if (m_resizing)
            resizeMarker(point - m_last);
        else if (m_moving)
            moveMarker(point - m_last);
        update();
    }
    // Set last: the marker steps above use the distance since the previous move, and the edge
    // timer goes on working with this position between events.
    m_last = point;
}

// Ends whichever kind of drag the press and the moves have set up. Exactly one branch runs for a
// tracked left button, and the last one, where no drag flag is set, treats the release as a click.
void CPDE_ThumbView::mouseReleaseEvent(QMouseEvent* event)
{
    m_edgeTimer.stop();
    if (event->button() == Qt::RightButton) {
        // The release of a right-click moves the focus (its menu came with the press).
        const int page = HitTestPage(event->position().toPoint());
        if (page == -1) {
            m_selection.SetFocus(-1);
        } else {
            // On a selected page the selection stays and only the focus moves. An unselected page
            // replaces the selection, provided that the button was also pressed on it.
            if (!m_selection.Contains(page) && page == m_pressPage) {
                m_selection.Clear();
                m_selection.Add(page);
            }
            m_selection.SetFocus(page);
        }
        update();
        return;
    }
    if (event->button() != Qt::LeftButton || !m_tracking)
        return;
    m_tracking = false;
    setFocus();
    if (IPDE_PEDocument* doc = document())
        doc->SetSelection(QByteArrayLiteral("Thumbnail"), nullptr);
    const QPoint point = event->position().toPoint();
    if (m_pageDrag) {
        m_pageDrag = false;
        unsetCursor();
        dropPages();
        // Cleared only after dropPages, which reads it as the destination.
        m_dropIndex = -1;
    } else if (m_band) {
        m_band = false;
        selectInBand(QRect(m_anchor, m_last).normalized(), m_last);
        goToFocusPage();
    } else if (m_moving) {
        m_moving = false;
    } else if (m_resizing) {
        m_resizing = false;
        // The main view has followed each step of a move already, but a resize changes its zoom,
        // and that happens just once, here.
        const Rect r = markerInPage();
        IPDE_PEDocument* doc = document();
        if (IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr)
            view->ZoomToRect(m_currentPage, r.x0, r.x1, r.y0, r.y1);
    } else {
        CPDE_ThumbSelection::Modifier modifier = CPDE_ThumbSelection::kPlain;
        if (event->modifiers() & Qt::ControlModifier)
            modifier = CPDE_ThumbSelection::kCtrl;
        else if (event->modifiers() & Qt::ShiftModifier)
            modifier = CPDE_ThumbSelection::kShift;
        // Both pages are passed on because Click selects only if press and release were on the
        // same page.
        m_selection.Click(HitTestPage(point), m_pressPage, modifier);
        goToFocusPage();
    }
    update();
}

// Keys start from the focus if something is selected, else from the current page. Arrow keys, Home
// and End move only within the thumbnails; Enter takes the main view to the page.
void CPDE_ThumbView::keyPressEvent(QKeyEvent* event)
{
    const int start = m_selection.IsEmpty() ? m_currentPage : m_selection.Focus();
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        goToPage(start);
        return;
    case Qt::Key_Delete: {
        IPDE_PEDocument* doc = document();
        if (doc && doc->GetXFAType() == 1)
            return;  // a dynamic form's pages are not the document's own
        if (m_pageCount > 1 && !m_selection.IsEmpty() && DeleteSelectedPages(false))
            ClearSelection();
        return;
    }
    case Qt::Key_Home:
        target = m_pageCount > 0 ? 0 : -1;
        break;
    case Qt::Key_End:
        target = m_pageCount - 1;
        break;
    case Qt::Key_Left:
        target = start > 0 ? start - 1 : start;
        break;
    case Qt::Key_Right:
        target = start < m_pageCount - 1 ? start + 1 : start;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (start < 0 || start >= m_pageCount)
            return;
        const QRect from = CellRect(start);
        const bool up = event->key() == Qt::Key_Up;
        // Looks for the nearest page in another row with the same left edge, and falls back on the
        // first or last page. In three equal columns, Up from page 4 finds 1 and Down finds 7, if
        // there is one.
        target = up ? 0 : m_pageCount - 1;
        for (int i = start + (up ? -1 : 1); i >= 0 && i < m_pageCount; i += up ? -1 : 1) {
            const QRect cell = CellRect(i);
            if (cell.top() != from.top() && cell.left() == from.left()) {
                target = i;
                break;
            }
        }
        break;
    }
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // An empty document ends here, as Home and End both give -1 for it.
    if (target < 0 || target >= m_pageCount)
        return;
    // With a selection, the target becomes its only page. Without one, just the current page moves
    // and nothing is selected.
    if (!m_selection.IsEmpty() && target != m_selection.Focus()) {
        m_selection.Clear();
        m_selection.Add(target);
        m_selection.SetFocus(target);
    } else if (m_selection.IsEmpty()) {
        m_currentPage = target;
    }
    ScrollPageIntoView(target);
    update();
}

bool CPDE_ThumbView::event(QEvent* event)
{
    // These keys reach the view before any shortcut of the window takes them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto held = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Delete:
            // Once the override is accepted, Qt delivers the key as a normal press and
            // keyPressEvent handles it. With Ctrl, Shift or Alt held, the window's shortcuts keep
            // precedence.
            if (!(key->modifiers() & held)) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    // Painting and input of the panel enter here: a core error ends the event, and the
    // document reports itself damaged once.
    bool handled = true;
    qx::document::RunAtEntry(
        qx::pdfcore::coreCall<IPDE_PEDocument*>(nullptr, [this] { return document(); }),
        [&] { handled = QWidget::event(event); });
    // Still true if a core error cut the handler short, so the event counts as dealt with.
    return handled;
}

void CPDE_ThumbView::wheelEvent(QWheelEvent* event)
{
    // Three lines of 20 pixels per notch of 120.
    scrollTo(ScrollY() - event->angleDelta().y() / 2);
}

void CPDE_ThumbView::contextMenuEvent(QContextMenuEvent* event)
{
    // A page under the pointer (or the focused one, from the keyboard) offers "Properties"; a
    // page not yet selected becomes the selection, as a right-click makes it. The request never
    // reaches the panel's parents.
    event->accept();
    const bool mouse = event->reason() == QContextMenuEvent::Mouse;
    // A request from the keyboard has no pointer position to go by, so the focus names the page
    // and the menu opens at the centre of its image.
    const int page = mouse ? HitTestPage(event->pos()) : m_selection.Focus();
    CPagesPanelHandler* handler = m_panel ? m_panel->GetHandler() : nullptr;
    if (page < 0 || page >= m_pageCount || !handler)
        return;
    if (!m_selection.Contains(page)) {
        m_selection.Clear();
        m_selection.Add(page);
    }
    m_selection.SetFocus(page);
    update();
    const QPoint global = mouse ? event->globalPos() : mapToGlobal(PageRect(page).center());
    handler->ShowPropertiesMenu(m_panel, global);
}

void CPDE_ThumbView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutScrollBars();
    if (!m_viewer)
        return;
    const QSize client = clientSize();
    // The viewer needs the new client size before UpdateScrollBars reads the document size from
    // it.
    m_viewer->SetViewSize(client.width(), client.height());
    UpdateScrollBars();
}

// Paints in layers: white ground, the viewer's bitmap, selection bands and page numbers, then the
// marker, the drop mark and the rubber band. The application gets the painter twice, once between
// the bitmap and the view's own drawing and once at the end.
void CPDE_ThumbView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    const QRect client(QPoint(0, 0), clientSize());
    IPDE_App* app = m_panel ? m_panel->GetApp() : nullptr;
    IPDE_PEDocument* doc = document();
    // A document the host knows must still be open; the view's own provider has no host record.
    if (!m_viewer || client.isEmpty() || (doc && app && !app->IsDocumentOpen(doc))) {
        m_refresh = false;
        return;
    }
    // Confines the drawing to the client area, so bands and labels of cells that are partly
    // visible do not run into the strips of the scroll bars.
    painter.setClipRect(event->rect() & client);
    if (const QImage* bitmap = m_viewer->GetRenderedBitmap(1))
        painter.drawImage(0, 0, *bitmap);
    if (app)
        app->Reserved203(this, &painter);

    for (int i = 0; i < m_pageCount; ++i) {
        const QRect cell = CellRect(i);
        if (!cell.intersects(client))
            continue;
        QRect image = PageRect(i);
        if (m_selection.Contains(i)) {
            const bool focused = i == m_selection.Focus();
            QColor band = kBandColor;
            // The focused page's band is the stronger one, at 143 of 255 against 79.
            band.setAlpha(focused ? 143 : 79);
            // The band consists of four rectangles around the image: left and right at full cell
            // height, top and bottom only between them. The colour is translucent, so an overlap
            // would show as a darker patch, and the image itself stays uncovered.
            painter.fillRect(
                QRect(QPoint(cell.left(), cell.top()), QPoint(image.left() - 1, cell.bottom())),
                band);
            painter.fillRect(
                QRect(QPoint(image.left(), cell.top()), QPoint(image.right(), image.top() - 1)),
                band);
            painter.fillRect(
                QRect(QPoint(image.right() + 1, cell.top()), QPoint(cell.right(), cell.bottom())),
                band);
            painter.fillRect(QRect(QPoint(image.left(), image.bottom() + 1),
                                 QPoint(image.right(), cell.bottom())),
                band);
            if (focused) {
                painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
                // With a pen of 1 pixel, drawRect covers one pixel more to the right and below
                // than the rectangle, so it is shrunk to stay inside the cell.
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
            }
        }
        const QString label = QString::number(i + 1);
        // The page number gets the space between the image and the bottom of its cell, and is
        // shortened with dots if the image is narrower than the text.
        const QRect labelBox(
            image.left(), image.bottom() + 1, image.width(), cell.bottom() - image.bottom());
        painter.setFont(m_labelFont);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(labelBox, Qt::AlignCenter,
            QFontMetrics(m_labelFont).elidedText(label, Qt::ElideRight, labelBox.width()));
    }
    if (!m_marker.isEmpty() && m_currentPage < m_pageCount) {
        painter.setPen(QPen(kMarkerColor, 2));
        painter.setBrush(Qt::NoBrush);
        // The scroll offset is taken off to get back to client coordinates. A pen of 2 pixels is
        // centred on its line, so the rectangle is drawn 1 pixel further in and stays within the
        // marker.
        painter.drawRect(m_marker.translated(0, -ScrollY()).adjusted(1, 1, -1, -1));
    }
    if (m_pageDrag && m_dropIndex >= 0)
        painter.fillRect(dropMark(), kMarkerColor);
    // The rectangle appears only once the pointer has moved, so a plain click on empty space draws
    // nothing.
    if (m_band && m_last != m_anchor) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(QRect(m_anchor, m_last).normalized());
    }
    if (app)
        app->Reserved204(this, &painter);
    m_refresh = false;
}
