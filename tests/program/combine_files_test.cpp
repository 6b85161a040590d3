// Combine PDF in the running program: the Add Files dialog with its list, buttons and password
// prompt, the conversions of the files that are not PDF, and the merged "Combine1.pdf" with one
// bookmark per file in list order.
#include "program_fixture.h"

#include "dialog_script.h"

#include "document/document.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/lang.h"
#include "pdfcore/document.h"
#include "pdfcore/metadata.h"
#include "pdfcore/navigation.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/image_writers.h"
#include "platform/prompts.h"
#include "shell/button_strip.h"
#include "shell/child_frame.h"
#include "shell/combine_files.h"
#include "shell/main_frame.h"
#include "shell/pdf_creator.h"
#include "shell/start_page.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

using qx::test::ProgramFixture;
namespace pc = qx::pdfcore;

// The program's dialog answers, with the password step.
class DialogSteps : public qx::test::DialogScript {
public:
    // Builds a step that answers one password prompt. The text is captured by value, so the step
    // can run long after the caller's string is gone.
    static std::function<void(QDialog*)> password(const QString& text)
    {
        return [text](QDialog* d) {
            // A step receives whichever dialog opened. A failed assertion returns from the lambda
            // only, so another kind of dialog is left unanswered by this step and the test is
            // marked as failed.
            auto* dialog = dynamic_cast<CPDE_MergePasswordDlg*>(d);
            ASSERT_NE(dialog, nullptr);
            dialog->Edit()->setText(text);
            dialog->accept();
        };
    }
};

class ProgramCombine : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can use the
    // program without checking it again.
    void SetUp() override { ASSERT_TRUE(program.Start()); }

    // A PDF of `pages` pages of `width` points square.
    QString pdf(const QString& name, int pages, int width, const QString& password = {})
    {
        QList<QByteArray> contents;
        for (int i = 0; i < pages; ++i)
            contents << QByteArray("BT /F1 12 Tf 20 20 Td (x) Tj ET");
        // The page box is built as text: a width of 200 gives "[0 0 200 200]". Tests give their
        // files different widths so that widths() can tell which file a merged page came from.
        QByteArray bytes = ProgramFixture::PdfBytesOf(contents,
            QByteArray("[0 0 ") + QByteArray::number(width) + ' ' + QByteArray::number(width) +
                ']');
        // Without a password the file stays unencrypted. With one, the plain bytes are opened
        // again and saved encrypted, and the owner password differs from the user password the
        // prompts ask for.
        if (!password.isEmpty()) {
            pc::SaveOptions options;
            options.encryption = pc::Encryption::Aes128;
            options.userPassword = password;
            options.ownerPassword = QStringLiteral("owner");
            bytes = pc::saveToMemory(pc::Document::openMemory(bytes).document, options);
        }
        return write(name, bytes);
    }
    // Returns the full path in the program's folder. The name may contain a subfolder, which must
    // already exist because opening a file for writing does not create it. The file is closed when
    // the function returns, so its bytes are on disk for the next reader.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = program.Folder() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString tiff(const QString& name)
    {
        qx::platform::PageImage scan;
        scan.width = 320;
        scan.height = 160;
        // Three bytes per pixel: 320 * 160 * 3 = 153600 bytes, all with the same value.
        scan.pixels.assign(std::size_t(320) * 160 * 3, 90);
        const QString path = program.Folder() + u'/' + name;
        EXPECT_TRUE(qx::platform::writeTiff({&scan}, {{}}, path));
        return path;
    }
    // Gives null when there is no active view, document or facade, so callers assert on it before
    // use. It follows the active tab and must be asked again after a tab switch.
    pc::Document* activeCore()
    {
        CPE_View* view = program.ActiveView();
        CPE_DocumentImpl* facade =
            view && view->GetDocument() ? view->GetDocument()->GetFacade() : nullptr;
        return facade ? facade->GetPDFDocument() : nullptr;
    }
    // Compares only the start of the title, so text after the file name does not matter, and
    // several results with the same title are all counted.
    int tabsTitled(const QString& title)
    {
        int n = 0;
        for (int i = 0; i < program.MainFrame()->CountTabs(); ++i)
            if (CPE_ChildFrame* frame = program.MainFrame()->TabFrame(i))
                n += frame->GetFrameText().startsWith(title) ? 1 : 0;
        return n;
    }
    // Runs the combine command with the dialog steps and waits for the result.
    void combine(DialogSteps& steps, int expectedTabs, bool fromStartPage = false)
    {
        if (fromStartPage) {
            // The start page's "Combine PDF" button.
            CPE_ToolPane* strip = program.MainFrame()->StartPageWnd()->CommandStrip();
            ASSERT_TRUE(strip->isVisible());
            // The button is found by position, so its command is checked before the click; a
            // reordered strip then fails here instead of starting another command.
            ASSERT_EQ(strip->Button(2)->m_commandId, 6715);
            QTest::mouseClick(strip, Qt::LeftButton, {}, strip->Button(2)->m_rect.center());
        } else {
            program.MainFrame()->OnCommand(6715);
        }
        // The dialog must be gone, the conversions finished and the merged tab open. The first two
        // alone would not show that the result has arrived. expectedTabs is the total of open
        // results, not the number added by this call.
        ASSERT_TRUE(ProgramFixture::WaitFor([&] {
            return program.MainFrame()->AddMergeFilesDlg() == nullptr &&
                !program.MainFrame()->PDFCreator()->IsRunning() &&
                tabsTitled(QStringLiteral("Combine1.pdf")) == expectedTabs;
        }));
        // A step left over means that an expected dialog never opened.
        EXPECT_TRUE(steps.steps.empty());
    }
    // Media box widths in page order, cut to whole points, which makes a merged page sequence easy
    // to compare with a literal list.
    static std::vector<int> widths(const pc::Document& doc)
    {
        std::vector<int> out;
        for (int i = 0; i < doc.pageCount(); ++i)
            out.push_back(int(pc::pageBox(doc, i, pc::PageBox::Media).width()));
        return out;
    }

    ProgramFixture program;
};

