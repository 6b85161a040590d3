/*
 * Lays out up to two rows and two columns of document panes with shared scroll bars, and lets the
 * user split, resize and remove them by mouse. There are two kinds of split: two rows that scroll
 * on their own, and a four-pane mode whose panes show parts of one page and mirror each other's
 * moves. Panes sit in m_panes, and their slot decides which bars they use, so after a removal the
 * survivors move to the first slot and get their bars again. Changes of size or bars go through
 * RecalcLayout. The linked flag on each preview is cleared while a mirrored action runs, so that
 * the action does not echo.
 */
#include "view/splitter.h"

#include "host/app.h"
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
#include <QScrollBar>
#include <qdrawutil.h>

#include <algorithm>

namespace {

constexpr int kMinPane = 20;
constexpr int kCustomZoom = 1;
constexpr int kSinglePage = 0;
const char kBarIdProperty[] = "ctrlId";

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
    // Move events must arrive with no button held, or the split cursor would not show on hover.
    setMouseTracking(true);
    CreateScrollBarCtrl(qx::view::SBS_HORZ, kHScrollFirst);
    CreateScrollBarCtrl(qx::view::SBS_VERT, kVScrollFirst);
    m_tracker = new QWidget(this);
    // The tracker lies under the pointer during a drag and must not take the mouse from the
    // splitter.
    m_tracker->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tracker->setAutoFillBackground(true);
    QPalette dark = m_tracker->palette();
    dark.setColor(QPalette::Window, palette().color(QPalette::Dark));
    m_tracker->setPalette(dark);
    m_tracker->hide();
}

CPE_Splitter::~CPE_Splitter() = default;

// The search starts at the parent, so a splitter is not found as its own answer. Null when the
// widget is null or stands in no splitter.
CPE_Splitter* CPE_Splitter::Of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* s = dynamic_cast<CPE_Splitter*>(w))
            return s;
    return nullptr;
}

// Fills the first slot and makes the grid one by one; a null view leaves a grid without rows or
// columns.
void CPE_Splitter::SetFirstPane(CPE_View* view)
{
    m_panes[0][0] = view;
    m_rows = m_columns = view ? 1 : 0;
    if (view) {
        view->setParent(this);
        // Qt hides a widget when its parent changes, so it has to be shown again.
        view->show();
    }
    RecalcLayout();
}

// Fills the splitter with one widget in place of panes. While it is set, hasHorzBar and hasVertBar
// are false, so no strip is kept for bars.
void CPE_Splitter::SetPlainPane(QWidget* widget)
{
    m_plain = widget;
    widget->setParent(this);
    widget->setGeometry(rect());
    widget->show();
}

// Drops the pointers without destroying the views, so that later layout and scroll calls find no
// panes.
void CPE_Splitter::ForgetPanes()
{
    m_plain = nullptr;
    for (auto& row : m_panes)
        for (CPE_View*& pane : row)
            pane = nullptr;
    m_rows = m_columns = 0;
    m_fourPane = 0;
}

// The id packs the slot as row * 16 + column: the pane at row 1, column 1 is kPaneFirst + 17.
// While CreateView runs, a view with no slot yet gets the id of the slot being filled; at other
// times it gets 0.
int CPE_Splitter::GetPaneId(const CPE_View* view) const
{
    // Every slot: a row or column being split off is not counted yet.
    for (int r = 0; r < kMaxRows; ++r)
        for (int c = 0; c < kMaxColumns; ++c)
            if (view && m_panes[r][c] == view)
                return kPaneFirst + r * 16 + c;
    return m_creating >= 0 ? kPaneFirst + m_creating : 0;
}

// ---- Scroll bars ----

int qx::view::ScrollCodeOfAction(const QScrollBar* bar, int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
        // A move with the slider held is a drag in progress; a move from elsewhere is a final
        // position.
        return bar && bar->isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION;
    default:
        return -1;
    }
}

// Outside a splitter, the view's own container supplies the bar.
QScrollBar* CPE_Splitter::ScrollBarCtrlOf(const CPE_View* view, int bar)
{
    if (const CPE_Splitter* splitter = Of(view))
        return splitter->GetScrollBarCtrl(view, bar);
    CPE_ShowView* container = view ? view->GetContainer() : nullptr;
    return container ? container->GetScrollBar(bar) : nullptr;
}

