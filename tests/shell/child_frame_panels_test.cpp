// The navigation panels of the document frames: each frame has its own manager, keeps its own
// arrangement while the user switches documents, and gets it back when the file opens again.
#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/registry_manager.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/panel_layout_store.h"
#include "shell/shell_document.h"
#include "ui/nav_panel.h"
#include "ui/panel_bar.h"
#include "ui/panel_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

namespace {

const bool kSettingsDir = [] {
    static QTemporaryDir dir;
    qputenv("QX_SETTINGS_DIR", dir.path().toUtf8());
    qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
    return true;
}();

class PlainDocument : public IPE_ShellDocument {
public:
    BOOL OnOpenDocument(const QString& path) override { return QFileInfo(path).isFile() ? 1 : 0; }
    BOOL IsModified() override { return 0; }
    int SaveModifiedEx(int, int) override { return 1; }
    QWidget* CreateView(QWidget* parent) override { return new QLabel(QStringLiteral("view"), parent); }
};

class NamedPanelHandler : public IPDE_PanelHandler {
public:
    explicit NamedPanelHandler(QByteArray name) : m_name(std::move(name)) {}
    QByteArray GetName() override { return m_name; }

private:
    QByteArray m_name;
};

class ChildFramePanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPE_PanelLayoutHistory::Instance().Clear();
        previous = qx::shell::SetShellDocumentFactory([] { return std::make_unique<PlainDocument>(); });
        app = std::make_unique<CPE_App>();
        frame = new CMainFrame(nullptr);
        app->SetMainFrame(frame);
        app->CreateDocTemplates();
        frame->resize(1000, 700);
    }
    void TearDown() override
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qx::shell::SetShellDocumentFactory(previous);
        CPE_PanelLayoutHistory::Instance().Clear();
    }
    void registerPanels()
    {
        CPE_AppImpl::Get()->RegisterPanelHandler(&bookmarks);
        CPE_AppImpl::Get()->RegisterPanelHandler(&pages);
    }
    CPE_ChildFrame* open(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();
        EXPECT_EQ(frame->OpenPath(path, nullptr, 1, 1, 0, 1), kOpenDone);
        CPE_ChildFrame* child = frame->ActiveChildFrame();
        if (child)
            child->CreateNavPanels(nullptr, 1);
        return child;
    }
    static CPE_TabControlBar* barOf(CPE_ChildFrame* child)
    {
        CPE_DockControlBar* panel = child->GetNavPanelMgr()->FindPanel("Bookmark");
        return panel ? panel->TabbedBar() : nullptr;
    }

    QTemporaryDir dir;
    qx::platform::ScriptedPrompter prompts;
    qx::platform::ScopedPrompter scoped{&prompts};
    qx::shell::ShellDocumentFactory previous;
    std::unique_ptr<CPE_App> app;
    CMainFrame* frame = nullptr;
    NamedPanelHandler bookmarks{"Bookmark"};
    NamedPanelHandler pages{"Pages"};
};

TEST_F(ChildFramePanelsTest, WithoutPanelHandlersTheFrameHasAnEmptyManager)
{
    CPE_ChildFrame* child = open(QStringLiteral("a.pdf"));
    ASSERT_NE(child, nullptr);
    CPE_NavPanelMgr* mgr = child->GetNavPanelMgr();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->CountPanels(), 0);
    EXPECT_TRUE(mgr->IsDocked());
    EXPECT_EQ(mgr->AreAllPanelsHidden(), 1);
    // Every request finds nothing to do; the views stay the dock site's centre.
    child->ShowNavPanel("Bookmark", 1);
    child->ResetPanels();
    child->CollapsePanels();
    child->ShowAllPanels(0, 1);
    child->ShowAllPanels(1, 1);
    child->SetPanelsVisible(1);
    EXPECT_TRUE(child->DockSite()->findChildren<CPE_TabControlBar*>().isEmpty());
    EXPECT_TRUE(child->DockSite()->isHidden());
    EXPECT_EQ(child->IsNavPanelHidden("Bookmark"), 1);
    EXPECT_TRUE(child->CloseFrame());
}

TEST_F(ChildFramePanelsTest, EachFrameKeepsItsArrangementAcrossDocumentSwitches)
{
    registerPanels();
    CPE_ChildFrame* first = open(QStringLiteral("a.pdf"));
    CPE_ChildFrame* second = open(QStringLiteral("b.pdf"));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->GetNavPanelMgr()->CountPanels(), 2);
    ASSERT_TRUE(barOf(first) && barOf(second));
    EXPECT_NE(barOf(first), barOf(second));
    // The default opening preference leaves both collapsed to the tab strip.
    EXPECT_TRUE(barOf(first)->IsCollapsed());
    EXPECT_TRUE(barOf(second)->IsCollapsed());

    first->ShowNavPanel("Pages", 1);
    EXPECT_FALSE(barOf(first)->IsCollapsed());
    EXPECT_EQ(barOf(first)->ActivePanel(), first->GetNavPanelMgr()->FindPanel("Pages"));
    frame->ActivateChildFrame(second);
    frame->ActivateChildFrame(first);
    EXPECT_FALSE(barOf(first)->IsCollapsed());
    EXPECT_TRUE(barOf(second)->IsCollapsed());
    EXPECT_EQ(frame->GetActiveViewFrame(), static_cast<IReader_DocFrame*>(first));

    // Reset: one bar, collapsed, every panel a tab of it.
    first->ResetPanels();
    EXPECT_TRUE(barOf(first)->IsCollapsed());
    EXPECT_EQ(barOf(first)->TabWnd()->GetTabsNum(), 2);
}

TEST_F(ChildFramePanelsTest, ReopenedFileGetsItsPanelsBack)
{
    registerPanels();
    CPE_ChildFrame* child = open(QStringLiteral("a.pdf"));
    ASSERT_NE(child, nullptr);
    child->ShowNavPanel("Pages", 1);
    ASSERT_FALSE(barOf(child)->IsCollapsed());
    ASSERT_TRUE(child->CloseFrame());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    CPE_ChildFrame* again = open(QStringLiteral("A.PDF").toLower());
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(barOf(again));
    EXPECT_TRUE(again->GetNavPanelMgr()->IsLayoutRestored());
    EXPECT_FALSE(barOf(again)->IsCollapsed());
    EXPECT_EQ(barOf(again)->ActivePanel(), again->GetNavPanelMgr()->FindPanel("Pages"));

    // Collapsed when closed: collapsed when opened again.
    again->CollapsePanels();
    ASSERT_TRUE(again->CloseFrame());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CPE_ChildFrame* third = open(QStringLiteral("a.pdf"));
    ASSERT_TRUE(third && barOf(third));
    EXPECT_TRUE(barOf(third)->IsCollapsed());
}

TEST_F(ChildFramePanelsTest, HideAndLockThenUnlockRestoresThePanels)
{
    registerPanels();
    CPE_ChildFrame* child = open(QStringLiteral("a.pdf"));
    ASSERT_TRUE(child && barOf(child));
    child->HideAndLockNavPanels();
    EXPECT_TRUE(child->AreNavPanelsLocked());
    EXPECT_TRUE(barOf(child)->isHidden());
    child->ShowAllPanels(1, 1);  // locked: stays hidden
    EXPECT_TRUE(barOf(child)->isHidden());
    child->UnlockAndRestoreNavPanels();
    EXPECT_FALSE(child->AreNavPanelsLocked());
    EXPECT_FALSE(barOf(child)->isHidden());
}

}  // namespace
