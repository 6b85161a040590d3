// The navigation panels of the document frames: each frame has its own manager, keeps its own
// arrangement while the user switches documents, and gets it back when the file opens again.
#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/registry_manager.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/shell_document.h"
#include "shell/shell_hooks.h"
#include "ui/nav_panel.h"
#include "ui/panel_bar.h"
#include "ui/panel_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>

namespace {

// Opens files in document frames and checks the panels beside the views through each frame's
// CPE_NavPanelMgr and its tabbed bar. The fixture's open() writes a file, sends it through the
// main frame and then builds the panels; NamedPanelHandler supplies them and records a window for
// each pane. Handlers must be registered before open(), or the frame gets a manager without
// panels. An arrangement outlives its frame, so some tests close a file and open it again. The
// settings go to a temporary folder, chosen before main runs.
const bool kSettingsDir = [] {
    static QTemporaryDir dir;
    qputenv("QX_SETTINGS_DIR", dir.path().toUtf8());
    qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
    return true;
}();

// One page of 200 x 200 points with a black 100-point square; MuPDF rebuilds the missing table.
const QByteArray kSquarePdf =
    "%PDF-1.4\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >> endobj\n"
    "4 0 obj << /Length 26 >> stream\n0 0 0 rg 50 50 100 100 re f\nendstream endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

// Opens any file that exists, is never modified, so closing never asks, and shows a label, so
// these tests need no rendering.
class PlainDocument : public IPE_ShellDocument {
public:
    BOOL OnOpenDocument(const QString& path) override { return QFileInfo(path).isFile() ? 1 : 0; }
    BOOL IsModified() override { return 0; }
    int SaveModifiedEx(int, int) override { return 1; }
    QWidget* CreateView(QWidget* parent) override
    {
        return new QLabel(QStringLiteral("view"), parent);
    }
};

// A panel whose window is a plain widget of its pane.
class NamedPanelHandler : public IPDE_PanelHandler {
public:
    // Belongs to one pane, which is both the Qt parent of its widget and the key by which the
    // handler finds it. Show only counts its calls.
    struct Wnd : IPDE_PanelWnd {
        explicit Wnd(PDE_HWND parent)
            : pane(parent)
            , window(new QWidget(parent))
        {}
        void Show() override { ++shown; }
        PDE_HWND GetHwnd() override { return window; }
        PDE_HWND pane;
        // The pane, as Qt parent, may delete the widget before this record goes; the QPointer then
        // reads null.
        QPointer<QWidget> window;
        int shown = 0;
    };

    explicit NamedPanelHandler(QByteArray name)
        : m_name(std::move(name))
    {}
    QByteArray GetName() override { return m_name; }
    // Fills the caller's string and returns a reference to that same string, so nothing here has
    // to outlive the call.
    QString& GetTitle(QString& out) override
    {
        out = QString::fromUtf8(m_name);
        return out;
    }
    IPDE_PanelWnd* CreatePanelWnd(qx::pdfcore::Document*, PDE_HWND parent) override
    {
        // The handler keeps ownership. The unique_ptr holds the returned address steady when the
        // vector grows.
        windows.push_back(std::make_unique<Wnd>(parent));
        return windows.back().get();
    }
    // Only the pane is compared, not the document, since each frame has panes of its own. Gives
    // null when the pane has no window yet.
    IPDE_PanelWnd* FindPanelWnd(qx::pdfcore::Document*, PDE_HWND parent) override
    {
        for (const auto& w : windows)
            if (w->pane == parent)
                return w.get();
        return nullptr;
    }
    void DestroyPanelWnd(qx::pdfcore::Document*, PDE_HWND parent) override
    {
        // Drops the record only; the widget itself stays with its Qt parent, the pane.
        std::erase_if(windows, [parent](const auto& w) { return w->pane == parent; });
    }

    std::vector<std::unique_ptr<Wnd>> windows;

private:
    QByteArray m_name;
};

class ChildFramePanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous =
            qx::shell::SetShellDocumentFactory([] { return std::make_unique<PlainDocument>(); });
        app = std::make_unique<CPE_App>();
        frame = new CMainFrame(nullptr);
        app->SetMainFrame(frame);
        app->CreateDocTemplates();
        frame->resize(1000, 700);
    }
    void TearDown() override
    {
        // The application goes while both handlers, which it was given by address, still exist.
        // Closed frames are then deleted at once and not during the next test.
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qx::shell::SetShellDocumentFactory(previous);
    }
    // Kept out of SetUp so that a test can run without panels or with one. It has to come before
    // open().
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
        // Closed here so that the content is on disk before the frame opens the path.
        f.close();
        EXPECT_EQ(frame->OpenPath(path, nullptr, 1, 1, 0, 1), kOpenDone);
        CPE_ChildFrame* child = frame->ActiveChildFrame();
        // PlainDocument has no PDF behind it, so the panels are built here with a null document.
        if (child)
            child->CreateNavPanels(nullptr, 1);
        return child;
    }
    // Finds the tabbed bar by way of the Bookmark panel. Gives null when that panel does not
    // exist, so callers check the result before using it.
    static CPE_TabControlBar* barOf(CPE_ChildFrame* child)
    {
        CPE_DockControlBar* panel = child->GetNavPanelMgr()->FindPanel("Bookmark");
        return panel ? panel->TabbedBar() : nullptr;
    }

    QTemporaryDir dir;
    qx::platform::ScriptedPrompter prompts;
    qx::platform::ScopedPrompter scoped {&prompts};
    qx::shell::ShellDocumentFactory previous;
    std::unique_ptr<CPE_App> app;
    CMainFrame* frame = nullptr;
    NamedPanelHandler bookmarks {"Bookmark"};
    NamedPanelHandler pages {"Pages"};
};

