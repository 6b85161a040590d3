// The page preview of scroll-box drags and the accessibility objects in the running program.
#include "program_fixture.h"

#include "shell/child_frame.h"
#include "view/page_wnd.h"
#include "view/splitter.h"
#include "view/thumb_popup.h"
#include "view/view.h"
#include "view/view_commands.h"
#include "viewer/page_viewer.h"

#include <QAccessible>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using qx::test::ProgramFixture;

// Finds a scroll offset that lies on page index 4, drags the box there and checks two phases.
// While the box is held only the popup reacts and the current page stays 0; on release the popup
// hides and the view moves to index 4. Indices count from zero but the label from one, hence
// "5/12".
TEST(ProgramPagePreview, DraggingTheScrollBoxInSinglePageViewShowsThePage)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(12));
    program.ActiveView()->ExecuteCommand(qx::view::kCmdSinglePage);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_Preview* window = program.PageWindow();
    IPDE_PDViewer* viewer = window->GetViewer();
    ASSERT_EQ(viewer->GetLayoutMode(), 0);
    QScrollBar* bar = window->GetScrollBarCtrl(qx::view::SB_VERT);
    ASSERT_NE(bar, nullptr);
    int y = 0;
    while (y < viewer->GetDocHeight() && viewer->GetPageAtPosition(y) != 4)
        ++y;
    // QAbstractSlider clamps a position to its range, so an offset past the maximum could land on
    // another page than the one found above.
    ASSERT_LT(y, bar->maximum() + 1);

    // The box must be down before it moves, because Qt emits sliderMoved only for a pressed
    // slider.
    bar->setSliderDown(true);
    bar->setSliderPosition(y);
    ProgramFixture::ProcessEvents();
    CPE_PageThumbPopup* popup = window->GetThumbPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->Window()->isVisible());
    EXPECT_EQ(popup->Window()->LabelText(), QStringLiteral("5/12"));
    EXPECT_FALSE(popup->Window()->mask().isEmpty());
    EXPECT_EQ(program.PageIndex(), 0);

    bar->setSliderDown(false);
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(popup->Window()->isVisible());
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 4; }))
        << "page " << program.PageIndex();
}

// The same drag runs in both panes of the top row: the left one (column 0) must show no popup, the
// right one (column 1) must show it.
TEST(ProgramPagePreview, NoPreviewBesideTheFirstColumnOfFourPanes)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(12));
    program.ActiveFrame()->OnFourViews();
    CPE_Splitter* splitter = CPE_Splitter::Of(program.PageWindow());
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->PaneCount(), 4);
    for (int column = 0; column < 2; ++column) {
        CPE_View* pane = splitter->GetPane(0, column);
        ASSERT_NE(pane, nullptr);
        pane->ExecuteCommand(qx::view::kCmdSinglePage);
        CPE_Preview* window = pane->GetPreview();
        ASSERT_TRUE(ProgramFixture::WaitFor([&] { return !window->IsRendering(); }));
        ASSERT_EQ(window->GetViewer()->GetLayoutMode(), 0);
        QScrollBar* bar = window->GetScrollBarCtrl(qx::view::SB_VERT);
        ASSERT_NE(bar, nullptr);
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2);
        ProgramFixture::ProcessEvents();
        CPE_PageThumbPopup* popup = window->GetThumbPopup();
        // A null popup counts as no preview, which suits column 0; in column 1 it must exist and
        // be visible.
        EXPECT_EQ(popup && popup->Window()->isVisible(), column == 1) << "column " << column;
        bar->setSliderDown(false);
        ProgramFixture::ProcessEvents();
        // The released box moves the pages either way.
        EXPECT_TRUE(ProgramFixture::WaitFor([&] {
            return window->GetViewer()->GetCurrentPage() > 0;
        })) << "column "
            << column;
    }
}

TEST(ProgramAccessibility, TheDocumentShowsItsPathAndPages)
{
    ProgramFixture program;
    // The path is kept because the description below must begin with it.
    const QString path = program.MakePdf(12);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    QAccessibleInterface* doc = QAccessible::queryAccessibleInterface(program.PageWindow());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->role(), QAccessible::Document);
    EXPECT_EQ(doc->text(QAccessible::Description), path + QStringLiteral(",12 Pages"));
    // Stops on a wrong count, so the loop asks only for existing children. Child 0 is "Page 1" and
    // child 11 is "Page 12".
    ASSERT_EQ(doc->childCount(), 12);
    for (int i = 0; i < 12; ++i) {
        QAccessibleInterface* page = doc->child(i);
        ASSERT_NE(page, nullptr) << i;
        EXPECT_EQ(page->text(QAccessible::Description), QStringLiteral("Page %1").arg(i + 1));
    }
}

}  // namespace
