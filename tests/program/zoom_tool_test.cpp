// The marquee zoom tool and the zoom dialog of the running program.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"
#include "view/zoom_tool.h"
#include "viewer/page_viewer.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using qx::test::ProgramFixture;

// Drives the zoom tool and the zoom dialog through the running program and reads the result back
// from the viewer's zoom. A command selects the tool or opens the dialog, simulated input follows,
// and the zoom is read once rendering has finished. In the first test the steps depend on each
// other, since the Ctrl-click starts from the zoom that the marquee left.
TEST(ProgramZoomTool, MarqueeDoublesTheZoomAndCtrlClickZoomsOut)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(12));
    CPE_View* view = program.ActiveView();
    CPE_Preview* window = program.PageWindow();
    ASSERT_TRUE(view && window);
    view->ExecuteCommand(qx::view::kCmdMarqueeZoom);
    ProgramFixture::ProcessEvents();
    IPDE_Tool* tool = program.Host()->GetCurrentTool();
    ASSERT_NE(dynamic_cast<CPE_ZoomTool*>(tool), nullptr);
    EXPECT_EQ(tool->GetName(), QByteArray("Marquee Zoom"));

    IPDE_PDViewer* viewer = window->GetViewer();
    const double before = viewer->GetZoom();
    // A marquee half the window wide and a quarter high over the first page.
    const QPoint from = program.ClientPoint(0, 60, 350);
    // Half the width alone would allow a factor of 2 and a quarter of the height a factor of 4.
    // The smaller one decides, so that the whole marquee still fits.
    const QPoint to = from + QPoint(window->width() / 2, window->height() / 4);
    program.Drag(from, to);
    ASSERT_TRUE(program.WaitForRendering());
    // Within the rounding of an odd window size.
    EXPECT_NEAR(viewer->GetZoom(), before * 2, before * 0.01);

    // Ctrl-click: one step out.
    const double doubled = viewer->GetZoom();
    // Read before the click, because the click changes the zoom from which the step is counted.
    const double stepOut = window->NextZoomStep(0);
    QCursor::setPos(window->mapToGlobal(window->rect().center()));
    QTest::keyPress(window, Qt::Key_Control);
    program.Click(window->rect().center(), Qt::LeftButton, Qt::ControlModifier);
    QTest::keyRelease(window, Qt::Key_Control);
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_LT(viewer->GetZoom(), doubled);
    EXPECT_NEAR(viewer->GetZoom(), stepOut, 1e-6);
}

TEST(ProgramZoomTool, ZoomDialogListsTheNamesAndThePresets)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    QStringList items;
    // Queued before the command because the dialog holds up the test while it is open, so this
    // runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* combo = modal ? modal->findChild<QComboBox*>(QStringLiteral("zoomCombo")) : nullptr;
        // Without a combo box the list stays empty and the size check below fails.
        for (int i = 0; combo && i < combo->count(); ++i)
            items << combo->itemText(i);
        if (combo)
            combo->setCurrentText(QStringLiteral("250%"));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->accept();
    });
    program.ActiveView()->ExecuteCommand(qx::view::kCmdZoomTo);
    // Stops the test before at(4) could run past a shorter list. Four entries come before 8.33%,
    // which leaves 19 from there to 6400%.
    ASSERT_EQ(items.size(), 23);
    EXPECT_EQ(items.at(4), QStringLiteral("8.33%"));
    EXPECT_EQ(items.last(), QStringLiteral("6400%"));
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_NEAR(program.PageWindow()->GetViewer()->GetZoom(), 2.5, 1e-6);
}

}  // namespace
