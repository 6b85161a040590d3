// A navigation panel's docking state in the settings: what is written for a lone and for a
// tabbed panel, reading it back, docking's one save of each panel, the panels without a handler
// name, and the tabbed bars' ids.
#include "ui_test_env.h"

#include "host/app_impl.h"
#include "host/preferences.h"
#include "host/registry_manager.h"
#include "platform/settings_store.h"
#include "ui/nav_panel.h"
#include "ui/panel_bar.h"
#include "ui/panel_tab.h"

#include <QFile>
#include <QMainWindow>
#include <QResizeEvent>

#include <sys/stat.h>

namespace qx::ui::test {
namespace {

// Gives each test a fresh app object, a shown main window and a panel manager. The Windows\Panels
// section is emptied before and after, so what stored() reads there was written by the test
// itself.
class PanelStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first QWidget is constructed.
        ensureApp();
        qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
        host = std::make_unique<CPE_AppImpl>();
        registry = host->GetRegistryManager();
        ASSERT_NE(registry, nullptr);
        // State left by a run that ended before TearDown would otherwise pass for this test's own;
        // the subsection count of 0 in the nameless panel's test depends on this.
        registry->DeleteSection(QStringLiteral("Windows\\Panels"));
        frame = std::make_unique<QMainWindow>();
        frame->setCentralWidget(new QWidget);
        frame->resize(900, 600);
        frame->show();
        mgr = std::make_unique<CPE_NavPanelMgr>(host.get());
    }
    void TearDown() override
    {
        // The order matters: the manager was built on host and its bars on frame, so it goes
        // first. registry belongs to host, so the section is deleted while host is still alive.
        mgr.reset();
        frame.reset();
        registry->DeleteSection(QStringLiteral("Windows\\Panels"));
        host.reset();
    }
    // Makes a bar for each name and sets its info under the same index, so GetPanelAt(i) is the
    // panel called names[i]. Indexes start at 0, so the manager must still be empty. The name also
    // names the subsection: "Pages" is stored under Windows\Panels\Pages.
    void addPanels(const QStringList& names)
    {
        for (int i = 0; i < names.size(); ++i) {
            mgr->CreatePanelBar(frame.get(), names[i]);
            PE_PanelInfo info;
            info.name = names[i].toUtf8();
            info.title = names[i];
            info.index = i;
            mgr->SetPanelInfo(info, i);
        }
    }
    // Answers -99 for a value that is not there, which tells "never written" from a stored 0.
    int stored(const QString& panel, const char* value)
    {
        return registry->GetProfileInt(
            QStringLiteral("Windows\\Panels\\") + panel, QString::fromLatin1(value), -99);
    }

    std::unique_ptr<CPE_AppImpl> host;
    // Borrowed from host and never deleted here; it is of no use once host is reset.
    IReader_RegistryManager* registry = nullptr;
    std::unique_ptr<QMainWindow> frame;
    std::unique_ptr<CPE_NavPanelMgr> mgr;
};

TEST_F(PanelStateTest, APanelWithoutAHandlerNameKeepsNoState)
{
    // Built directly instead of through addPanels, so no PE_PanelInfo gives it a name; the title
    // alone does not make a section.
    CPE_DockControlBar panel(QStringLiteral("Nameless"), QSize(200, 300), 1, frame.get());
    EXPECT_TRUE(panel.StateSection().isEmpty());
    EXPECT_EQ(panel.SavePanelState(), 0);
    EXPECT_EQ(panel.LoadState(), 0);
    EXPECT_EQ(panel.hasRestored, 0);
    // Catches a save that answers 0 but has created a subsection all the same.
    EXPECT_EQ(registry->GetSubSectionCount(QStringLiteral("Windows\\Panels")), 0);
    EXPECT_EQ(panel.CaptureState(nullptr), 0);
    EXPECT_EQ(panel.ApplyCapturedState(nullptr), 0);
}

