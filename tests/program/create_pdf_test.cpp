// Creating PDFs in the running program and its document dialogs: Create from files and blank
// documents through the main frame's queue and the host's open services, the zoom dialog from
// its shortcut, the document properties with their fonts, and the reload question.
#include "program_fixture.h"

#include "document/document.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/shell_routines.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/image_writers.h"
#include "platform/prompts.h"
#include "shell/blank_page_dlg.h"
#include "shell/child_frame.h"
#include "shell/doc_properties.h"
#include "shell/main_frame.h"
#include "shell/pdf_creator.h"
#include "shell/reload_prompt_dlg.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_document.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"
#include "viewer/page_viewer.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSizeF>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using qx::test::ProgramFixture;

// Runs `step` on the next dialog of type T once it shows (the dialog is then up and modal).
template <class T> class OnDialog : public QObject {
public:
    // The filter sits on the application, so it sees the events of widgets that do not exist yet.
    // Create the object before the command that opens the dialog, because a modal dialog holds
    // that command until it is closed.
    explicit OnDialog(std::function<void(T*)> step)
        : m_step(std::move(step))
    {
        qApp->installEventFilter(this);
    }
    ~OnDialog() override { qApp->removeEventFilter(this); }
    bool ran = false;

protected:
    // Matches by dynamic_cast, which also takes subclasses: OnDialog<QDialog> answers whichever
    // dialog shows next. It returns false throughout, so the watched object still gets its event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = dynamic_cast<T*>(watched);
        if (!dialog || event->type() != QEvent::Show || m_seen)
            return false;
        // Set when the dialog shows, before the step is queued, so a second Show cannot queue the
        // step twice.
        m_seen = true;
        QPointer<QObject> guarded = watched;
        // The filter runs before the dialog has handled its own Show, so the step waits for the
        // next pass of the event loop. With `dialog` as context, the timer is dropped if the
        // dialog is destroyed first. The lambda holds `this`, so the OnDialog object has to live
        // until the step has run.
        QTimer::singleShot(0, dialog, [this, guarded, dialog] {
            if (!guarded)
                return;
            // Set ahead of the step, because an ASSERT inside the step leaves only the step. `ran`
            // therefore says that the dialog came, not that the step succeeded.
            ran = true;
            m_step(dialog);
        });
        return false;
    }

private:
    std::function<void(T*)> m_step;
    bool m_seen = false;
};

QStringList tabTitles(CMainFrame* frame)
{
    QStringList titles;
    for (int i = 0; i < frame->CountTabs(); ++i)
        titles << frame->TabFrame(i)->GetFrameText();
    return titles;
}

// Follows view, document and facade down to the core document. The result is null when one of them
// is missing, so callers assert it before use.
qx::pdfcore::Document* activeCore(ProgramFixture& program)
{
    CPE_View* view = program.ActiveView();
    CPE_DocumentImpl* facade =
        view && view->GetDocument() ? view->GetDocument()->GetFacade() : nullptr;
    return facade ? facade->GetPDFDocument() : nullptr;
}

TEST(ProgramCreatePdf, FromFilesOpensEachResultUnderItsTitle)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString pdf = program.MakePdf(3, QStringLiteral("alpha.pdf"));
    qx::platform::PageImage scan;
    scan.width = 320;
    scan.height = 160;
    // Three bytes for each pixel, 320 * 160 * 3 = 153600 in all, each with the value 90. The cast
    // makes the product a size_t from the first factor on.
    scan.pixels.assign(std::size_t(320) * 160 * 3, 90);
    const QString tiff = program.Folder() + QStringLiteral("/scan.tiff");
    ASSERT_TRUE(qx::platform::writeTiff({&scan}, {{}}, tiff));
    // The answer has to be in place before the command runs, since the command asks the prompter
    // for the files.
    program.Prompter().answerOpenFile({pdf, tiff});
    program.MainFrame()->OnCommand(kCmdCreateFromFile);
    CPE_PDFCreator* creator = program.MainFrame()->PDFCreator();
    // The queue can go on working after OnCommand has returned, so entries and tabs are read only
    // once it has stopped.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return !creator->IsRunning(); }));
    ASSERT_EQ(creator->Entries().size(), 2u);
    const QStringList titles = tabTitles(program.MainFrame());
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("alpha"))) << titles[0].toStdString();
    EXPECT_TRUE(titles[1].startsWith(QStringLiteral("scan"))) << titles[1].toStdString();
    // The PDF has three pages and the image gives one, so a count of 1 shows that the last result,
    // the scan, is the active document.
    EXPECT_EQ(program.PageCount(), 1);
    for (const _WILLBE_CREATEFILES_INFO& entry : creator->Entries()) {
        // qpdf exits with 0 only when it finds neither errors nor warnings. If the tool cannot be
        // started, execute() returns a negative value and the check fails as well.
        EXPECT_EQ(
            QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), entry.output}),
            0);
        QFile::remove(entry.output);
    }
    program.Stop();
}

