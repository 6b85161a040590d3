// The document windows over the real document model and view: opening through the templates,
// the tab text following the modified state, the save question on closing, saving, the
// password prompt and the view commands of the main frame.
#include "document/content_provider.h"
#include "document/document.h"
#include "document/document_impl.h"
#include "host/preferences.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/doc_template.h"
#include "shell/main_frame.h"
#include "shell/pdf_document.h"
#include "shell/recent_file_list.h"
#include "shell/web_links.h"
#include "ui/goto_page_box.h"
#include "ui/tool_pane.h"
#include "view/doc_view_impl.h"
#include "view/hand_tool.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"
#include "viewer/page_viewer.h"

// A macro reaches only the text after it, so this stands ahead of the fixture header. The tests
// below build their PDFs in memory with MiniPdf.
#define QX_PDFCORE_TEST_DATA ""
#include "../pdfcore/pdfcore_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

using qx::pdfcore::test::MiniPdf;

// Each test gets an application and a shown main frame of its own, an empty settings folder and
// scripted answers for message boxes, file dialogs and passwords, so no dialog waits for a user.
class PdfDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings (and the recent files in them) start empty in a folder of this test.
        previousSettingsDir = qgetenv("QX_SETTINGS_DIR");
        qputenv("QX_SETTINGS_DIR", dir.filePath(QStringLiteral("settings")).toUtf8());
        // The variable is set first: a store made after this reset finds the new folder.
        qx::platform::SettingsStore::resetInstance();
        qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
        // Answers come from the front of passwords; an empty list acts as the user pressing
        // Cancel. The lambda holds this, so TearDown must put the previous dialog back before the
        // fixture goes.
        previousDialog = qx::document::SetPasswordDialog([this](const QString&, QString* password) {
            ++passwordPrompts;
            if (passwords.isEmpty())
                return false;
            *password = passwords.takeFirst();
            return true;
        });
        app = std::make_unique<CPE_App>();
        frame = new CMainFrame(nullptr);
        app->SetMainFrame(frame);
        app->CreateDocTemplates();
        app->LoadRecentFileList(4);
        frame->resize(800, 600);
        frame->show();
    }
    void TearDown() override
    {
        // The application goes first, while its settings folder and the password dialog are still
        // in place; the environment is set back and the store dropped last.
        app.reset();
        // Closed document windows are deleted later: now, before the next test counts them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qx::document::SetPasswordDialog(previousDialog);
        qputenv("QX_SETTINGS_DIR", previousSettingsDir);
        qx::platform::SettingsStore::resetInstance();
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Makes one page under AES-128. The owner password differs from the user one, so opening with
    // the user password gives a secured document and not the owner's rights.
    static QByteArray encrypted(const QString& user)
    {
        qx::pdfcore::Document doc =
            qx::pdfcore::Document::openMemory(MiniPdf::withPages(1).bytes()).document;
        qx::pdfcore::SaveOptions options;
        options.encryption = qx::pdfcore::Encryption::Aes128;
        options.userPassword = user;
        options.ownerPassword = QStringLiteral("owner");
        return qx::pdfcore::saveToMemory(doc, options);
    }
    // Gives null both when nothing was opened and when the document is of another type, as
    // dynamic_cast passes null through; one null check in a test covers both.
    CPE_ShellPdfDocument* open(const QString& path)
    {
        IPE_ShellDocument* document = nullptr;
        frame->OpenPath(path, &document, 0, 1, 0, 1);
        return dynamic_cast<CPE_ShellPdfDocument*>(document);
    }
    CPE_View* activeView() const
    {
        return frame->ActiveChildFrame()
            ? qx::shell::AsDocumentView(frame->ActiveChildFrame()->GetView())
            : nullptr;
    }
    // Delivers the queued messages and events (page changes, tab updates).
    static void settle() { QApplication::sendPostedEvents(); }

    QTemporaryDir dir;
    QByteArray previousSettingsDir;
    qx::platform::ScriptedPrompter prompts;
    qx::platform::ScopedPrompter scoped {&prompts};
    qx::document::PasswordDialog previousDialog;
    QStringList passwords;
    int passwordPrompts = 0;
    std::unique_ptr<CPE_App> app;
    CMainFrame* frame = nullptr;
};

