/*
 * Implements the tabbed bar that shows navigation panels as pages of a tab strip, with a caption
 * it draws itself, two caption buttons and a context menu. Buttons, docking signals and plain
 * resizing work on the same collapsed and maximized flags; OnSize turns widths reached by dragging
 * into those states. The width to go back to is shared between bars in CPE_PanelBarGlobals, and a
 * resize updates it only after CSlider has seen a drag on the frame. Floating, docking and merging
 * end in SaveState, which makes the panels store themselves. The bar doesn't own its panels and
 * hands them back when destroyed.
 */
#include "ui/panel_bar.h"

#include "host/app.h"
#include "host/lang.h"
#include "platform/messages.h"
#include "ui/nav_panel.h"
#include "ui/nav_panel_bar.h"
#include "ui/panel_tab.h"
#include "ui/ui_types.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// The living bars, entered by the constructor and taken out by the destructor; the list owns none
// of them. Dock commands search it for a bar to merge with.
std::vector<CPE_TabControlBar*> g_bars;

QString langText(unsigned id)
{
    QString text;
    LoadLangString(text, QByteArrayLiteral("QelPDF"), id);
    return text;
}

// The bar's caption: the active panel's title and the two caption buttons on the right.
class PanelCaption : public QWidget {
public:
    explicit PanelCaption(CPE_TabControlBar* bar)
        : QWidget(bar)
        , m_bar(bar)
    {
        setFixedHeight(CPE_TabControlBar::kCaptionHeight);
        setMinimumWidth(0);
        // The caption must not hold the bar at some minimum width, or the dock couldn't shrink to
        // the collapsed width; so the horizontal size is ignored and the hints below ask for a
        // width of 0.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 2, 0);
        layout->setSpacing(0);
        layout->addStretch(1);
    }
    QSize sizeHint() const override { return {0, CPE_TabControlBar::kCaptionHeight}; }
    QSize minimumSizeHint() const override { return {0, CPE_TabControlBar::kCaptionHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(this);
        dc.fillRect(rect(), palette().color(QPalette::Window));
        QRect text = m_bar->CaptionTextRect();
        if (text.width() > 10) {
            dc.setPen(palette().color(QPalette::WindowText));
            dc.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                fontMetrics().elidedText(m_bar->CaptionText(), Qt::ElideRight, text.width()));
        }
    }

private:
    CPE_TabControlBar* m_bar;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// CPE_PanelBtn

CPE_PanelBtn::CPE_PanelBtn(int kind, QWidget* parent)
    : QToolButton(parent)
    , m_kind(kind)
{
    setFixedSize(20, 20);
    setAutoRaise(true);
}

// Kind 24 is the maximize button and kind 33 the collapse button; the flag picks one of a kind's
// two images. Other kinds have none and give -1.
int CPE_PanelBtn::ImageIndex(int kind, BOOL flag)
{
    if (kind == 24)
        return flag ? 31 : 32;
    if (kind == 33)
        return flag ? 20 : 21;
    return -1;
}

void CPE_PanelBtn::paintEvent(QPaintEvent*)
{
    if (isHidden())
        return;
    QPainter dc(this);
    if (underMouse())
        dc.fillRect(rect(), palette().color(QPalette::Midlight));
    dc.setPen(QPen(palette().color(QPalette::ButtonText), 1.5));
    QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
    if (m_kind == 33) {
        // A chevron pointing the way the bar will go.
        qreal x0 = m_flag ? r.left() : r.right(), x1 = m_flag ? r.right() : r.left();
        dc.drawPolyline(QPolygonF(
            {QPointF(x0, r.top()), QPointF(x1, r.center().y()), QPointF(x0, r.bottom())}));
    } else {
        dc.drawRect(m_flag ? r.adjusted(2, 2, 0, 0) : r);
    }
}

// ---------------------------------------------------------------------------------------------
// CSlider

CSlider::CSlider(QMainWindow* frame)
    : QObject(frame)
{
    if (frame)
        frame->installEventFilter(this);
}

bool CSlider::eventFilter(QObject*, QEvent* e)
{
    // The frame itself only receives mouse input on its dock separators.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        break;
    case QEvent::MouseMove:
        // A press alone isn't a drag; the mark is set once the mouse moves with the left button
        // down. OnSize needs it before it takes a width as the user's choice.
        if (m_pressed)
            CPE_PanelBarGlobals::verticalDragReported = 1;
        break;
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        break;
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// CPE_TabControlBar

CPE_TabControlBar::CPE_TabControlBar(CPE_NavPanelMgr* mgr, QMainWindow* frame, int controlId)
    : QDockWidget(frame)
    , m_mgr(mgr)
    , m_frame(frame)
    , m_controlId(controlId)
{
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    QObject::connect(
        this, &QDockWidget::topLevelChanged, this, [this](bool on) { OnTopLevelChanged(on); });
    // A floating bar gets a stream of moves and resizes while dragged; each restarts this timer,
    // so the panels are saved once, 300 ms after the last one.
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(300);
    QObject::connect(m_saveTimer, &QTimer::timeout, this, [this] {
        if (isFloating())
            SaveState();
    });
    QObject::connect(this, &QDockWidget::dockLocationChanged, this, [this] {
        if (!isFloating())
            SaveState();
    });
    setMinimumSize(GetMinSize());
    m_strip = new CPE_PanelTabWnd(this);
    m_strip->setMinimumSize(GetMinSize().width(), 0);
    if (mgr)
        m_strip->SetImageList(&mgr->PanelImages());
    setWidget(m_strip);
    auto* caption = new PanelCaption(this);
    m_caption = caption;
    m_collapseBtn = new CPE_PanelBtn(33, caption);
    m_maximizeBtn = new CPE_PanelBtn(24, caption);
    caption->layout()->addWidget(m_collapseBtn);
    caption->layout()->addWidget(m_maximizeBtn);
    QObject::connect(m_collapseBtn, &QToolButton::clicked, this, [this] { OnCaptionButton(33); });
    QObject::connect(m_maximizeBtn, &QToolButton::clicked, this, [this] { OnCaptionButton(24); });
    setTitleBarWidget(caption);
    g_bars.push_back(this);
    UpdateCaptionButtons(0);
}

CPE_TabControlBar::~CPE_TabControlBar()
{
    // Set first: OnSize, SaveState and the docking handler give up when they see it, so nothing is
    // saved from a half-destroyed bar.
    m_destroying = 1;
    // The dock widget's own teardown signals nothing more to this bar.
    QObject::disconnect(this, &QDockWidget::topLevelChanged, this, nullptr);
    QObject::disconnect(this, &QDockWidget::dockLocationChanged, this, nullptr);
    g_bars.erase(std::remove(g_bars.begin(), g_bars.end(), this), g_bars.end());
    // Panels belong to their manager, not to the bar.
    if (m_strip)
        for (int i = m_strip->GetTabsNum() - 1; i >= 0; --i)
            if (CPE_DockControlBar* p = m_strip->GetTabWnd(i)) {
                // Qt deletes the children of a destroyed widget, so a panel still inside the strip
                // must get the frame as its parent before the strip goes.
                p->SetTabbedBar(nullptr);
                p->hide();
                p->setParent(m_frame);
            }
}

const std::vector<CPE_TabControlBar*>& CPE_TabControlBar::AllBars()
{
    return g_bars;
}

CPE_PanelBtn* CPE_TabControlBar::CaptionButton(int kind) const
{
    if (kind == 33)
        return m_collapseBtn;
    if (kind == 24)
        return m_maximizeBtn;
    return nullptr;
}

void CPE_TabControlBar::AddPanel(CPE_DockControlBar* panel)
{
    if (!panel)
        return;
    if (CPE_TabControlBar* old = panel->TabbedBar(); old && old != this)
        old->RemovePanel(panel);
    panel->SetTabbedBar(this);
    m_strip->InsertTab(panel, panel->Info().title, -1, panel->imageIndex, 1);
    int i = m_strip->FindTab(panel);
    m_strip->SetTabImageIndex(i, panel->imageIndex);
    m_strip->SetPaneContainer(m_frame);
    m_strip->update();
}

void CPE_TabControlBar::RemovePanel(CPE_DockControlBar* panel)
{
    int i = m_strip->FindTab(panel);
    if (i < 0)
        return;
    m_strip->RemoveTab(i);
    panel->SetTabbedBar(nullptr);
    panel->hide();
    // The frame takes the panel over until some bar adds it again. The bar stays, even when this
    // was its last tab.
    panel->setParent(m_frame);
}

CPE_DockControlBar* CPE_TabControlBar::ActivePanel() const
{
    return m_strip->GetTabWnd(m_strip->GetActiveTab());
}

bool CPE_TabControlBar::HasSlider() const
{
    // A floating dock widget still has the frame as its Qt parent, so the parent test alone
    // doesn't prove that it is docked.
    return m_frame && parentWidget() == m_frame && !isFloating();
}

bool CPE_TabControlBar::ManagerDocked() const
{
    return m_mgr && m_mgr->IsDocked() && HasSlider();
}

int CPE_TabControlBar::FrameClientWidth() const
{
    return m_frame ? m_frame->width() : width();
}

void CPE_TabControlBar::SetBarWidth(int w)
{
    // The frame's layout sets the size of a docked bar and would overrule a plain resize, which
    // works just for a floating one.
    if (HasSlider())
        m_frame->resizeDocks({this}, {w}, Qt::Horizontal);
    else
        resize(w, height());
}

void CPE_TabControlBar::UpdateCaptionButtons(BOOL force)
{
    m_collapseBtn->show();
    m_collapseBtn->SetFlag(m_collapsed);
    m_collapseBtn->SetTooltipText(langText(m_collapsed ? 4054 : 6087));
    if (!m_collapsed || force) {
        m_maximizeBtn->SetFlag(m_maximized);
        m_maximizeBtn->SetTooltipText(langText(m_maximized ? 5251 : 5263));
        m_maximizeBtn->show();
    } else {
        m_maximizeBtn->hide();
    }
    if (m_caption)
        m_caption->update();
}

// Does nothing on a bar already marked collapsed, so callers that want the narrow width applied
// again clear m_collapsed first, as RestoreFromMaximized and OnSize do. Both parameters are
// unused.
void CPE_TabControlBar::Collapse(CPE_TabControlBar*, BOOL)
{
    if (m_collapsed)
        return;
    m_collapsed = 1;
    if (isFloating())
        m_expandedWhileFloating = 0;
    int active = m_strip->GetActiveTab();
    UpdateCaptionButtons(0);
    if (active < 0 || m_strip->IsBottomTab(active)) {
        for (int i = 0; i < m_strip->GetTabsNum(); ++i)
            if (!m_strip->IsBottomTab(i) && m_strip->TabAt(i).visible) {
                m_strip->SetActiveTab(i);
                break;
            }
    } else {
        m_strip->SetActiveTab(active);
    }
    // The tab in use before collapsing is remembered, a bottom tab included, for Expand to select
    // again.
    m_strip->SetSavedActiveTab(active);
    if (ManagerDocked()) {
        SetBarWidth(kCollapsedWidth);
    } else {
        SetBarWidth(kCollapsedWidth);
        UpdateCaptionButtons(0);
    }
}

void CPE_TabControlBar::Expand(CPE_DockControlBar* panel, BOOL)
{
    CPE_DockControlBar* target = panel ? panel : ActivePanel();
    if (target)
        target->EnsureContent();
    // The tab remembered by Collapse comes first; the given panel's tab counts when there is none
    // or it no longer has a panel.
    int restore = m_strip->SavedActiveTab();
    if (restore < 0 || !m_strip->GetTabWnd(restore))
        restore = panel ? m_strip->FindTab(panel) : -1;
    if (CPE_PanelBarGlobals::lastPanelWidth == 0)
        CPE_PanelBarGlobals::lastPanelWidth = kDefaultWidth;
    // Cleared before the width changes; else the resize would reach OnSize with a collapsed bar
    // wider than 50, which would run its own expansion.
    m_collapsed = 0;
    if (isFloating())
        m_expandedWhileFloating = 1;
    SetBarWidth(CPE_PanelBarGlobals::lastPanelWidth);
    UpdateCaptionButtons(0);
    m_strip->SetActiveTab(restore >= 0 ? restore : m_strip->GetActiveTab());
    if (CPE_DockControlBar* active = ActivePanel())
        active->EnsureContent();
}

void CPE_TabControlBar::Maximize()
{
    m_maximized = 1;
    UpdateCaptionButtons(0);
    // Must be read before the bar is widened: beyond 50 pixels OnSize clears m_collapsed, and
    // RestoreFromMaximized would no longer know to collapse the bar.
    m_collapsedBeforeMaximize = m_collapsed;
    SetBarWidth(FrameClientWidth());
}

void CPE_TabControlBar::RestoreFromMaximized()
{
    m_maximized = 0;
    if (m_collapsedBeforeMaximize) {
        // Collapse returns at once on a bar still marked collapsed, which would leave it at its
        // full width.
        m_collapsed = 0;
        Collapse(nullptr, 0);
        return;
    }
    int client = FrameClientWidth();
    // A reference, so a width corrected here also holds for later expansions. The second
    // correction leaves 90 pixels of the frame free: with a frame of 400 and a last width of 350,
    // the bar gets 310.
    int& last = CPE_PanelBarGlobals::lastPanelWidth;
    if (last == 0)
        last = 33;
    else if (client < last + 90)
        last = client - 90;
    SetBarWidth(last);
    UpdateCaptionButtons(0);
}

void CPE_TabControlBar::OnPressCloseButton()
{
    if (!m_collapsed)
        Collapse(nullptr, IsHorizontal());
    else
        Expand(ActivePanel(), 0);
    if (m_caption)
        m_caption->update();
}

void CPE_TabControlBar::OnCaptionButton(int kind)
{
    if (kind == 24) {
        if (m_maximized)
            RestoreFromMaximized();
        else
            Maximize();
    } else if (kind == 33) {
        OnPressCloseButton();
    }
}

void CPE_TabControlBar::ShowBar(BOOL show, BOOL activate)
{
    setVisible(show != 0);
    if (show && activate)
        raise();
    if (show && !m_collapsed)
        if (CPE_DockControlBar* p = ActivePanel())
            p->EnsureContent();
}

void CPE_TabControlBar::resizeEvent(QResizeEvent* e)
{
    QDockWidget::resizeEvent(e);
    OnSize(width(), height());
    if (isFloating() && m_saveTimer)
        m_saveTimer->start();
}

void CPE_TabControlBar::moveEvent(QMoveEvent* e)
{
    QDockWidget::moveEvent(e);
    if (isFloating() && m_saveTimer)
        m_saveTimer->start();
}

void CPE_TabControlBar::OnSize(int w, int h)
{
    if (m_destroying)
        return;
    (void)h;
    // A docked bar dragged to 34 to 59 pixels snaps to the collapsed width; the flag is cleared so
    // that Collapse acts even if the bar was collapsed before. At 55 a docked bar collapses, while
    // a collapsed floating one goes to the next branch and expands.
    if (w >= 34 && w <= 59 && HasSlider()) {
        m_collapsed = 0;
        Collapse(this, IsHorizontal());
    } else if (m_collapsed && w > 50) {
        m_collapsed = 0;
        UpdateCaptionButtons(0);
        if (CPE_DockControlBar* p = ActivePanel())
            p->EnsureContent();
        else
            m_strip->SetActiveTab(0);
    }
    // The two limits lie a little apart, which keeps the state steady at the edge: in a frame of
    // 1000 a docked bar becomes maximized from 991 and normal again at 988 or less, while 989 and
    // 990 change nothing.
    if (!m_maximized && ManagerDocked() && w > FrameClientWidth() - 10) {
        Maximize();
    } else if (m_maximized && w <= FrameClientWidth() - 12) {
        m_maximized = 0;
        UpdateCaptionButtons(0);
    }
    // Widths set by the layout before a drag was reported aren't remembered. The shared width also
    // skips a maximized bar, so a normal width is left to restore.
    if (!m_collapsed && CPE_PanelBarGlobals::verticalDragReported) {
        if (!m_maximized)
            CPE_PanelBarGlobals::lastPanelWidth = w;
        if (m_mgr && ManagerDocked())
            m_mgr->SetPanelWidth(w);
        CPE_PanelBarGlobals::horizontalDragReported = 0;
    }
}

QString CPE_TabControlBar::CaptionText() const
{
    return windowTitle();
}

QRect CPE_TabControlBar::CaptionTextRect() const
{
    // The text ends at the leftmost shown button. In a caption of 300 the 20-pixel buttons start
    // at 258 and 278 because of the right margin of 2, so it ends at 258; with the maximize button
    // hidden it ends at 278.
    int right = m_caption ? m_caption->width() : width();
    for (CPE_PanelBtn* b : {m_collapseBtn, m_maximizeBtn})
        if (b && !b->isHidden())
            right = std::min(right, b->geometry().x());
    int left = CPE_PanelTabWnd::kColumnWidth + 4;
    return QRect(left, 0, std::max(0, right - left), kCaptionHeight - 3);
}

int CPE_TabControlBar::ShowContextMenu(const QPoint& globalPos)
{
    if (m_mgr && m_mgr->TabVisibilityChanged())
        m_contextMenu.reset();
    if (!m_contextMenu) {
        m_contextMenu = std::make_unique<QMenu>();
        m_contextMenu->setTitle(QStringLiteral("Navigation Panel"));
        m_contextMenu->addSeparator();
        auto add = [this](int id, const QString& text) {
            QAction* a = m_contextMenu->addAction(text);
            qx::ui::setCommandIdOf(a, id);
            qx::host::SetMenuCommandId(a, static_cast<unsigned>(id));
        };
        add(3179, QStringLiteral("S&how Navigation Panel Buttons"));
        add(3180, QStringLiteral("&Reset All Panels"));
        m_contextMenu->addSeparator();
        add(kCmdFloat, QStringLiteral("&Float"));
        add(kCmdDockLeft, QStringLiteral("Dock &Left"));
        add(kCmdDockRight, QStringLiteral("Dock &Right"));
    }
    IPDE_App* app = m_mgr ? m_mgr->App() : nullptr;
    if (!app)
        return 0;
    app->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), m_contextMenu.get(), 3188);
    const Qt::DockWidgetArea side = DockSide();
    for (QAction* a : m_contextMenu->actions()) {
        const int id = qx::ui::commandIdOf(a);
        if (id == kCmdFloat)
            a->setEnabled(side != Qt::NoDockWidgetArea && CanFloat());
        else if (id == kCmdDockLeft)
            a->setEnabled(side != Qt::LeftDockWidgetArea);
        else if (id == kCmdDockRight)
            a->setEnabled(side != Qt::RightDockWidgetArea);
    }
    int id = app->ShowContextMenu(
        m_contextMenu.get(), globalPos.x(), globalPos.y(), 1, m_frame, nullptr, 0);
    // Floating and docking end here; other chosen commands go on to the view, and an id of 0 goes
    // nowhere.
    if (RunOwnCommand(id))
        return 0;
    if (id && m_mgr)
        qx::platform::sendMessage(
            m_mgr->CommandTarget(), WM_COMMAND, static_cast<qx::platform::WParam>(id), 0);
    return 0;
}