TEST_F(ProgramCombine, FilesJoinInListOrderWithTheirPasswordsAndOneBookmarkEach)
{
    const QString a = pdf(QStringLiteral("a.pdf"), 2, 200);
    // The image is 320 pixels wide and is expected as a page 240 points wide, so 0.75 point per
    // pixel.
    const QString b = tiff(QStringLiteral("b.tiff"));
    const QString c = pdf(QStringLiteral("c.PDF"), 3, 300, QStringLiteral("secret"));
    const QString x = write(QStringLiteral("x.txt"), "no converter here");
    DialogSteps steps;
    QStringList outputs;
    // This step runs inside combine(), while the test's locals are still alive, so capturing them
    // by reference is sound. It also extends the list of steps it belongs to.
    steps.steps.push_back([&](QDialog* d) {
        auto* dialog = dynamic_cast<CPE_AddMergeFilesDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        // OK is disabled while the list is still empty.
        EXPECT_FALSE(dialog->Button(1)->isEnabled());
        EXPECT_TRUE(dialog->Button(CPE_AddMergeFilesDlg::kIdOutput)->isHidden());
        QStringList items;
        for (QAction* action : dialog->AddMenu()->actions())
            items << action->text();
        EXPECT_EQ(items, QStringList({"Add Files...", "Add Folder..."}));
        // c.PDF is protected: a wrong password, then the right one.
        steps.steps.push_back(DialogSteps::password(QStringLiteral("wrong")));
        // Both password steps are queued before the menu action below, because the prompts open
        // while that action is still running.
        steps.steps.push_back(DialogSteps::password(QStringLiteral("secret")));
        program.Prompter().answerOpenFile({a, b, c, x});
        dialog->AddMenu()->actions().at(0)->trigger();
        // The text file is listed too; it is refused only later, when its conversion fails.
        ASSERT_EQ(dialog->List()->topLevelItemCount(), 4);
        // Row 2 is c.PDF. The row keeps the password that finally worked, not the first wrong one.
        EXPECT_EQ(dialog->RowEntry(2)->password, QByteArray("secret"));
        EXPECT_FALSE(dialog->RowEntry(2)->needsConversion);
        EXPECT_TRUE(dialog->RowEntry(1)->needsConversion);
        // c moves up above b.
        dialog->List()->topLevelItem(2)->setSelected(true);
        // The order changes from a, b, c, x to a, c, b, x, so a merge in the order of choosing
        // would fail the page check below.
        dialog->Button(CPE_AddMergeFilesDlg::kIdMoveUp)->click();
        EXPECT_EQ(dialog->List()->RowPath(1), c);
        dialog->Button(1)->click();
    });
    // Clears older records so that the messages read below belong to this run. The answer for the
    // file dialog is queued later, inside the step.
    program.Prompter().clear();
    combine(steps, 1, true);
    // The Add Files dialog and two password prompts.
    EXPECT_EQ(steps.shown.size(), 3);
    const QList<qx::platform::PromptRecord> boxes =
        program.Prompter().records(qx::platform::PromptKind::MessageBox);
    QStringList texts;
    for (const auto& box : boxes)
        texts << box.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Invalid password. Please input again.")))
        << texts.join(u'|').toStdString();
    // last() must not be called on an empty list, so this assertion has to come first.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("These files could not be combined:")));
    EXPECT_TRUE(texts.last().contains(x));

    pc::Document* result = activeCore();
    ASSERT_NE(result, nullptr);
    // a (2 pages of 200), c (3 of 300), then the converted image; x.txt could not be converted.
    EXPECT_EQ(widths(*result), (std::vector<int> {200, 200, 300, 300, 300, 240}));
    const std::vector<pc::OutlineItem> marks = pc::outlines(*result);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].title, QStringLiteral("a.pdf"));
    EXPECT_EQ(marks[1].title, QStringLiteral("c.PDF"));
    // The converted file's bookmark has lost its extension, while the bookmarks of the PDFs keep
    // theirs.
    EXPECT_EQ(marks[2].title, QStringLiteral("b"));
    // Page indexes start at zero: a.pdf fills 0 and 1, so c.PDF begins at 2.
    EXPECT_EQ(marks[1].destination.pageIndex, 2);
    EXPECT_EQ(
        pc::infoDictionary(*result, false).get("Producer").toText(), QStringLiteral("QuorixPDF"));
    // The temporary PDFs went with the dialog.
    for (const _WILLBE_CREATEFILES_INFO& entry : program.MainFrame()->PDFCreator()->Entries())
        EXPECT_FALSE(QFile::exists(entry.output)) << entry.output.toStdString();
    // Only b.tiff and x.txt were queued for conversion. The failed one keeps its entry, and the
    // two PDFs never got one.
    EXPECT_EQ(program.MainFrame()->PDFCreator()->Entries().size(), 2u);
}