TEST_F(PdfDocumentTest, OpeningGivesTheRealDocumentInARealView)
{
    const QString path = file(QStringLiteral("three.pdf"), MiniPdf::withPages(3).bytes());
    CPE_ShellPdfDocument* document = open(path);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->GetFacade(), nullptr);
    EXPECT_EQ(document->GetFacade()->GetPageCount(), 3);
    EXPECT_EQ(document->GetDocument()->GetTitle(), QStringLiteral("three.pdf"));
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_EQ(document->GetDocument()->GetMfcPathName(), path);
    EXPECT_EQ(frame->CountTabs(), 1);
    EXPECT_EQ(frame->TabWidget()->tabText(0), QStringLiteral("three.pdf"));
    EXPECT_EQ(app->GetRecentFileList()->Paths(), QStringList {path});
    CPE_View* view = activeView();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->GetPreview(), nullptr);
    EXPECT_EQ(view->GetDocFacade(), document->GetFacade());
    // The same path again activates the open window.
    EXPECT_EQ(frame->OpenPath(path, nullptr, 0, 1, 0, 1), kOpenActivated);
    EXPECT_EQ(frame->CountTabs(), 1);
    // A file that does not load leaves no window.
    EXPECT_EQ(open(file(QStringLiteral("broken.pdf"), "%PDF-1.4\nnothing")), nullptr);
    EXPECT_EQ(frame->CountTabs(), 1);
    // Counted besides the tabs, because a window of the failed load could live on without a tab.
    EXPECT_EQ(CPE_ChildFrame::AllFrames().size(), 1);
}

TEST_F(PdfDocumentTest, ViewCommandsOfTheMainFrameReachTheActiveView)
{
    ASSERT_NE(open(file(QStringLiteral("four.pdf"), MiniPdf::withPages(4).bytes())), nullptr);
    CPE_View* view = activeView();
    ASSERT_NE(view, nullptr);
    using namespace qx::view;
    // The document opens on page index 0, so there is no page before it but one after.
    EXPECT_FALSE(frame->IsCommandEnabled(kCmdPreviousPage));
    EXPECT_TRUE(frame->IsCommandEnabled(kCmdNextPage));
    const struct {
        int command;
        int page;
    } steps[] = {{kCmdLastPage, 3}, {kCmdPreviousPage, 2}, {kCmdFirstPage, 0}, {kCmdNextPage, 1}};
    // Each step starts from the page the last one left, so the order counts: of pages 0 to 3 the
    // last is 3, one back is 2, the first is 0, one on is 1. Page changes are delivered as queued
    // messages, hence settle before each check.
    for (const auto& step : steps) {
        frame->OnCommand(step.command);
        settle();
        EXPECT_EQ(view->GetCurrentPage(), step.page) << step.command;
    }
    IPDE_PDViewer* viewer = view->GetPreview()->GetViewer();
    ASSERT_NE(viewer, nullptr);
    // Sets a known zoom to compare with, as the document may open at another. One step in lies
    // above it; two steps out from there end below it.
    frame->OnCommand(kCmdActualSize);
    const double actual = view->GetDocView()->GetZoom();
    frame->OnCommand(kCmdZoomIn);
    EXPECT_GT(view->GetDocView()->GetZoom(), actual);
    frame->OnCommand(kCmdZoomOut);
    frame->OnCommand(kCmdZoomOut);
    EXPECT_LT(view->GetDocView()->GetZoom(), actual);
    // Posted to the frame as a command message, as the views and buttons do.
    frame->postMessage(0x0111, kCmdActualSize);
    // The posted command waits in the queue until it is delivered here. The zoom was below actual
    // before, so equality shows that the command ran.
    settle();
    EXPECT_DOUBLE_EQ(view->GetDocView()->GetZoom(), actual);
}

