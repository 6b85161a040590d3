#include "view/splitter.h"

#include "host/handlers.h"
#include "host/pe_document.h"
#include "view/auto_scroll.h"
#include "view/doc_view_impl.h"
#include "view/page_container.h"
#include "view/page_wnd.h"
#include "view/ruler.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kMinPane = 20;
constexpr int kCustomZoom = 1;
constexpr int kSinglePage = 0;

// Splits a length into two panes around a bar.
std::pair<int, int> splitLength(int total, int first, int bar)
{
    const int usable = std::max(0, total - bar);
    const int a = std::clamp(first, std::min(kMinPane, usable / 2), std::max(0, usable - kMinPane));
    return {a, usable - a};
}

}  // namespace

CPE_Splitter::CPE_Splitter(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

CPE_Splitter::~CPE_Splitter() = default;

CPE_Splitter* CPE_Splitter::Of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* s = dynamic_cast<CPE_Splitter*>(w))
            return s;
    return nullptr;
}

void CPE_Splitter::SetFirstPane(CPE_View* view)
{
    m_panes[0][0] = view;
    m_rows = m_columns = view ? 1 : 0;
    if (view) {
        view->setParent(this);
        view->show();
    }
    RecalcLayout();
}

void CPE_Splitter::SetPlainPane(QWidget* widget)
{
    m_plain = widget;
    widget->setParent(this);
    widget->setGeometry(rect());
    widget->show();
}

void CPE_Splitter::ForgetPanes()
{
    m_plain = nullptr;
    for (auto& row : m_panes)
        for (CPE_View*& pane : row)
            pane = nullptr;
    m_rows = m_columns = 0;
    m_fourPane = 0;
}

CPE_View* CPE_Splitter::GetPane(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return m_panes[row][column];
}

QList<CPE_View*> CPE_Splitter::Panes() const
{
    QList<CPE_View*> panes;
    for (int c = 0; c < m_columns; ++c)
        for (int r = 0; r < m_rows; ++r)
            if (m_panes[r][c])
                panes.append(m_panes[r][c]);
    return panes;
}

CPE_View* CPE_Splitter::GetActivePane() const
{
    QWidget* focus = QApplication::focusWidget();
    for (CPE_View* pane : Panes())
        if (focus && pane->isAncestorOf(focus))
            return pane;
    return GetPane(0, 0);
}

std::pair<float, float> CPE_Splitter::anchorOf(CPE_Preview* preview, int x, int y) const
{
    float px = 0, py = 0;
    preview->ClientToPagePoint(preview->GetCurrentPage(), &px, &py, x, y);
    return {px, py};
}

CPE_View* CPE_Splitter::CreateView(int row, int column)
{
    if (!m_hooks.create)
        return nullptr;
    CPE_View* source = GetActivePane();
    CPE_View* view = m_hooks.create(this);
    if (!view)
        return nullptr;
    m_panes[row][column] = view;
    view->show();
    CPE_Preview* from = source ? source->GetPreview() : nullptr;
    CPE_Preview* to = view->GetPreview();
    if (m_suppressed && to) {
        to->SetScrollBarsShown(0);
        view->GetContainer()->Relayout();
    }
    if (!source || !from || !to || !from->GetViewer() || !to->GetViewer())
        return view;
    if (view->GetContainer() && source->GetContainer())
        view->GetContainer()->SetRulersVisible(source->GetContainer()->GetRulerVisible());
    const CPE_Preview::ViewState state = from->GetViewState();
    to->GetViewer()->SetRotation(from->GetViewer()->GetRotation());
    to->SetReverseOrder(from->GetViewer()->IsReverseOrder());
    if (m_fourPane) {
        to->ApplyZoom(kCustomZoom, state.zoom, 0);
        if (state.layout != kSinglePage)
            m_savedLayout = state.layout;
        from->SetLinkedPane(0);
        if (state.zoomMode != kCustomZoom)
            from->ApplyZoom(kCustomZoom, state.zoom, 0);
        if (state.layout != kSinglePage) {
            from->SetLayoutMode(kSinglePage);
            from->GoToPage(state.page, state.x, state.y);
        }
        to->SetLayoutMode(kSinglePage);
        from->SetLinkedPane(1);
        const int which = row == 1 && column == 0 ? 1
            : row == 1 && column == 1             ? 2
            : row == 0 && column == 1             ? 3
                                                  : 0;
        const auto [ax, ay] = m_anchors[which];
        if (view->GetDocView())
            view->GetDocView()->GoToPagePoint(m_anchorPage, ax, ay);
        else
            to->GoToPage(m_anchorPage, ax, ay);
    } else {
        to->ApplyZoom(state.zoomMode, state.zoom, 0);
        to->SetLayoutMode(state.layout);
        if (to->GetViewer()->IsCoverPage() != state.coverPage)
            to->ToggleCoverPage();
        to->GoToPage(state.page, state.x, state.y);
    }
    to->SetLinkedPane(1);
    return view;
}

