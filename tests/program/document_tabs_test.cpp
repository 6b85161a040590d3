// The document tabs across the top of the main window and the per-file view history in the
// running program: switching and closing documents by their tabs, and a file reopened from the
// recent-file menu coming back as it was left.
#include "program_fixture.h"
#include "refuse_close.h"

#include "host/app_impl.h"
#include "host/handlers.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/recent_file_list.h"
#include "ui/caption_tabs.h"
#include "ui/nav_panel.h"
#include "ui/ui_manager_impl.h"
#include "view/page_wnd.h"
#include "view/splitter.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

namespace {

using qx::test::ProgramFixture;

// Drives the caption tab strip, the recent-file menu and the navigation panels with real clicks,
// wheel events and keys, then checks which child frame is active and what state the tabs show.
// Each test starts its own ProgramFixture, opens PDFs through it and reads tab rectangles from the
// strip's CPE_TabList to know where to click. Handlers registered with the host are plain objects
// of the test, so their lifetime against the program matters: they either outlive the fixture or
// are unregistered first. Where an effect may arrive later, the tests process events or wait
// before they check.
QPoint centreOf(const CPE_Tab* tab)
{
    return tab->rect.center();
}

// The point lies inside the tab as well as inside its close box, so what a click there does
// depends on whether the tab is active.
QPoint closeMarkOf(const CPE_Tab* tab)
{
    return tab->closeRect.center();
}

using qx::test::RefuseClose;

TEST(ProgramDocumentTabs, TabsSwitchAndCloseTheirDocuments)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(program.MakePdf(2, QStringLiteral("first.pdf"))));
    CPE_ChildFrame* first = program.ActiveFrame();
    ASSERT_TRUE(program.Open(program.MakePdf(3, QStringLiteral("second.pdf"))));
    CPE_ChildFrame* second = program.ActiveFrame();
    ASSERT_NE(first, second);

    CMainFrame* frame = program.MainFrame();
    CPE_CaptionTabStrip* strip = frame->TabStrip();
    // A reference to the strip's own list, so counts, states and rectangles read below are the
    // current ones after each click.
    CPE_TabList& tabs = strip->Tabs();
    ASSERT_EQ(tabs.Count(), 2);
    EXPECT_FALSE(frame->TabWidget()->tabBar()->isVisible());  // one row of tabs
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(tabs.At(0)->title, QStringLiteral("first.pdf"));
    // The document opened last is the active one, which makes the click on tab 0 a real switch.
    EXPECT_EQ(tabs.At(1)->state, CPE_Tab::Active);

    QTest::mouseClick(strip, Qt::LeftButton, {}, centreOf(tabs.At(0)));
    EXPECT_EQ(program.ActiveFrame(), first);
    EXPECT_EQ(program.PageCount(), 2);
    EXPECT_EQ(tabs.At(0)->state, CPE_Tab::Active);
    EXPECT_EQ(tabs.At(1)->state, CPE_Tab::Normal);

    // A refused close keeps the tab and its document reachable.
    RefuseClose refuse;
    // The handler is declared after the fixture and so is destroyed before it; it must be
    // unregistered again before the test ends, or the host would keep a dangling pointer.
    program.Host()->RegisterDocEventHandler(&refuse);
    QTest::mouseClick(strip, Qt::LeftButton, {}, closeMarkOf(tabs.At(0)));
    // Lets queued close work run while the handler is still registered, so that an unchanged count
    // means the close was refused and not merely still waiting.
    ProgramFixture::ProcessEvents();
    program.Host()->UnregisterDocEventHandler(&refuse);
    // Asserted rather than expected, because the next step reads tabs.At(1).
    ASSERT_EQ(tabs.Count(), 2);
    EXPECT_EQ(frame->CountTabs(), 2);
    EXPECT_EQ(program.ActiveFrame(), first);

    // The close mark of a tab that is not active switches to it; of the active one, closes it.
    QTest::mouseClick(strip, Qt::LeftButton, {}, closeMarkOf(tabs.At(1)));
    EXPECT_EQ(program.ActiveFrame(), second);
    ASSERT_EQ(frame->CountTabs(), 2);
    // The same click as before, now on the active tab. The close box is read again from the tab,
    // since activating it may have moved it.
    QTest::mouseClick(strip, Qt::LeftButton, {}, closeMarkOf(tabs.At(1)));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(frame->CountTabs(), 1);
    ASSERT_EQ(tabs.Count(), 1);
    EXPECT_EQ(tabs.At(0)->title, QStringLiteral("first.pdf"));
    EXPECT_EQ(program.ActiveFrame(), first);
}

