// The pages panel on the real host: the module and its handlers, the panel windows of documents,
// and the thumbnail view's mouse, keys, zoom, marker and the place where dragged pages would go.
#include "qx_test_app.h"

#include "host/app_impl.h"
#include "navigation/thumbnails/pages_panel_handler.h"
#include "navigation/thumbnails/pages_panel_module.h"
#include "navigation/thumbnails/thumb_view.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace {

using qx::pdfcore::Document;

Document blank(int pages)
{
    Document doc = Document::createBlank();
    for (int i = 0; i < pages; ++i)
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 600, 800});
    return doc;
}

class PagesPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        module = CreatePagesPanelModule(nullptr, &app);
        handler = static_cast<CPagesPanelController*>(module)->GetPanelHandler();
        pane = std::make_unique<QWidget>();
        pane->resize(300, 600);
        pane->show();
    }
    void TearDown() override
    {
        module->Release();
        pane.reset();
    }
    // The thumbnails of `d`, shown in the pane at the given size.
    CPDE_ThumbView* show(Document& d, int width = 300, int height = 600)
    {
        IPDE_PanelWnd* wnd = handler->CreatePanelWnd(&d, pane.get());
        wnd->Show();
        auto* panel = static_cast<CPDE_PagesPanelWnd*>(wnd);
        panel->PanelView()->setGeometry(0, 0, width, height);
        return panel->ThumbView();
    }
    static void click(CPDE_ThumbView* view, int page, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(view, Qt::LeftButton, mods, view->PageRect(page).center());
    }

    CPE_AppImpl app;
    IPDE_Module* module = nullptr;
    CPagesPanelHandler* handler = nullptr;
    std::unique_ptr<QWidget> pane;
};

TEST_F(PagesPanelTest, TheModuleRegistersThePanelAndItsHandlersOnce)
{
    EXPECT_EQ(module->GetName(), QByteArray("Pages"));
    EXPECT_EQ(app.GetPanelHandlerByName("Pages"), handler);
    QString text;
    EXPECT_EQ(handler->GetDescription(text), QStringLiteral("Pages Panel"));
    EXPECT_EQ(handler->GetTitle(text), QStringLiteral("Pages"));
    EXPECT_EQ(handler->GetTooltip(text), QStringLiteral("Pages"));
    qx::pdfcore::Bitmap* icon = handler->GetIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width(), 24);
    IPDE_SelectionHandler* selection = app.GetSelectionHandlerByName("Pages");
    ASSERT_NE(selection, nullptr);
    // Without a page organizer nothing can be deleted.
    EXPECT_EQ(selection->CanDelete(nullptr, nullptr), 0);
    EXPECT_EQ(selection->CanSelectAll(nullptr, nullptr), 1);
    EXPECT_EQ(handler->Init(&app), 1);  // a second call registers nothing more
}

TEST_F(PagesPanelTest, WindowsAreKeyedByDocumentAndHostWindow)
{
    Document a = blank(3), b = blank(2);
    QWidget other;
    IPDE_PanelWnd* wa = handler->CreatePanelWnd(&a, pane.get());
    IPDE_PanelWnd* wb = handler->CreatePanelWnd(&a, &other);
    EXPECT_NE(wa, wb);
    EXPECT_EQ(handler->FindPanelWnd(&a, pane.get()), wa);
    EXPECT_EQ(handler->FindPanelWnd(&b, pane.get()), nullptr);
    EXPECT_EQ(handler->GetCurrentPanelWnd(&a), nullptr);
    handler->SetCurrentPanelWnd(&a, &other);
    EXPECT_EQ(handler->GetCurrentPanelWnd(&a), wb);
    handler->DestroyPanelWnd(&a, &other);
    EXPECT_EQ(handler->GetCurrentPanelWnd(&a), nullptr);
    EXPECT_EQ(handler->CountPanelWnds(), 1);
    // The view sits below the white band; no view before the panel view exists.
    wa->Show();
    auto* panel = static_cast<CPDE_PagesPanelWnd*>(wa);
    EXPECT_EQ(wa->GetHwnd(), panel->PanelView());
    EXPECT_EQ(panel->ThumbView()->geometry().top(), CPDE_PagesPanelView::kBandHeight);
    EXPECT_EQ(panel->ThumbView()->CountPages(), 3);
}

