/*
 * Creates a document's navigation panels, groups them into tabbed bars docked in or floating over
 * a main window, and shows, hides, saves and restores them. Panels are made by CreatePanelBar and
 * described by SetPanelInfo; the saved state is then read with RestoreLayout or LoadPanelStates,
 * and DockPanels places the panels by it. Most operations reach a panel's bar through TabbedBar(),
 * which may be null, and a bar can hold several panels, so loops over panels take care to handle
 * each bar once. Panel sizes and the serial of the manager last arranged are shared between
 * managers through CPE_PanelBarGlobals.
 */
#include "ui/nav_panel.h"

#include "host/app.h"
#include "host/preferences.h"
#include "host/registry_manager.h"
#include "ui/panel_bar.h"
#include "ui/panel_tab.h"

#include <QMainWindow>
#include <QObject>

#include <algorithm>

namespace {
// CreatePanelBar gives each panel this same id, so it cannot tell panels apart; the lookups go by
// index, name or slot.
constexpr int kPanelControlId = 101;
}

CPE_NavPanelMgr::CPE_NavPanelMgr(IPDE_App* app, BOOL embedded)
    : m_app(app)
{
    static int serials = 0;
    // The first manager gets 1, which leaves 0 free to mean that no manager has arranged its
    // panels yet.
    m_serial = ++serials;
    // An embedded manager starts with 0 instead of the last size used, and CreatePanelBar then
    // falls back to 265.
    m_panelWidth = embedded ? 0 : CPE_PanelBarGlobals::lastPanelWidth;
    m_panelHeight = embedded ? 0 : CPE_PanelBarGlobals::lastPanelHeight;
}

CPE_NavPanelMgr::~CPE_NavPanelMgr()
{
    // Panels go before bars, because RemoveAllPanels takes each panel out of its bar and needs
    // that bar alive.
    if (!m_panels.empty())
        RemoveAllPanels();
    ClearSavedStates();
    // The tabbed bars made here ask their manager: they go with it.
    std::vector<CPE_TabControlBar*> bars;
    // The destroyed handler erases from m_bars, so the loop runs over a swapped-out copy and each
    // handler is disconnected before its bar is deleted.
    bars.swap(m_bars);
    for (CPE_TabControlBar* bar : bars) {
        QObject::disconnect(bar, &QObject::destroyed, nullptr, nullptr);
        delete bar;
    }
}

void CPE_NavPanelMgr::CreatePanelBar(QMainWindow* parent, const QString& caption)
{
    QSize size(m_panelWidth > 0 ? m_panelWidth : 265, m_panelHeight > 0 ? m_panelHeight : 265);
    auto* panel = new CPE_DockControlBar(caption, size, kPanelControlId, parent, m_app);
    // The handler captures this and has no receiver object that would end the connection, so it
    // must be disconnected before the manager goes; RemoveAllPanels does that. It also keeps
    // m_panels free of dangling pointers when Qt deletes a panel along with its parent.
    QObject::connect(panel, &QObject::destroyed, [this, panel] {
        m_panels.erase(std::remove(m_panels.begin(), m_panels.end(), panel), m_panels.end());
    });
    // The first parent becomes the frame and later calls keep it; DockPanels can replace it.
    if (!m_frame)
        m_frame = parent;
    m_panels.push_back(panel);
    ++m_createdCount;
}

// An index out of range is ignored without a report. Each call for a valid panel also adds an
// image to m_images.
void CPE_NavPanelMgr::SetPanelInfo(const PE_PanelInfo& info, int index)
{
    CPE_DockControlBar* panel = GetPanelAt(index);
    if (!panel)
        return;
    panel->SetPanelInfo(info.id, info.tooltip, info.title, info.name, info.image, info.kind,
        info.contentWindow, info.bottomTab, info.tabVisible, info.index);
    panel->Info().content = info.content;
    SetPanelImage(panel, info.image);
}