// Makes a hidden, disabled bar that is known by its id property alone, so a bar can change its row
// or column by getting a new id. layoutPanes shows it later.
BOOL CPE_Splitter::CreateScrollBarCtrl(unsigned style, int id)
{
    auto* bar = new QScrollBar(style & qx::view::SBS_VERT ? Qt::Vertical : Qt::Horizontal, this);
    bar->setProperty(kBarIdProperty, id);
    // A bar that took the focus would draw it away from the pane, and GetActivePane finds the pane
    // by focus.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setEnabled(false);
    bar->hide();
    connect(bar, &QScrollBar::actionTriggered, this,
        [this, bar](int action) { onBarAction(bar, qx::view::ScrollCodeOfAction(bar, action)); });
    // A drag sends tracking codes; letting go adds the final position code.
    connect(bar, &QScrollBar::sliderReleased, this,
        [this, bar] { onBarAction(bar, qx::view::SB_THUMBPOSITION); });
    return 1;
}

// The first match wins, so two bars must not carry the same id. The search covers direct children
// and leaves out bars inside the panes.
QScrollBar* CPE_Splitter::GetScrollBarById(int id) const
{
    for (QScrollBar* bar : findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (bar->property(kBarIdProperty).toInt() == id)
            return bar;
    return nullptr;
}

QScrollBar* CPE_Splitter::GetScrollBarCtrl(const CPE_View* view, int bar) const
{
    const int id = GetPaneId(view);
    if (!id)
        return nullptr;
    // Undoes the packing of GetPaneId: the column picks the bar along the bottom, the row picks
    // the one down the side.
    const int row = (id - kPaneFirst) / 16, column = (id - kPaneFirst) % 16;
    return GetScrollBarById(
        bar == qx::view::SB_HORZ ? kHScrollFirst + column : kVScrollFirst + row);
}

void CPE_Splitter::destroyBar(int id)
{
    // Deleted at once, not later, so that the id is free when another bar takes it over. An id
    // without a bar is a no-op.
    delete GetScrollBarById(id);
}

// Two rows in one column would share the bottom bar, as GetScrollBarCtrl picks it by column. In a
// two-pane split the upper pane therefore gets a bar of its own, and the bottom one is left to the
// lower pane.
void CPE_Splitter::createUpperBar()
{
    CPE_View* first = GetPane(0, 0);
    CPE_Preview* preview = first ? first->GetPreview() : nullptr;
    if (!preview || GetScrollBarById(kUpperHScroll))
        return;
    CreateScrollBarCtrl(qx::view::SBS_HORZ, kUpperHScroll);
    preview->SetScrollBarCtrls(
        GetScrollBarById(kUpperHScroll), GetScrollBarCtrl(first, qx::view::SB_VERT));
    preview->SetActiveDocView();
    preview->UpdateScrollBars();
}

// Hands each pane the bars that match its present slot. Needed after panes have moved or bars were
// renumbered, since a preview keeps the bars it was last given.
void CPE_Splitter::attachBars()
{
    for (CPE_View* pane : Panes())
        if (CPE_Preview* preview = pane->GetPreview()) {
            preview->SetScrollBarCtrls(GetScrollBarCtrl(pane, qx::view::SB_HORZ),
                GetScrollBarCtrl(pane, qx::view::SB_VERT));
            preview->UpdateScrollBars();
        }
}

void CPE_Splitter::onBarAction(QScrollBar* bar, int code)
{
    if (code < 0)
        return;
    // Qt signals an action after moving the slider but before changing the value, so the slider
    // position is read here, not the value.
    if (bar->orientation() == Qt::Horizontal)
        OnHScroll(code, bar->sliderPosition(), bar);
    else
        OnVScroll(code, bar->sliderPosition(), bar);
}

namespace {

// Puts the dragged position back on the bar. Unblocked, the move could signal another action and
// run the scroll handlers again from within.
void takeThumb(QScrollBar* bar, int position)
{
    const QSignalBlocker block(bar);
    bar->setSliderPosition(position);
}

bool isThumbCode(int code)
{
    return code == qx::view::SB_THUMBPOSITION || code == qx::view::SB_THUMBTRACK;
}

// A pane takes a code from a bar it shares with the pane beside or below it; that pane gets
// the same code, so the pane's move is not mirrored to it as well.
void sendScroll(CPE_View* pane, int bar, int code, int position, QScrollBar* control)
{
    CPE_Preview* preview = pane ? pane->GetPreview() : nullptr;
    if (!preview)
        return;
    (void)position;
    (void)control;
    // A custom viewer shown instead of the pages takes no scroll codes.
    if (pane->HasCustomViewer())
        return;
    // The old flag is put back afterwards rather than set to 1, because a pane need not be linked.
    const BOOL linked = preview->IsLinkedPane();
    preview->SetLinkedPane(0);
    if (bar == qx::view::SB_HORZ)
        preview->OnHScroll(code);
    else
        preview->OnVScroll(code);
    preview->SetLinkedPane(linked);
}

}  // namespace

void CPE_Splitter::OnHScroll(int code, int position, QScrollBar* bar)
{
    if (!bar)
        return;
    const int id = bar->property(kBarIdProperty).toInt();
    // In a two-pane split each horizontal bar drives one pane: the upper pane's own bar the first
    // row, any other the second.
    if (m_rows == 2 && !m_fourPane) {
        CPE_View* pane = GetPane(id == kUpperHScroll ? 0 : 1, 0);
        if (isThumbCode(code))
            takeThumb(bar, position);
        sendScroll(pane, qx::view::SB_HORZ, code, position, bar);
        return;
    }
    const int column = id - kHScrollFirst;
    if (column < 0 || column >= m_columns)
        return;
    // A shared bar moves the whole column. sendScroll passes on the code without the position, so
    // the thumb is put back before the next pane takes its turn, in case the last one moved it.
    for (int r = 0; r < m_rows; ++r) {
        sendScroll(GetPane(r, column), qx::view::SB_HORZ, code, position, bar);
        if (isThumbCode(code) && r < m_rows - 1)
            takeThumb(bar, position);
    }
}

void CPE_Splitter::OnVScroll(int code, int position, QScrollBar* bar)
{
    if (!bar)
        return;
    const int row = bar->property(kBarIdProperty).toInt() - kVScrollFirst;
    if (row < 0 || row >= m_rows)
        return;
    for (int c = 0; c < m_columns; ++c) {
        sendScroll(GetPane(row, c), qx::view::SB_VERT, code, position, bar);
        if (isThumbCode(code) && c < m_columns - 1)
            takeThumb(bar, position);
    }
}

CPE_View* CPE_Splitter::GetPane(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return m_panes[row][column];
}

// Goes down the first column and then down the second: (0,0), (1,0), (0,1), (1,1).
// IsEarlierPaneRendering depends on this order.
QList<CPE_View*> CPE_Splitter::Panes() const
{
    QList<CPE_View*> panes;
    for (int c = 0; c < m_columns; ++c)
        for (int r = 0; r < m_rows; ++r)
            if (m_panes[r][c])
                panes.append(m_panes[r][c]);
    return panes;
}

// The pane that holds the keyboard focus, else the first pane. Null when there are no panes.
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

// Makes the view for one slot and gives it the state of the active pane. SplitRow and SplitColumn
// count the new row or column before they call this, and undo it when the result is null. A view
// without a usable preview still counts as made; it is returned with its bars set but no state
// copied.
CPE_View* CPE_Splitter::CreateView(int row, int column)
{
    if (!m_hooks.create)
        return nullptr;
    // Picked before the new view exists, since making it could move the focus.
    CPE_View* source = GetActivePane();
    // The view's page window takes the bars of this pane while it is made.
    m_creating = row * 16 + column;
    CPE_View* view = m_hooks.create(this);
    m_creating = -1;
    if (!view)
        return nullptr;
    m_panes[row][column] = view;
    view->show();
    CPE_Preview* from = source ? source->GetPreview() : nullptr;
    CPE_Preview* to = view->GetPreview();
    if (to)
        to->SetScrollBarCtrls(
            GetScrollBarCtrl(view, qx::view::SB_HORZ), GetScrollBarCtrl(view, qx::view::SB_VERT));
    if (!source || !from || !to || !from->GetViewer() || !to->GetViewer())
        return view;
    if (view->GetContainer() && source->GetContainer())
        view->GetContainer()->SetRulersVisible(source->GetContainer()->GetRulerVisible());
    const CPE_Preview::ViewState state = from->GetViewState();
    to->GetViewer()->SetRotation(from->GetViewer()->GetRotation());
    to->SetReverseOrder(from->GetViewer()->IsReverseOrder());
    if (m_fourPane) {
        // Four panes share one fixed zoom. A mode that fits the page to the window would give a
        // different scale in each smaller pane.
        to->ApplyZoom(kCustomZoom, state.zoom, 0);
        // Kept for SetSplitMode(0) to restore. The first new pane turns its source to single page
        // below, so later panes find single page here and do not overwrite the saved value.
        if (state.layout != kSinglePage)
            m_savedLayout = state.layout;
        // The source is unlinked while its own zoom and layout change, so that these changes are
        // not mirrored to the other panes.
        from->SetLinkedPane(0);
        if (state.zoomMode != kCustomZoom)
            from->ApplyZoom(kCustomZoom, state.zoom, 0);
        if (state.layout != kSinglePage) {
            from->SetLayoutMode(kSinglePage);
            from->GoToPage(state.page, state.x, state.y);
        }
        to->SetLayoutMode(kSinglePage);
        from->SetLinkedPane(1);
        // Numbers follow the order in which SetSplitMode fills m_anchors: top left 0, bottom left
        // 1, bottom right 2, top right 3.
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
        // A two-pane split copies the zoom mode as well as the value, and the layout and cover
        // page before the position, which depends on them.
        to->ApplyZoom(state.zoomMode, state.zoom, 0);
        to->SetLayoutMode(state.layout);
        if (to->GetViewer()->IsCoverPage() != state.coverPage)
            to->ToggleCoverPage();
        to->GoToPage(state.page, state.x, state.y);
    }
    // Linked last, so that nothing done to set up the new pane is mirrored back.
    to->SetLinkedPane(1);
    return view;
}

void CPE_Splitter::setSplitFlag(int flag)
{
    m_splitFlag = flag;
    if (m_hooks.setSplitFlag)
        m_hooks.setSplitFlag(flag);
}

// Panes are marked in four-pane mode; a two-pane split leaves the mark at 0.
void CPE_Splitter::updateSplitPaneMarks()
{
    for (CPE_View* pane : Panes())
        pane->SetSplitPane(m_fourPane ? 1 : 0);
}

// Splits a second row off below. The upper pane gets heightBefore - 1: with 500 inside, a bar of
// 10 and heightBefore 251, the upper pane is 250 high and the lower 240. Returns 0 when a row is
// already split off, a pane would be under kMinPane or a view cannot be made.
BOOL CPE_Splitter::SplitRow(int heightBefore)
{
    if (m_rows != 1 || m_columns < 1)
        return 0;
    // Both panes keep their least height, else nothing is split.
    const int before = heightBefore - 1;
    if (before < kMinPane || insideHeight() - before - kBarSize < kMinPane)
        return 0;
    // Must come before m_rows changes, because ShowScrollBar does nothing unless there is exactly
    // one pane. In four-pane mode SetSplitMode has already done both.
    if (!m_fourPane) {
        setSplitFlag(1);
        ShowScrollBar(3, 1);
    }
    // The row's bar first, so that the new panes find it.
    CreateScrollBarCtrl(qx::view::SBS_VERT, kVScrollFirst + 1);
    // Counted while its panes are made, so that they see a split window.
    m_rows = 2;
    for (int c = 0; c < m_columns; ++c) {
        if (!CreateView(1, c)) {
            // One failed view takes back the views made before it in this row, then the count and
            // the bar, which leaves the grid as it was.
            for (int k = 0; k < c; ++k) {
                destroyPane(m_panes[1][k]);
                m_panes[1][k] = nullptr;
            }
            m_rows = 1;
            destroyBar(kVScrollFirst + 1);
            return 0;
        }
    }
    if (m_hShown && !m_fourPane)
        createUpperBar();
    m_rowHeight[0] = before;
    m_rowHeight[1] = std::max(0, insideHeight() - before - kBarSize);
    updateSplitPaneMarks();
    RecalcLayout();
    return 1;
}

// The same steps for a second column. In four-pane mode it runs after SplitRow and so makes two
// views, one for each row.
BOOL CPE_Splitter::SplitColumn(int widthBefore)
{
    if (m_columns != 1 || m_rows < 1)
        return 0;
    const int before = widthBefore - 1;
    if (before < kMinPane || insideWidth() - before - kBarSize < kMinPane)
        return 0;
    CreateScrollBarCtrl(qx::view::SBS_HORZ, kHScrollFirst + 1);
    m_columns = 2;
    for (int r = 0; r < m_rows; ++r) {
        if (!CreateView(r, 1)) {
            for (int k = 0; k < r; ++k) {
                destroyPane(m_panes[k][1]);
                m_panes[k][1] = nullptr;
            }
            m_columns = 1;
            destroyBar(kHScrollFirst + 1);
            return 0;
        }
    }
    m_columnWidth[0] = before;
    m_columnWidth[1] = std::max(0, insideWidth() - before - kBarSize);
    updateSplitPaneMarks();
    RecalcLayout();
    return 1;
}

// Gives the view to the destroy hook, or deletes it when none is set. The caller must clear the
// slot, since the pointer is not to be used afterwards.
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

// Removes one of two rows and moves the other into the first, so that the remaining panes stay at
// row 0. Does nothing with a single row or an index out of range.
void CPE_Splitter::DeleteRow(int row)
{
    if (m_rows < 2 || row < 0 || row >= m_rows)
        return;
    // Asked before anything is destroyed, since the focus goes with the pane that holds it.
    CPE_View* active = GetActivePane();
    const bool activeGoes = active &&
        std::find(std::begin(m_panes[row]), std::end(m_panes[row]), active) !=
            std::end(m_panes[row]);
    const int keep = 1 - row;
    for (int c = 0; c < m_columns; ++c) {
        destroyPane(m_panes[row][c]);
        m_panes[row][c] = nullptr;
        // When row 0 goes, the lower pane moves up and its old slot is cleared; when row 1 goes,
        // the pane is already in place.
        m_panes[0][c] = m_panes[keep][c];
        if (keep != 0)
            m_panes[keep][c] = nullptr;
    }
    // The row's bar goes; the bar of the row that stays takes the first row's id.
    destroyBar(kVScrollFirst + row);
    // Renumbered after the other bar is gone; the other way round, both would carry the first
    // row's id for a while.
    if (QScrollBar* kept = GetScrollBarById(kVScrollFirst + keep))
        kept->setProperty(kBarIdProperty, kVScrollFirst);
    m_rows = 1;
    m_rowHeight[0] = insideHeight();
    // The upper pane's own bar goes with the split, once the pane has the bottom bar again.
    if (!m_fourPane) {
        attachBars();
        destroyBar(kUpperHScroll);
    }
    afterPanesRemoved(active, activeGoes);
}

// Common end of DeleteRow and DeleteColumn. Once the removed row or column held the active pane,
// `active` is a pointer to a destroyed view, so it is replaced by the first pane, which also takes
// the focus.
void CPE_Splitter::afterPanesRemoved(CPE_View* active, bool activeGoes)
{
    RecalcLayout();
    attachBars();
    CPE_View* now = activeGoes ? GetPane(0, 0) : active;
    if (now && now->GetPreview()) {
        if (activeGoes)
            now->GetPreview()->setFocus();
        now->GetPreview()->SetActiveDocView();
    }
    // Back to one pane, the split mode ends and the saved layout returns. SetSplitMode calls
    // Unsplit, which finds one row and one column and removes nothing, so this does not loop.
    if (PaneCount() == 1) {
        SetSplitMode(0);
        setSplitFlag(0);
        if (CPE_Preview* preview = now ? now->GetPreview() : nullptr)
            preview->UpdatePageVisibility();
    }
}

// As DeleteRow, for columns. Taking one column from four panes leaves two rows with m_fourPane
// still set, so both go on sharing the bottom bar.
void CPE_Splitter::DeleteColumn(int column)
{
    if (m_columns < 2 || column < 0 || column >= m_columns)
        return;
    CPE_View* active = GetActivePane();
    bool activeGoes = false;
    const int keep = 1 - column;
    for (int r = 0; r < m_rows; ++r) {
        // Compared before the pane is destroyed, and kept across rows: one hit is enough.
        activeGoes = activeGoes || m_panes[r][column] == active;
        destroyPane(m_panes[r][column]);
        m_panes[r][column] = nullptr;
        m_panes[r][0] = m_panes[r][keep];
        if (keep != 0)
            m_panes[r][keep] = nullptr;
    }
    destroyBar(kHScrollFirst + column);
    if (QScrollBar* kept = GetScrollBarById(kHScrollFirst + keep))
        kept->setProperty(kBarIdProperty, kHScrollFirst);
    m_columns = 1;
    m_columnWidth[0] = insideWidth();
    afterPanesRemoved(active, activeGoes);
}

// Columns go first, then the row, each time the second one, so the pane at the top left is the one
// that stays.
void CPE_Splitter::Unsplit()
{
    if (m_columns > 1)
        DeleteColumn(1);
    if (m_rows > 1)
        DeleteRow(1);
}

// Reduces the grid to the given pane; a view that is not in it changes nothing. For the pane at
// (1,1), DeleteColumn(0) moves it to (1,0) and DeleteRow(0) to (0,0).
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
    // Removing a column leaves the rows in place, so the row found above still holds for the next
    // step.
    if (m_columns > 1)
        DeleteColumn(1 - column);
    if (m_rows > 1)
        DeleteRow(1 - row);
}