TEST_F(PanelStateTest, ALonePanelIsStoredUntabbedAndActive)
{
    addPanels({"Bookmark"});
    CPE_DockControlBar* panel = mgr->GetPanelAt(0);
    ASSERT_EQ(panel->TabbedBar(), nullptr);
    EXPECT_EQ(panel->GetCaptionHeight(), CPE_DockControlBar::kCaptionHeight);
    panel->SetFloating(1);
    EXPECT_EQ(panel->GetCaptionHeight(), 0);
    // Docked again before the save, as IsFloating is expected to be 0 below.
    panel->SetFloating(0);
    EXPECT_EQ(panel->SavePanelState(), 1);
    // Index 0 together with Count 0 stands for a panel in no tabbed bar. Tabs are stored from 1
    // up, so the two cases cannot be confused.
    const std::pair<const char*, int> expected[] = {{"Index", 0}, {"ParentWnd", 0}, {"Count", 0},
        {"Active", 1}, {"IsTabbed", 0}, {"ID", panel->ControlId()}, {"RecentRowIndex", 0},
        {"IsFloating", 0}};
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stored(QStringLiteral("Bookmark"), name), value);
    }
}

TEST_F(PanelStateTest, TheSecondOfThreeTabsIsStoredWithItsPlaceAndActiveOnlyWhileShown)
{
    addPanels({"Bookmark", "Pages", "Layers"});
    thePreferences().navigationPaneOnOpen = QStringLiteral("UseInitialView");
    ASSERT_TRUE(mgr->DockPanels(frame.get(), 0));
    CPE_DockControlBar* second = mgr->GetPanelAt(1);
    CPE_TabControlBar* bar = second->TabbedBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->TabWnd()->GetTabsNum(), 3);
    struct Case {
        int activeTab;
        bool barShown;
        int active;
    };
    // Active needs both conditions, the panel's own tab (1) selected and the bar visible. Tab 1 in
    // a shown bar gives 1; tab 0 in a shown bar gives 0, and so does tab 1 in a hidden bar.
    for (const Case& c : {Case {1, true, 1}, Case {0, true, 0}, Case {1, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.activeTab << c.barShown);
        bar->TabWnd()->SetActiveTab(c.activeTab);
        bar->setVisible(c.barShown);
        ASSERT_EQ(second->SavePanelState(), 1);
        // The tab window counts from 0 and the stored Index from 1, so tab 1 is stored as 2.
        EXPECT_EQ(stored(QStringLiteral("Pages"), "Index"), 2);
        EXPECT_EQ(stored(QStringLiteral("Pages"), "Count"), 3);
        EXPECT_EQ(stored(QStringLiteral("Pages"), "ParentWnd"), bar->ControlId());
        EXPECT_EQ(stored(QStringLiteral("Pages"), "IsTabbed"), 1);
        EXPECT_EQ(stored(QStringLiteral("Pages"), "Active"), c.active);
    }

    // A size change of the docked, tabbed panel is stored at once.
    registry->DeleteSection(QStringLiteral("Windows\\Panels\\Layers"));
    // The last case left tab 1 selected in a hidden bar. Showing the bar makes "Pages" active
    // again, which the check of e.active at the end relies on.
    bar->setVisible(true);
    CPE_DockControlBar* third = mgr->GetPanelAt(2);
    // The event is delivered by hand, with a new width 7 pixels above the old one, so the panel's
    // handler runs before sendEvent returns.
    QResizeEvent resized(third->size() + QSize(7, 0), third->size());
    QCoreApplication::sendEvent(third, &resized);
    // The section was deleted just before, so a 3 here can only come from the resize; without a
    // save it would read -99.
    EXPECT_EQ(stored(QStringLiteral("Layers"), "Index"), 3);

    // Read back into a new set of panels: the stored values come back, the rectangle too.
    second->SavePanelState();
    const QRect docked = second->restored.dockedRect;
    // "Pages" has index 0 in this manager but index 1 in the first, so its state has to be found
    // by name and not by place.
    CPE_NavPanelMgr other(host.get());
    other.CreatePanelBar(frame.get(), QStringLiteral("Pages"));
    PE_PanelInfo info;
    info.name = "Pages";
    other.SetPanelInfo(info, 0);
    ASSERT_EQ(other.LoadPanelStates(), 1);
    const CPE_PanelStateEntry& e = other.GetPanelAt(0)->restored;
    EXPECT_EQ(e.tabbed, 1);
    EXPECT_EQ(e.position, 2);
    EXPECT_EQ(e.tabCount, 3);
    EXPECT_EQ(e.groupId, bar->ControlId());
    EXPECT_EQ(e.controlId, second->ControlId());
    EXPECT_EQ(e.dockedRect, docked);
    EXPECT_EQ(e.active, 1);
    EXPECT_EQ(e.name, QStringLiteral("Pages"));
}

