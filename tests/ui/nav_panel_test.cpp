/*
 * Runs CPE_NavPanelMgr inside a shown 900 by 600 QMainWindow and checks docking, collapse, widths,
 * tab clicks and drags, hiding and saved layouts. The usual path is addPanels, then dock, which
 * sets the opening preference before DockPanels reads it, then an action on the bar that holds
 * panel 0. Saved layouts take another path: a test fills store.record, calls RestoreLayout and
 * docks with 1. Sizes settle through the event loop, so settle() runs before geometry is checked.
 * The remembered width and the preference are process-wide: SetUp resets the former, TearDown
 * restores the latter.
 */
#include "ui_test_env.h"

#include "host/preferences.h"
#include "ui/nav_panel.h"
#include "ui/panel_bar.h"
#include "ui/panel_tab.h"

#include <QMainWindow>
#include <QMouseEvent>

namespace qx::ui::test {
namespace {

// One Content serves all panels of a test, so created is the total over them. The widget belongs
// to parent.
class Content : public IPE_PanelContent {
public:
    QWidget* CreateContent(QWidget* parent) override
    {
        ++created;
        return new QWidget(parent);
    }
    int created = 0;
};

// Knows one path, compared without regard to case, and hands out a pointer to its own record.
// Tests must therefore fill record before they call RestoreLayout.
class Store : public IPE_PanelLayoutStore {
public:
    const CPE_PanelLayoutRecord* FindPanelLayout(const QString& path) override
    {
        return path.compare("/doc.pdf", Qt::CaseInsensitive) == 0 && has ? &record : nullptr;
    }
    CPE_PanelLayoutRecord record;
    bool has = true;
};

class NavPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        // These values outlive a test; a width left over from one would replace the default of 265
        // in the next.
        CPE_PanelBarGlobals::lastPanelWidth = 0;
        CPE_PanelBarGlobals::lastPanelHeight = 0;
        CPE_PanelBarGlobals::verticalDragReported = 0;
        savedPref = thePreferences().navigationPaneOnOpen;
        frame = std::make_unique<QMainWindow>();
        frame->setCentralWidget(new QWidget);
        frame->resize(900, 600);
        frame->show();
        mgr = std::make_unique<CPE_NavPanelMgr>();
        mgr->SetLayoutStore(&store);
    }
    void TearDown() override
    {
        // The manager goes first: it was given store and content by pointer, and both are declared
        // after it, so without this reset they would be destroyed before it.
        mgr.reset();
        frame.reset();
        thePreferences().navigationPaneOnOpen = savedPref;
    }
    void addPanels(const QStringList& names = {"Bookmark", "Pages"})
    {
        for (int i = 0; i < names.size(); ++i) {
            // The bar has to exist before SetPanelInfo, which addresses it by index. The index is
            // also the tab's place in the strip.
            mgr->CreatePanelBar(frame.get(), names[i]);
            PE_PanelInfo info;
            info.name = names[i].toUtf8();
            info.title = names[i];
            info.tooltip = names[i] + " tip";
            info.index = i;
            info.content = &content;
            mgr->SetPanelInfo(info, i);
        }
    }
    void dock(const QString& pref = "UseInitialView")
    {
        thePreferences().navigationPaneOnOpen = pref;
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(mgr->DockPanels(frame.get(), 0));
        settle();
    }
    void settle()
    {
        // Several rounds, because handling one layout event can post further ones.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    CPE_TabControlBar* bar() const { return mgr->GetPanelAt(0)->TabbedBar(); }
    void setWidth(int w)
    {
        // This is a request: the bar may answer by collapsing, so the resulting width can differ
        // from w.
        frame->resizeDocks({bar()}, {w}, Qt::Horizontal);
        settle();
    }
    void clickTab(int index)
    {
        CPE_PanelTabWnd* strip = bar()->TabWnd();
        QPoint pt = strip->TabAt(index).rect.center();
        // Press and release go straight to the strip, at the same point, so that they count as a
        // click and not a drag. As in real events, buttons() is already empty on release.
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, QPointF(pt), QPointF(strip->mapToGlobal(pt)), Qt::LeftButton,
                t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(strip, &e);
        }
        settle();
    }