void CPE_Splitter::setSplitFlag(int flag)
{
    if (m_hooks.setSplitFlag)
        m_hooks.setSplitFlag(flag);
}

void CPE_Splitter::updateSplitPaneMarks()
{
    for (CPE_View* pane : Panes())
        pane->SetSplitPane(m_fourPane ? 1 : 0);
}

BOOL CPE_Splitter::SplitRow(int heightBefore)
{
    if (m_rows != 1 || m_columns < 1)
        return 0;
    if (!m_fourPane) {
        setSplitFlag(1);
        ShowScrollBar(3, 1);
    }
    for (int c = 0; c < m_columns; ++c) {
        if (!CreateView(1, c)) {
            for (int k = 0; k < c; ++k) {
                destroyPane(m_panes[1][k]);
                m_panes[1][k] = nullptr;
            }
            return 0;
        }
    }
    m_rows = 2;
    m_rowHeight[0] = std::max(0, heightBefore - 1);
    m_rowHeight[1] = std::max(0, height() - m_rowHeight[0] - kBarSize);
    updateSplitPaneMarks();
    RecalcLayout();
    return 1;
}

BOOL CPE_Splitter::SplitColumn(int widthBefore)
{
    if (m_columns != 1 || m_rows < 1)
        return 0;
    for (int r = 0; r < m_rows; ++r) {
        if (!CreateView(r, 1)) {
            for (int k = 0; k < r; ++k) {
                destroyPane(m_panes[k][1]);
                m_panes[k][1] = nullptr;
            }
            return 0;
        }
    }
    m_columns = 2;
    m_columnWidth[0] = std::max(0, widthBefore - 1);
    m_columnWidth[1] = std::max(0, width() - m_columnWidth[0] - kBarSize);
    updateSplitPaneMarks();
    RecalcLayout();
    return 1;
}

void CPE_Splitter::destroyPane(CPE_View* view)
{
    if (!view)
        return;
    view->hide();
    if (m_hooks.destroy)
        m_hooks.destroy(view);
    else
        delete view;
}

void CPE_Splitter::DeleteRow(int row)
{
    if (m_rows < 2 || row < 0 || row >= m_rows)
        return;
    CPE_View* active = GetActivePane();
    const bool activeGoes = active &&
        std::find(std::begin(m_panes[row]), std::end(m_panes[row]), active) !=
            std::end(m_panes[row]);
    const int keep = 1 - row;
    for (int c = 0; c < m_columns; ++c) {
        destroyPane(m_panes[row][c]);
        m_panes[row][c] = nullptr;
        m_panes[0][c] = m_panes[keep][c];
        if (keep != 0)
            m_panes[keep][c] = nullptr;
    }
    m_rows = 1;
    m_rowHeight[0] = height();
    afterPanesRemoved(active, activeGoes);
}

void CPE_Splitter::afterPanesRemoved(CPE_View* active, bool activeGoes)
{
    RecalcLayout();
    CPE_View* now = activeGoes ? GetPane(0, 0) : active;
    if (now && now->GetPreview()) {
        if (activeGoes)
            now->GetPreview()->setFocus();
        now->GetPreview()->SetActiveDocView();
    }
    if (PaneCount() == 1) {
        SetSplitMode(0);
        setSplitFlag(0);
        if (CPE_Preview* preview = now ? now->GetPreview() : nullptr)
            preview->UpdatePageVisibility();
    }
}