// A non-zero mode sets up four panes, zero returns to one. Both start by removing any present
// split, so the new panes are made from a single one.
void CPE_Splitter::SetSplitMode(int mode)
{
    Unsplit();
    CPE_View* first = GetPane(0, 0);
    CPE_Preview* preview = first ? first->GetPreview() : nullptr;
    if (mode) {
        setSplitFlag(1);
        ShowScrollBar(3, 1);
        // Set before the splits, because SplitRow and CreateView read it to choose between the two
        // kinds of split.
        m_fourPane = mode;
        if (preview) {
            const int l = 0, t = 0, r = preview->width(), b = preview->height();
            // With a preview of 800 by 600 and a bar of 10, the middle is at x 395 and y 295.
            const int midY = t + (b - t) / 2 - kBarSize / 2;
            const int midX = l + (r - l) / 2 - kBarSize / 2;
            // Page points are taken while the preview still has its full size and position.
            // CreateView then starts each new pane at its own point, so together they go on
            // showing what the single pane showed.
            m_anchorPage = preview->GetCurrentPage();
            m_anchors[0] = anchorOf(preview, l, t);
            m_anchors[1] = anchorOf(preview, l, midY);
            m_anchors[2] = anchorOf(preview, midX, midY);
            m_anchors[3] = anchorOf(preview, midX, t);
            if (first->GetDocView())
                first->GetDocView()->GoToPagePoint(
                    m_anchorPage, m_anchors[0].first, m_anchors[0].second);
        }
        // Row before column: SplitColumn then fills the right side of both rows.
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
        // Zero means nothing was saved, because CreateView saves no single-page layout.
        if (m_savedLayout) {
            preview->SetLayoutMode(m_savedLayout);
            m_savedLayout = 0;
        }
        preview->ShowPage(preview->GetCurrentPage(), 1);
    }
}