    QString savedPref;
    std::unique_ptr<QMainWindow> frame;
    std::unique_ptr<CPE_NavPanelMgr> mgr;
    Content content;
    Store store;
};

TEST_F(NavPanelTest, DockingInstallsOneSliderOnTheFrame)
{
    // The frame's other children (its layout) are not taken for the slider.
    const auto sliders = [this] {
        int n = 0;
        for (QObject* child : frame->children())
            n += qstrcmp(child->metaObject()->className(), "CSlider") == 0;
        return n;
    };
    EXPECT_TRUE(mgr->DockPanels(frame.get(), 0));
    EXPECT_EQ(sliders(), 1);
    EXPECT_TRUE(mgr->DockPanels(frame.get(), 1));
    EXPECT_EQ(sliders(), 1);
}

TEST_F(NavPanelTest, NoPanels)
{
    EXPECT_TRUE(mgr->DockPanels(frame.get(), 0));
    EXPECT_TRUE(mgr->AreAllPanelsHidden());
    EXPECT_TRUE(mgr->IsPanelHidden("Bookmark"));
    mgr->ShowPanel("Bookmark", 1);
    mgr->ShowAllPanels(1, 1);
    mgr->ResetPanels();
    EXPECT_EQ(mgr->FindPanel("Bookmark"), nullptr);
}

TEST_F(NavPanelTest, OpeningPreferenceDecidesCollapse)
{
    struct Case {
        const char* pref;
        bool collapsed;
    };
    // Bookmark and Pages are names given by addPanels and open the bar with that panel active. The
    // other values match no panel and leave it collapsed.
    const Case cases[] = {{"UseInitialView", true}, {"PageOnly", true}, {"InitialView", true},
        {"", true}, {"Outline", true}, {"Bookmark", false}, {"Pages", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pref);
        // Each case gets its own manager, made without the layout store of SetUp; docking with 0
        // goes by the preference.
        mgr = std::make_unique<CPE_NavPanelMgr>();
        content.created = 0;
        addPanels();
        dock(c.pref);
        EXPECT_EQ(bar()->IsCollapsed() != 0, c.collapsed);
        EXPECT_EQ(bar()->width(), c.collapsed ? 45 : 265);
        // A collapsed bar builds no panel content (the Pages panel would read every page).
        EXPECT_EQ(content.created > 0, !c.collapsed) << content.created;
        EXPECT_EQ(mgr->IsPanelHidden(c.pref) == 0, !c.collapsed);
        if (!c.collapsed) {
            EXPECT_EQ(bar()->ActivePanel()->Info().name, QByteArray(c.pref));
        }
    }
}