void CPE_NavPanelMgr::SetPanelImage(CPE_DockControlBar* panel, const QImage& image)
{
    QImage scaled = image.isNull() ? QImage(24, 24, QImage::Format_ARGB32) : image;
    // A missing image becomes a transparent square. The fill is needed because new QImage pixels
    // are undefined.
    if (image.isNull())
        scaled.fill(Qt::transparent);
    if (scaled.size() != QSize(24, 24))
        scaled = scaled.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Magenta is the transparent colour of the panel images.
    scaled = scaled.convertToFormat(QImage::Format_ARGB32);
    // Reading a scan line as QRgb is valid only after the conversion to a 32 bit format. The mask
    // drops alpha, so magenta of any opacity matches, and the pixel becomes 0, which is fully
    // transparent.
    for (int y = 0; y < scaled.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < scaled.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == 0x00FF00FFu)
                line[x] = 0;
    }
    // Images are only appended, so the indexes already given to other panels stay valid. A panel
    // that gets a new image moves to the new index and its old image stays in the list.
    m_images.push_back(scaled);
    panel->imageIndex = static_cast<int>(m_images.size()) - 1;
}

CPE_DockControlBar* CPE_NavPanelMgr::GetPanelAt(int index) const
{
    if (index < 0 || index >= CountPanels())
        return nullptr;
    return m_panels[static_cast<std::size_t>(index)];
}

// The first panel with the name wins, so names should be unique within a manager; null means there
// is none.
CPE_DockControlBar* CPE_NavPanelMgr::FindPanel(const QByteArray& name) const
{
    for (CPE_DockControlBar* p : m_panels)
        if (p->Info().name == name)
            return p;
    return nullptr;
}

CPE_DockControlBar* CPE_NavPanelMgr::FindPanelBySlot(int groupId, int position) const
{
    for (CPE_DockControlBar* p : m_panels)
        if (p->GroupId() == groupId && p->Position() == position)
            return p;
    return nullptr;
}

// Checks only that a bar exists and is not horizontal. A hidden bar matches too, which is why
// ResetPanels still tests isHidden() on the result.
CPE_TabControlBar* CPE_NavPanelMgr::FindVisibleTabBar() const
{
    for (CPE_DockControlBar* p : m_panels)
        if (p->TabbedBar() && !p->TabbedBar()->IsHorizontal())
            return p->TabbedBar();
    return nullptr;
}

bool CPE_NavPanelMgr::IsPanelVisible(const CPE_DockControlBar* panel) const
{
    if (panel->isHidden())
        return false;
    // isVisibleTo() asks whether the panel would show if the frame did, so panels count as visible
    // even while the frame itself is not yet on screen.
    return m_frame ? panel->isVisibleTo(m_frame) : panel->isVisible();
}

BOOL CPE_NavPanelMgr::AreAllPanelsHidden() const
{
    for (CPE_DockControlBar* p : m_panels)
        if (IsPanelVisible(p))
            return 0;
    // Also the answer when there are no panels at all.
    return 1;
}

// Hidden here means that the content cannot be seen: an unknown name, a panel without a bar and a
// panel in a collapsed bar all give 1.
BOOL CPE_NavPanelMgr::IsPanelHidden(const QByteArray& name) const
{
    CPE_DockControlBar* p = FindPanel(name);
    if (p && IsPanelVisible(p) && p->TabbedBar() && !p->TabbedBar()->IsCollapsed())
        return 0;
    return 1;
}

CPE_TabControlBar* CPE_NavPanelMgr::NewTabbedBar()
{
    CPE_TabControlBar* bar = CPE_DockControlBar::CreateTabbedBar(this, m_frame);
    // Bars can be deleted outside the destructor, as in ResetPanels, so the list drops them
    // through this signal.
    QObject::connect(bar, &QObject::destroyed, [this, bar] {
        m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
    });
    m_bars.push_back(bar);
    return bar;
}

void CPE_NavPanelMgr::SetTabIcons(CPE_TabControlBar* bar)
{
    if (!bar)
        return;
    // Goes by the strip's own tab order, which need not match the order of m_panels.
    CPE_PanelTabWnd* strip = bar->TabWnd();
    for (int i = 0; i < strip->GetTabsNum(); ++i)
        if (CPE_DockControlBar* p = strip->GetTabWnd(i))
            strip->SetTabImageIndex(i, p->imageIndex);
    strip->RecalcLayout();
}

