/*
 * Tests the object through which the bars and controls ask the program for facts: toolbar names,
 * accelerators, reading direction, PNG images and theming. Its answers come from an application
 * facade that it reaches through a hook, and from there the UI manager and the main frame. The
 * fixture links these together and installs the object globally, because free functions such as
 * the shortcut text lookup have no other way to find it.
 */
#include "ui/accelerator.h"
#include "ui/toolbar_impl.h"
#include "ui/ui_info.h"
#include "ui/window_theme.h"

#include "ui_test_env.h"

#include <QDialog>

using namespace qx::ui::test;

namespace {

// The facade with the UI manager behind it.
class InfoApp : public FakeApp {
public:
    IReader_UIMgr* GetUIMgr() override { return uiMgr; }
    IReader_UIMgr* uiMgr = nullptr;
};

class UIInfoTest : public ::testing::Test {
protected:
    // The manager is built on the facade and the facade then points back to it, so that link is
    // set second. Only the application hook is filled in.
    void SetUp() override
    {
        ensureApp();
        mgr = std::make_unique<CPE_UIMgrImpl>(&app);
        app.uiMgr = mgr.get();
        frame = std::make_unique<TestFrame>(mgr.get());
        mgr->SetMainFrame(frame.get());
        CBCGUIInfo::AppHooks hooks;
        hooks.app = [this]() -> IPDE_App* { return &app; };
        info = std::make_unique<CBCGUIInfo>(std::move(hooks));
        qx::ui::SetUIInfo(info.get());
    }
    void TearDown() override
    {
        // The global pointer does not own the object, so it is cleared before the pieces behind it
        // go. The manager goes before the frame it was given.
        qx::ui::SetUIInfo(nullptr);
        mgr.reset();
        frame.reset();
    }
    InfoApp app;
    std::unique_ptr<CPE_UIMgrImpl> mgr;
    std::unique_ptr<TestFrame> frame;
    std::unique_ptr<CBCGUIInfo> info;
};

}  // namespace

TEST_F(UIInfoTest, ToolbarNamesComeFromTheModuleToolbarWithThatId)
{
    auto* bar = dynamic_cast<CPE_ToolBarImpl*>(
        mgr->CreateToolBarWithHandler("Comments", "Comments", frame.get(), nullptr, 1));
    // A bar that keeps its own images is not asked.
    auto* own = dynamic_cast<CPE_ToolBarImpl*>(mgr->CreateToolBar("Own", "Own", frame.get()));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(own, nullptr);
    // Filled in beforehand, so that a failed lookup has to give an empty string and not just hand
    // back what was passed.
    QString name = "stale";
    EXPECT_EQ(info->GetToolBarName(name, bar->GetControlId()), "Comments");
    EXPECT_EQ(info->GetToolBarName(name, own->GetControlId()), QString());
    EXPECT_EQ(info->GetToolBarName(name, 12345), QString());
}

TEST_F(UIInfoTest, AcceleratorsComeFromTheMainFramesTable)
{
    // Flags and key are packed into one table key that maps to the command, and the lookups below
    // go the opposite way, from command to key.
    frame->accel.m_effective.SetEntry(PackAccel(QX_FVIRTKEY | QX_FCONTROL, 'S'), 57603);
    PDE_AccelRecord record;
    info->GetAccelerator(record, 57603);
    EXPECT_EQ(record.key, 'S');
    EXPECT_EQ(record.flags, QX_FVIRTKEY | QX_FCONTROL);
    EXPECT_EQ(record.commandId, 57603u);
    EXPECT_EQ(qx::ui::ShortcutTextOf(57603), "Ctrl+S");
    // The same record is reused, so a key of 0 shows that a miss clears it and does not leave the
    // 'S' behind.
    info->GetAccelerator(record, 57604);
    EXPECT_EQ(record.key, 0);
    EXPECT_EQ(qx::ui::ShortcutTextOf(57604), QString());
}

TEST_F(UIInfoTest, ARightToLeftLanguageMirrorsNewBars)
{
    EXPECT_EQ(info->IsRightToLeft(), 0);
    EXPECT_EQ(qx::ui::BarLayoutDirection(), Qt::LeftToRight);
    // The language changes before the bar is made, because the direction is applied when a bar's
    // window is created.
    app.rtl = 1;
    EXPECT_EQ(info->IsRightToLeft(), 1);
    auto* bar = dynamic_cast<CPE_ToolBarImpl*>(mgr->FindToolBar("Rtl", frame.get(), 1));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetToolBarWnd(), nullptr);
    EXPECT_EQ(bar->GetToolBarWnd()->layoutDirection(), Qt::RightToLeft);
}

// The load counter is static, so it is compared with its starting value. Zero and negative ids are
// turned away before a load is counted; 426 adds exactly one.
TEST_F(UIInfoTest, PngBitmapsOnlyForPositiveIds)
{
    const int loads = CBCGUIInfo::PngLoads();
    for (int id : {0, -1, -426})
        EXPECT_TRUE(info->LoadPngBitmap(id).isNull()) << id;
    EXPECT_EQ(CBCGUIInfo::PngLoads(), loads);
    EXPECT_FALSE(info->LoadPngBitmap(426).isNull());
    EXPECT_EQ(CBCGUIInfo::PngLoads(), loads + 1);
}

TEST_F(UIInfoTest, FixedAnswersAndForwardedQuestions)
{
    EXPECT_EQ(info->Switch3(), 0);
    EXPECT_EQ(info->Switch7(), 1);
    EXPECT_EQ(info->Switch23(), 0);
    EXPECT_EQ(info->GetRibbonRecentFileList(1, 2), nullptr);
    EXPECT_EQ(info->IsServerMode(), 0);
    EXPECT_EQ(info->IsDefaultLanguage(), 1);
    // The main window is asked of the facade on each call, so it is null until the facade has one.
    EXPECT_EQ(info->GetMainWindow(), nullptr);
    app.mainWindow = frame.get();
    EXPECT_EQ(info->GetMainWindow(), frame.get());
    EXPECT_EQ(info->IsClassicToolbarMode(), 1);
    // A null window is refused with 0. For a dialog, success also means that a theme object is
    // registered for it in the window map.
    EXPECT_EQ(info->ApplyTheme(nullptr), 0);
    QDialog dialog;
    EXPECT_EQ(info->ApplyTheme(&dialog), 1);
    EXPECT_NE(dynamic_cast<CReader_DialogTheme*>(CFX_SubClassWndMap::Instance().Lookup(&dialog)),
        nullptr);
}