// The tab's rectangle in the main window, cut to the part of the strip the tabs may use.
QRect shownPart(CPE_CaptionTabStrip* strip, const CPE_Tab* tab, CMainFrame* frame)
{
    const CPE_TabList& tabs = strip->Tabs();
    // A QRect built from two points includes its bottom-right corner, hence RowRight() - 1 for an
    // exclusive right edge. The row at strip->height() is one too low, and the cut with
    // strip->rect() removes it.
    const QRect row(QPoint(tabs.StartX(), 0), QPoint(tabs.RowRight() - 1, strip->height()));
    const QRect visible = tab->rect & row & strip->rect();
    // The position is mapped to the main window, so it can be compared with the caption buttons;
    // the size is unchanged. A result of the same size as tab->rect therefore means that the whole
    // tab shows.
    return QRect(strip->mapTo(frame, visible.topLeft()), visible.size());
}

TEST(ProgramDocumentTabs, ARowTooLongNarrowsItsTabsAndScrollsToTheActiveOne)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.MainFrame();
    // A fixed width makes the row overflow by the ninth document regardless of the size the window
    // starts with.
    frame->resize(1000, frame->height());
    CPE_CaptionTabStrip* strip = frame->TabStrip();
    CPE_TabList& tabs = strip->Tabs();
    // Read after the resize, because the caption buttons sit relative to the window's width.
    const QRect minimize = frame->CaptionButtonRect(CMainFrame::kMinimizeButton);
    for (int i = 1; i <= 9; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(program.Open(program.MakePdf(1, QStringLiteral("document-%1.pdf").arg(i))));
        ProgramFixture::ProcessEvents();
        // Every tab of a row that fits, and always the active one, is whole and clear of the
        // caption buttons, its close box included.
        for (int t = 0; t < tabs.Count(); ++t) {
            const CPE_Tab* tab = tabs.At(t);
            // With up to four documents each tab is checked. From the fifth on the row may scroll,
            // so only the active tab is held to being whole.
            if (tab->state != CPE_Tab::Active && i > 4)
                continue;
            const QRect shown = shownPart(strip, tab, frame);
            EXPECT_EQ(shown.size(), tab->rect.size()) << t;
            EXPECT_LT(shown.right(), minimize.left()) << t;
        }
    }
    EXPECT_GE(tabs.TabWidth(), CPE_TabList::kMinTabWidth);
    // The wheel scrolls the row back to its start; a click there activates the first tab.
    ASSERT_LT(tabs.At(0)->rect.left(), tabs.StartX());
    // Each event is one wheel notch of 120 units away from the user. Nine notches, one per
    // document, are enough to bring the row back to its start.
    for (int i = 0; i < 9; ++i) {
        QWheelEvent wheel(QPointF(strip->width() / 2, 10), strip->mapToGlobal(QPointF(10, 10)),
            QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip, &wheel);
    }
    const CPE_Tab* first = tabs.At(0);
    // The click below aims at the centre of the full rectangle, which is certain to hit only when
    // no part of the tab is cut off.
    ASSERT_EQ(shownPart(strip, first, frame).size(), first->rect.size());
    QTest::mouseClick(strip, Qt::LeftButton, {}, centreOf(first));
    EXPECT_EQ(program.ActiveFrame(), program.MainFrame()->TabFrame(0));
    EXPECT_EQ(first->state, CPE_Tab::Active);
    EXPECT_EQ(shownPart(strip, first, frame).size(), first->rect.size());
}

// Steps with real key presses and compares the active frame with the order of opening. Forward
// from document 4 the indexes are 0, 1, 2, 3, 0; two steps back from index 0 give 3 and then 2.
TEST(ProgramDocumentTabs, CtrlTabCyclesThroughEveryDocumentBothWays)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    std::vector<CPE_ChildFrame*> frames;
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(program.Open(program.MakePdf(1, QStringLiteral("cycle-%1.pdf").arg(i))));
        frames.push_back(program.ActiveFrame());
    }
    CPE_TabList& tabs = program.MainFrame()->TabStrip()->Tabs();
    // From the last: round to the first, then on through all of them.
    for (int step = 0; step < 5; ++step) {
        // The key goes where a user's key would, to the focused widget. Right after a switch there
        // may be none, and then the page window takes it.
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : program.PageWindow(),
            Qt::Key_Tab, Qt::ControlModifier);
        ProgramFixture::ProcessEvents();
        const int index = step % 4;
        EXPECT_EQ(program.ActiveFrame(), frames[std::size_t(index)]) << step;
        EXPECT_EQ(tabs.At(index)->state, CPE_Tab::Active) << step;
    }
    for (int step = 0; step < 2; ++step) {
        // Qt reports Tab with Shift held as Key_Backtab, so the backward step needs that key and
        // not Key_Tab with a modifier.
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : program.PageWindow(),
            Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        ProgramFixture::ProcessEvents();
    }
    EXPECT_EQ(program.ActiveFrame(), frames[2]);
}