// The pages in sight start drawing when the window of a shown frame is made, before its first
// paint; that paint takes the picture up as it is. A hidden frame's window draws nothing ahead.
TEST_F(PdfDocumentTest, AShownWindowStartsDrawingItsPagesBeforeItsFirstPaint)
{
    ASSERT_NE(open(file(QStringLiteral("three.pdf"), MiniPdf::withPages(3).bytes())), nullptr);
    CPE_Preview* preview = activeView() ? activeView()->GetPreview() : nullptr;
    ASSERT_NE(preview, nullptr);
    auto* viewer = dynamic_cast<CPDE_ViewerImpl*>(preview->GetViewer());
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->IsDirty()) << "nothing drawn before the paint";
    QImage* picture = viewer->GetRenderedBitmap(1);
    ASSERT_NE(picture, nullptr);
    // The key names the picture's contents: were the page drawn into a new image, the key would
    // differ. Taken before the grab and compared after it, it shows that the paint used the
    // picture already begun.
    const qint64 key = picture->cacheKey();
    // Runs the drawing to its end, so the text is whole when grab paints the widget.
    while (viewer->ContinueRendering()) {}
    const QImage painted = preview->grab().toImage();
    EXPECT_EQ(viewer->GetRenderedBitmap(1)->cacheKey(), key) << "the paint drew again";
    // Counts pixels with a grey value under 96 of 255; more than 20 of them means text and not
    // just an empty page on a light background.
    int dark = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            dark += qGray(painted.pixel(x, y)) < 96 ? 1 : 0;
    EXPECT_GT(dark, 20) << "the page text is not in the painted window";

    frame->hide();
    ASSERT_NE(open(file(QStringLiteral("other.pdf"), MiniPdf::withPages(2).bytes())), nullptr);
    CPE_Preview* hidden = activeView() ? activeView()->GetPreview() : nullptr;
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(hidden, preview);
    auto* hiddenViewer = dynamic_cast<CPDE_ViewerImpl*>(hidden->GetViewer());
    ASSERT_NE(hiddenViewer, nullptr);
    EXPECT_TRUE(hiddenViewer->IsDirty());
}

TEST_F(PdfDocumentTest, ModifiedDocumentShowsItAndAsksBeforeClosing)
{
    const QString path = file(QStringLiteral("edit.pdf"), MiniPdf::withPages(1).bytes());
    CPE_ShellPdfDocument* document = open(path);
    ASSERT_NE(document, nullptr);
    document->GetFacade()->SetModified();
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(frame->TabWidget()->tabText(0), QStringLiteral("edit.pdf *"));

    // The answer is lined up before the close, since the question is asked inside that call.
    // Cancel stops it: CloseAllFrames returns false and the tab stays.
    prompts.answerMessageBox(qx::platform::IDCANCEL);
    EXPECT_FALSE(frame->CloseAllFrames());
    EXPECT_EQ(frame->CountTabs(), 1);
    ASSERT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_TRUE(prompts.records(qx::platform::PromptKind::MessageBox)
                    .front()
                    .text.contains(QStringLiteral("edit.pdf")));

    // No closes the window although the document is still modified. The count of 2 shows that the
    // question came again and the earlier Cancel was not remembered.
    prompts.answerMessageBox(qx::platform::IDNO);
    EXPECT_TRUE(frame->TabFrame(0)->CloseFrame());
    EXPECT_EQ(frame->CountTabs(), 0);
    EXPECT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), 2);
}