TEST_F(PagesPanelTest, ClicksSelectPagesAndTheSelectionIsReportedSorted)
{
    Document d = blank(12);
    CPDE_ThumbView* view = show(d);
    IPDE_PanelWnd* wnd = handler->FindPanelWnd(&d, pane.get());
    ASSERT_GT(view->Columns(), 1);
    click(view, 4);
    EXPECT_EQ(view->GetSortedSelection(), (std::vector<std::uint32_t> {4}));
    click(view, 1, Qt::ControlModifier);
    std::vector<std::uint32_t> out;
    wnd->GetSelectedPages(out);
    EXPECT_EQ(out, (std::vector<std::uint32_t> {1, 4}));
    // Pressing on one page and releasing on another clears selection and focus.
    QTest::mousePress(view, Qt::LeftButton, {}, view->PageRect(2).center());
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->PageRect(3).center());
    EXPECT_TRUE(view->Selection().IsEmpty());
    EXPECT_EQ(view->Selection().Focus(), -1);
    // A right-click focuses the page it selects alone and opens no menu.
    QTest::mouseClick(view, Qt::RightButton, {}, view->PageRect(5).center());
    EXPECT_EQ(view->GetSortedSelection(), (std::vector<std::uint32_t> {5}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(PagesPanelTest, ADragRectangleSelectsEveryPageItMeetsAndFocusesTheNearest)
{
    Document d = blank(12);
    CPDE_ThumbView* view = show(d);
    const int cols = view->Columns();
    ASSERT_GE(cols, 2);
    // From the gap left of the first page down into the second row, released between pages.
    const QRect first = view->PageRect(0), below = view->PageRect(cols + 1);
    const QPoint start(first.left() - 3, first.center().y());
    const QPoint end(below.left() + 5, below.bottom() + 4);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, end);
    QTest::mouseRelease(view, Qt::LeftButton, {}, end);
    std::vector<std::uint32_t> expected;
    for (int p : {0, 1, cols, cols + 1})
        expected.push_back(std::uint32_t(p));
    EXPECT_EQ(view->GetSortedSelection(), expected);
    EXPECT_EQ(view->Selection().Focus(), cols + 1);
}

TEST_F(PagesPanelTest, ADragRectangleAtTheBottomEdgeScrollsAndKeepsItsStart)
{
    Document d = blank(40);
    CPDE_ThumbView* view = show(d);
    ASSERT_EQ(view->ScrollY(), 0);
    // From the gap left of the first page down into the bottom strip.
    const QPoint start(view->PageRect(0).left() - 3, view->PageRect(0).top() + 5);
    ASSERT_EQ(view->HitTestPage(start), -1);
    const QPoint edge(view->width() / 2, view->VerticalScrollBar()->height() - 8);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, edge);
    ASSERT_TRUE(view->IsEdgeScrolling());
    for (int i = 0; i < 30 && view->IsEdgeScrolling(); ++i)
        QCoreApplication::processEvents();
    EXPECT_GE(view->ScrollY(), 300);
    QTest::mouseRelease(view, Qt::LeftButton, {}, edge);
    EXPECT_FALSE(view->IsEdgeScrolling());
    // The rectangle still began at page 0: every page down to the release row is selected.
    const std::vector<std::uint32_t> selected = view->GetSortedSelection();
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.front(), 0u);
    EXPECT_GT(selected.back(), std::uint32_t(2 * view->Columns()));

    // In a strip of nothing the timer stops at once.
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->IsEdgeScrolling());
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
}

TEST_F(PagesPanelTest, KeysKeepTheColumnAndStopAtTheEnds)
{
    Document d = blank(12);
    CPDE_ThumbView* view = show(d);
    const int cols = view->Columns();
    ASSERT_GE(cols, 2);
    click(view, 1);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->Selection().Focus(), 1 + cols);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(view->Selection().Focus(), 1);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(view->Selection().Focus(), 0);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->Selection().Focus(), 11);
}