void CPE_TabControlBar::contextMenuEvent(QContextMenuEvent* e)
{
    ShowContextMenu(e->globalPos());
    e->accept();
}

// ---- Floating and docking ----

BOOL CPE_TabControlBar::CanFloat() const
{
    IPDE_App* app = m_mgr ? m_mgr->App() : nullptr;
    // Floating is refused only while the application is active in place; without a manager or an
    // app it is allowed.
    return app && app->IsInPlaceActive() ? 0 : 1;
}

Qt::DockWidgetArea CPE_TabControlBar::DockSide() const
{
    if (isFloating() || !m_frame)
        return Qt::NoDockWidgetArea;
    return m_frame->dockWidgetArea(const_cast<CPE_TabControlBar*>(this));
}

BOOL CPE_TabControlBar::FloatBar(const QRect& floatingRect)
{
    if (!CanFloat())
        return 0;
    if (CPE_DockControlBar* p = ActivePanel())
        p->EnsureContent();
    const QRect before = isVisible() ? QRect(mapToGlobal(QPoint(0, 0)), size()) : QRect();
    setFloating(true);
    QRect r = floatingRect;
    // Without a usable rectangle one is made: 40 pixels off the old place, two thirds of the old
    // height but at least 360. A docked bar 900 high becomes 600 high; one that was hidden has
    // height 0 here and gets 360.
    if (!r.isValid() || r.width() < GetMinSize().width() || r.height() < GetMinSize().height()) {
        const int w = std::max(CPE_PanelBarGlobals::lastPanelWidth, kDefaultWidth);
        const QPoint at = before.isValid() ? before.topLeft() + QPoint(40, 40)
            : m_frame                      ? m_frame->mapToGlobal(QPoint(80, 80))
                                           : QPoint(80, 80);
        r = QRect(at, QSize(w, std::max(before.height() * 2 / 3, 360)));
    }
    setGeometry(r);
    show();
    raise();
    if (m_collapsed && r.width() > 50) {
        m_collapsed = 0;
        UpdateCaptionButtons(0);
    }
    SaveState();
    return 1;
}