TEST_F(PdfDocumentTest, SaveWritesTheFileAndClearsTheModifiedMark)
{
    const QString path = file(QStringLiteral("save.pdf"), MiniPdf::withPages(2).bytes());
    CPE_ShellPdfDocument* document = open(path);
    ASSERT_NE(document, nullptr);
    document->GetFacade()->SetModified();
    // The lambda runs at once and closes its file on return, so the save does not meet an open
    // handle.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    frame->OnCommand(kCmdFileSave);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(frame->TabWidget()->tabText(0), QStringLiteral("save.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    // Different bytes show that a write took place, and reading them back with two pages shows
    // that the result still loads as a PDF.
    EXPECT_NE(after, before);
    EXPECT_EQ(qx::pdfcore::Document::openMemory(after).document.pageCount(), 2);
    // Nothing left to ask about.
    EXPECT_TRUE(frame->CloseAllFrames());
    EXPECT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), 0);
}

TEST_F(PdfDocumentTest, SaveAsMovesTheDocumentToTheNewFile)
{
    CPE_ShellPdfDocument* document =
        open(file(QStringLiteral("first.pdf"), MiniPdf::withPages(1).bytes()));
    ASSERT_NE(document, nullptr);
    document->GetFacade()->SetModified();
    const QString target = dir.filePath(QStringLiteral("second.pdf"));
    // The path the save dialog will return. It is queued ahead, as the command asks for it before
    // it returns.
    prompts.answerSaveFile(target);
    frame->OnCommand(kCmdFileSaveAs);
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_EQ(document->GetPathName(), target);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(frame->TabWidget()->tabText(0), QStringLiteral("second.pdf"));
    // The new file heads the recent list. value(0) gives an empty string for an empty list, so the
    // check would fail without a crash.
    EXPECT_EQ(app->GetRecentFileList()->Paths().value(0), target);
}

TEST_F(PdfDocumentTest, PasswordPromptOpensOrCancels)
{
    const QString locked = file(QStringLiteral("locked.pdf"), encrypted(QStringLiteral("right")));
    // Cancelled: no window, and the open counts as cancelled (the recent entry stays).
    CPE_RecentFileList* list = app->GetRecentFileList();
    // Puts the file in the list as its one entry, which the first command number opens. passwords
    // is still empty, so the one prompt is cancelled.
    list->Add(locked);
    app->OnOpenRecentFile(kRecentFileFirstCommand);
    EXPECT_EQ(passwordPrompts, 1);
    EXPECT_EQ(frame->CountTabs(), 0);
    EXPECT_EQ(list->Paths(), QStringList {locked});

    passwords = {QStringLiteral("right")};
    CPE_ShellPdfDocument* document = open(locked);
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->WasPasswordCancelled());
    EXPECT_EQ(frame->TabWidget()->tabText(0), QStringLiteral("locked.pdf (SECURED)"));
}

TEST_F(PdfDocumentTest, SplitViewsShowTheSameDocumentAndCloseCleanly)
{
    CPE_ShellPdfDocument* document =
        open(file(QStringLiteral("split.pdf"), MiniPdf::withPages(2).bytes()));
    ASSERT_NE(document, nullptr);
    CPE_ChildFrame* child = frame->TabFrame(0);
    // Works as a switch: one view becomes four, and the second call below makes it one again.
    child->OnFourViews();
    ASSERT_EQ(child->Views().size(), 4);
    for (QWidget* widget : child->Views()) {
        CPE_View* view = qx::shell::AsDocumentView(widget);
        ASSERT_NE(view, nullptr);
        EXPECT_NE(view->GetPreview(), nullptr);
        EXPECT_EQ(view->GetDocFacade(), document->GetFacade());
    }
    child->OnFourViews();
    EXPECT_EQ(child->Views().size(), 1);
    EXPECT_TRUE(child->CloseFrame());
    settle();
    // Closed windows are deleted by a deferred event; it is delivered here so that none is left
    // when AllFrames is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(CPE_ChildFrame::AllFrames().isEmpty());
}

