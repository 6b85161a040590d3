// Module bars in the running program: caption bars over a document, status-bar commands, the
// task pane and the bars' information hook.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "ui/caption_bar.h"
#include "ui/status_bar_btn.h"
#include "ui/task_pane.h"
#include "ui/ui_info.h"
#include "ui/ui_manager_impl.h"
#include "ui/window_theme.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

using qx::test::ProgramFixture;

CPE_UIMgrImpl* uiMgrOf(ProgramFixture& program)
{
    return dynamic_cast<CPE_UIMgrImpl*>(program.Host()->GetUIMgr());
}

void countCall(void* data)
{
    ++*static_cast<int*>(data);
}

class Tool : public IReader_TaskPaneToolHandler {
public:
    explicit Tool(QByteArray n)
        : name(std::move(n))
    {}
    QByteArray GetName() override { return name; }
    QString GetTitle() override { return QString::fromUtf8(name) + " page"; }
    QString GetMenuText() override { return QString::fromUtf8(name) + " entry"; }
    QString GetMenuTooltip() override { return {}; }
    PDE_HWND CreatePage(PDE_HWND pane) override { return page = new QWidget(pane); }
    void DestroyPage(PDE_HWND) override { delete page.data(); }
    QByteArray name;
    QPointer<QWidget> page;
};

}  // namespace

TEST(ProgramModuleBars, ACaptionBarShowsOverTheDocumentRunsItsButtonAndHidesLater)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CPE_UIMgrImpl* mgr = uiMgrOf(program);
    ASSERT_NE(mgr, nullptr);
    CPE_ChildFrame* frame = program.ActiveFrame();
    auto* bar = static_cast<CPE_CaptionBarImpl*>(mgr->CreateCaptionBar(frame, 2, 0));
    ASSERT_NE(bar->Bar(), nullptr);
    EXPECT_EQ(bar->Bar()->parentWidget(), frame->DockSite());
    EXPECT_EQ(frame->DockSite()->toolBarArea(bar->Bar()), Qt::TopToolBarArea);
    EXPECT_FALSE(bar->Bar()->Image().isNull());
    bar->SetText("Module message", 0, 0);
    bar->AddButton("Go", "Go", nullptr, 0, 0);
    int clicks = 0;
    bar->SetButtonCallback("Go", countCall);
    bar->SetButtonUserData("Go", &clicks);

    bar->Show(1, 0, 5);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(frame->PendingCaptionBarHide(static_cast<CReader_CaptionBar*>(bar)), 5000);
    // Pressing the button goes through the frame's routing to the bar.
    QToolButton* go = bar->Bar()->FindCommandButton(bar->FindButton("Go")->commandId);
    ASSERT_NE(go, nullptr);
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The hide timer's work: the bar goes out of sight.
    frame->HideCaptionBarNow(static_cast<CReader_CaptionBar*>(bar));
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(frame->PendingCaptionBarHide(static_cast<CReader_CaptionBar*>(bar)), 0);

    // Seconds 0 keeps it.
    bar->Show(1, 0, 0);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(frame->PendingCaptionBarHide(static_cast<CReader_CaptionBar*>(bar)), 0);
    mgr->DestroyCaptionBar(bar);
    // Only this bar goes (the forms module keeps a hidden bar of its own on every frame).
    for (CPE_CaptionBarImpl* listed : mgr->CaptionBars())
        EXPECT_NE(listed, bar);
}

TEST(ProgramModuleBars, AStatusBarCommandFollowsItsEnabledCallback)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CPE_UIMgrImpl* mgr = uiMgrOf(program);
    PDE_StatusBarBtnInfo info;
    info.name = "ModuleStatus";
    info.tooltip = "Module status";
    info.commandId = 46900;
    CReader_StatusBarBtn* button = mgr->CreateStatusBarButton(nullptr, info);
    ASSERT_NE(button, nullptr);
    struct Command {
        int runs = 0;
        BOOL enabled = 0;
    } command;
    button->SetUserData(&command, nullptr);
    button->SetExecuteCallback([](void* data) { ++static_cast<Command*>(data)->runs; });
    button->SetEnabledCallback([](void* data) { return static_cast<Command*>(data)->enabled; });
    auto* widget =
        program.MainFrame()->statusBar()->findChild<QToolButton*>(QStringLiteral("ModuleStatus"));
    ASSERT_NE(widget, nullptr);
    program.MainFrame()->UpdateStatusBarButtons();
    EXPECT_FALSE(widget->isEnabled());
    command.enabled = 1;
    program.MainFrame()->UpdateStatusBarButtons();
    EXPECT_TRUE(widget->isEnabled());
    QTest::mouseClick(widget, Qt::LeftButton);
    EXPECT_EQ(command.runs, 1);
    // The frame's own update pass goes on while the program runs: it must not reach `command`.
    button->SetEnabledCallback(nullptr);
    button->SetUserData(nullptr, nullptr);
}

TEST(ProgramModuleBars, TheTaskPaneOpensAtTheRightWithAToolsPageAndItsPagesMenu)
{
    // The tools outlive the program, which releases them at shutdown.
    Tool first("FirstTool"), second("SecondTool");
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CPE_UIMgrImpl* mgr = uiMgrOf(program);
    mgr->RegisterTaskPaneTool(&first);
    mgr->RegisterTaskPaneTool(&second);
    mgr->ShowTaskPaneTool("FirstTool", 1);
    ProgramFixture::ProcessEvents();
    CTaskPane* pane = program.MainFrame()->TaskPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(mgr->GetTaskPaneWnd(nullptr), pane);
    EXPECT_EQ(program.MainFrame()->dockWidgetArea(pane), Qt::RightDockWidgetArea);
    EXPECT_FALSE(pane->features() & QDockWidget::DockWidgetFloatable);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->GetActivePageName(), "FirstTool");
    ASSERT_FALSE(first.page.isNull());
    EXPECT_TRUE(first.page->isVisible());
    ASSERT_NE(pane->MenuButton(), nullptr);

    // The menu lists the pages; choosing one runs its command in the main frame.
    const QStringList texts = program.CaptureMenu(
        [&] { QTest::mouseClick(pane->MenuButton(), Qt::LeftButton); }, "SecondTool entry");
    EXPECT_TRUE(texts.contains("FirstTool entry")) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("SecondTool entry"));
    EXPECT_EQ(pane->GetActivePageName(), "SecondTool");
    ASSERT_FALSE(second.page.isNull());
    EXPECT_TRUE(second.page->isVisible());

    // Closing a page through the manager destroys its window.
    mgr->CloseTaskPaneTool("SecondTool");
    EXPECT_TRUE(second.page.isNull());
    EXPECT_EQ(pane->GetActivePageName(), "FirstTool");
}

TEST(ProgramModuleBars, TheProgramInstallsTheBarsHookAndThemesItsDialogs)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    IBCGUIInfo* info = qx::ui::UIInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetMainWindow(), program.MainFrame());
    // Menus and tooltips show the shortcut of the accelerator table: Save is Ctrl+S.
    EXPECT_EQ(qx::ui::ShortcutTextOf(57603), "Ctrl+S");
    {
        QDialog dialog(program.MainFrame());
        dialog.show();
        ProgramFixture::ProcessEvents();
        EXPECT_NE(
            dynamic_cast<CReader_DialogTheme*>(CFX_SubClassWndMap::Instance().Lookup(&dialog)),
            nullptr);
    }
    program.Stop();
    EXPECT_EQ(qx::ui::UIInfo(), nullptr);
}