TEST_F(PanelStateTest, DockingStoresEachPanelOnceInPlaceAndAnUnchangedLayoutRewritesNothing)
{
    // The path of the settings file is reached through the concrete class, hence the cast.
    auto* manager = dynamic_cast<CReader_RegistryManager*>(registry);
    ASSERT_NE(manager, nullptr);
    const QString file = manager->store().filePath(qx::platform::HKEY_CURRENT_USER);
    addPanels({"Bookmark", "Pages", "Layers"});
    {
        // Held: the steps of docking write nothing.
        CPE_DockControlBar::SaveHold hold;
        // A held save still answers 1 although nothing is written, so ID keeps reading as the
        // default. The hold ends with this block, before DockPanels runs.
        EXPECT_EQ(mgr->GetPanelAt(0)->SavePanelState(), 1);
        EXPECT_EQ(stored(QStringLiteral("Bookmark"), "ID"), -99);
    }
    thePreferences().navigationPaneOnOpen = QStringLiteral("UseInitialView");
    ASSERT_TRUE(mgr->DockPanels(frame.get(), 0));
    const int group = mgr->GetPanelAt(0)->TabbedBar()->ControlId();
    const char* names[] = {"Bookmark", "Pages", "Layers"};
    // The test itself saves nothing between docking and these checks, so the values must come from
    // DockPanels alone.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(stored(QString::fromLatin1(names[i]), "Index"), i + 1);
        EXPECT_EQ(stored(QString::fromLatin1(names[i]), "Count"), 3);
        EXPECT_EQ(stored(QString::fromLatin1(names[i]), "ParentWnd"), group);
    }
    // The file is replaced on every write: an unchanged layout saved again leaves it as it is.
    struct stat was {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &was), 0);
    for (int i = 0; i < mgr->CountPanels(); ++i)
        mgr->GetPanelAt(i)->SavePanelState();
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &now), 0);
    // A replaced file would have another inode, so the same number means that the saves in the
    // loop wrote nothing.
    EXPECT_EQ(now.st_ino, was.st_ino);
}

TEST_F(PanelStateTest, NothingStoredLeavesThePanelAsItWas)
{
    addPanels({"Bookmark"});
    // Creating the panel and setting its info must not store anything, or this load would find it.
    EXPECT_EQ(mgr->LoadPanelStates(), 0);
    EXPECT_EQ(mgr->GetPanelAt(0)->hasRestored, 0);
}

TEST_F(PanelStateTest, TabbedBarsCountTheirIdsUpFrom9950)
{
    std::unique_ptr<CPE_TabControlBar> first(
        CPE_DockControlBar::CreateTabbedBar(nullptr, frame.get()));
    std::unique_ptr<CPE_TabControlBar> next(
        CPE_DockControlBar::CreateTabbedBar(nullptr, frame.get()));
    // Only the lower bound is checked for the first id, so the test holds however many bars the
    // process has made before. The step to the next id is exact: 9950 would be followed by 9951.
    EXPECT_GE(first->ControlId(), CPE_DockControlBar::kFirstTabbedBarId);
    EXPECT_EQ(next->ControlId(), first->ControlId() + 1);
}

}  // namespace
}  // namespace qx::ui::test