TEST_F(PdfDocumentTest, ViewServicesGiveTheHostTheViewsToolsAndOpenLinksSafely)
{
    // The hover selection follows the preference.
    thePreferences().handToolSelection = 0;
    app->InstallViewServices();
    EXPECT_FALSE(qx::view::HandToolHoverSelection());
    thePreferences().handToolSelection = 1;
    app->InstallViewServices();
    EXPECT_TRUE(qx::view::HandToolHoverSelection());

    // Installed before the frame has the host load its modules, the hand tool is the view's.
    ASSERT_TRUE(frame->LoadFrame());
    EXPECT_NE(dynamic_cast<CPE_HandTool*>(app->Host()->GetToolByName("Hand")), nullptr);

    // Text links reach the desktop only as web or mail addresses.
    QList<QUrl> handed;
    // Stands in for the desktop while it is in scope, so no browser starts. Returning true reports
    // the address as opened.
    qx::shell::ScopedUrlOpener opener([&handed](const QUrl& url) {
        handed.append(url);
        return true;
    });
    ASSERT_NE(open(file(QStringLiteral("links.pdf"), MiniPdf::withPages(1).bytes())), nullptr);
    CPE_Preview* preview = activeView()->GetPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->OpenTextLink(QStringLiteral("http://example.com/page")));
    // The count is taken after the web link went through, so the two refused addresses have to add
    // exactly 2.
    const int before = prompts.count(qx::platform::PromptKind::MessageBox);
    preview->OpenTextLink(QStringLiteral("file:///etc/passwd"));
    preview->OpenTextLink(QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(handed, QList<QUrl> {QUrl(QStringLiteral("http://example.com/page"))});
    EXPECT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), before + 2);
    EXPECT_EQ(prompts.last().text,
        qx::shell::refusedAddressMessage(QStringLiteral("javascript:alert(1)")));
    // The host's own address opener takes the same road.
    EXPECT_EQ(app->Host()->OpenURL(QStringLiteral("/usr/bin/xterm")), 0);
    EXPECT_EQ(app->Host()->OpenURL(QStringLiteral("mailto:someone@example.com")), 1);
    EXPECT_EQ(handed.size(), 2);
}

TEST_F(PdfDocumentTest, ToolPaneShowsTheActiveViewsPageAndGoesToAPage)
{
    // SetUp leaves LoadFrame out, so a test that needs the tool pane calls it first.
    ASSERT_TRUE(frame->LoadFrame());
    CPE_MainToolPane* pane = frame->ToolPane();
    ASSERT_NE(pane, nullptr);
    CPE_MainToolPaneGotoPageDlg* box = pane->GotoPageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(frame->GetActiveView(), nullptr);
    EXPECT_EQ(box->CountLabel()->text(), QStringLiteral(" / 0"));

    ASSERT_NE(open(file(QStringLiteral("four.pdf"), MiniPdf::withPages(4).bytes())), nullptr);
    settle();
    // The box counts from 1 while the view counts from 0: page index 0 shows as 1, and 3 typed
    // below gives index 2.
    EXPECT_EQ(box->Edit()->text(), QStringLiteral("1"));
    EXPECT_EQ(box->CountLabel()->text(), QStringLiteral(" / 4"));
    IPE_ToolPaneView* paneView = frame->GetActiveView();
    ASSERT_NE(paneView, nullptr);
    EXPECT_TRUE(paneView->HasPageWindow());
    EXPECT_FALSE(paneView->QueryPageNavigation(qx::view::kCmdPreviousPage));
    EXPECT_TRUE(paneView->QueryPageNavigation(qx::view::kCmdNextPage));

    // A page number typed into the box shows that page, and the box follows.
    box->Edit()->setText(QStringLiteral("3"));
    // The Return key is sent straight to the edit field, so the test does not depend on which
    // widget has the focus.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box->Edit(), &enter);
    settle();
    EXPECT_EQ(activeView()->GetCurrentPage(), 2);
    EXPECT_EQ(box->Edit()->text(), QStringLiteral("3"));
    // A page past the last is ignored.
    paneView->GoToPage(9);
    EXPECT_EQ(activeView()->GetCurrentPage(), 2);

    // Closing the last document empties the indicator.
    frame->ActiveChildFrame()->CloseFrame();
    EXPECT_EQ(box->CountLabel()->text(), QStringLiteral(" / 0"));
}

}  // namespace