TEST(ProgramCreatePdf, BlankDocumentFromTheCreateMenu)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    OnDialog<CPE_BlankPageSettingDlg> answer([](CPE_BlankPageSettingDlg* d) {
        // The size is chosen first and the direction second, each followed by the dialog's own
        // change handler, called directly here.
        d->SizeList()->setCurrentText(QStringLiteral("Tabloid"));
        d->OnSizeChange();
        d->DirectionList()->setCurrentIndex(1);
        d->OnSizeChange();
        d->accept();
    });
    // The second argument names the entry to choose, and the call returns the texts of the menu.
    // The dialog answered above opens from that choice, so `answer` must already exist at this
    // point.
    const QStringList items =
        program.CaptureMenu([&] { program.MainFrame()->ShowCreateMenu(100, 100); },
            QStringLiteral("&Blank Document..."));
    EXPECT_EQ(items,
        (QStringList {QStringLiteral("&Blank Document..."), QStringLiteral("&From File...")}));
    ASSERT_TRUE(answer.ran);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.MainFrame()->CountTabs() == 1; }));
    qx::pdfcore::Document* core = activeCore(program);
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(core->pageCount(), 1);
    const qx::pdfcore::Rect box = qx::pdfcore::pageBox(*core, 0, qx::pdfcore::PageBox::Media);
    // Tabloid is 11 by 17 inches, or 792 by 1224 points at 72 to the inch. Direction index 1 turns
    // it on its side, which puts 17 * 72 = 1224 in the width and 11 * 72 = 792 in the height.
    EXPECT_FLOAT_EQ(box.x1 - box.x0, 1224);
    EXPECT_FLOAT_EQ(box.y1 - box.y0, 792);
    // An untitled tab without a file of its own.
    EXPECT_TRUE(program.MainFrame()->TabFrame(0)->GetDocument()->GetPathName().startsWith(
        CPE_Document::MakeUntitledName().left(4)));

    // A stream that is no PDF: the failure is told.
    QByteArray junk("not a pdf");
    QBuffer buffer(&junk);
    // Emptied first, so that last() below can only be a message from this call.
    program.Prompter().clear();
    EXPECT_EQ(program.Host()->OpenDocumentFromStream(&buffer, 0), nullptr);
    EXPECT_EQ(program.Prompter().last().text, QStringLiteral("Failed to create empty document."));
    // The one tab is the blank document from above; the failed open adds none.
    EXPECT_EQ(program.MainFrame()->CountTabs(), 1);
    program.Stop();
}

TEST(ProgramCreatePdf, ZoomToAndGoToPageDialogsOfTheView)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(20));
    // The zoom dialog is caught as a plain QDialog, so its combo box is looked up by object name.
    OnDialog<QDialog> zoom([](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("zoomCombo"));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentText(QStringLiteral("150"));
        d->accept();
    });
    program.Key(Qt::Key_M, Qt::ControlModifier);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(zoom.ran);
    ASSERT_TRUE(program.WaitForRendering());
    // The text "150" is a percentage, while the viewer's zoom is a factor: 150 / 100 = 1.5.
    EXPECT_NEAR(program.PageWindow()->GetViewer()->GetZoom(), 1.5, 1e-6);

    // Go to Page through the frame's command: the leading digits of "12abc".
    OnDialog<CPDF_DlgGoToPage> go([](CPDF_DlgGoToPage* d) {
        d->Edit()->setText(QStringLiteral("12abc"));
        d->accept();
    });
    program.MainFrame()->OnCommand(qx::view::kCmdGoToPage);
    ASSERT_TRUE(go.ran);
    // The user counts pages from 1 and PageIndex() from 0, so "12" ends at index 11. The document
    // needs at least twelve pages for this; it has 20.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 11; }));
}