BOOL CPE_NavPanelMgr::RestoreLayout(const QString& documentPath)
{
    const CPE_PanelLayoutRecord* record =
        m_store ? m_store->FindPanelLayout(documentPath) : nullptr;
    // With no store or no record for this document nothing has been changed, and the caller can
    // fall back to another layout.
    if (!record)
        return 0;
    m_layoutRestored = 1;
    for (const CPE_PanelStateEntry& entry : record->states) {
        // A saved entry whose panel does not exist is skipped and does not fail the restore.
        CPE_DockControlBar* panel = FindPanel(entry.name.toUtf8());
        if (panel && !panel->Restore(&entry))
            return 0;
    }
    int width = record->panelWidth;
    int client = m_frame ? m_frame->width() : 0;
    // Keeps the panels from filling the window: in a frame 1000 wide a saved width of 969 is kept,
    // while 970 or more becomes 250. Without a frame client is 0, so a saved width of 0 or more
    // becomes 250.
    if (width >= client - 30)
        width = 250;
    m_panelWidth = width;
    m_panelHeight = record->panelHeight;
    // The shared values are set as well, so that managers created later start with this size.
    CPE_PanelBarGlobals::lastPanelWidth = m_panelWidth;
    CPE_PanelBarGlobals::lastPanelHeight = m_panelHeight;
    return 1;
}

BOOL CPE_NavPanelMgr::DockPanels(QMainWindow* frame, BOOL restored)
{
    m_frame = frame;
    if (!frame)
        return 0;
    {
        // Each panel's state is written once, when all are in place: the steps between would
        // write the settings file many times, and a value that comes back to what it was would
        // still rewrite it.
        CPE_DockControlBar::SaveHold hold;
        dockPanels(frame, restored);
    }
    // Comes after the block above so that the hold has ended. The batch covers the whole loop of
    // saves.
    qx::host::RegistryBatch batch(m_app ? m_app->GetRegistryManager() : nullptr);
    for (CPE_DockControlBar* p : m_panels)
        p->SavePanelState();
    return 1;
}