void CPE_Splitter::DeleteColumn(int column)
{
    if (m_columns < 2 || column < 0 || column >= m_columns)
        return;
    CPE_View* active = GetActivePane();
    bool activeGoes = false;
    const int keep = 1 - column;
    for (int r = 0; r < m_rows; ++r) {
        activeGoes = activeGoes || m_panes[r][column] == active;
        destroyPane(m_panes[r][column]);
        m_panes[r][column] = nullptr;
        m_panes[r][0] = m_panes[r][keep];
        if (keep != 0)
            m_panes[r][keep] = nullptr;
    }
    m_columns = 1;
    m_columnWidth[0] = width();
    afterPanesRemoved(active, activeGoes);
}

void CPE_Splitter::Unsplit()
{
    if (m_columns > 1)
        DeleteColumn(1);
    if (m_rows > 1)
        DeleteRow(1);
}

void CPE_Splitter::KeepOnlyPane(CPE_View* pane)
{
    int row = -1, column = -1;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            if (m_panes[r][c] == pane) {
                row = r;
                column = c;
            }
    if (row < 0)
        return;
    if (m_columns > 1)
        DeleteColumn(1 - column);
    if (m_rows > 1)
        DeleteRow(1 - row);
}

void CPE_Splitter::SetSplitMode(int mode)
{
    Unsplit();
    CPE_View* first = GetPane(0, 0);
    CPE_Preview* preview = first ? first->GetPreview() : nullptr;
    if (mode) {
        setSplitFlag(1);
        ShowScrollBar(3, 1);
        m_fourPane = mode;
        if (preview) {
            const int l = 0, t = 0, r = preview->width(), b = preview->height();
            const int midY = t + (b - t) / 2 - kBarSize / 2;
            const int midX = l + (r - l) / 2 - kBarSize / 2;
            m_anchorPage = preview->GetCurrentPage();
            m_anchors[0] = anchorOf(preview, l, t);
            m_anchors[1] = anchorOf(preview, l, midY);
            m_anchors[2] = anchorOf(preview, midX, midY);
            m_anchors[3] = anchorOf(preview, midX, t);
            if (first->GetDocView())
                first->GetDocView()->GoToPagePoint(
                    m_anchorPage, m_anchors[0].first, m_anchors[0].second);
        }
        SplitRow(height() / 2);
        SplitColumn(width() / 2);
        for (auto& anchor : m_anchors)
            anchor = {0, 0};
        updateSplitPaneMarks();
        return;
    }
    m_fourPane = 0;
    updateSplitPaneMarks();
    if (preview) {
        if (m_savedLayout) {
            preview->SetLayoutMode(m_savedLayout);
            m_savedLayout = 0;
        }
        preview->ShowPage(preview->GetCurrentPage(), 1);
    }
}

void CPE_Splitter::ShowScrollBar(int bar, BOOL show)
{
    if (PaneCount() != 1)
        return;
    show = show ? 1 : 0;
    if (bar == 3 && m_hShown == show && m_vShown == show)
        return;
    bool changed = false;
    if (bar == 0 || bar == 3) {
        changed = changed || m_hShown != show;
        m_hShown = show;
    }
    if (bar == 1 || bar == 3) {
        changed = changed || m_vShown != show;
        m_vShown = show;
    }
    if (CPE_View* pane = GetPane(0, 0); pane && pane->GetPreview() && !m_suppressed) {
        pane->GetPreview()->SetScrollBarsShown(m_hShown || m_vShown);
        pane->GetContainer()->Relayout();
    }
    if (changed)
        RecalcLayout();
}

void CPE_Splitter::SetScrollBarsSuppressed(BOOL suppressed)
{
    m_suppressed = suppressed ? 1 : 0;
    for (CPE_View* pane : Panes())
        if (CPE_Preview* preview = pane->GetPreview()) {
            preview->SetScrollBarsShown(!m_suppressed && (m_hShown || m_vShown));
            pane->GetContainer()->Relayout();
        }
    RecalcLayout();
}