void CPE_TabControlBar::DockAtSide(Qt::DockWidgetArea side, const QRect* rect)
{
    if (!m_frame || (side != Qt::LeftDockWidgetArea && side != Qt::RightDockWidgetArea))
        return;
    m_frame->setUpdatesEnabled(false);
    setFloating(false);
    // Removing the bar hides it in Qt, which is why show comes later; resizeDocks follows that
    // because a hidden dock has no width in the layout.
    m_frame->removeDockWidget(this);
    m_frame->addDockWidget(side, this);
    if (!m_frame->findChild<CSlider*>(QString(), Qt::FindDirectChildrenOnly))
        new CSlider(m_frame);
    int w = rect && rect->isValid() ? rect->width()
        : m_collapsed               ? kCollapsedWidth
                                    : std::max(CPE_PanelBarGlobals::lastPanelWidth, kDefaultWidth);
    w = std::max(w, GetMinSize().width());
    show();
    m_frame->resizeDocks({this}, {w}, Qt::Horizontal);
    m_frame->setUpdatesEnabled(true);
    SaveState();
}

CPE_TabControlBar* CPE_TabControlBar::FloatTab(CPE_DockControlBar* panel, const QPoint* globalPos)
{
    if (!panel || panel->TabbedBar() != this || !CanFloat())
        return nullptr;
    // With a single tab the bar itself floats, since splitting would leave an empty bar behind.
    // The offset of 20 puts the given point inside the new window.
    if (m_strip->GetTabsNum() <= 1) {
        QRect r;
        if (globalPos)
            r = QRect(*globalPos - QPoint(20, 20), QSize(kDefaultWidth, kDefaultWidth));
        return FloatBar(r) ? this : nullptr;
    }
    CPE_TabControlBar* bar =
        m_mgr ? m_mgr->MakeTabbedBar() : CPE_DockControlBar::CreateTabbedBar(nullptr, m_frame);
    RemovePanel(panel);
    bar->AddPanel(panel);
    bar->m_strip->SetActiveTab(0);
    panel->markedShown = 1;
    if (m_frame)
        m_frame->addDockWidget(Qt::LeftDockWidgetArea, bar);
    const QPoint at =
        globalPos ? *globalPos - QPoint(20, 20) : mapToGlobal(QPoint(width() + 20, 40));
    bar->FloatBar(QRect(at, QSize(kDefaultWidth, kDefaultWidth)));
    bar->Expand(panel, 0);
    if (!IsHorizontal())
        Collapse(nullptr, 0);
    // FloatBar has saved the new bar; this saves the panels left here, whose positions and tab
    // count may have changed.
    SaveState();
    return bar;
}