void CPE_NavPanelMgr::dockPanels(QMainWindow* frame, BOOL restored)
{
    // Only direct children are searched, and a frame that is docked into again keeps the slider it
    // has.
    if (!frame->findChild<CSlider*>(QString(), Qt::FindDirectChildrenOnly))
        new CSlider(frame);
    int width = m_panelWidth > 0 ? m_panelWidth : CPE_TabControlBar::kDefaultWidth;
    if (!restored) {
        CPE_TabControlBar* bar = nullptr;
        for (CPE_DockControlBar* p : m_panels) {
            // The one bar is made when the first panel arrives, so a manager without panels adds
            // no empty dock to the frame.
            if (!bar) {
                bar = NewTabbedBar();
                bar->AddPanel(p);
                frame->addDockWidget(Qt::LeftDockWidgetArea, bar);
                frame->resizeDocks({bar}, {width}, Qt::Horizontal);
            } else {
                bar->AddPanel(p);
            }
            p->markedShown = 1;
        }
        if (bar) {
            QByteArray pref = thePreferences().navigationPaneOnOpen.toUtf8();
            // A preference that names an existing panel opens the bar at that panel. An empty
            // value, either of the two special names or a name with no panel leads to the
            // collapsed bar.
            if (!pref.isEmpty() && pref != "PageOnly" && pref != "InitialView" && FindPanel(pref)) {
                bar->ShowBar(1, 0);
                ShowPanel(pref, 1);
            } else {
                // Collapsed before it is shown: a collapsed bar makes no panel content, which
                // would otherwise be built (the Pages panel reads every page) before the first
                // page is drawn.
                bar->Collapse(nullptr, 0);
                bar->ShowBar(1, 0);
            }
            CPE_PanelTabWnd* strip = bar->TabWnd();
            // Tabs are hidden after all panels are in the bar. FindTab turns the panel into its
            // place in the strip, since i counts panels and not tabs.
            for (int i = CountPanels() - 1; i >= 0; --i) {
                CPE_DockControlBar* p = GetPanelAt(i);
                if (!p->Info().tabVisible)
                    strip->ShowTab(strip->FindTab(p), 0, 0, 0);
            }
            strip->RecalcLayout();
        }
    } else {
        CPE_PanelBarGlobals::lastPanelWidth = m_panelWidth;
        CPE_PanelBarGlobals::lastPanelHeight = m_panelHeight;
        CPE_DockControlBar* anchor = nullptr;
        CPE_DockControlBar* toExpand = nullptr;
        std::vector<CPE_DockControlBar*> placed;
        // Each panel may be put into one bar only, and both the group search and the final pass
        // rely on this check.
        auto isPlaced = [&](CPE_DockControlBar* p) {
            return std::find(placed.begin(), placed.end(), p) != placed.end();
        };
        // Bars docked at the right or floating, with the panel each should show.
        std::vector<std::pair<CPE_DockControlBar*, CPE_DockControlBar*>> others;
        // The first panel docked at the left becomes the anchor, and its bar takes the later
        // left-docked ones, even from other saved groups. A panel that floats or sits at the right
        // gets a bar of its own, which its group members join.
        for (CPE_DockControlBar* p : m_panels) {
            const CPE_PanelStateEntry& e = p->restored;
            // A group member at position 2 or higher waits for the head of its group to fetch it
            // below. Group 0 means no group, so such a panel is placed at once whatever its
            // position.
            if (isPlaced(p) || (e.groupId != 0 && e.position > 1))
                continue;
            // A floating state without a valid rectangle is treated as docked, since there is no
            // place to float the bar to.
            const bool floating = e.floating && e.floatingRect.isValid();
            const bool right = !floating && e.alignment == QX_PANEL_ALIGN_RIGHT;
            const bool own = floating || right;
            if (anchor && !own) {
                anchor->TabbedBar()->AddPanel(p);
            } else {
                CPE_TabControlBar* bar = NewTabbedBar();
                bar->AddPanel(p);
                frame->addDockWidget(right ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea, bar);
                frame->resizeDocks({bar}, {width}, Qt::Horizontal);
                if (!own)
                    anchor = p;
            }
            placed.push_back(p);
            // A panel whose tab is hidden cannot become the one shown, even if it was saved as
            // active.
            CPE_DockControlBar* groupActive =
                e.active && e.tabbed && p->Info().tabVisible ? p : nullptr;
            // Goes by position so that tabs keep their saved order: with tabCount 3 the member at
            // position 2 is added first, then the one at 3. A position nobody holds is passed
            // over.
            for (int pos = 2; e.groupId != 0 && pos <= e.tabCount; ++pos)
                for (CPE_DockControlBar* m : m_panels)
                    if (!isPlaced(m) && m->restored.groupId == e.groupId &&
                        m->restored.position == pos) {
                        p->TabbedBar()->AddPanel(m);
                        placed.push_back(m);
                        if (m->restored.active && m->restored.tabbed && m->Info().tabVisible)
                            groupActive = m;
                    }
            if (own) {
                if (floating)
                    p->TabbedBar()->setFloating(true);
                // If no member was saved as active, the bar shows its head.
                others.emplace_back(p, groupActive ? groupActive : p);
            } else if (groupActive && !toExpand) {
                // The groups at the left share one bar, which can show one panel, so the first
                // group with an active panel decides.
                toExpand = groupActive;
            }
        }
        // Members whose group head was not saved join the anchor's bar rather than being lost.
        for (CPE_DockControlBar* p : m_panels)
            if (!isPlaced(p)) {
                if (anchor) {
                    anchor->TabbedBar()->AddPanel(p);
                } else {
                    CPE_TabControlBar* bar = NewTabbedBar();
                    bar->AddPanel(p);
                    frame->addDockWidget(Qt::LeftDockWidgetArea, bar);
                    anchor = p;
                }
                placed.push_back(p);
            }
        for (CPE_DockControlBar* p : m_panels)
            p->markedShown = 1;
        if (anchor && anchor->TabbedBar()) {
            CPE_TabControlBar* bar = anchor->TabbedBar();
            // The bar opens only if RestoreLayout found a record for this document. With states
            // from elsewhere it starts collapsed, even when one of its panels was saved as active.
            if (m_layoutRestored && toExpand && toExpand->TabbedBar() == bar) {
                bar->ShowBar(1, 0);
                bar->TabWnd()->SetActiveTab(bar->TabWnd()->FindTab(toExpand));
                bar->Expand(toExpand, 0);
            } else {
                bar->Collapse(nullptr, 0);  // before showing, as above
                bar->ShowBar(1, 0);
            }
            CPE_PanelTabWnd* strip = bar->TabWnd();
            for (int i = CountPanels() - 1; i >= 0; --i) {
                CPE_DockControlBar* p = GetPanelAt(i);
                if (p->TabbedBar() == bar && !p->Info().tabVisible)
                    strip->ShowTab(strip->FindTab(p), 0, 0, 0);
            }
            SetTabIcons(bar);
        }
        // Bars at the right or floating are shown after the anchor's bar, each with its own active
        // panel.
        for (const auto& [head, show] : others) {
            CPE_TabControlBar* bar = head->TabbedBar();
            if (!bar)
                continue;
            bar->TabWnd()->SetActiveTab(bar->TabWnd()->FindTab(show));
            if (bar->isFloating()) {
                // At its own place and size.
                bar->FloatBar(head->restored.floatingRect);
                // This branch does not call Expand, so the content of the shown panel is requested
                // here.
                show->EnsureContent();
            } else {
                bar->ShowBar(1, 0);
                bar->Expand(show, 0);
            }
            SetTabIcons(bar);
        }
    }
    m_docked = 1;
}