TEST_F(ProgramCombine, OnlyPdfsQueueNoConversionAndEachCombineHoldsItsOwnFiles)
{
    const QString a = pdf(QStringLiteral("a.pdf"), 1, 210);
    const QString b = pdf(QStringLiteral("b.pdf"), 2, 220);
    // The first round merges a and b, the second only b. Files kept from the first round would
    // show up as extra pages in the second result.
    for (const QStringList& files : {QStringList {a, b}, QStringList {b}}) {
        DialogSteps steps;
        steps.steps.push_back([&](QDialog* d) {
            auto* dialog = dynamic_cast<CPE_AddMergeFilesDlg*>(d);
            ASSERT_NE(dialog, nullptr);
            program.Prompter().answerOpenFile(files);
            dialog->OnAddFiles();
            dialog->accept();
        });
        // The first result stays open, so the second round waits for two tabs.
        combine(steps, files.size() == 2 ? 1 : 2);
        EXPECT_TRUE(program.MainFrame()->PDFCreator()->Entries().empty());
    }
    // The second result has only its own file; the first is unchanged.
    pc::Document* second = activeCore();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(widths(*second), (std::vector<int> {220, 220}));
    // Tab 0 holds the result of the first round.
    CPE_ChildFrame* firstFrame = program.MainFrame()->TabFrame(0);
    ASSERT_NE(firstFrame, nullptr);
    program.MainFrame()->ActivateChildFrame(firstFrame);
    // Lets the switch of tabs take effect before the active document is asked for again.
    ProgramFixture::ProcessEvents();
    pc::Document* first = activeCore();
    ASSERT_NE(first, nullptr);
    // One page of 210 from a, then two of 220 from b.
    EXPECT_EQ(widths(*first), (std::vector<int> {210, 220, 220}));

    const QString saved = write(QStringLiteral("combined.pdf"), pc::saveToMemory(*first));
    // The exit code must be 0. QProcess returns a negative value when the tool cannot start or
    // crashes, so a missing qpdf fails the test as well.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);

    // A cancelled dialog stops before any conversion or merge.
    DialogSteps cancel;
    program.MainFrame()->OnCommand(6715);
    // The frame still has its dialog after a cancel, so combine(), which waits for it to be gone,
    // cannot be used here.
    EXPECT_NE(program.MainFrame()->AddMergeFilesDlg(), nullptr);
    EXPECT_EQ(tabsTitled(QStringLiteral("Combine1.pdf")), 2);
}