TEST_F(PagesPanelTest, DraggedPagesGoBeforeOrAfterThePageUnderThePointer)
{
    // Several columns: the right half of an image means after it; one column: the lower half.
    for (const int width : {300, 120}) {
        SCOPED_TRACE(width);
        Document d = blank(6);
        CPDE_ThumbView* view = show(d, width);
        const bool grid = view->Columns() >= 2;
        ASSERT_EQ(grid, width == 300);
        struct Case {
            int page;
            QPoint offset;  // from the image's centre
            int index;
        } cases[] = {
            {0, grid ? QPoint(-5, 0) : QPoint(0, -5), 0},
            {0, grid ? QPoint(5, 0) : QPoint(0, 5), 1},
            {2, grid ? QPoint(5, 0) : QPoint(0, 5), 3},
            {5, grid ? QPoint(5, 0) : QPoint(0, 5), 6},
        };
        for (const Case& c : cases)
            EXPECT_EQ(view->DropIndexAt(view->PageRect(c.page).center() + c.offset), c.index)
                << c.page;
        // Below the last cell the nearest page is the last.
        EXPECT_EQ(view->DropIndexAt(view->CellRect(5).bottomRight() + QPoint(0, 30)), 6);

        // A press on a page and a move away drags it: the mark follows, the release without a
        // page organizer moves nothing and ends the drag.
        const QPoint from = view->PageRect(1).center();
        const QPoint to = view->PageRect(3).center() + (grid ? QPoint(5, 0) : QPoint(0, 5));
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        EXPECT_TRUE(view->IsDraggingPages());
        EXPECT_EQ(view->DropIndex(), 4);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        EXPECT_FALSE(view->IsDraggingPages());
        EXPECT_EQ(view->DropIndex(), -1);
        EXPECT_EQ(d.pageCount(), 6);
    }
}

TEST_F(PagesPanelTest, ZoomStartsAtAnEighthAndStopsAtTheEnds)
{
    Document d = blank(3);
    CPDE_ThumbView* view = show(d);
    EXPECT_DOUBLE_EQ(view->Zoom(), 0.125);
    while (view->CanZoomOut())
        ASSERT_TRUE(view->RunCommand(CPDE_ThumbView::kCmdZoomOut));
    EXPECT_DOUBLE_EQ(view->Zoom(), 0.0312);
    while (view->CanZoomIn())
        ASSERT_TRUE(view->RunCommand(CPDE_ThumbView::kCmdZoomIn));
    EXPECT_DOUBLE_EQ(view->Zoom(), 0.6667);
    view->RunCommand(CPDE_ThumbView::kCmdZoomIn);
    EXPECT_DOUBLE_EQ(view->Zoom(), 0.6667);
}

TEST_F(PagesPanelTest, TheMarkerFollowsTheViewAndNeverShrinksBelowSixPixels)
{
    Document d = blank(4);
    CPDE_ThumbView* view = show(d);
    view->FollowView(1, {100, 200, 500, 600});
    const QRect marker = view->MarkerRect();
    ASSERT_FALSE(marker.isEmpty());
    EXPECT_EQ(view->CurrentPage(), 1);
    EXPECT_TRUE(view->PageRect(1).contains(marker));
    // Drag the resize corner far up and left.
    const QPoint corner = marker.bottomRight() - QPoint(2, 2);
    QTest::mousePress(view, Qt::LeftButton, {}, corner);
    QTest::mouseMove(view, corner - QPoint(200, 200));
    QTest::mouseRelease(view, Qt::LeftButton, {}, corner - QPoint(200, 200));
    EXPECT_EQ(view->MarkerRect().topLeft(), marker.topLeft());
    EXPECT_GE(view->MarkerRect().width(), 6);
    EXPECT_GE(view->MarkerRect().height(), 6);
    // A refresh after pages left keeps the list in step and the selection unchanged.
    click(view, 3);
    qx::pdfcore::deletePage(d, 0);
    view->Refresh();
    EXPECT_EQ(view->CountPages(), 3);
    EXPECT_EQ(view->GetSortedSelection(), (std::vector<std::uint32_t> {3}));
}

}  // namespace