// Showing works from the outside in: the bar, the tab, the active tab, then the expansion.
// SetActiveTab must come before Expand, which is given the bar's active panel. Hiding removes only
// the tab of a bar that is shown and leaves the bar in place. An unknown name does nothing.
void CPE_NavPanelMgr::ShowPanel(const QByteArray& name, BOOL show)
{
    CPE_DockControlBar* p = FindPanel(name);
    if (!p)
        return;
    CPE_TabControlBar* bar = p->TabbedBar();
    if (show) {
        if (bar) {
            CPE_PanelTabWnd* strip = bar->TabWnd();
            bar->ShowBar(1, 0);
            strip->ShowTab(strip->FindTab(p), 1, 1, 1);
            strip->SetActiveTab(strip->FindTab(p));
            if (bar->IsCollapsed())
                bar->Expand(bar->ActivePanel(), p->Info().bottomTab);
        } else {
            p->show();
            p->raise();
        }
        p->shown = 1;
    } else if (bar && !bar->isHidden()) {
        CPE_PanelTabWnd* strip = bar->TabWnd();
        strip->ShowTab(strip->FindTab(p), 0, 1, 0);
    }
}

void CPE_NavPanelMgr::ShowAllPanels(BOOL show, BOOL relayout)
{
    // The lock refuses showing only; panels can still be hidden while it is set.
    if ((show && m_locked) || m_panels.empty())
        return;
    // Marks all panels of a bar at once, so that showing switches each bar a single time: with
    // three panels in one bar, the first calls ShowBar and the other two are skipped because shown
    // is already 1.
    auto setShown = [this](CPE_TabControlBar* bar, BOOL value) {
        for (CPE_DockControlBar* q : m_panels)
            if (q->TabbedBar() == bar)
                q->shown = value;
    };
    for (CPE_DockControlBar* p : m_panels) {
        CPE_TabControlBar* bar = p->TabbedBar();
        if (!show) {
            if (bar) {
                if (bar->isHidden())
                    continue;
                setShown(bar, 0);
                bar->ShowBar(0, 0);
            } else {
                p->hide();
                p->shown = 0;
            }
        } else {
            if (p->shown)
                continue;
            if (bar) {
                if (!bar->isHidden())
                    continue;
                setShown(bar, 1);
                bar->ShowBar(1, 0);
            } else {
                p->show();
                p->shown = 1;
            }
        }
    }
    (void)relayout;  // the frame's dock layout follows the bars by itself
}

void CPE_NavPanelMgr::SetPanelsVisible(BOOL show)
{
    if (!m_frame && m_panels.empty())
        return;
    // Painting is held back so that the frame does not redraw after each bar; it must be turned on
    // again below, or the frame would stay frozen.
    if (m_frame)
        m_frame->setUpdatesEnabled(false);
    for (CPE_DockControlBar* p : m_panels) {
        CPE_TabControlBar* bar = p->TabbedBar();
        if (bar) {
            // The first panel of a bar switches it, and for the others the bar already has the
            // wanted state, so they are skipped.
            if (!bar->isHidden() == (show != 0))
                continue;
            for (CPE_DockControlBar* q : m_panels)
                if (q->TabbedBar() == bar)
                    q->shown = 1;
            bar->ShowBar(show, 0);
        } else {
            p->setVisible(show != 0);
        }
    }
    if (m_frame)
        m_frame->setUpdatesEnabled(true);
}