void CPE_Splitter::RecalcLayout()
{
    if (m_hooks.isEmbedded && m_hooks.isEmbedded())
        return;
    const int w = width(), h = height();
    int widths[2] = {w, 0};
    int heights[2] = {h, 0};
    if (m_columns < 2)
        m_columnWidth[0] = w;
    if (m_rows < 2)
        m_rowHeight[0] = h;
    if (m_columns == 2) {
        const auto [a, b] = splitLength(w, m_columnWidth[0], kBarSize);
        widths[0] = a;
        widths[1] = b;
        m_columnWidth[0] = a;
        m_columnWidth[1] = b;
    }
    if (m_rows == 2) {
        const auto [a, b] = splitLength(h, m_rowHeight[0], kBarSize);
        heights[0] = a;
        heights[1] = b;
        m_rowHeight[0] = a;
        m_rowHeight[1] = b;
    }
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            if (CPE_View* pane = m_panes[r][c])
                pane->setGeometry(c ? widths[0] + kBarSize : 0, r ? heights[0] + kBarSize : 0,
                    widths[c], heights[r]);
    update();
}

int CPE_Splitter::HitTest(const QPoint& pt) const
{
    const bool onRow =
        m_rows == 2 && pt.y() >= m_rowHeight[0] && pt.y() < m_rowHeight[0] + kBarSize;
    const bool onColumn =
        m_columns == 2 && pt.x() >= m_columnWidth[0] && pt.x() < m_columnWidth[0] + kBarSize;
    if (onRow && onColumn)
        return kCrossing;
    return onRow ? kRowBar : onColumn ? kColumnBar : kNoHit;
}

bool CPE_Splitter::IsTrackingRefused() const
{
    CPE_View* first = GetPane(0, 0);
    IPDE_PEDocument* doc = first ? first->GetDocFacade() : nullptr;
    IReader_WndProvider* viewer = doc ? doc->GetCustomViewer() : nullptr;
    return viewer && viewer->GetName() == QByteArrayLiteral("Text View");
}

void CPE_Splitter::resizeEvent(QResizeEvent*)
{
    if (m_plain)
        m_plain->setGeometry(rect());
    RecalcLayout();
}

void CPE_Splitter::paintEvent(QPaintEvent*)
{
    // The bars between the columns and between the rows.
    QPainter dc(this);
    const QColor face = palette().color(QPalette::Button);
    if (m_columns == 2)
        dc.fillRect(QRect(m_columnWidth[0], 0, kBarSize, height()), face);
    if (m_rows == 2)
        dc.fillRect(QRect(0, m_rowHeight[0], width(), kBarSize), face);
}

void CPE_Splitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || IsTracking() || IsTrackingRefused())
        return;
    const QPoint pt = event->position().toPoint();
    m_tracking = HitTest(pt);
    m_trackOffset = QPoint(pt.x() - m_columnWidth[0], pt.y() - m_rowHeight[0]);
}

void CPE_Splitter::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (!IsTracking()) {
        // The split cursor.
        const int hit = IsTrackingRefused() ? kNoHit : HitTest(pt);
        setCursor(hit == kRowBar    ? Qt::SplitVCursor
                : hit == kColumnBar ? Qt::SplitHCursor
                : hit == kCrossing  ? Qt::SizeAllCursor
                                    : Qt::ArrowCursor);
        return;
    }
    if (m_tracking == kRowBar || m_tracking == kCrossing)
        m_rowHeight[0] = pt.y() - m_trackOffset.y();
    if (m_tracking == kColumnBar || m_tracking == kCrossing)
        m_columnWidth[0] = pt.x() - m_trackOffset.x();
    RecalcLayout();
}

void CPE_Splitter::mouseReleaseEvent(QMouseEvent*)
{
    m_tracking = kNoHit;
}

// ---- Mirror operations ----

void CPE_Splitter::forOthers(
    CPE_Preview* from, bool fourPaneOnly, const std::function<void(CPE_Preview*)>& fn)
{
    if (fourPaneOnly && !m_fourPane)
        return;
    for (CPE_View* pane : Panes()) {
        CPE_Preview* preview = pane->GetPreview();
        if (!preview || preview == from)
            continue;
        const BOOL linked = preview->IsLinkedPane();
        preview->SetLinkedPane(0);
        fn(preview);
        preview->SetLinkedPane(linked);
    }
}

void CPE_Splitter::RotateRightOthers(CPE_Preview* from)
{
    forOthers(from, true, [](CPE_Preview* p) { p->RotateClockwise(); });
}