// The callback behind the module's menu entry. The data pointer must be the ProgramFixture handed
// to AddRecentFile, as the cast is unchecked. It returns 5 when OpenPath reports kOpenDone and 0
// for any other outcome.
int openCategoryEntry(const QString& path, void* data)
{
    auto* program = static_cast<ProgramFixture*>(data);
    return program->MainFrame()->OpenPath(path, nullptr, 1, 1, 0, 1) == kOpenDone ? 5 : 0;
}

TEST(ProgramRecentFiles, AModuleEntryRunsItsCallbackAndItsDocumentTakesTheLabel)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(program.MakePdf(1, QStringLiteral("plain.pdf"))));
    const QString path = program.MakePdf(2, QStringLiteral("module.pdf"));
    CPE_UIMgrImpl* ui = program.App()->UIMgr();
    // The category is added before its first entry. It holds its own list, which is why plain.pdf
    // does not count in CountRecentFiles("Mod").
    ASSERT_EQ(ui->AddRecentFileCategory("Mod", QStringLiteral("pdf"), nullptr, QString(), 4), 1);
    // The label has two lines: the part before the line break becomes the menu text and later the
    // tab title, here "From module".
    ui->AddRecentFile(
        "Mod", path, openCategoryEntry, &program, QStringLiteral("From module\ntip"), QString());
    EXPECT_EQ(ui->CountRecentFiles("Mod"), 1);

    CMainFrame* frame = program.MainFrame();
    frame->UpdateRecentFileMenu();
    QList<QAction*> items = frame->RecentFileMenu()->actions();
    ASSERT_EQ(items.size(), 3);  // plain.pdf, a separator, the module's entry
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("From module"));
    // Commands are numbered over the entries and skip the separator: plain.pdf has the first
    // command, the module's entry the one after it.
    EXPECT_EQ(items[2]->data().toInt(), kRecentFileFirstCommand + 1);
    EXPECT_EQ(frame->RecentFilePathByCommand(kRecentFileFirstCommand + 1), path);
    items[2]->trigger();
    // The open is awaited, since the menu action need not have finished it when trigger() returns.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return frame->CountTabs() == 2; }));
    EXPECT_EQ(frame->TabStrip()->Tabs().At(1)->title, QStringLiteral("From module"));
    EXPECT_EQ(program.PageCount(), 2);
}

// Gives the navigation bar a panel to show and remember. Only the name is overridden; the rest is
// what the base class does.
class BookmarkPanel : public IPDE_PanelHandler {
public:
    QByteArray GetName() override { return "Bookmark"; }
};

TEST(ProgramViewHistory, AFileReopenedFromTheRecentMenuComesBackAsItWasLeft)
{
    BookmarkPanel bookmarks;  // outlives the program
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    program.Host()->RegisterPanelHandler(&bookmarks);
    const QString path = program.MakePdf(10, QStringLiteral("history.pdf"));
    ASSERT_TRUE(program.Open(path));
    CPE_Preview* preview = program.PageWindow();
    ASSERT_NE(preview, nullptr);
    preview->SetLayoutMode(2);
    program.ActiveView()->SetZoom(1, 1.5);
    // Page indexes start at 0, and with two pages side by side indexes 4 and 5 share a row. The
    // left page is chosen because it is the one PageIndex() reports for the row.
    program.ActiveView()->GoToPage(4, nullptr);  // page 5, the left one of its pair
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 4; }));
    program.ActiveFrame()->ShowNavPanel(QByteArray("Bookmark"), 1);
    ASSERT_FALSE(program.ActiveFrame()->GetNavPanelMgr()->IsPanelHidden("Bookmark"));
    ASSERT_TRUE(program.ActiveFrame()->CloseFrame());
    ProgramFixture::ProcessEvents();
    // With no view left, the state checked further down can only come from the reopened document.
    ASSERT_EQ(program.ActiveView(), nullptr);

    // File > Recent Files: the file is the first entry.
    QMenu* recent = program.MainFrame()->RecentFileMenu();
    // The menu is rebuilt before its actions are read, because an action fetched earlier may no
    // longer belong to it.
    program.MainFrame()->UpdateRecentFileMenu();
    ASSERT_FALSE(recent->actions().isEmpty());
    QAction* entry = recent->actions().first();
    EXPECT_EQ(entry->data().toInt(), kRecentFileFirstCommand);
    EXPECT_TRUE(entry->text().startsWith(QStringLiteral("&1 ")));
    entry->trigger();
    // The page window exists before the stored position is applied, so the page index is awaited
    // separately below.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageWindow() != nullptr; }));
    ASSERT_TRUE(program.WaitForRendering());

    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 4; }))
        << "page " << program.PageIndex();
    IPDE_PDViewer* viewer = program.PageWindow()->GetViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_NEAR(viewer->GetZoom(), 1.5, 1e-6);
    EXPECT_EQ(viewer->GetLayoutMode(), 2);
    EXPECT_FALSE(program.ActiveFrame()->GetNavPanelMgr()->IsPanelHidden("Bookmark"));
    EXPECT_TRUE(program.ActiveFrame()->GetNavPanelMgr()->IsLayoutRestored());
}

}  // namespace