// An unsplit pane decides by itself whether its bars are needed; in a split the bars stay as they
// are.
void CPE_Splitter::OnPaneScrollArrows(int bar, bool enabled)
{
    if (!IsSplit() && isEnabled())
        ShowScrollBar(bar, enabled ? 1 : 0);
}

// Bar 0 is the horizontal one, 1 the vertical one and 3 both. It works with exactly one pane.
// m_hShown and m_vShown record what was asked for, and suppression hides the bars on top of that.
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
    if (CPE_View* pane = GetPane(0, 0); pane && pane->GetPreview())
        for (int b : {qx::view::SB_HORZ, qx::view::SB_VERT})
            if (bar == 3 || bar == b)
                if (QScrollBar* control = pane->GetPreview()->GetScrollBarCtrl(b))
                    control->setVisible(show && !m_suppressed);
    // A bar that comes or goes changes the room inside, so the pane has to be resized.
    if (changed)
        RecalcLayout();
}

void CPE_Splitter::SetScrollBarsSuppressed(BOOL suppressed)
{
    m_suppressed = suppressed ? 1 : 0;
    ShowScrollBar(3, !m_suppressed);
    // Called in any case, because ShowScrollBar returns early when the window is split.
    RecalcLayout();
    // Shown again, the bars take the panes' state (a horizontal bar that is not needed goes).
    if (!m_suppressed)
        for (CPE_View* pane : Panes())
            if (CPE_Preview* preview = pane->GetPreview())
                preview->UpdateScrollBars();
}