void CPE_Splitter::RotateLeftOthers(CPE_Preview* from)
{
    forOthers(from, true, [](CPE_Preview* p) { p->RotateCounterclockwise(); });
}

void CPE_Splitter::GoToDestOthers(CPE_Preview* from, const qx::pdfcore::Object& dest)
{
    forOthers(from, true, [&dest](CPE_Preview* p) { p->GoToDestination(dest); });
}

void CPE_Splitter::GoToPageOthers(CPE_Preview* from, int page, float x, float y)
{
    forOthers(from, true, [=](CPE_Preview* p) {
        IPDE_PDViewer* viewer = p->GetViewer();
        const int scrollX = viewer ? viewer->GetScrollX() : 0;
        p->GoToPage(page, x, y);
        p->SetScrollX(scrollX);
    });
}

void CPE_Splitter::SyncViewHistoryOthers(CPE_Preview* from)
{
    CPE_View* first = GetPane(0, 0);
    IPDE_PDViewer* source =
        first && first->GetPreview() ? first->GetPreview()->GetViewer() : nullptr;
    if (!source || !m_fourPane)
        return;
    forOthers(from, true, [source](CPE_Preview* p) {
        IPDE_PDViewer* viewer = p->GetViewer();
        if (!viewer || viewer == source)
            return;
        ViewerViewState* state = source->CreateViewState();
        viewer->RestoreViewState(state);
        source->DeleteViewState(state);
        p->UpdatePageVisibility();
        p->UpdateScrollBars();
        p->update();
    });
}

void CPE_Splitter::SetZoomOthers(CPE_Preview* from, int mode, double zoom)
{
    forOthers(from, true, [=](CPE_Preview* p) { p->ApplyZoom(mode, zoom, 0); });
}

void CPE_Splitter::ScrollPartner(CPE_Preview* from, int direction, int position)
{
    if (!m_fourPane)
        return;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            if (!m_panes[r][c] || m_panes[r][c]->GetPreview() != from)
                continue;
            CPE_View* partner = direction == 1 ? GetPane(r, 1 - c) : GetPane(1 - r, c);
            CPE_Preview* p = partner ? partner->GetPreview() : nullptr;
            if (!p)
                return;
            const BOOL linked = p->IsLinkedPane();
            p->SetLinkedPane(0);
            if (direction == 1)
                p->SetScrollY(position, 0);
            else
                p->SetScrollX(position);
            p->SetLinkedPane(linked);
            return;
        }
}

void CPE_Splitter::SetReverseOthers(CPE_Preview* from, BOOL reverse)
{
    forOthers(from, false, [=](CPE_Preview* p) { p->SetReverseOrder(reverse); });
}

void CPE_Splitter::ToggleLineWeightsOthers(CPE_Preview* from)
{
    forOthers(from, false, [](CPE_Preview* p) { p->SetShowLineWeights(!p->IsShowLineWeights()); });
}

void CPE_Splitter::ToggleRulersOthers(CPE_Preview* from)
{
    forOthers(from, false, [](CPE_Preview* p) {
        if (CPE_ShowView* container = p->GetContainer()) {
            container->SetRulersVisible(!container->GetRulerVisible());
            container->update();
        }
    });
}

void CPE_Splitter::SetRulerUnitsOthers(CPE_Preview* from, unsigned unit)
{
    forOthers(from, false, [unit](CPE_Preview* p) {
        if (CPE_ShowView* container = p->GetContainer())
            container->OnCommand(int(unit));
    });
}

void CPE_Splitter::StopAutoScrollAll()
{
    StopAutoScrollOthers(nullptr);
}

void CPE_Splitter::StopAutoScrollOthers(CPE_Preview* from)
{
    forOthers(from, false, [](CPE_Preview* p) {
        p->HideAutoScrollIndicator();
        p->StopAutoScroll();
    });
}

BOOL CPE_Splitter::IsEarlierPaneRendering(const CPE_Preview* from) const
{
    for (CPE_View* pane : Panes()) {
        const CPE_Preview* p = pane->GetPreview();
        if (p == from)
            return 0;
        if (p && p->IsRendering())
            return 1;
    }
    return 0;
}