namespace {

// A panel of its own that records which panel window each activation makes current, and the
// places of the views the frames report.
class RecordingPanels : public IPDE_PanelHandler, public IReader_DocEventHandler {
public:
    QByteArray GetName() override { return QByteArrayLiteral("RecordingPanel"); }
    QString& GetTitle(QString& out) override
    {
        out = QStringLiteral("Recording");
        return out;
    }
    // The map owns the panel windows and makes one on the first request for a parent. Its elements
    // do not move when others are added, so the returned pointers stay valid as long as this
    // object lives.
    IPDE_PanelWnd* CreatePanelWnd(qx::pdfcore::Document*, PDE_HWND parent) override
    {
        return &windows[parent];
    }
    void SetCurrentPanelWnd(qx::pdfcore::Document* doc, PDE_HWND parent) override
    {
        current[doc] = parent;
    }
    void OnFrameMoved(std::intptr_t, std::intptr_t frame, std::intptr_t left, std::intptr_t top,
        std::intptr_t right, std::intptr_t bottom) override
    {
        // The reported right and bottom are exclusive while QRect's corners are inclusive, hence
        // the - 1: left 10 and right 110 give a width of 100.
        moved[frame] = QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1));
    }
    std::map<PDE_HWND, IPDE_PanelWnd> windows;
    // The parent window last made current for each document; a later activation overwrites the
    // entry.
    std::map<qx::pdfcore::Document*, PDE_HWND> current;
    std::map<std::intptr_t, QRect> moved;
};

}  // namespace

// Spoils the first document's recorded entry by hand, so that only a new SetCurrentPanelWnd call
// during activation can restore it. The second half compares the reported rectangle with the
// splitter's real place before and after a panel is shown.
TEST(ProgramDocumentTabs, ActivationMakesTheFramesPanelsCurrentAndFramesReportTheirViews)
{
    RecordingPanels panels;  // outlives the program, which asks it at its end
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Host()->RegisterPanelHandler(&panels));
    program.Host()->RegisterDocEventHandler(&panels);
    ASSERT_TRUE(program.Open(program.MakePdf(2, QStringLiteral("first.pdf"))));
    CPE_ChildFrame* first = program.ActiveFrame();
    qx::pdfcore::Document* firstPdf = program.ActiveView()->GetDocFacade()->GetPDFDocument();
    ASSERT_TRUE(program.Open(program.MakePdf(2, QStringLiteral("second.pdf"))));
    qx::pdfcore::Document* secondPdf = program.ActiveView()->GetDocFacade()->GetPDFDocument();
    CPE_DockControlBar* firstPane = first->GetNavPanelMgr()->FindPanel("RecordingPanel");
    ASSERT_NE(firstPane, nullptr);
    // Another document took the first one's entry over; activating the first gives it back.
    panels.current[firstPdf] = nullptr;
    program.MainFrame()->ActivateChildFrame(first);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(panels.current[firstPdf], static_cast<PDE_HWND>(firstPane));
    EXPECT_NE(panels.current[secondPdf], nullptr);

    // The views' place in the frame, as the frame reports it, follows the panels.
    const auto reported = [&] {
        // The frame is cast to QWidget* before it becomes a number, since a base class pointer may
        // have another address than the object and the key must match the reported one.
        auto it = panels.moved.find(reinterpret_cast<std::intptr_t>(static_cast<QWidget*>(first)));
        return it == panels.moved.end() ? QRect() : it->second;
    };
    auto* views = static_cast<QWidget*>(first->GetSplitter());
    // The rectangle is mapped into the frame's coordinates, the ones OnFrameMoved uses. Until a
    // report has arrived the lambda gives an empty QRect, which equals no laid out view.
    ASSERT_TRUE(ProgramFixture::WaitFor(
        [&] { return reported() == QRect(views->mapTo(first, QPoint(0, 0)), views->size()); }));
    first->ShowNavPanel("RecordingPanel", 1);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        // Equality alone could still hold for the layout before the panel was shown; the left edge
        // beyond 100 px proves that the panel has taken its room.
        return reported() == QRect(views->mapTo(first, QPoint(0, 0)), views->size()) &&
            reported().left() > 100;
    }));
    program.Host()->UnregisterDocEventHandler(&panels);
}