TEST_F(ChildFramePanelsTest, WithoutPanelHandlersTheFrameHasAnEmptyManager)
{
    CPE_ChildFrame* child = open(QStringLiteral("a.pdf"));
    ASSERT_NE(child, nullptr);
    CPE_NavPanelMgr* mgr = child->GetNavPanelMgr();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->CountPanels(), 0);
    EXPECT_TRUE(mgr->IsDocked());
    // With no panels at all, "all hidden" counts as true.
    EXPECT_EQ(mgr->AreAllPanelsHidden(), 1);
    // Every request finds nothing to do; the views stay the dock site's centre.
    child->ShowNavPanel("Bookmark", 1);
    child->ResetPanels();
    child->CollapsePanels();
    child->ShowAllPanels(0, 1);
    child->ShowAllPanels(1, 1);
    child->SetPanelsVisible(1);
    EXPECT_TRUE(child->DockSite()->findChildren<CPE_TabControlBar*>().isEmpty());
    // Without a bar the views fill the frame.
    frame->show();
    QWidget* views = child->DockSite()->centralWidget();
    ASSERT_NE(views, nullptr);
    EXPECT_TRUE(views->isAncestorOf(child->GetView()));
    EXPECT_TRUE(views->isVisible());
    // The view area is measured in the frame's coordinates and must equal the whole frame, with no
    // strip left free for a bar.
    EXPECT_EQ(QRect(views->mapTo(child, QPoint()), views->size()), child->rect());
    // A name that no panel has counts as hidden.
    EXPECT_EQ(child->IsNavPanelHidden("Bookmark"), 1);
    EXPECT_TRUE(child->CloseFrame());
}

TEST_F(ChildFramePanelsTest, TheBarDocksAtTheLeftOfTheViewsWhichStillDrawTheirFirstPage)
{
    qx::shell::SetShellDocumentFactory(nullptr);  // the real document and view
    CPE_AppImpl::Get()->RegisterPanelHandler(&bookmarks);
    QWidget* rendered = nullptr;
    // In place before the file is opened, so that the first drawing cannot be missed. It writes to
    // a local variable, so the previous listener goes back once the waiting is over.
    auto previousListener =
        qx::shell::SetFirstPageRenderedListener([&rendered](QWidget* view) { rendered = view; });
    frame->show();
    const QString path = dir.filePath(QStringLiteral("square.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSquarePdf);
    }
    ASSERT_EQ(frame->OpenPath(path, nullptr, 1, 1, 0, 1), kOpenDone);
    CPE_ChildFrame* child = frame->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    // Drawing finishes through the event loop, so events are run until the listener fires. The
    // limit of 10000 rounds turns a page that never comes into a failed check instead of an
    // endless wait.
    for (int i = 0; i < 10000 && !rendered; ++i)
        QCoreApplication::processEvents();
    qx::shell::SetFirstPageRenderedListener(std::move(previousListener));
    QWidget* view = child->GetView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(rendered, view) << "the first page was never drawn";

    QMainWindow* site = child->DockSite();
    // The dock site is a QMainWindow used as a child widget; it must not have become a window of
    // its own.
    EXPECT_FALSE(site->isWindow());
    EXPECT_TRUE(site->isVisible());
    ASSERT_NE(site->centralWidget(), nullptr);
    EXPECT_TRUE(site->centralWidget()->isAncestorOf(view));
    CPE_TabControlBar* bar = barOf(child);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(site->dockWidgetArea(bar), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(bar->isVisible());
    // Both rectangles are taken into the frame's coordinates first, since the bar and the view
    // have different parents and could not be compared otherwise.
    const QRect barRect(bar->mapTo(child, QPoint()), bar->size());
    const QRect viewRect(view->mapTo(child, QPoint()), view->size());
    EXPECT_GT(barRect.width(), 0);
    EXPECT_LT(barRect.right(), viewRect.left());
    EXPECT_GT(viewRect.width(), 200);
    EXPECT_GT(viewRect.height(), 200);

    // The page's black square (about 133 pixels wide at 96 dpi) is in the view's picture.
    const QImage picture = view->grab().toImage();
    int black = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) < 16 && qGreen(p) < 16 && qBlue(p) < 16)
                ++black;
        }
    // The full square would be 133 x 133 = 17689 pixels; 14400 leaves room for blended edges and a
    // slightly smaller scale.
    EXPECT_GT(black, 120 * 120);
}

