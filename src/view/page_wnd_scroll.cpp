// Navigation, scrolling, zoom and display settings of the page display window.
#include "view/page_wnd.h"

#include "document/document_impl.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/preferences.h"
#include "host/tool.h"
#include "pdfcore/boundary.h"
#include "pdfcore/navigation.h"
#include "view/doc_view_impl.h"
#include "view/page_container.h"
#include "view/page_record.h"
#include "view/splitter.h"
#include "view/thumb_popup.h"
#include "view/view.h"
#include "viewer/page_viewer.h"
#include "viewer/text_select.h"

#include <QApplication>
#include <QCursor>
#include <QPalette>
#include <QTimer>

#include <algorithm>

using namespace qx::view;
using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;
using qx::platform::WParam;

namespace {

// Moves the page window through its document and keeps scroll bars, page indicator, view and
// linked panes in step with the viewer, which holds the real scroll position, zoom and layout.
// Navigation applies the display settings, lets the viewer jump, then refreshes the bars and
// offers the page to the transition code. Scrolling notes the old position, lets the viewer move,
// and hands the old value to UpdateHorzScroll or UpdateVertScroll, which act only if something
// moved. Zooming ends in SetZoom, which has no effect on the viewer until a navigation has set
// m_positioned. Conversions between page and window points go through the page records.
std::uint32_t rgbOf(const QColor& c)
{
    return (std::uint32_t(c.red()) << 16) | (std::uint32_t(c.green()) << 8) |
        std::uint32_t(c.blue());
}

// A COLORREF keeps red in the lowest byte, the viewer's colours keep it in the third. The outer
// bytes change places and green stays: 0x112233 becomes 0x332211.
std::uint32_t fromColorRef(int c)
{
    const auto v = std::uint32_t(c);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

bool hasCustomViewer(IPDE_PEDocument* doc)
{
    return doc && doc->GetCustomViewer();
}

}  // namespace

// ---- Going to pages ----

void CPE_Preview::ShowPage(int page, BOOL scrollToTop)
{
    if (!m_viewer)
        return;
    // A page out of range falls back to the first one and is not clamped to the last: with 5
    // pages, index 5 shows page 0.
    if (page < 0 || page >= GetPageCount())
        page = 0;
    // From here on SetZoom reaches the viewer; before the first navigation it returns early.
    m_positioned = 1;
    // Goes before the jump because it can change layout, spacing and border, and these decide
    // where a page lies.
    ApplyDisplaySettings();
    m_viewer->GoToPage(page, scrollToTop);
    UpdateScrollBars();
    update();
    // The main frame is preferred and the view's child frame is the fallback. Pages count from 0
    // here and from 1 in the indicator, hence the + 1.
    if (IPE_ViewFrame* frame =
            MainFrame() ? MainFrame() : (m_view ? m_view->GetChildFrame() : nullptr))
        frame->UpdatePageIndicator(page + 1, GetPageCount());
    if (hasCustomViewer(GetDocument()))
        sendToView(kMsgPageChanged, WParam(page));
    SyncLinkedPane(page, 0, 0);
    PlayPageTransition(page);
}

// Same sequence as ShowPage, but aimed at a point on the page. Neither of them assigns
// m_currentPage itself, which is why EndPageChange sets it around its call.
void CPE_Preview::GoToPage(int page, float x, float y)
{
    if (!m_viewer)
        return;
    if (page < 0 || page >= GetPageCount())
        page = 0;
    m_positioned = 1;
    ApplyDisplaySettings();
    m_viewer->GoToPagePoint(page, x, y);
    UpdateScrollBars();
    update();
    if (IPE_ViewFrame* frame =
            MainFrame() ? MainFrame() : (m_view ? m_view->GetChildFrame() : nullptr))
        frame->UpdatePageIndicator(page + 1, GetPageCount());
    if (hasCustomViewer(GetDocument()))
        postToView(kMsgPageChanged, WParam(page));
    SyncLinkedPane(page, x, y);
    PlayPageTransition(page);
}

void CPE_Preview::GoToDestination(const qx::pdfcore::Object& dest)
{
    if (!m_viewer)
        return;
    m_positioned = 1;
    ApplyDisplaySettings();
    m_viewer->GoToDest(dest);
    UpdateScrollBars();
    update();
    IPDE_PEDocument* doc = GetDocument();
    int page = 0;
    // The page index is worked out separately from the viewer's jump, for the message, the
    // indicator and the transition. A negative index, such as -1, becomes 0.
    if (doc && doc->GetPDFDocument())
        page = std::max(0, qx::pdfcore::coreCall(0, [&] {
            return qx::pdfcore::resolveDestination(*doc->GetPDFDocument(), dest).pageIndex;
        }));
    if (hasCustomViewer(doc))
        sendToView(kMsgPageChanged, WParam(page));
    // The page box shows the target at once; the current page follows when the pages are shown.
    if (IPE_ViewFrame* frame =
            MainFrame() ? MainFrame() : (m_view ? m_view->GetChildFrame() : nullptr))
        frame->UpdatePageIndicator(page + 1, GetPageCount());
    PlayPageTransition(page);
}

void CPE_Preview::CenterOnPagePoint(int page, float x, float y)
{
    const int count = GetPageCount();
    if (page >= count)
        page = count - 1;
    // The page has to be shown first: PageToClientPoint below depends on where the page is placed
    // now.
    if (page != m_currentPage)
        ShowPage(page, 0);
    const QPoint pt = PageToClientPoint(page, x, y);
    ScrollPointTo(width() / 2, height() / 2, pt.x(), pt.y());
}

void CPE_Preview::ScrollPointTo(int targetX, int targetY, int pointX, int pointY)
{
    if (!m_viewer)
        return;
    // A document that fits the window in both directions has nowhere to scroll.
    if (m_viewer->GetDocWidth() <= width() && m_viewer->GetDocHeight() <= height())
        return;
    // Moves the content so that the point lands on the target: a point at x 500 with target 400
    // scrolls by +100, which shifts the content 100 to the left.
    ScrollBy(pointX - targetX, pointY - targetY, 0);
}

CPE_Preview::ViewState CPE_Preview::GetViewState()
{
    ViewState state;
    state.page = m_currentPage;
    // The lowest page marked as shown wins over m_currentPage, since several pages can be visible
    // at once. Slots are null until a record is made on demand.
    for (PageRecord* record : m_pageRecords)
        if (record && record->shown) {
            state.page = record->pageIndex;
            break;
        }
    float origin[2] = {0, 0};
    // Leaves 0, 0 if the page is not shown, so the state then names just the page.
    GetVisiblePageOrigin(origin, state.page);
    state.x = origin[0];
    state.y = origin[1];
    if (m_viewer) {
        state.zoomMode = m_viewer->GetZoomMode();
        state.zoom = m_viewer->GetZoom();
        state.layout = m_viewer->GetLayoutMode();
        state.coverPage = m_viewer->IsCoverPage();
    }
    state.facing = state.layout == 2 || state.layout == 3;
    return state;
}

// Unlike GetViewState, this measures the window's top left corner in the coordinates of the
// current page, even where that corner lies outside the page. ComeBackToPlace uses the same corner
// to restore it.
CPE_Preview::Place CPE_Preview::GetPlace()
{
    Place place;
    if (!m_viewer || GetPageCount() <= 0)
        return place;
    place.page = std::clamp(m_currentPage, 0, GetPageCount() - 1);
    ClientToPagePoint(place.page, &place.x, &place.y, 0, 0);
    return place;
}

void CPE_Preview::ComeBackToPlace(const Place& place)
{
    if (place.page < 0 || place.page >= GetPageCount())
        return;
    m_comeBackPlace = place;
    // Marks which call a timer belongs to. If a second call comes 400 ms after the first, the
    // first timer finds round 1 against 2 and leaves the newer place alone until its own timer
    // ends it.
    const int round = ++m_comeBackRound;
    showComeBackPlace();
    // Shown again once the event loop runs, because events already waiting, such as a resize, can
    // move the pages after the first attempt.
    QTimer::singleShot(0, this, [this] { showComeBackPlace(); });
    QTimer::singleShot(1000, this, [this, round] {
        if (round == m_comeBackRound)
            m_comeBackPlace = Place();
    });
}

void CPE_Preview::showComeBackPlace()
{
    const Place place = m_comeBackPlace;
    if (!m_viewer || place.page < 0 || place.page >= GetPageCount())
        return;
    if (m_currentPage != place.page)
        ShowPage(place.page, 1);
    // The result is the place's distance from the window's top left corner, so scrolling by
    // exactly that much brings it there: (0, 35) scrolls down by 35.
    const QPoint pt = PageToClientPoint(place.page, place.x, place.y);
    if (pt.x() != 0 || pt.y() != 0)
        ScrollBy(pt.x(), pt.y(), 1);
    update();
}

void CPE_Preview::ChangeLayoutMode(int mode)
{
    if (!m_viewer || mode == m_viewer->GetLayoutMode())
        return;
    // Must be read before the layout changes, because the new layout puts the pages elsewhere.
    const ViewState state = GetViewState();
    SetLayoutMode(mode);
    GoToPage(state.page, state.x, state.y);
}

void CPE_Preview::SetLayoutMode(int mode)
{
    if (m_viewer)
        m_viewer->SetLayoutMode(mode, m_viewer->GetColumnCount());
}

void CPE_Preview::ToggleCoverPage()
{
    if (!m_viewer)
        return;
    m_viewer->SetCoverPage(!m_viewer->IsCoverPage());
    const int layout = m_viewer->GetLayoutMode();
    // The cover page setting matters to the facing layouts 2 and 3, so only these need the page
    // placed again.
    if (layout == 2 || layout == 3)
        ShowPage(m_currentPage, 1);
}

void CPE_Preview::SetReverseOrder(BOOL reverse)
{
    if (m_viewer)
        m_viewer->SetReverseOrder(reverse);
}

void CPE_Preview::RotateClockwise()
{
    if (!m_viewer)
        return;
    m_viewer->SetRotation(CPE_ViewWnd::RotateClockwise(m_viewer->GetRotation()));
    ShowPage(m_currentPage, 1);
}

void CPE_Preview::RotateCounterclockwise()
{
    if (!m_viewer)
        return;
    m_viewer->SetRotation(CPE_ViewWnd::RotateCounterclockwise(m_viewer->GetRotation()));
    ShowPage(m_currentPage, 1);
}

void CPE_Preview::ClearViewHistory()
{
    if (m_viewer)
        m_viewer->ClearViewHistory();
}

// Sets the mode in the viewer and nothing else; SetZoom is the way that also refreshes the bars,
// the indicator and the linked panes.
void CPE_Preview::SetZoomMode(int mode)
{
    if (m_viewer)
        m_viewer->SetZoomMode(mode);
}

void CPE_Preview::InvalidateViewer()
{
    if (m_viewer)
        m_viewer->Invalidate();
}

void CPE_Preview::GoBackView()
{
    if (!m_viewer)
        return;
    m_viewer->GoBackView();
    UpdateScrollBars();
    update();
}

void CPE_Preview::GoForwardView()
{
    if (!m_viewer)
        return;
    m_viewer->GoForwardView();
    UpdateScrollBars();
    update();
}

void CPE_Preview::SyncLinkedPane(int page, float x, float y)
{
    if (!m_linkedPane)
        return;
    if (CPE_Splitter* splitter = CPE_Splitter::Of(this))
        splitter->GoToPageOthers(this, page, x, y);
}

// ---- Scrolling ----

QPoint CPE_Preview::ScrollBy(int dx, int dy, int flag)
{
    if (!m_viewer)
        return {};
    const int oldX = m_viewer->GetScrollX();
    const int oldY = m_viewer->GetScrollY();
    m_viewer->ScrollBy(dx, dy, flag);
    UpdateHorzScroll(oldX, 1);
    UpdateVertScroll(oldY, flag, 1);
    // The distance really moved, which can be less than asked for: if the viewer stops after 30 of
    // 100 pixels, this returns 30.
    return QPoint(m_viewer->GetScrollX() - oldX, m_viewer->GetScrollY() - oldY);
}

void CPE_Preview::SetScrollX(int x)
{
    if (!m_viewer)
        return;
    const int old = m_viewer->GetScrollX();
    m_viewer->SetScrollX(x);
    UpdateHorzScroll(old, 1);
}

void CPE_Preview::SetScrollY(int y, int flag)
{
    if (!m_viewer)
        return;
    const int old = m_viewer->GetScrollY();
    m_viewer->SetScrollY(y, 1, flag);
    UpdatePageIndicator();
    UpdateVertScroll(old, 0, 1);
}

void CPE_Preview::WheelScroll(int amount)
{
    if (!m_viewer)
        return;
    const int old = m_viewer->GetScrollY();
    // A positive amount moves towards the top of the document: 120 scrolls by -120.
    m_viewer->ScrollBy(0, -amount, 0);
    UpdateVertScroll(old, 0, 1);
}

void CPE_Preview::UpdateScrollBars()
{
    if (!m_viewer)
        return;
    const int cw = width(), ch = height();
    const int docW = m_viewer->GetDocWidth(), docH = m_viewer->GetDocHeight();
    ScrollInfo h, v;
    h.mask = v.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (m_scrollBarsShown) {
        EnableScrollBar(SB_HORZ, cw < docW ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
        h.max = docW;
        // With scroll bar rules the highest position is max - page + 1. A document 1000 wide in a
        // window of 400 gives 1000 - 401 + 1 = 600, exactly the last useful offset; without the +
        // 1 the box could go one pixel too far.
        h.page = cw + 1;
        h.pos = m_viewer->GetScrollX();
        if (ch < docH) {
            EnableScrollBar(SB_VERT, ESB_ENABLE_BOTH);
            v.max = docH;
        } else {
            EnableScrollBar(SB_VERT, ESB_DISABLE_BOTH);
            // With max equal to the window height and page one more, the only position left is 0.
            v.max = ch;
        }
        v.page = ch + 1;
        v.pos = m_viewer->GetScrollY();
    }
    SetScrollInfo(SB_HORZ, h);
    SetScrollInfo(SB_VERT, v);
    const double zoom = m_viewer->GetZoom();
    // The division is done in whole pixels before the zoom is applied: a width of 790 at zoom 1.5
    // gives 39 * 1.5 = 58.5, stored as 58.
    m_hStep = int(zoom * (cw / 20));
    m_vStep = int(zoom * (ch / 20));
    m_viewer->Invalidate();
    if (m_view) {
        m_view->OnZoomChanged(zoom);
        m_view->NotifyZoomChanged(zoom);
    }
    // Last: a horizontal bar that appears or goes resizes this window, which updates again.
    if (m_container)
        m_container->UpdateScrollBarLayout();
}

// After the viewer scrolled: the bar follows, the window repaints, and an idle hand tool
// updates its cursor for the page now under the pointer.
void CPE_Preview::scrollPositionChanged(int bar, int pos, BOOL quiet)
{
    m_historyPending = 1;
    ScrollInfo info;
    // Only the position is passed on; range and page size stay as UpdateScrollBars set them.
    info.mask = SIF_POS;
    info.pos = pos;
    SetScrollInfo(bar, info);
    update();
    // Paints at once and does not wait for the event loop, so the content keeps up while the
    // scroll box is dragged.
    repaint();
    IPDE_App* app = GetApp();
    IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr;
    if (tool && tool->GetName() == "Hand" && !tool->IsTracking() && !quiet)
        tool->OnMouseMove(GetPageView(m_currentPage), 0, mapFromGlobal(QCursor::pos()));
    // In four-pane mode the pane beside (vertical) or below (horizontal) follows.
    if (m_linkedPane)
        if (CPE_Splitter* splitter = CPE_Splitter::Of(this))
            splitter->ScrollPartner(this, bar == SB_VERT ? 1 : 0, pos);
}

void CPE_Preview::UpdateHorzScroll(int oldX, BOOL quiet)
{
    // No movement means no repaint and no call to the partner pane, so callers may report after
    // every attempt to scroll.
    if (!m_viewer || m_viewer->GetScrollX() == oldX)
        return;
    scrollPositionChanged(SB_HORZ, m_viewer->GetScrollX(), quiet);
}

void CPE_Preview::UpdateVertScroll(int oldY, int, BOOL quiet)
{
    if (!m_viewer || m_viewer->GetScrollY() == oldY)
        return;
    scrollPositionChanged(SB_VERT, m_viewer->GetScrollY(), quiet);
    UpdatePageIndicator();
}

void CPE_Preview::OnHScroll(int code)
{
    if (!m_viewer)
        return;
    const int oldX = m_viewer->GetScrollX();
    ScrollInfo info;
    // The track position is where the box is being dragged to, which can differ from the position
    // last set.
    GetScrollInfo(SB_HORZ, info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS);
    switch (code) {
    case SB_LINELEFT:
        m_viewer->ScrollBy(-m_hStep, 0, 0);
        break;
    case SB_LINERIGHT:
        m_viewer->ScrollBy(m_hStep, 0, 0);
        break;
    case SB_PAGELEFT:
        m_viewer->ScrollBy(-width(), 0, 0);
        break;
    case SB_PAGERIGHT:
        m_viewer->ScrollBy(width(), 0, 0);
        break;
    case SB_LEFT:
        m_viewer->SetScrollX(0);
        break;
    case SB_RIGHT:
        m_viewer->SetScrollX(m_viewer->GetDocWidth() - width());
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        m_viewer->SetScrollX(info.trackPos);
        break;
    default:
        break;
    }
    UpdateHorzScroll(oldX, 1);
}

void CPE_Preview::OnVScroll(int code)
{
    if (!m_viewer)
        return;
    const int oldY = m_viewer->GetScrollY();
    ScrollInfo info;
    GetScrollInfo(SB_VERT, info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS);
    const int layout = m_viewer->GetLayoutMode();
    switch (code) {
    case SB_LINEUP:
        m_viewer->ScrollBy(0, -m_vStep, 0);
        break;
    case SB_LINEDOWN:
        m_viewer->ScrollBy(0, m_vStep, 0);
        break;
    case SB_PAGEUP:
        // Either scrolls and reports by itself or, in zoom mode 3, only posts a command, in which
        // case the position is still the old one at the end of this method.
        PageUp();
        break;
    case SB_PAGEDOWN:
        PageDown();
        break;
    case SB_THUMBTRACK:
        // In the page-by-page layouts the content stays until the box is released; a preview
        // of the page under the box shows beside it meanwhile (not beside the first column of
        // four panes, where it would cover the other column).
        if (layout == 1 || layout == 3)
            m_viewer->SetScrollY(info.trackPos, 1, 0);
        else if (!isFirstColumnOfFourPanes())
            showThumbPopup(info.trackPos);
        break;
    case SB_THUMBPOSITION:
        // While the box was dragged the content stood still, so the release hides the preview and
        // makes the jump now. The popup object is kept for the next drag.
        if (m_thumbPopup && layout != 1 && layout != 3 && !isFirstColumnOfFourPanes()) {
            m_thumbPopup->Show(0);
            m_viewer->SetScrollY(info.trackPos, 0, 0);
        } else {
            m_viewer->SetScrollY(info.trackPos, 1, 0);
        }
        break;
    case SB_TOP:
        m_viewer->SetScrollY(0, 1, 0);
        break;
    case SB_BOTTOM:
        m_viewer->SetScrollY(m_viewer->GetDocHeight() - height(), 1, 0);
        break;
    default:
        break;
    }
    UpdateVertScroll(oldY, 0, 1);
}

// In a split of two rows and two columns this holds for both panes of column 0. Without a splitter
// or an active split mode it is false.
bool CPE_Preview::isFirstColumnOfFourPanes() const
{
    const CPE_Splitter* splitter = CPE_Splitter::Of(this);
    if (!splitter || !splitter->GetSplitMode())
        return false;
    for (int row = 0; row < splitter->GetRowCount(); ++row)
        if (CPE_View* pane = splitter->GetPane(row, 0); pane && pane->GetPreview() == this)
            return true;
    return false;
}

void CPE_Preview::showThumbPopup(int trackPos)
{
    IPDE_PEDocument* doc = GetDocument();
    if (!doc)
        return;
    if (!m_thumbPopup)
        m_thumbPopup = std::make_unique<CPE_PageThumbPopup>(this, doc);
    const QRect client = rect();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added: a height of 600 gives
    // (0 + 599 + 1) / 2 = 300.
    const int middle = (client.top() + client.bottom() + 1) / 2;
    const int right = client.right() + 1;
    const int page = m_viewer->GetPageAtPosition(trackPos);
    doc->GetPage(page);
    m_thumbPopup->Prepare();
    // A box of 143 by 215 pixels, 10 pixels from the right edge and centred vertically. QRect
    // takes its second corner as inclusive, hence the QPoint(1, 1) taken off.
    m_thumbPopup->Place(
        QRect(QPoint(right - 153, middle - 107), QPoint(right - 10, middle + 108) - QPoint(1, 1)));
    m_thumbPopup->SetPage(page);
    m_thumbPopup->Show(1);
}

// In zoom mode 3 a page step is a command to the view. Otherwise it scrolls one window height less
// 40 pixels, so a window 700 high moves 660 and keeps a strip of the old content in sight.
void CPE_Preview::PageDown()
{
    if (m_viewer && m_viewer->GetZoomMode() == 3)
        postCommandToView(kCmdNextPage);
    else
        ScrollBy(0, height() - 40, 0);
}

void CPE_Preview::PageUp()
{
    if (m_viewer && m_viewer->GetZoomMode() == 3)
        postCommandToView(kCmdPreviousPage);
    else
        ScrollBy(0, -(height() - 40), 0);
}

// ---- Zoom ----

void CPE_Preview::SetZoom(int mode, double zoom, int, int)
{
    m_historyPending = 1;
    if (!m_positioned || !m_viewer)
        return;
    // The viewer keeps its own zoom anchor.
    m_viewer->SetZoom(mode, zoom, -1, -1, 1);
    UpdateScrollBars();
    update();
    UpdatePageIndicator();
    if (m_linkedPane)
        if (CPE_Splitter* splitter = CPE_Splitter::Of(this))
            splitter->SetZoomOthers(this, mode, zoom);
}

// Gives the centre of the first selection rectangle on the current page, not of the whole
// selection. On false, the output is left untouched.
bool CPE_Preview::GetSelectionCenter(QPoint* out)
{
    IPDE_PEDocument* doc = GetDocument();
    IReader_TextSelectTool* tool = doc ? doc->GetTextSelectTool() : nullptr;
    PageRecord* record = GetPageRecord(m_currentPage);
    if (!tool || !record)
        return false;
    CFX_RectArray rects;
    tool->GetPageSelectionRects(m_currentPage, rects);
    if (rects.empty())
        return false;
    const IntRect r = record->PageRectToDevice(rects.front());
    if (r.isEmpty())
        return false;
    *out = QPoint((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    return true;
}

void CPE_Preview::ApplyZoom(int mode, double zoom, BOOL keepSelection)
{
    if (mode == 0)
        return;
    SetZoom(mode, zoom, -1, -1);
    QPoint center;
    // The centre has to be asked for after SetZoom, since it is in window pixels and moves with
    // the zoom.
    if (keepSelection && GetSelectionCenter(&center))
        ScrollPointTo(width() / 2, height() / 2, center.x(), center.y());
    UpdatePageIndicator();
}

std::vector<double> CPE_Preview::BuildZoomSteps()
{
    std::vector<double> steps(kZoomSteps.begin(), kZoomSteps.end());
    if (!m_viewer)
        return steps;
    for (int mode : {3, 4, 5, 7}) {
        const double fit = m_viewer->GetZoomForMode(mode);
        // A mode that gives no factor now (0) adds no step.
        if (fit <= 0)
            continue;
        // Inserting before the first larger step keeps the list sorted: a fit of 0.83 goes between
        // 0.75 and 1.0. A fit equal to a step appears twice, which the strict comparisons in
        // NextZoomStep skip over; one beyond the last step is left out.
        const auto it =
            std::find_if(steps.begin(), steps.end(), [fit](double s) { return s > fit; });
        if (it != steps.end())
            steps.insert(it, fit);
    }
    return steps;
}

double CPE_Preview::NextZoomStep(BOOL larger)
{
    const std::vector<double> steps = BuildZoomSteps();
    const double current = m_viewer ? m_viewer->GetZoom() : 1.0;
    if (larger) {
        for (double s : steps)
            if (s > current)
                return s;
    } else {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (*it < current)
                return *it;
    }
    // Reached when no step lies in the wanted direction. ZoomIn and ZoomOut check the ends of the
    // step list first, otherwise a zoom in at the largest step would drop to 1.0.
    return 1.0;
}

void CPE_Preview::ZoomIn(BOOL custom, BOOL keepSelection)
{
    if (!m_viewer || m_viewer->GetZoom() >= kZoomSteps.back())
        return;
    const double zoom = NextZoomStep(1);
    int mode = 1;
    // A custom zoom keeps mode 1. Otherwise a step that matches a fit mode takes that mode, and a
    // plain 1.0 takes mode 2.
    if (!custom) {
        mode = zoom == 1.0 ? 2 : 1;
        for (int fit : {3, 4, 5, 7})
            if (zoom == m_viewer->GetZoomForMode(fit)) {
                mode = fit;
                break;
            }
    }
    ApplyZoom(mode, zoom, keepSelection);
}

void CPE_Preview::ZoomOut(BOOL custom, BOOL keepSelection)
{
    if (!m_viewer || m_viewer->GetZoom() <= kZoomSteps.front())
        return;
    const double zoom = NextZoomStep(0);
    int mode = 1;
    if (!custom) {
        mode = zoom == 1.0 ? 2 : 1;
        for (int fit : {3, 4, 5, 7})
            if (zoom == m_viewer->GetZoomForMode(fit)) {
                mode = fit;
                break;
            }
    }
    ApplyZoom(mode, zoom, keepSelection);
}

void CPE_Preview::ZoomAroundPoint(BOOL zoomIn, const QPoint& pt)
{
    if (!m_viewer)
        return;
    const int page = PageIndexAtPoint(pt.x(), pt.y());
    // Between pages there is no page point to hold on to, so this is a plain zoom step.
    if (page < 0) {
        if (zoomIn)
            ZoomIn(1, 0);
        else
            ZoomOut(1, 0);
        return;
    }
    float px = 0, py = 0;
    // Remembers which point of the page is under the given position before the zoom moves it;
    // afterwards that point is scrolled back there.
    ClientToPagePoint(page, &px, &py, pt.x(), pt.y());
    const double before = m_viewer->GetZoom();
    if (zoomIn)
        ZoomIn(1, 0);
    else
        ZoomOut(1, 0);
    // At the limit nothing was zoomed, so nothing needs to be scrolled back.
    if (zoomIn ? before < kMaxZoom : before > kMinZoom) {
        const QPoint moved = PageToClientPoint(page, px, py);
        ScrollPointTo(pt.x(), pt.y(), moved.x(), moved.y());
    }
}

// ---- Coordinates ----

void CPE_Preview::ClientToPagePoint(int page, float* x, float* y, int clientX, int clientY)
{
    // Without a valid page or a record the outputs stay as they were, so callers set them
    // beforehand.
    if (page < 0)
        return;
    if (PageRecord* record = GetPageRecord(page))
        record->DeviceToPage(clientX, clientY, x, y);
}

// Without a record the result is (0, 0), which cannot be told from a real corner point;
// showComeBackPlace takes it as no need to scroll.
QPoint CPE_Preview::PageToClientPoint(int page, float x, float y)
{
    int dx = 0, dy = 0;
    if (PageRecord* record = GetPageRecord(page))
        record->PagePointToDevice(x, y, &dx, &dy);
    return QPoint(dx, dy);
}

void CPE_Preview::GetVisiblePageOrigin(float out[2], int page)
{
    out[0] = out[1] = 0;
    PageRecord* record = GetPageRecord(page);
    if (!record || !record->shown)
        return;
    const IntRect vis = record->VisibleDeviceRect();
    record->DeviceToPage(vis.x0, vis.y0, &out[0], &out[1]);
}

Rect CPE_Preview::GetVisiblePageRect(int page)
{
    PageRecord* record = GetPageRecord(page);
    if (!record || !record->shown)
        return {};
    return record->DeviceRectToPage(record->VisibleDeviceRect());
}

// ---- Display preferences ----

void CPE_Preview::ApplyDisplaySettings()
{
    if (!m_viewer)
        return;
    m_historyPending = 1;
    // With one page or none there is nothing to arrange, so layout and order go back to their
    // plain values whatever was chosen before.
    if (GetPageCount() <= 1) {
        SetLayoutMode(0);
        SetReverseOrder(0);
    }
    const CPE_Preferences& prefs = thePreferences();
    m_viewer->SetShowTransparencyGrid(prefs.gridIsVisible);
    ViewerRenderOptions* options = m_viewer->GetRenderOptions();
    if (prefs.useHilightType)
        options->flags &= ~1u;
    else
        options->flags |= 1u;
    m_viewer->SetReplaceColors(prefs.replacePageColor);
    if (!prefs.replacePageColor)
        options->colorMode = 0;
    else
        options->colorMode = prefs.useTwoColor ? 2 : 1;
    // Custom colours are stored as COLORREF and have to be converted; palette colours are packed
    // directly.
    if (prefs.customizeColor) {
        options->backColor = fromColorRef(prefs.pageBackColor);
        options->foreColor = fromColorRef(prefs.pageForeColor);
    } else {
        options->backColor = rgbOf(QApplication::palette().color(QPalette::Base));
        options->foreColor = rgbOf(QApplication::palette().color(QPalette::Text));
    }
    m_viewer->Invalidate();
    IPDE_App* app = GetApp();
    int spacing = 8;
    // Full screen takes precedence over the user's margin: spacing is 1 there, else the user's
    // size, else 8.
    if (app && app->IsFullScreen())
        spacing = 1;
    else if (prefs.userMargin)
        spacing = prefs.marginSize;
    m_viewer->SetPageSpacing(spacing, spacing);
    m_viewer->SetPageBorder(spacing);
    // Keeps the layout mode and only passes on the number of columns from the preferences.
    m_viewer->SetLayoutMode(m_viewer->GetLayoutMode(), prefs.facingNumber);
    // The bit works in reverse: set means that line weights are not shown.
    if (m_showLineWeights)
        options->flags &= ~0x800u;
    else
        options->flags |= 0x800u;
}

void CPE_Preview::SetShowLineWeights(BOOL show)
{
    // Stored even without a viewer, because ApplyDisplaySettings sets the flag again from this
    // field at each navigation.
    m_showLineWeights = show;
    if (!m_viewer)
        return;
    ViewerRenderOptions* options = m_viewer->GetRenderOptions();
    if (show)
        options->flags &= ~0x800u;
    else
        options->flags |= 0x800u;
    m_viewer->Invalidate();
    update();
}