TEST(ProgramCreatePdf, PropertiesShowVersionPagesAndEachFontOnce)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(4));
    QStringList tabs;
    QString version, pages;
    QStringList fonts;
    // The step copies everything it needs into locals, so the checks can run after the dialog is
    // closed.
    OnDialog<CReader_DlgDocumentProperties> look([&](CReader_DlgDocumentProperties* d) {
        for (int i = 0; i < d->Sheet()->CountPages(); ++i)
            tabs << d->Sheet()->PageTitle(i);
        version = d->DescriptionPage()->Text(1881);
        pages = d->DescriptionPage()->Text(1883);
        // The font list is filled with the help of a worker. Wait for it and then run the queued
        // events before reading the tree, or rows could still be absent.
        d->FontsPage()->WaitForWorker();
        QCoreApplication::processEvents();
        for (int i = 0; i < d->FontsPage()->Tree()->topLevelItemCount(); ++i)
            fonts << d->FontsPage()->Tree()->topLevelItem(i)->text(0);
        d->reject();
    });
    program.MainFrame()->OnCommand(3185);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(look.ran);
    // Only the first and last tabs are compared by name, so further tabs may stand between them.
    ASSERT_GE(tabs.size(), 2);
    EXPECT_EQ(tabs.first(), QStringLiteral("Description"));
    EXPECT_EQ(tabs.last(), QStringLiteral("Fonts"));
    EXPECT_EQ(version, QStringLiteral("PDF-1.4"));
    EXPECT_EQ(pages, QStringLiteral("4"));
    // The document has four pages, yet a single row is expected: the list goes by font, not by
    // page.
    EXPECT_EQ(fonts, QStringList {QStringLiteral("Helvetica")});
}

TEST(ProgramCreatePdf, ReloadPromptForAFileChangedOnDisk)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString path = program.MakePdf(2, QStringLiteral("watched.pdf"));
    ASSERT_TRUE(program.Open(path));
    // Moves only the modification time and leaves the bytes alone. The offsets used below grow
    // from 120 to 240 to 360 seconds, so each call gives a later time than the one before, however
    // fast the test runs.
    auto touch = [&](int seconds) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(
            QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
    };
    touch(120);
    QString question;
    {
        // The braces end each watcher before the next is made. One that never met its dialog, like
        // `none` below, would otherwise still be waiting and answer a later question.
        OnDialog<CReLoadPromptDlg> no([&](CReLoadPromptDlg* d) {
            question = d->QuestionText()->text();
            d->OnNo();
        });
        // `ran` is checked straight after this call with no events processed in between, so the
        // question has to be asked and answered inside it.
        program.MainFrame()->CheckChangedFiles();
        ASSERT_TRUE(no.ran);
        EXPECT_EQ(question, QStringLiteral("Do you want to reload it?"));
    }
    // Asked again while the change stands; Yes reloads the document through its model.
    CPE_View* before = program.ActiveView();
    {
        OnDialog<CReLoadPromptDlg> yes([](CReLoadPromptDlg* d) { d->OnYes(); });
        program.MainFrame()->CheckChangedFiles();
        ASSERT_TRUE(yes.ran);
    }
    // A reload replaces the view. The wait allows for a moment without an active view and ends
    // when one with another address is there.
    ASSERT_TRUE(ProgramFixture::WaitFor(
        [&] { return program.ActiveView() && program.ActiveView() != before; }));
    EXPECT_EQ(program.MainFrame()->CountTabs(), 1);
    {
        // After the reload the file counts as unchanged, so no question is expected. The step
        // still answers No, so an unexpected dialog would close and fail the check rather than
        // hold up the test.
        OnDialog<CReLoadPromptDlg> none([](CReLoadPromptDlg* d) { d->OnNo(); });
        program.MainFrame()->CheckChangedFiles();
        ProgramFixture::ProcessEvents();
        EXPECT_FALSE(none.ran);
    }
    // A remembered No: no question and no reload the next time.
    touch(240);
    {
        OnDialog<CReLoadPromptDlg> remember([](CReLoadPromptDlg* d) {
            d->RememberBox()->setChecked(true);
            d->OnNo();
        });
        program.MainFrame()->CheckChangedFiles();
        ASSERT_TRUE(remember.ran);
    }
    // A later time once more, so there is a real change to ask about; the silence that follows
    // comes from the remembered answer.
    touch(360);
    OnDialog<CReLoadPromptDlg> second([](CReLoadPromptDlg* d) { d->OnNo(); });
    program.MainFrame()->CheckChangedFiles();
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(second.ran);
    EXPECT_EQ(program.MainFrame()->CountTabs(), 1);
}