TEST_F(ProgramCombine, TheDialogsButtonsAndRefusals)
{
    // The extension decides, in any letter case. The names need no file on disk, and "a.pdfx"
    // shows that the whole extension has to match.
    for (const char* name : {"a.pdf", "b.PDF", "c.Pdf"})
        EXPECT_FALSE(CPE_AddMergeFilesDlg::NeedsConversion(QString::fromLatin1(name))) << name;
    for (const char* name : {"a.pdfx", "noext", "a.txt"})
        EXPECT_TRUE(CPE_AddMergeFilesDlg::NeedsConversion(QString::fromLatin1(name))) << name;

    // This dialog is never run, so its methods are called directly and no dialog step is needed
    // for it.
    CPE_AddMergeFilesDlg dialog(program.Host(), program.MainFrame());
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << pdf(QStringLiteral("f%1.pdf").arg(i), 1, 100 + i);
    program.Prompter().answerOpenFile(files);
    dialog.OnAddFiles();
    auto* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 5);
    auto enabled = [&dialog](int id) { return dialog.Button(id)->isEnabled(); };
    list->topLevelItem(1)->setSelected(true);
    list->topLevelItem(3)->setSelected(true);
    // With rows 1 and 3 selected, moving is off but removing is allowed.
    EXPECT_FALSE(enabled(CPE_AddMergeFilesDlg::kIdMoveUp));
    EXPECT_FALSE(enabled(CPE_AddMergeFilesDlg::kIdMoveDown));
    EXPECT_TRUE(enabled(CPE_AddMergeFilesDlg::kIdRemove));
    // Row 1 alone is left selected. It has neighbours above and below, so both directions open up.
    list->topLevelItem(3)->setSelected(false);
    EXPECT_TRUE(enabled(CPE_AddMergeFilesDlg::kIdMoveUp));
    EXPECT_TRUE(enabled(CPE_AddMergeFilesDlg::kIdMoveDown));

    // A file already in the list.
    program.Prompter().clear();
    program.Prompter().answerOpenFile({files[2]});
    dialog.OnAddFiles();
    EXPECT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("This file already exists, there is no need to choose it again."));
    EXPECT_EQ(program.Prompter().last().caption, QStringLiteral("Bates Numbering"));

    // Three wrong passwords refuse the file.
    const QString locked = pdf(QStringLiteral("locked.pdf"), 1, 100, QStringLiteral("pw"));
    // The steps are needed from here on because the password prompts open as dialogs of their own.
    DialogSteps steps;
    for (int i = 0; i < 3; ++i)
        steps.steps.push_back(DialogSteps::password(QStringLiteral("nope")));
    program.Prompter().answerOpenFile({locked});
    dialog.OnAddFiles();
    EXPECT_EQ(steps.shown.size(), 3);
    // The refused file leaves no row behind.
    EXPECT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("You have no permissions to access the document."));

    // A folder adds its supported files, those of subfolders too.
    QDir().mkpath(program.Folder() + QStringLiteral("/tree/sub"));
    const QString deep = pdf(QStringLiteral("tree/sub/deep.pdf"), 1, 150);
    // A folder is filtered by file type: this file is passed over, so the list grows from 5 rows
    // to 6 and not to 7.
    write(QStringLiteral("tree/skip.xyz"), "x");
    program.Prompter().answerFolder(program.Folder() + QStringLiteral("/tree"));
    dialog.OnAddFolder();
    ASSERT_EQ(list->topLevelItemCount(), 6);
    EXPECT_EQ(list->RowPath(5), deep);
    // The keys: Up runs Move Up, Delete removes.
    list->clearSelection();
    list->topLevelItem(5)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->RowPath(4), deep);
    // The selection moved along with the row, otherwise Delete would take away another file.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->topLevelItemCount(), 5);
    EXPECT_FALSE(list->IsFileInList(deep));

    // Removing every row but one, then the last: nothing selected, OK stays.
    list->selectAll();
    list->topLevelItem(0)->setSelected(false);
    dialog.OnRemove();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The dialog selects the one remaining row itself, which is why the second OnRemove() has
    // something to remove.
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    dialog.OnRemove();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    for (int id : {CPE_AddMergeFilesDlg::kIdMoveUp, CPE_AddMergeFilesDlg::kIdMoveDown,
             CPE_AddMergeFilesDlg::kIdRemove})
        EXPECT_FALSE(enabled(id)) << id;
    // OK differs from a newly opened dialog here: once enabled, it stays enabled even when the
    // list is empty again.
    EXPECT_TRUE(enabled(1));
    // The name has 30 characters; the message keeps the first 20 and adds three dots.
    EXPECT_EQ(CPDE_MergePasswordDlg::MessageFor(QStringLiteral("a-very-long-file-name-here.pdf")),
        QStringLiteral("'a-very-long-file-nam...' is protected. A password is needed to open "
                       "this file."));
}

}  // namespace