bool CPE_Splitter::isFullScreen() const
{
    IPDE_App* app = qx::host::ProcessApp();
    return app && app->IsFullScreen();
}

// Tells whether the layout keeps a strip for the bar; insideHeight, the split box and the hit test
// build on this answer.
bool CPE_Splitter::hasHorzBar() const
{
    return !m_plain && m_rows > 0 && m_hShown && !m_suppressed;
}

bool CPE_Splitter::hasVertBar() const
{
    return !m_plain && m_rows > 0 && m_vShown && !m_suppressed;
}

int CPE_Splitter::insideWidth() const
{
    return std::max(0, width() - (hasVertBar() ? qx::view::RulerThickness() : 0));
}

int CPE_Splitter::insideHeight() const
{
    return std::max(0, height() - (hasHorzBar() ? qx::view::RulerThickness() : 0));
}

// The handle at the top of the vertical bar from which a row is pulled. Null when there is no
// vertical bar, when no further row fits or in full screen.
QRect CPE_Splitter::splitBoxRect() const
{
    if (!hasVertBar() || m_rows >= kMaxRows || isFullScreen())
        return {};
    return QRect(insideWidth(), 0, qx::view::RulerThickness(), kBarSize);
}

void CPE_Splitter::RecalcLayout()
{
    if (m_hooks.isEmbedded && m_hooks.isEmbedded())
        return;
    // A bar that appears or goes while the panes are resized asks for one more pass.
    if (m_layingOut) {
        m_layoutAgain = true;
        return;
    }
    m_layingOut = true;
    // Two passes at most, so a bar that appears in one pass and goes in the next cannot keep the
    // layout running.
    for (int pass = 0; pass < 2; ++pass) {
        m_layoutAgain = false;
        layoutPanes();
        if (!m_layoutAgain)
            break;
    }
    m_layingOut = false;
}