void CPE_TabControlBar::AddTab(CPE_TabControlBar* other)
{
    if (!other || other == this)
        return;
    CPE_PanelTabWnd* strip = other->TabWnd();
    CPE_DockControlBar* active = other->ActivePanel();
    // AddPanel takes each panel out of the other bar, so the tab at 0 is the next one on each
    // pass. A tab without a panel must be removed by hand or the loop wouldn't end.
    while (strip->GetTabsNum() > 0) {
        CPE_DockControlBar* p = strip->GetTabWnd(0);
        if (!p) {
            strip->RemoveTab(0);
            continue;
        }
        AddPanel(p);
        p->markedShown = 1;
    }
    other->hide();
    // Deleted later because RunOwnCommand merges its own bar this way and is still running in it.
    other->deleteLater();
    if (active) {
        m_strip->SetActiveTab(m_strip->FindTab(active));
        if (m_collapsed)
            Expand(active, 0);
    }
    m_strip->RecalcLayout();
    SaveState();
}

void CPE_TabControlBar::SaveState()
{
    if (m_destroying)
        return;
    if (m_mgr)
        CPE_PanelBarGlobals::lastArrangedBy = m_mgr->Serial();
    for (int i = 0; i < m_strip->GetTabsNum(); ++i)
        if (CPE_DockControlBar* p = m_strip->GetTabWnd(i))
            p->SavePanelState();
}