void CPE_NavPanelMgr::CollapsePanels()
{
    // Stops at the first panel that has a bar; other bars, such as floating ones, keep their
    // state.
    for (CPE_DockControlBar* p : m_panels)
        if (CPE_TabControlBar* bar = p->TabbedBar()) {
            bar->Collapse(nullptr, 0);
            return;
        }
}

// Gathers the visible panels into one bar, docks it at the left and collapses it. The target is an
// existing bar that is not horizontal or, failing that, a new one started with the first panel,
// which needs a frame. Panels that are hidden stay where they are.
void CPE_NavPanelMgr::ResetPanels()
{
    if (m_panels.empty())
        return;
    CPE_TabControlBar* bar = FindVisibleTabBar();
    if (!bar) {
        if (!m_frame)
            return;
        bar = NewTabbedBar();
        bar->AddPanel(m_panels.front());
        m_frame->addDockWidget(Qt::LeftDockWidgetArea, bar);
    }
    for (CPE_DockControlBar* p : m_panels) {
        if (p->TabbedBar() == bar || !IsPanelVisible(p))
            continue;
        if (CPE_TabControlBar* other = p->TabbedBar()) {
            CPE_PanelTabWnd* strip = other->TabWnd();
            // Relies on AddPanel taking the panel out of its former strip: the next panel then
            // moves up to tab 0 and the loop ends. The moved panels now answer with the target
            // bar, so the outer loop skips them.
            while (strip->GetTabsNum() > 0)
                bar->AddPanel(strip->GetTabWnd(0));
            // Deleted once control is back in the event loop, as events for the emptied bar may
            // still be pending; until then it stays in m_bars.
            other->deleteLater();
        } else {
            bar->AddPanel(p);
        }
    }
    if (bar->isHidden())
        bar->ShowBar(1, 1);
    CPE_PanelTabWnd* strip = bar->TabWnd();
    for (int i = CountPanels() - 1; i >= 0; --i) {
        CPE_DockControlBar* p = GetPanelAt(i);
        int tab = strip->FindTab(p);
        // Panels left out above have no tab in this strip.
        if (tab < 0)
            continue;
        strip->SetTabImageIndex(tab, p->Info().index >= 0 ? p->imageIndex : p->imageIndex);
        if (!p->Info().tabVisible)
            strip->ShowTab(tab, 0, 0, 0);
    }
    strip->RecalcLayout();
    if (bar->DockSide() != Qt::LeftDockWidgetArea)
        bar->DockAtSide(Qt::LeftDockWidgetArea);
    if (!bar->IsCollapsed())
        bar->Collapse(nullptr, 0);
}

BOOL CPE_NavPanelMgr::SetPanelsLocked(BOOL flag)
{
    m_locked = flag;
    // Clearing the lock also makes the panels if there are none yet. The flag is stored first, so
    // a ShowAllPanels(1) made while they are created is not refused.
    if (!flag && m_panels.empty() && m_createPanels) {
        m_createPanels();
        CollapsePanels();
    }
    return flag;
}

void CPE_NavPanelMgr::SetPanelTabVisible(const QByteArray& name, BOOL visible)
{
    CPE_DockControlBar* panel = FindPanel(name);
    CPE_TabControlBar* bar = panel ? panel->TabbedBar() : nullptr;
    CPE_PanelTabWnd* strip = bar ? bar->TabWnd() : nullptr;
    const int index = strip ? strip->FindTab(panel) : -1;
    // Leaves early when there is no tab or it is already in the wanted state, so the list of
    // hidden names and the change mark follow real changes only.
    if (index < 0 || strip->TabAt(index).visible == (visible != 0))
        return;
    strip->ShowTab(index, visible, 1, 0);
    if (visible)
        RemoveHiddenName(name);
    else
        AddHiddenName(name);
    SetTabVisibilityChanged();
}