// Places panes and bars from the stored sizes. With a width of 600, a bar of 10 and 300 for the
// first column, the second pane starts at 310 and is 290 wide.
void CPE_Splitter::layoutPanes()
{
    const int extent = qx::view::RulerThickness();
    const bool hasH = hasHorzBar(), hasV = hasVertBar();
    const int w = insideWidth(), h = insideHeight();
    int widths[2] = {w, 0};
    int heights[2] = {h, 0};
    // A single column or row follows the window, so its stored size is the full room inside.
    if (m_columns < 2)
        m_columnWidth[0] = w;
    if (m_rows < 2)
        m_rowHeight[0] = h;
    if (m_columns == 2) {
        const auto [a, b] = splitLength(w, m_columnWidth[0], kBarSize);
        widths[0] = a;
        widths[1] = b;
        // The limited sizes are written back, since HitTest and paintEvent read them to find the
        // bars.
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
    // In a two-pane split the upper pane's own bar lies at the bottom of the first row.
    QScrollBar* upper = m_fourPane ? nullptr : GetScrollBarById(kUpperHScroll);
    const bool upperShown = upper && hasH && m_rows == 2 && !isFullScreen();
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            if (CPE_View* pane = m_panes[r][c]) {
                // The upper pane gives up a strip at its foot when its own bar is shown there.
                const int cy = r == 0 && upperShown ? std::max(0, heights[0] - extent) : heights[r];
                pane->setGeometry(
                    c ? widths[0] + kBarSize : 0, r ? heights[0] + kBarSize : 0, widths[c], cy);
            }
    if (upper) {
        upper->setGeometry(0, std::max(0, heights[0] - extent), widths[0], extent);
        upper->setVisible(upperShown);
    }
    // The column bars follow each other along the bottom, the row bars down the right; the
    // first row's bar leaves room for the split box while another row can be split off.
    for (int c = 0; c < kMaxColumns; ++c)
        if (QScrollBar* bar = GetScrollBarById(kHScrollFirst + c); bar && bar != upper) {
            bar->setGeometry(c ? widths[0] + kBarSize : 0, h, widths[c], extent);
            bar->setVisible(hasH && c < m_columns);
        }
    const int box = splitBoxRect().isNull() ? 0 : kBarSize;
    for (int r = 0; r < kMaxRows; ++r)
        if (QScrollBar* bar = GetScrollBarById(kVScrollFirst + r)) {
            const int top = r ? heights[0] + kBarSize : box;
            bar->setGeometry(w, top, extent, std::max(0, heights[r] - (r ? 0 : box)));
            bar->setVisible(hasV && r < m_rows);
        }
    update();
}

// The split box is tested first, then the left end of the horizontal bar row, and then the bars. A
// point on both bars is the crossing, which moves both at once.
int CPE_Splitter::HitTest(const QPoint& pt) const
{
    if (splitBoxRect().contains(pt))
        return kSplitBox;
    // No column is split off from the left end of the horizontal bar row.
    if (hasHorzBar() && m_columns < kMaxColumns &&
        QRect(0, insideHeight(), kBarSize, height() - insideHeight()).contains(pt))
        return kNoHit;
    const bool onRow =
        m_rows == 2 && pt.y() >= m_rowHeight[0] && pt.y() < m_rowHeight[0] + kBarSize;
    const bool onColumn =
        m_columns == 2 && pt.x() >= m_columnWidth[0] && pt.x() < m_columnWidth[0] + kBarSize;
    if (onRow && onColumn)
        return kCrossing;
    return onRow ? kRowBar : onColumn ? kColumnBar : kNoHit;
}

// Bars cannot be dragged while the first pane's document shows the custom viewer of this name.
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
    // The bars between the columns and between the rows, the split box and the corner box.
    QPainter dc(this);
    const QColor face = palette().color(QPalette::Button);
    const int w = insideWidth(), h = insideHeight();
    if (m_columns == 2)
        dc.fillRect(QRect(m_columnWidth[0], 0, kBarSize, h), face);
    if (m_rows == 2)
        dc.fillRect(QRect(0, m_rowHeight[0], w, kBarSize), face);
    if (const QRect box = splitBoxRect(); !box.isNull())
        qDrawShadePanel(&dc, box, palette(), false, 1, &palette().brush(QPalette::Button));
    if (hasHorzBar() && hasVertBar())
        dc.fillRect(QRect(w, h, width() - w, height() - h), palette().color(QPalette::Window));
}