void CPE_TabControlBar::OnTopLevelChanged(bool floating)
{
    if (m_destroying)
        return;
    if (floating && !CanFloat()) {
        // Undoes the float; Qt signals the change back, and that nested call does the saving.
        setFloating(false);
        return;
    }
    if (floating) {
        m_expandedWhileFloating = !m_collapsed;
        if (CPE_DockControlBar* p = ActivePanel())
            p->EnsureContent();
    } else if (m_expandedWhileFloating) {
        m_expandedWhileFloating = 0;
        // Docked by a drag: the frame gives it its narrow size hint first; it keeps the panel
        // width it had.
        QTimer::singleShot(0, this, [this] {
            if (!isFloating() && m_frame && !m_destroying) {
                Expand(ActivePanel(), 0);
                SaveState();
            }
        });
    }
    SaveState();
}

// True means that the command was one of the bar's own, even if floating was refused, so the
// caller doesn't send it on.
bool CPE_TabControlBar::RunOwnCommand(int id)
{
    switch (id) {
    case kCmdFloat:
        if (CPE_DockControlBar* p = ActivePanel(); p && m_strip->GetTabsNum() > 1)
            FloatTab(p);
        else
            FloatBar();
        return true;
    case kCmdDockLeft:
    case kCmdDockRight: {
        const Qt::DockWidgetArea side =
            id == kCmdDockLeft ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea;
        // A bar of the same panels already docked there takes this bar's panels as tabs.
        for (CPE_TabControlBar* other : g_bars)
            if (other != this && other->m_mgr == m_mgr && other->m_frame == m_frame &&
                other->DockSide() == side && !other->isHidden()) {
                // This bar is now hidden and due for deletion, so the method returns without
                // touching it again.
                other->AddTab(this);
                return true;
            }
        DockAtSide(side);
        return true;
    }
    default:
        return false;
    }
}