TEST_F(ChildFramePanelsTest, EachFrameKeepsItsArrangementAcrossDocumentSwitches)
{
    registerPanels();
    CPE_ChildFrame* first = open(QStringLiteral("a.pdf"));
    CPE_ChildFrame* second = open(QStringLiteral("b.pdf"));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->GetNavPanelMgr()->CountPanels(), 2);
    ASSERT_TRUE(barOf(first) && barOf(second));
    // Two frames never share a bar, otherwise opening a panel in one document would open it in the
    // other.
    EXPECT_NE(barOf(first), barOf(second));
    // The default opening preference leaves both collapsed to the tab strip.
    EXPECT_TRUE(barOf(first)->IsCollapsed());
    EXPECT_TRUE(barOf(second)->IsCollapsed());

    // Showing a panel expands a collapsed bar and makes that panel the active tab.
    first->ShowNavPanel("Pages", 1);
    EXPECT_FALSE(barOf(first)->IsCollapsed());
    EXPECT_EQ(barOf(first)->ActivePanel(), first->GetNavPanelMgr()->FindPanel("Pages"));
    // Goes to the other document and back: the first must still be expanded and the second still
    // collapsed.
    frame->ActivateChildFrame(second);
    frame->ActivateChildFrame(first);
    EXPECT_FALSE(barOf(first)->IsCollapsed());
    EXPECT_TRUE(barOf(second)->IsCollapsed());
    // Cast to the interface so that two pointers of the same type are compared.
    EXPECT_EQ(frame->GetActiveViewFrame(), static_cast<IReader_DocFrame*>(first));

    // Reset: one bar, collapsed, every panel a tab of it.
    first->ResetPanels();
    // The bar was expanded just before, so the collapse comes from the reset.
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
    // Deletes the closed frame for good, so what the next one shows cannot come from the old
    // widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The lowered name is "a.pdf" again, hence the same path. open() writes the file anew, and the
    // arrangement still comes back.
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
    // The last close counts: the collapsed state has replaced the expanded one kept before it.
    EXPECT_TRUE(barOf(third)->IsCollapsed());
}

TEST_F(ChildFramePanelsTest, PanelWindowsAreShownInTheirPanesAndDestroyedWithTheFrame)
{
    registerPanels();
    frame->show();
    CPE_ChildFrame* child = open(QStringLiteral("a.pdf"));
    ASSERT_TRUE(child && barOf(child));
    // One window per handler, made along with the panels even though the bar is collapsed.
    ASSERT_EQ(bookmarks.windows.size(), 1u);
    ASSERT_EQ(pages.windows.size(), 1u);
    CPE_DockControlBar* pane = child->GetNavPanelMgr()->FindPanel("Pages");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pages.windows[0]->pane, pane);
    EXPECT_EQ(pages.windows[0]->shown, 0);  // collapsed: nothing shown yet

    // The page mode's command names open the panels.
    child->ShowNavPanel("ShowHideThumbnails", 1);
    EXPECT_EQ(child->IsNavPanelHidden("Pages"), 0);
    EXPECT_GE(pages.windows[0]->shown, 1);
    // The pane holds the very widget that the handler created, not a wrapper around it.
    EXPECT_EQ(pane->Info().contentWindow, pages.windows[0]->window.data());
    EXPECT_TRUE(pages.windows[0]->window->isVisible());
    child->ShowNavPanel("ShowHideBookmarks", 1);
    EXPECT_EQ(child->IsNavPanelHidden("Bookmark"), 0);
    EXPECT_GE(bookmarks.windows[0]->shown, 1);
    const int shown = pages.windows[0]->shown;
    child->ShowNavPanel("Pages", 1);
    // Pages had gone behind Bookmark; bringing it forward calls Show again on the same window.
    EXPECT_GT(pages.windows[0]->shown, shown);

    ASSERT_TRUE(child->CloseFrame());
    // No events are run in between, so CloseFrame itself must have had the handlers destroy their
    // windows.
    EXPECT_TRUE(bookmarks.windows.empty());
    EXPECT_TRUE(pages.windows.empty());
}

TEST_F(ChildFramePanelsTest, HideAndLockThenUnlockRestoresThePanels)
{
    registerPanels();
    CPE_ChildFrame* child = open(QStringLiteral("a.pdf"));
    ASSERT_TRUE(child && barOf(child));
    // Hiding and locking go together: until the unlock, a request to show all panels has no
    // effect.
    child->HideAndLockNavPanels();
    EXPECT_TRUE(child->AreNavPanelsLocked());
    // The frame is never shown in this test, so isVisible would be false throughout; isHidden
    // tells whether the bar itself was hidden.
    EXPECT_TRUE(barOf(child)->isHidden());
    child->ShowAllPanels(1, 1);  // locked: stays hidden
    EXPECT_TRUE(barOf(child)->isHidden());
    child->UnlockAndRestoreNavPanels();
    EXPECT_FALSE(child->AreNavPanelsLocked());
    // The unlock brings the bar back by itself, with no further call to show it.
    EXPECT_FALSE(barOf(child)->isHidden());
}

}  // namespace