void CPE_Splitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || IsTracking() || IsTrackingRefused())
        return;
    const QPoint pt = event->position().toPoint();
    m_tracking = HitTest(pt);
    // The distance from the pointer to the bar's edge, so that the bar does not jump to the
    // pointer when the drag starts.
    m_trackOffset = QPoint(pt.x() - m_columnWidth[0], pt.y() - m_rowHeight[0]);
    if (m_tracking == kSplitBox) {
        m_trackOffset = QPoint(0, pt.y());
        m_tracker->setGeometry(0, pt.y(), insideWidth(), kBarSize);
        m_tracker->raise();
        m_tracker->show();
    }
}

void CPE_Splitter::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (!IsTracking()) {
        // The split cursor.
        const int hit = IsTrackingRefused() ? kNoHit : HitTest(pt);
        setCursor(hit == kRowBar || hit == kSplitBox ? Qt::SplitVCursor
                : hit == kColumnBar                  ? Qt::SplitHCursor
                : hit == kCrossing                   ? Qt::SizeAllCursor
                                                     : Qt::ArrowCursor);
        return;
    }
    if (m_tracking == kSplitBox) {
        // Pulling from the split box moves the tracker alone; the split waits for the release.
        // Bars, by contrast, resize the panes as they move.
        m_tracker->move(0, std::clamp(pt.y(), 0, std::max(0, insideHeight() - kBarSize)));
        return;
    }
    if (m_tracking == kRowBar || m_tracking == kCrossing)
        m_rowHeight[0] = pt.y() - m_trackOffset.y();
    if (m_tracking == kColumnBar || m_tracking == kCrossing)
        m_columnWidth[0] = pt.x() - m_trackOffset.x();
    // The layout limits the new size, so a pane keeps its least size during the drag however far
    // the pointer goes.
    RecalcLayout();
}

