// Services the frames give modules in the running program: a band on the document frame's top
// bar, a navigation panel's tab hidden and shown, the active frame's window, the page views made
// on request, a one-shot notification run by the document.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/doc_view.h"
#include "host/pe_document.h"
#include "shell/child_frame.h"
#include "ui/nav_panel.h"
#include "ui/nav_panel_bar.h"
#include "ui/panel_bar.h"
#include "ui/panel_tab.h"
#include "ui/ui_manager_impl.h"
#include "view/page_wnd.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

using qx::test::ProgramFixture;

class FrameServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.Start({program.MakePdf(6)}));
        ui = program.Host() ? program.Host()->GetUIMgr() : nullptr;
        ASSERT_TRUE(ui);
        ASSERT_TRUE(program.ActiveFrame());
    }
    IPDE_PEDocument* Document() const { return program.Host()->GetActiveDocument(); }

    ProgramFixture program;
    IReader_UIMgr* ui = nullptr;
};

TEST_F(FrameServicesTest, ABandOfAModuleStandsOnTheFramesTopBarAboveTheViews)
{
    CPE_ChildFrame* frame = program.ActiveFrame();
    auto* first = new QLabel(QStringLiteral("first band"));
    auto* second = new QLabel(QStringLiteral("second band"));
    ui->AddFrameReBarBand(frame, first, 0);
    ui->AddFrameReBarBand(frame, second, 0);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(first->isVisible());
    ASSERT_TRUE(second->isVisible());
    EXPECT_LT(first->mapToGlobal(QPoint()).x(), second->mapToGlobal(QPoint()).x());
    const int pagesTop = program.PageWindow()->mapToGlobal(QPoint()).y();
    EXPECT_LE(first->mapToGlobal(QPoint(0, first->height())).y(), pagesTop);
    EXPECT_TRUE(frame->isAncestorOf(first));
    // A band for no frame goes nowhere.
    auto* stray = new QLabel(QStringLiteral("stray"));
    ui->AddFrameReBarBand(nullptr, stray, 0);
    EXPECT_FALSE(stray->parentWidget());
    delete stray;
}

TEST_F(FrameServicesTest, APanelsTabIsHiddenAndShownAgainWithTheHiddenNameKept)
{
    CPE_NavPanelMgr* mgr = program.ActiveFrame()->GetNavPanelMgr();
    ASSERT_TRUE(mgr);
    CPE_DockControlBar* pages = mgr->FindPanel(QByteArrayLiteral("Pages"));
    ASSERT_TRUE(pages && pages->TabbedBar() && pages->TabbedBar()->TabWnd());
    CPE_PanelTabWnd* strip = pages->TabbedBar()->TabWnd();
    const int index = strip->FindTab(pages);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(strip->TabAt(index).visible);
    const int shownTabs = strip->GetVisibleTabsNum();

    ui->SetNavPanelTabVisible(QByteArrayLiteral("Pages"), 0);
    EXPECT_FALSE(strip->TabAt(index).visible);
    EXPECT_EQ(strip->GetVisibleTabsNum(), shownTabs - 1);
    EXPECT_NE(strip->GetActiveTab(), index);
    EXPECT_TRUE(mgr->IsNameHidden(QByteArrayLiteral("Pages")));
    EXPECT_TRUE(mgr->TabVisibilityChanged());

    ui->SetNavPanelTabVisible(QByteArrayLiteral("Pages"), 1);
    EXPECT_TRUE(strip->TabAt(index).visible);
    EXPECT_EQ(strip->GetVisibleTabsNum(), shownTabs);
    EXPECT_FALSE(mgr->IsNameHidden(QByteArrayLiteral("Pages")));
    // An unknown panel changes nothing.
    ui->SetNavPanelTabVisible(QByteArrayLiteral("No Such Panel"), 0);
    EXPECT_EQ(strip->GetVisibleTabsNum(), shownTabs);
}

TEST_F(FrameServicesTest, TheActiveFrameWindowIsTheActiveDocumentsFrame)
{
    EXPECT_EQ(ui->GetActiveFrameWnd(), program.ActiveFrame());
}

TEST_F(FrameServicesTest, EveryPageGetsItsPageViewOnRequest)
{
    IPDE_PEDocument* doc = Document();
    ASSERT_TRUE(doc);
    IPDE_DocView* view = doc->GetCurrentDocView();
    ASSERT_TRUE(view);
    doc->CreatePageViews();
    for (int i = 0; i < doc->GetPageCount(); ++i) {
        IPDE_PageView* pv = view->GetPageView(i);
        ASSERT_TRUE(pv) << "page " << i;
        EXPECT_EQ(pv->GetPage(), doc->GetPage(i));
    }
    // Asked again, the same page views stay.
    IPDE_PageView* last = view->GetPageView(doc->GetPageCount() - 1);
    doc->CreatePageViews();
    EXPECT_EQ(view->GetPageView(doc->GetPageCount() - 1), last);
}

TEST_F(FrameServicesTest, TheDocumentRunsAHandedNotificationOnce)
{
    struct Counter : IPDE_Notify {
        int runs = 0;
        void Notify() override { ++runs; }
    } counter;
    Document()->InvokeNotify(&counter);
    EXPECT_EQ(counter.runs, 1);
    Document()->InvokeNotify(nullptr);
}

}  // namespace

namespace {

TEST_F(FrameServicesTest, AKeyHandedToTheViewRunsItsShortcut)
{
    IPDE_DocView* view = Document()->GetCurrentDocView();
    ASSERT_EQ(program.PageIndex(), 0);
    EXPECT_TRUE(view->ProcessKey(Qt::Key_Right));
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 1; }));
    EXPECT_FALSE(view->ProcessKey(Qt::Key_F24)) << "a key without a shortcut is not taken";
}

TEST_F(FrameServicesTest, TheSnapshotAreaIsDrawnAtTheViewsZoom)
{
    IPDE_PEDocument* doc = Document();
    IPDE_DocView* view = doc->GetCurrentDocView();
    EXPECT_TRUE(view->CreateSnapshotBitmap().isNull()) << "no area stored yet";
    // The title line "alpha beta gamma delta" at (40, 300), Helvetica 20.
    doc->SetSnapshotArea(view->GetHwnd(), 30, 280, 290, 330, 0);
    const QImage shot = view->CreateSnapshotBitmap();
    ASSERT_FALSE(shot.isNull());
    const float zoom = view->GetPageView(0)->GetZoom();
    const double dpi = program.PageWindow()->logicalDpiX();
    EXPECT_NEAR(shot.width(), 250 * zoom * dpi / 72, 2);
    EXPECT_NEAR(shot.height(), 40 * zoom * dpi / 72, 2);
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 100) << "the text is in the picture";
    // An empty area gives none.
    doc->SetSnapshotArea(view->GetHwnd(), 30, 30, 290, 330, 0);
    EXPECT_TRUE(view->CreateSnapshotBitmap().isNull());
}

}  // namespace