// Serves a file's bytes as the document's content and answers for its page sizes.
class SizingProvider : public IInner_ContentProvider {
public:
    // Claims a document by the end of its path and leaves others to be opened in the usual way.
    // The file is read whole at this moment, so the two content methods below work from memory.
    // Accepting another document would replace the bytes, so one provider serves one document at a
    // time.
    BOOL AcceptDocument(IPDE_PEDocument*, const QString& path, int) override
    {
        if (!path.endsWith(QLatin1String("sized.pdf")))
            return 0;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        bytes = file.readAll();
        return 1;
    }
    std::int64_t GetContentSize(IPDE_PEDocument*) override { return bytes.size(); }
    BOOL ReadContent(
        IPDE_PEDocument*, std::int64_t offset, void* buffer, std::int64_t size) override
    {
        // Copies straight from memory, so the caller has to keep offset + size within
        // GetContentSize().
        std::memcpy(buffer, bytes.constData() + offset, static_cast<size_t>(size));
        return 1;
    }
    // Gives 500 by 300 for whichever page is asked, regardless of the boxes in the file.
    BOOL GetPageSize(IPDE_PEDocument*, int, float* width, float* height) override
    {
        *width = 500;
        *height = 300;
        return 1;
    }
    QByteArray bytes;
};

TEST(ProgramCreatePdf, PropertiesTakeThePageSizeFromTheContentProvider)
{
    // Declared before the program and so destroyed after it; the host is never left with a pointer
    // to a dead provider.
    SizingProvider provider;
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    program.Host()->RegisterContentProvider(&provider);
    QSizeF ownSize;
    // Opens a new one-page file in the program and returns the size text of its properties. On the
    // way it sets `ownSize` from the file itself, read separately through the core. EXPECT is used
    // because ASSERT cannot stand in a lambda that returns a value.
    auto pageSizeOf = [&](const QString& name) {
        QString size;
        OnDialog<CReader_DlgDocumentProperties> look([&](CReader_DlgDocumentProperties* d) {
            size = d->DescriptionPage()->Text(1882);
            d->reject();
        });
        const QString path = program.MakePdf(1, name);
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
        const qx::pdfcore::Rect box =
            qx::pdfcore::pageBox(opened.document, 0, qx::pdfcore::PageBox::Crop);
        ownSize = QSizeF(box.x1 - box.x0, box.y1 - box.y0);
        EXPECT_TRUE(program.Open(path));
        program.MainFrame()->OnCommand(3185);
        ProgramFixture::ProcessEvents();
        EXPECT_TRUE(look.ran);
        return size;
    };
    const int unit = program.Host()->GetPageUnit();
    // Builds the text in the host's current page unit, with two decimals and a closing space.
    // Whatever follows the numbers is left open, which is why the checks use startsWith.
    auto expected = [unit](float width, float height) {
        return QString::asprintf(
            "%.2f * %.2f ", ConvertUnit(width, 0, unit), ConvertUnit(height, 0, unit));
    };
    // pageSizeOf() fills `ownSize`, which the argument then reads. This relies on C++17, where the
    // object expression is evaluated before the arguments of the call.
    EXPECT_TRUE(pageSizeOf(QStringLiteral("plain.pdf"))
                    .startsWith(expected(float(ownSize.width()), float(ownSize.height()))));
    EXPECT_TRUE(pageSizeOf(QStringLiteral("sized.pdf")).startsWith(expected(500, 300)));
    program.Host()->UnregisterContentProvider(&provider);
}

TEST(ProgramCreatePdf, TheOpenDialogKeepsASinglePortfolio)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString plain = program.MakePdf(1, QStringLiteral("plain.pdf"));
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(plain);
    ASSERT_TRUE(opened.ok());
    // A Collection entry in the catalog is what marks a PDF as a portfolio. An empty dictionary is
    // put there.
    qx::pdfcore::catalog(opened.document)
        .set("Collection", qx::pdfcore::Object::newDictionary(opened.document));
    const QString portfolio = program.Folder() + QStringLiteral("/portfolio.pdf");
    qx::pdfcore::saveToFile(opened.document, portfolio);
    const QString text = program.Folder() + QStringLiteral("/notes.txt");
    // Opening for writing creates the file, and the temporary closes it at the end of the
    // statement. An empty text file is enough here.
    QFile(text).open(QIODevice::WriteOnly);
    struct Case {
        QStringList files;
        bool multiple;
        bool accepted;
    };
    // Only the first case is refused: a portfolio picked where a single file is wanted. The same
    // portfolio passes where several may be picked, alone or beside a plain PDF, and the single
    // plain PDF and text file pass too.
    for (const Case& test : {Case {{portfolio}, false, false}, Case {{portfolio}, true, true},
             Case {{plain}, false, true}, Case {{text}, false, true},
             Case {{portfolio, plain}, true, true}}) {
        SCOPED_TRACE(test.files.join(u' ').toStdString());
        EXPECT_EQ(CPE_PDFCreator::AcceptsSelection(program.Host(), test.files, test.multiple),
            test.accepted);
    }
}

}  // namespace