void CPE_Splitter::mouseReleaseEvent(QMouseEvent* event)
{
    const int tracking = m_tracking;
    m_tracking = kNoHit;
    const QPoint pt = event->position().toPoint();
    if (tracking == kSplitBox) {
        m_tracker->hide();
        // The new row starts where the tracker was let go; too near an edge splits nothing.
        SplitRow(std::clamp(pt.y(), 0, insideHeight()) + 1);
        return;
    }
    // A bar dragged to within a pane's least size of an edge removes that pane's row or column.
    if (tracking == kRowBar || tracking == kCrossing) {
        // Taken from the pointer, not from m_rowHeight, which the layout has already limited. With
        // 500 inside and a bar of 10, a top of 475 leaves 15 below and removes the lower row; 470
        // leaves 20 and keeps it.
        const int top = pt.y() - m_trackOffset.y();
        if (top < kMinPane)
            DeleteRow(0);
        else if (insideHeight() - top - kBarSize < kMinPane)
            DeleteRow(1);
    }
    // Tested on its own, so a release at the crossing can remove a row and a column together.
    if (tracking == kColumnBar || tracking == kCrossing) {
        const int left = pt.x() - m_trackOffset.x();
        if (left < kMinPane)
            DeleteColumn(0);
        else if (insideWidth() - left - kBarSize < kMinPane)
            DeleteColumn(1);
    }
}

void CPE_Splitter::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_tracking = kNoHit;
    m_tracker->hide();
    const int hit = HitTest(event->position().toPoint());
    if (hit == kSplitBox) {
        // With one row its height is the whole inside, so this splits in the middle: 500 gives
        // 250, and the upper pane gets 249.
        SplitRow(m_rowHeight[0] / 2);
        return;
    }
    // A double click on a bar removes the row or column beyond it, never the active pane's.
    int row = 0, column = 0;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            if (m_panes[r][c] && m_panes[r][c] == GetActivePane()) {
                row = r;
                column = c;
            }
    // Both indices were read before anything goes, and removing a column does not change the row,
    // so the second step still spares the active pane.
    if (hit == kColumnBar || hit == kCrossing)
        DeleteColumn(column == 0 ? 1 : 0);
    if (hit == kRowBar || hit == kCrossing)
        DeleteRow(row == 0 ? 1 : 0);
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
        // GoToPage may move the view sideways, so each pane's horizontal scroll is noted first and
        // put back afterwards.
        const int scrollX = viewer ? viewer->GetScrollX() : 0;
        p->GoToPage(page, x, y);
        p->SetScrollX(scrollX);
    });
}

// The state comes from the first pane, not from `from`, so the first pane itself is skipped as
// well.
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
        // Each pane gets a fresh state, which goes back to the viewer that made it for deletion.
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

// In four-pane mode two panes side by side share the vertical position and two above each other
// the horizontal one. For the pane at (0,1), direction 1 moves (0,0); any other direction moves
// (1,1).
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
            // After a row or column was removed the partner's slot lies outside the grid, and
            // GetPane gives null.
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

// Flips each pane's own setting instead of copying the caller's, so the panes agree afterwards if
// they agreed before. ToggleRulersOthers works the same way.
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
    // A null `from` matches no preview, so the action reaches all of them.
    StopAutoScrollOthers(nullptr);
}

void CPE_Splitter::StopAutoScrollOthers(CPE_Preview* from)
{
    forOthers(from, false, [](CPE_Preview* p) {
        p->HideAutoScrollIndicator();
        p->StopAutoScroll();
    });
}

// Tells whether a pane before this one in the order of Panes() is still rendering. For the pane at
// (0,1), those are (0,0) and (1,0); the first pane has none before it and gets 0.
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