void CPE_NavPanelMgr::AddHiddenName(const QByteArray& name)
{
    // Each name is kept once, so hiding a tab twice does not lengthen the list.
    if (!m_hiddenNames.contains(name))
        m_hiddenNames.append(name);
}

void CPE_NavPanelMgr::RemoveHiddenName(const QByteArray& name)
{
    m_hiddenNames.removeAll(name);
}

BOOL CPE_NavPanelMgr::IsNameHidden(const QByteArray& name) const
{
    return m_hiddenNames.contains(name);
}

// Moves this manager's docked bars to the side where the manager that was last arranged has its
// own. There is nothing to follow if nobody has arranged panels or if this manager did it itself.
void CPE_NavPanelMgr::FollowArrangedSides()
{
    const int arranged = CPE_PanelBarGlobals::lastArrangedBy;
    if (arranged == 0 || arranged == m_serial)
        return;
    // A copy of the list, so the loop does not depend on what DockAtSide does to the original.
    const std::vector<CPE_TabControlBar*> bars = CPE_TabControlBar::AllBars();
    for (CPE_TabControlBar* model : bars) {
        if (!model->Manager() || model->Manager()->Serial() != arranged || model->isHidden())
            continue;
        const Qt::DockWidgetArea side = model->DockSide();
        CPE_PanelTabWnd* strip = model->TabWnd();
        if ((side != Qt::LeftDockWidgetArea && side != Qt::RightDockWidgetArea) || !strip ||
            strip->GetTabsNum() == 0 || !strip->GetTabWnd(0))
            continue;
        // Bars of two managers are matched by the name of the panel in the model's first tab: if
        // that is a panel this manager has too, the bar holding it here follows.
        CPE_DockControlBar* mine = FindPanel(strip->GetTabWnd(0)->Info().name);
        CPE_TabControlBar* bar = mine ? mine->TabbedBar() : nullptr;
        // A floating bar has no dock area and is left floating.
        if (bar && bar->DockSide() != side && bar->DockSide() != Qt::NoDockWidgetArea)
            bar->DockAtSide(side);
    }
}

void CPE_NavPanelMgr::SavePanelStates(BOOL capture)
{
    // The old states go even when capture is 0, which makes such a call a plain reset.
    ClearSavedStates();
    const CPE_Preferences& prefs = thePreferences();
    bool history = prefs.useHistoryWhenOpen && prefs.maxItemSize > 0;
    // The stored places are the last arrangement a person made: another document's panels,
    // left where they were, do not overwrite them when it closes.
    const int arranged = CPE_PanelBarGlobals::lastArrangedBy;
    // With lastArrangedBy at 2, manager 3 does not write its stored places but still captures its
    // states for the history, while manager 2 does both. At 0 any manager may write.
    const bool store = arranged == 0 || arranged == m_serial;
    for (CPE_DockControlBar* p : m_panels) {
        if (!capture)
            continue;
        if (store)
            p->SavePanelState();
        if (!history)
            continue;
        CPE_PanelStateEntry entry;
        // Only panels whose capture succeeds get an entry.
        if (p->Capture(entry))
            m_savedStates.push_back(entry);
    }
}

BOOL CPE_NavPanelMgr::LoadPanelStates()
{
    BOOL loaded = 0;
    // Does not stop at the first success, so each panel gets to load its state; the result is 1 if
    // at least one did.
    for (CPE_DockControlBar* p : m_panels)
        if (p->LoadState())
            loaded = 1;
    return loaded;
}

void CPE_NavPanelMgr::ClearSavedStates()
{
    m_savedStates.clear();
}

void CPE_NavPanelMgr::RemoveAllPanels()
{
    std::vector<CPE_DockControlBar*> panels;
    // The list is emptied first, so code that runs during the deletions finds no panels in this
    // manager.
    panels.swap(m_panels);
    for (CPE_DockControlBar* p : panels) {
        // The panel leaves its bar before it is deleted, so that the tab strip is not left with a
        // pointer to it.
        if (CPE_TabControlBar* bar = p->TabbedBar())
            bar->RemovePanel(p);
        QObject::disconnect(p, &QObject::destroyed, nullptr, nullptr);
        delete p;
    }
    // Done last, since the panels' image indexes refer to this list.
    m_images.clear();
}
