// Shortcuts and the page context menu of the running program.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "shell/main_frame.h"
#include "ui/accelerator.h"
#include "ui/ui_manager.h"
#include "view/page_wnd.h"
#include "view/view_commands.h"
#include "viewer/page_viewer.h"

#include <gtest/gtest.h>

#include <QMenu>

namespace {

using qx::test::ProgramFixture;

// Sends keys, right clicks and menu choices to a running program and reads their effect from the
// viewer's zoom, the accelerator tables or a call counter. zoomMode() answers -1 while there is no
// page window or viewer, so it can be polled at any moment. Zoom effects are awaited with
// WaitFor() rather than read straight after the input.
int zoomMode(ProgramFixture& program)
{
    CPE_Preview* window = program.PageWindow();
    return window && window->GetViewer() ? window->GetViewer()->GetZoomMode() : -1;
}

TEST(ProgramShortcuts, DefaultShortcutsReachTheirCommands)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    CPE_AccelMgr* accel = program.MainFrame()->GetAccelMgr();
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(accel->m_default.Count(), 32);
    ASSERT_NE(accel->m_effective.Lookup(qx::view::kCmdZoomIn), nullptr);

    const double before = program.PageWindow()->GetViewer()->GetZoom();
    program.Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(ProgramFixture::WaitFor(
        [&] { return program.PageWindow()->GetViewer()->GetZoom() > before; }));
}

TEST(ProgramShortcuts, AStoredCustomShortcutSurvivesStartAndClose)
{
    ProgramFixture program;
    const QString pdf = program.MakePdf(3);
    ASSERT_TRUE(program.Start({pdf}));
    // The shortcut is set in a session of its own and the program stopped, so the runs below can
    // have it from storage alone.
    const std::uint32_t ctrlJ = PackAccel(QX_FVIRTKEY | QX_FCONTROL, 'J');
    program.MainFrame()->GetAccelMgr()->SetCustomAccelerator(qx::view::kCmdActualSize, ctrlJ);
    program.Stop();

    // The first run shows that a start loads the shortcut, the second that closing a session which
    // merely loaded it does not lose it.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(program.Start({pdf})) << "run " << run;
        const CPE_AccelTable::Record* record =
            program.MainFrame()->GetAccelMgr()->m_effective.Lookup(qx::view::kCmdActualSize);
        ASSERT_NE(record, nullptr) << "run " << run;
        EXPECT_EQ(record->key, 'J');
        EXPECT_EQ(record->flags, QX_FVIRTKEY | QX_FCONTROL);
        // If the mode were 2 already, the wait below would pass without the key doing anything.
        ASSERT_NE(zoomMode(program), 2);
        program.Key(Qt::Key_J, Qt::ControlModifier);
        EXPECT_TRUE(ProgramFixture::WaitFor([&] { return zoomMode(program) == 2; }))
            << "run " << run;
        program.Stop();
    }
}

TEST(ProgramPageMenu, RightClickShowsThePageMenuAndRunsTheChoice)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    const double before = program.PageWindow()->GetViewer()->GetZoom();
    const QPoint onPage = program.ClientPoint(0, 150, 200);
    // The named entry is chosen from the captured menu, and the texts carry their mnemonic
    // ampersands, so both have to be spelled with them.
    const QStringList items = program.CaptureMenu(
        [&] { program.Click(onPage, Qt::RightButton); }, QStringLiteral("Zoom &In"));
    EXPECT_TRUE(items.contains(QStringLiteral("Fit &Width")));
    EXPECT_TRUE(items.contains(QStringLiteral("Prin&t")));
    EXPECT_TRUE(ProgramFixture::WaitFor(
        [&] { return program.PageWindow()->GetViewer()->GetZoom() > before; }));
}

// The callback is a plain function registered with a null data pointer, so its count lives in a
// global that the test resets before the click.
int g_additionCalls = 0;
void countAddition(void*, QMenu*, const QByteArray&)
{
    ++g_additionCalls;
}

TEST(ProgramPageMenu, TheHostTeardownTakesTheModulesMenuAdditionsFromTheUIManager)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    IReader_UIMgr* ui = program.Host()->GetUIMgr();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->AddContextMenuAddition(QByteArrayLiteral("Page"), &countAddition, nullptr));
    g_additionCalls = 0;
    program.CaptureMenu([&] { program.Click(program.ClientPoint(0, 150, 200), Qt::RightButton); });
    EXPECT_EQ(g_additionCalls, 1);

    // The UI manager is still used after this call: firing the additions again must not reach
    // countAddition(), so the count stays at 1.
    program.Host()->Teardown();
    QMenu menu;
    ui->FireContextMenuAdditions(&menu, QByteArrayLiteral("Page"));
    EXPECT_EQ(g_additionCalls, 1);
}

}  // namespace