TEST_F(NavPanelTest, WidthsCollapseAndExpand)
{
    addPanels();
    dock("Bookmark");
    ASSERT_FALSE(bar()->IsCollapsed());
    struct Case {
        int width;
        bool collapsed;
        int result;
    };
    // The cases run in order on one bar. 34, 40 and 59 snap shut to 45, while 60, 120 and 200 stay
    // as asked. 33 also stays: it lies below the collapsing range, not inside it. The wide cases
    // in between show that a collapsed bar opens again when it is widened.
    const Case cases[] = {{40, true, 45}, {120, false, 120}, {34, true, 45}, {200, false, 200},
        {59, true, 45}, {60, false, 60}, {33, false, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        setWidth(c.width);
        EXPECT_EQ(bar()->IsCollapsed() != 0, c.collapsed);
        EXPECT_EQ(bar()->width(), c.result);
    }
}

TEST_F(NavPanelTest, ExpandWithoutRememberedWidthGives265)
{
    addPanels();
    dock();
    ASSERT_TRUE(bar()->IsCollapsed());
    // Docking collapsed records no width, so Expand falls back to 265 and stores it as the
    // remembered width.
    EXPECT_EQ(CPE_PanelBarGlobals::lastPanelWidth, 0);
    bar()->Expand(nullptr, 0);
    settle();
    EXPECT_EQ(CPE_PanelBarGlobals::lastPanelWidth, 265);
    EXPECT_EQ(bar()->width(), 265);
    EXPECT_FALSE(bar()->IsCollapsed());
    // The panel's content is made once it is shown expanded.
    EXPECT_EQ(content.created, 1);
    // Collapsing twice changes nothing the second time.
    bar()->Collapse(nullptr, 0);
    bar()->Collapse(nullptr, 0);
    settle();
    EXPECT_TRUE(bar()->IsCollapsed());
    EXPECT_EQ(bar()->width(), 45);
}

TEST_F(NavPanelTest, ClickOnTheActiveTabTogglesCollapse)
{
    addPanels();
    dock("Bookmark");
    CPE_PanelTabWnd* strip = bar()->TabWnd();
    ASSERT_EQ(strip->GetActiveTab(), 0);
    // Each tab is 40 by 44 with one pixel between, so tab 1 starts at 45.
    EXPECT_EQ(strip->TabAt(0).rect, QRect(5, 0, 40, 44));
    EXPECT_EQ(strip->TabAt(1).rect, QRect(5, 45, 40, 44));
    EXPECT_EQ(strip->TabAt(1).tooltip, "Pages tip");

    clickTab(0);
    EXPECT_TRUE(bar()->IsCollapsed());
    EXPECT_EQ(bar()->width(), 45);
    clickTab(0);
    EXPECT_FALSE(bar()->IsCollapsed());
    EXPECT_EQ(bar()->width(), 265);
    // Another tab only activates; on a collapsed bar it also expands.
    clickTab(1);
    EXPECT_EQ(strip->GetActiveTab(), 1);
    EXPECT_FALSE(bar()->IsCollapsed());
    // Collapsed with tab 1 active, the bar gets a click on tab 0, which has to activate that tab
    // and expand the bar at once.
    bar()->Collapse(nullptr, 0);
    settle();
    clickTab(0);
    EXPECT_EQ(strip->GetActiveTab(), 0);
    EXPECT_FALSE(bar()->IsCollapsed());
}

TEST_F(NavPanelTest, CaptionButtons)
{
    addPanels();
    dock();
    // 33 is the button that collapses and expands, 24 the one that maximizes. After docking
    // collapsed, the first offers Show and the second is hidden; expanding reverses both.
    CPE_PanelBtn* collapse = bar()->CaptionButton(33);
    CPE_PanelBtn* maximize = bar()->CaptionButton(24);
    EXPECT_EQ(collapse->TooltipText(), "Show");
    EXPECT_TRUE(maximize->isHidden());
    collapse->click();
    settle();
    EXPECT_FALSE(bar()->IsCollapsed());
    EXPECT_EQ(collapse->TooltipText(), "Hide");
    EXPECT_FALSE(maximize->isHidden());
    EXPECT_EQ(CPE_PanelBtn::ImageIndex(24, 1), 31);
    EXPECT_EQ(CPE_PanelBtn::ImageIndex(33, 0), 21);
    EXPECT_EQ(CPE_PanelBtn::ImageIndex(12, 0), -1);
    // The title starts after the tab column and is left out when there is no room.
    EXPECT_EQ(bar()->CaptionTextRect().x(), 49);
    bar()->Collapse(nullptr, 0);
    settle();
    EXPECT_LE(bar()->CaptionTextRect().width(), 10);
}

TEST_F(NavPanelTest, RestoreFromMaximized)
{
    addPanels();
    dock("Bookmark");
    struct Case {
        int remembered;
        int expected;
    };
    // The remembered width is kept within limits: 0 is raised to 33, 300 passes, and 850 is cut to
    // 810, the frame width of 900 less 90.
    const Case cases[] = {{0, 33}, {300, 300}, {850, 900 - 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        bar()->Maximize();
        EXPECT_TRUE(bar()->IsMaximized());
        // Set after Maximize, so that the restore reads this value whatever Maximize stored.
        CPE_PanelBarGlobals::lastPanelWidth = c.remembered;
        bar()->RestoreFromMaximized();
        settle();
        EXPECT_FALSE(bar()->IsMaximized());
        EXPECT_EQ(CPE_PanelBarGlobals::lastPanelWidth, c.expected);
    }
}

TEST_F(NavPanelTest, SavedWidthNearTheFrameWidthComesBackAs250)
{
    addPanels();
    // A saved width of at least the frame width less 30 is replaced by 250: 870 is, 869 is not.
    // The height passes unchanged.
    const std::pair<int, int> cases[] = {{900 - 30, 250}, {900 - 31, 869}, {2000, 250}, {180, 180}};
    for (const auto& [saved, expected] : cases) {
        store.record.panelWidth = saved;
        store.record.panelHeight = 77;
        ASSERT_TRUE(mgr->RestoreLayout("/DOC.pdf"));
        EXPECT_EQ(mgr->PanelWidth(), expected) << saved;
        EXPECT_EQ(CPE_PanelBarGlobals::lastPanelWidth, expected);
        EXPECT_EQ(mgr->PanelHeight(), 77);
    }
    EXPECT_FALSE(mgr->RestoreLayout("/other.pdf"));
}

TEST_F(NavPanelTest, RestoredArrangementExpandsTheSavedActivePanel)
{
    addPanels();
    CPE_PanelStateEntry a, b;
    a.name = "Bookmark";
    a.groupId = 7;
    a.position = 1;
    a.tabCount = 2;
    a.tabbed = 1;
    a.alignment = QX_PANEL_ALIGN_LEFT;
    b = a;
    b.name = "Pages";
    b.position = 2;
    b.active = 1;
    // The list runs against the positions. Both entries share groupId 7, so they land in one bar,
    // and active on Pages expands it at width 300.
    store.record.states = {b, a};
    store.record.panelWidth = 300;
    ASSERT_TRUE(mgr->RestoreLayout("/doc.pdf"));
    ASSERT_TRUE(mgr->DockPanels(frame.get(), 1));
    settle();
    ASSERT_EQ(mgr->GetPanelAt(1)->TabbedBar(), bar());
    EXPECT_EQ(bar()->ActivePanel()->Info().name, "Pages");
    EXPECT_FALSE(bar()->IsCollapsed());
    EXPECT_EQ(bar()->width(), 300);

    // And the arrangement is captured back.
    thePreferences().useHistoryWhenOpen = 1;
    thePreferences().maxItemSize = 50;
    mgr->SavePanelStates(1);
    ASSERT_EQ(mgr->SavedStates().size(), 2u);
    EXPECT_EQ(mgr->SavedStates()[1].name, "Pages");
    EXPECT_EQ(mgr->SavedStates()[1].position, 2);
    EXPECT_EQ(mgr->SavedStates()[1].active, 1);
    // The saved 7 only ties entries together; capturing writes the id of the live bar instead.
    EXPECT_EQ(mgr->SavedStates()[0].groupId, bar()->ControlId());
    mgr->SavePanelStates(0);
    EXPECT_TRUE(mgr->SavedStates().empty());
}

TEST_F(NavPanelTest, HideAllThenShowAllRestoresWhatWasShown)
{
    addPanels();
    dock("Bookmark");
    struct Case {
        bool hiddenBefore;
    };
    // ShowAllPanels(0, 1) has to remember what was visible: showing all again brings the bar back
    // in the first case and leaves it hidden in the second.
    for (const Case c : {Case {false}, Case {true}}) {
        SCOPED_TRACE(c.hiddenBefore);
        mgr->SetPanelsVisible(c.hiddenBefore ? 0 : 1);
        ASSERT_EQ(bar()->isHidden(), c.hiddenBefore);
        mgr->ShowAllPanels(0, 1);
        EXPECT_TRUE(bar()->isHidden());
        EXPECT_TRUE(mgr->AreAllPanelsHidden());
        mgr->ShowAllPanels(1, 1);
        EXPECT_EQ(bar()->isHidden(), c.hiddenBefore);
        EXPECT_EQ(mgr->AreAllPanelsHidden() != 0, c.hiddenBefore);
    }
    // While locked, nothing may show the panels; hiding still works.
    mgr->SetPanelsVisible(1);
    EXPECT_TRUE(mgr->SetPanelsLocked(1));
    mgr->ShowAllPanels(0, 1);
    mgr->ShowAllPanels(1, 1);
    EXPECT_TRUE(bar()->isHidden());
}

TEST_F(NavPanelTest, HiddenTabsStayHiddenThroughResetAndDocking)
{
    addPanels({"Bookmark", "Pages", "Layers"});
    // Set before docking, so the tab is hidden from the start. Tab 2 then takes the place at 45
    // that tab 1 would have had.
    mgr->GetPanelAt(1)->Info().tabVisible = 0;
    dock("Bookmark");
    CPE_PanelTabWnd* strip = bar()->TabWnd();
    EXPECT_FALSE(strip->TabAt(1).visible);
    EXPECT_EQ(strip->TabAt(2).rect, QRect(5, 45, 40, 44));  // hidden tabs take no place
    mgr->ResetPanels();
    settle();
    EXPECT_FALSE(strip->TabAt(strip->FindTab(mgr->GetPanelAt(1))).visible);
    EXPECT_TRUE(bar()->IsCollapsed());

    // Hiding the active tab activates the first visible tab after it.
    strip->SetActiveTab(0);
    // Tab 1 is still hidden, so the search from 0 skips it and stops at 2.
    strip->ShowTab(0, 0, 1, 0);
    EXPECT_EQ(strip->GetActiveTab(), 2);
}

TEST_F(NavPanelTest, ShowAndHidePanelByName)
{
    addPanels();
    dock();
    mgr->ShowPanel("Unknown", 1);
    EXPECT_TRUE(bar()->IsCollapsed());
    mgr->ShowPanel("Pages", 1);
    settle();
    EXPECT_FALSE(bar()->IsCollapsed());
    EXPECT_FALSE(mgr->IsPanelHidden("Pages"));
    // Both panels share the open bar, but Bookmark is behind the active tab and so counts as
    // hidden.
    EXPECT_TRUE(mgr->IsPanelHidden("Bookmark"));
    mgr->CollapsePanels();
    EXPECT_TRUE(mgr->IsPanelHidden("Pages"));

    mgr->AddHiddenName("Pages");
    // Adding a name twice has no extra effect: one removal clears it.
    mgr->AddHiddenName("Pages");
    EXPECT_TRUE(mgr->IsNameHidden("Pages"));
    mgr->RemoveHiddenName("Pages");
    EXPECT_FALSE(mgr->IsNameHidden("Pages"));
}

TEST_F(NavPanelTest, DraggingATabOverItsNeighbourSwapsThem)
{
    addPanels();
    dock("Bookmark");
    CPE_PanelTabWnd* strip = bar()->TabWnd();
    CPE_DockControlBar* first = strip->GetTabWnd(0);
    auto send = [strip](QEvent::Type t, QPoint pt, Qt::MouseButtons buttons) {
        QMouseEvent e(t, QPointF(pt), QPointF(strip->mapToGlobal(pt)), Qt::LeftButton, buttons,
            Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &e);
    };
    // Tab 0 is the active one, so a press and release taken for a click would collapse the bar.
    // The active state travels with the dragged tab to index 1.
    send(QEvent::MouseButtonPress, strip->TabAt(0).rect.center(), Qt::LeftButton);
    send(QEvent::MouseMove, strip->TabAt(1).rect.center(), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, strip->TabAt(1).rect.center(), Qt::NoButton);
    EXPECT_EQ(strip->GetTabWnd(1), first);
    EXPECT_EQ(strip->GetActiveTab(), 1);
    EXPECT_FALSE(bar()->IsCollapsed());  // a drag is no click
}

TEST_F(NavPanelTest, ATabDraggedOutFloatsItsPanelAndASingleTabStays)
{
    addPanels();
    dock("Bookmark");
    CPE_PanelTabWnd* strip = bar()->TabWnd();
    // Taken before the drag; afterwards the strip has one tab and index 1 is gone.
    CPE_DockControlBar* pages = strip->GetTabWnd(1);
    auto send = [strip](QEvent::Type t, QPoint pt, Qt::MouseButtons buttons) {
        QMouseEvent e(t, QPointF(pt), QPointF(strip->mapToGlobal(pt)), Qt::LeftButton, buttons,
            Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &e);
    };
    send(QEvent::MouseButtonPress, strip->TabAt(1).rect.center(), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(CPE_PanelTabWnd::kColumnWidth + 150, 60), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(CPE_PanelTabWnd::kColumnWidth + 150, 60), Qt::NoButton);
    settle();
    CPE_TabControlBar* torn = pages->TabbedBar();
    ASSERT_NE(torn, nullptr);
    EXPECT_NE(torn, bar());
    EXPECT_TRUE(torn->isFloating());
    EXPECT_EQ(strip->GetTabsNum(), 1);
    EXPECT_TRUE(bar()->IsCollapsed());
    // A strip with one tab tears nothing off and keeps that tab shown.
    EXPECT_EQ(strip->StartTabDrag(0, QPoint(400, 300)), 0);
    EXPECT_EQ(torn->TabWnd()->StartTabDrag(0, QPoint(400, 300)), 0);
    strip->ShowTab(0, 0, 1, 0);
    strip->HideSingleTab(1);
    EXPECT_TRUE(strip->TabAt(0).visible);
    // The floating panel docks at the right, then back among the others at the left.
    torn->DockAtSide(Qt::RightDockWidgetArea);
    settle();
    EXPECT_FALSE(torn->isFloating());
    EXPECT_EQ(torn->DockSide(), Qt::RightDockWidgetArea);
    CPE_PanelStateEntry state;
    pages->Capture(state);
    EXPECT_EQ(state.alignment, QX_PANEL_ALIGN_RIGHT);
    // AddTab moves the panel of torn into bar and activates it; the checks go on through pages,
    // since torn no longer holds it.
    bar()->AddTab(torn);
    settle();
    EXPECT_EQ(pages->TabbedBar(), bar());
    EXPECT_EQ(strip->GetTabsNum(), 2);
    EXPECT_EQ(bar()->ActivePanel(), pages);
}

TEST_F(NavPanelTest, SavedRightAndFloatingBarsComeBackThere)
{
    addPanels({"Bookmark", "Pages", "Layers"});
    // Three different groupIds ask for three bars. right and floating start as copies of left, so
    // left must be filled in first; floating keeps the left alignment, but its floating flag wins.
    CPE_PanelStateEntry left, right, floating;
    left.name = "Bookmark";
    left.groupId = 7;
    left.position = 1;
    left.tabCount = 1;
    left.tabbed = 1;
    left.alignment = QX_PANEL_ALIGN_LEFT;
    right = left;
    right.name = "Pages";
    right.groupId = 8;
    right.alignment = QX_PANEL_ALIGN_RIGHT;
    right.active = 1;
    floating = left;
    floating.name = "Layers";
    floating.groupId = 9;
    floating.floating = 1;
    floating.floatingRect = QRect(200, 150, 280, 320);
    store.record.states = {left, right, floating};
    store.record.panelWidth = 260;
    ASSERT_TRUE(mgr->RestoreLayout("/doc.pdf"));
    ASSERT_TRUE(mgr->DockPanels(frame.get(), 1));
    settle();
    CPE_TabControlBar* a = mgr->FindPanel("Bookmark")->TabbedBar();
    CPE_TabControlBar* b = mgr->FindPanel("Pages")->TabbedBar();
    CPE_TabControlBar* c = mgr->FindPanel("Layers")->TabbedBar();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->DockSide(), Qt::LeftDockWidgetArea);
    EXPECT_EQ(b->DockSide(), Qt::RightDockWidgetArea);
    EXPECT_FALSE(b->IsCollapsed());
    EXPECT_TRUE(c->isFloating());
    EXPECT_EQ(c->geometry().size(), QSize(280, 320));
    // Reset puts every panel back into the one bar at the left.
    mgr->ResetPanels();
    settle();
    // Looked up again instead of through a, b or c: after the reset the panels share one bar.
    CPE_TabControlBar* all = mgr->FindPanel("Pages")->TabbedBar();
    EXPECT_EQ(all, mgr->FindPanel("Layers")->TabbedBar());
    EXPECT_EQ(all, mgr->FindPanel("Bookmark")->TabbedBar());
    EXPECT_EQ(all->DockSide(), Qt::LeftDockWidgetArea);
}

}  // namespace
}  // namespace qx::ui::test
