// Pages > Split Document in the running program: the dialog, the splitter's parts, names,
// refusals, stops and reports, and the attachments warning.
#include "dialog_script.h"
#include "program_fixture.h"

#include "editing/cmdlg_edits.h"
#include "editing/cmdlg_spin_edit.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pages/po_mgr.h"
#include "pages/split/po_split_dlg.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/progress.h"
#include "ui/tool_pane.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <vector>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::platform::PromptKind;
using qx::test::DialogScript;
using qx::test::ProgramFixture;

// Reads the progress window's text while the job pumps messages, and presses its cancel once
// the text holds `cancelAt`.
class ProgressWatch : public QObject {
public:
    // Without `cancelAt` the watch records texts and presses nothing. It must be made before the
    // split starts and outlive it.
    explicit ProgressWatch(QString cancelAt = {})
        : m_cancelAt(std::move(cancelAt))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(0);
    }
    // Each different text once, in the order first seen. A text replaced between two ticks is
    // missed.
    QStringList texts;

private:
    void look()
    {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* progress = dynamic_cast<CPE_ProgressCtrl*>(w);
            if (!progress || !progress->Label())
                continue;
            const QString text = progress->Label()->text();
            // The timer sees the same text on many ticks, so repeats are skipped.
            if (!text.isEmpty() && !texts.contains(text))
                texts << text;
            // The check for an empty m_cancelAt is needed because contains() is true for an empty
            // string, so a watch that just records would cancel the job at once.
            if (!m_cancelAt.isEmpty() && text.contains(m_cancelAt) && !progress->IsStopped())
                progress->OnCancel();
        }
    }
    QString m_cancelAt;
    QTimer m_timer;
};

// Fixture with a ten page report.pdf as the active document. The tests run the real command, and a
// queued step plays the user in the dialog.
class ProgramSplitDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.Start());
        report = program.MakePdf(10, QStringLiteral("report.pdf"));
        ASSERT_TRUE(program.Open(report));
        doc = program.ActiveView()->GetDocFacade();
        // The manager is taken from the running program, so Start() has to come first.
        mgr = program.Host()->GetPOMgr();
        ASSERT_NE(mgr, nullptr);
    }

    QString file(const QString& name) const { return program.Folder() + QLatin1Char('/') + name; }

    // An entry of the split list for a file that is not open.
    FileInfo* entry(const QString& name) const
    {
        // The file is not looked at here, so an entry can name one that does not exist, as the
        // test with missing.pdf does.
        auto* info = new FileInfo;
        info->path = info->sourcePath = file(name);
        info->fileName = name;
        info->folder = program.Folder() + QLatin1Char('/');
        info->extension = QStringLiteral("pdf");
        return info;
    }

    // The step that sets the page count, lets `edit` change the dialog and presses OK.
    static std::function<void(QDialog*)> splitStep(
        int pages, std::function<void(CPDE_POSplitDlg&)> edit = {})
    {
        // The step runs after this function has returned, so both values are captured by copy. A
        // failed ASSERT leaves just the step, not the test that queued it.
        return [pages, edit](QDialog* d) {
            auto* dlg = dynamic_cast<CPDE_POSplitDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            // The default `edit` is an empty function, and calling it would throw.
            if (edit)
                edit(*dlg);
            // The page count is set after `edit`, so it is `pages` that counts, whatever `edit`
            // did to that box.
            dlg->PageCountEdit()->GetEdit()->setText(QString::number(pages));
            DialogScript::findById<QPushButton>(d, 1)->click();
        };
    }

    // Queues the step, clears the old messages and runs the command. The result is 1 once the job
    // has run, even if it refused files or was cancelled on the way; tests that leave the dialog
    // by cancel get 0.
    BOOL split(int pages, std::function<void(CPDE_POSplitDlg&)> edit = {})
    {
        script.steps.push_back(splitStep(pages, std::move(edit)));
        program.Prompter().clear();
        return mgr->SplitDocument();
    }

    QStringList messages() const
    {
        QStringList out;
        for (const auto& r : program.Prompter().records(PromptKind::MessageBox))
            out << r.text;
        return out;
    }

    // Page count of a written part (-1 when it does not open); every part passes qpdf --check.
    static int partPages(const QString& path)
    {
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0)
            << path.toStdString();
        qx::pdfcore::OpenResult r = Document::open(path);
        return r ? r.document.pageCount() : -1;
    }

    QStringList partsIn(const QString& folder, const QString& pattern = QStringLiteral("*_*.pdf"))
    {
        // The default pattern finds the written parts by their underscore. The source files of
        // these tests have none in their names, so they stay out of the list.
        return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
    }

    ProgramFixture program;
    DialogScript script;
    QString report;
    IPDE_PEDocument* doc = nullptr;
    IReader_PageOrganizeMgr* mgr = nullptr;
};

TEST_F(ProgramSplitDocument, ToolPaneButtonSplitsTenPagesIntoFourFilesBesideTheSource)
{
    IPDE_Undo* undo = GetUndoInterface(program.Host());
    ASSERT_NE(undo, nullptr);
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    ASSERT_NE(pane, nullptr);
    CPE_ToolBtn* head = pane->FindButton("Pages");
    ASSERT_NE(head, nullptr);
    // The click on the Pages head is followed by an event run, so the button looked up next can be
    // clicked at its place in the pane.
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, head->rect.center());
    ProgramFixture::ProcessEvents();
    CPE_ToolBtn* button = pane->FindButton("SplitDocument");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->QueryEnabled());

    ProgressWatch watch;
    // The step must wait before the click, since the click leads into the modal dialog.
    script.steps.push_back(splitStep(3));
    program.Prompter().clear();
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, button->rect.center());
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(script.steps.empty());

    // Ten pages at three a part leave one page for the fourth part, and no fifth file may appear.
    const int expected[] = {3, 3, 3, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(partPages(file(QStringLiteral("report_Part%1.pdf").arg(i + 1))), expected[i]);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("report_Part5.pdf"))));
    EXPECT_TRUE(watch.texts.contains(QStringLiteral("Spliting report.pdf (1 of 1)")))
        << watch.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages(),
        (QStringList {QStringLiteral("\"report.pdf\" has been split into 4 files successfully.")}));
    // The source is unchanged.
    EXPECT_EQ(doc->GetPageCount(), 10);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ProgramSplitDocument, OutputNamesFollowTheOptions)
{
    // Neither of the two folder levels exists yet; the splitter has to make both.
    const QString deep = file(QStringLiteral("out/deep/"));
    const struct {
        const char* name;
        // An empty function means that the case keeps the dialog's defaults.
        std::function<void(SplitOutputOptions&)> edit;
        QString folder;
        QStringList parts;
    } cases[] = {
        {"defaults", {}, program.Folder(),
            {"report_Part1.pdf", "report_Part2.pdf", "report_Part3.pdf"}},
        {"no label, no separator", [](SplitOutputOptions& o) { o.useLabel = o.useSeparator = 0; },
            program.Folder(), {"report1.pdf", "report2.pdf", "report3.pdf"}},
        {"label before",
            [](SplitOutputOptions& o) {
                // Mode 1 puts label and number before the name: "Vol", 1, "-" and "report" make
                // Vol1-report.pdf.
                o.labelMode = 1;
                o.label = QStringLiteral("Vol");
                o.separator = QStringLiteral("-");
            },
            program.Folder(), {"Vol1-report.pdf", "Vol2-report.pdf", "Vol3-report.pdf"}},
        {"output folder made on the way",
            [deep](SplitOutputOptions& o) {
                o.sameFolder = 0;
                o.outputFolder = deep;
            },
            deep, {"report_Part1.pdf", "report_Part2.pdf", "report_Part3.pdf"}},
    };
    // The cases count on fresh options for each split: the third needs the label that the second
    // switched off and does not switch it on itself.
    for (const auto& c : cases) {
        ASSERT_EQ(split(4,
                      [&](CPDE_POSplitDlg& dlg) {
                          if (c.edit)
                              c.edit(dlg.Options());
                      }),
            1)
            << c.name;
        QStringList written;
        // The source lies in the same folder as the parts in three of the cases, so it is left
        // out.
        for (const QString& name : QDir(c.folder).entryList({QStringLiteral("*.pdf")}, QDir::Files))
            if (name != QLatin1String("report.pdf"))
                written << name;
        written.sort();
        EXPECT_EQ(written, c.parts) << c.name;
        const int pages[] = {4, 4, 2};
        // The bound of 3 keeps the index inside `pages` if too many files were written; the
        // comparison above has reported that already.
        for (int i = 0; i < written.size() && i < 3; ++i) {
            const QString path = QDir(c.folder).filePath(written[i]);
            EXPECT_EQ(partPages(path), pages[i]) << c.name;
            // The parts are removed so the next case does not list them as its own.
            QFile::remove(path);
        }
    }
}

TEST_F(ProgramSplitDocument, UnsavedDocumentWritesIntoTheChosenFolderWithAnEmptyStem)
{
    qx::pdfcore::OpenResult source = Document::open(program.MakePdf(3, QStringLiteral("src.pdf")));
    ASSERT_TRUE(source);
    // This document comes from memory and has no file, so there is no folder beside a source and
    // no file name to build on.
    IPDE_PEDocument* unsaved =
        program.Host()->OpenDocumentFromPDFDoc(&source.document, QStringLiteral("Untitled"));
    ASSERT_NE(unsaved, nullptr);
    // SplitDocument works on the active document, so the test waits until the new one has taken
    // over from report.pdf.
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return program.Host()->GetActiveDocument() == unsaved; }));
    const QString chosen = file(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    script.steps.push_back(splitStep(2));
    program.Prompter().clear();
    program.Prompter().answerFolder(chosen);
    ASSERT_EQ(mgr->SplitDocument(), 1);
    const auto folders = program.Prompter().records(PromptKind::Folder);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(
        folders[0].caption.startsWith(QStringLiteral("Select folder for splitted files of ")))
        << folders[0].caption.toStdString();
    // The stem is empty, and what is left of each name is the separator, the label and the number.
    EXPECT_EQ(QDir(chosen).entryList(QDir::Files), (QStringList {"_Part1.pdf", "_Part2.pdf"}));
    EXPECT_EQ(partPages(chosen + QStringLiteral("/_Part1.pdf")), 2);
    EXPECT_EQ(partPages(chosen + QStringLiteral("/_Part2.pdf")), 1);
}

TEST_F(ProgramSplitDocument, PartCountsAndRefusals)
{
    // P = N + 1: N pages, then one.
    ASSERT_EQ(split(9), 1);
    EXPECT_EQ(partPages(file(QStringLiteral("report_Part1.pdf"))), 9);
    EXPECT_EQ(partPages(file(QStringLiteral("report_Part2.pdf"))), 1);
    // Both parts go away, or the check after the next refusal would find them and take them for
    // new ones.
    QFile::remove(file(QStringLiteral("report_Part1.pdf")));
    QFile::remove(file(QStringLiteral("report_Part2.pdf")));

    // P = N is refused, naming N.
    ASSERT_EQ(split(10), 1);
    EXPECT_EQ(messages(),
        (QStringList {
            QStringLiteral("\"report.pdf\" can't be split, because it has less than 10 pages.")}));
    EXPECT_TRUE(partsIn(program.Folder()).isEmpty());

    // Three files of 5, 2 and 1 pages, two pages a part: the short ones are refused together.
    program.MakePdf(5, QStringLiteral("five.pdf"));
    program.MakePdf(2, QStringLiteral("two.pdf"));
    program.MakePdf(1, QStringLiteral("one.pdf"));
    ASSERT_TRUE(program.Open(file(QStringLiteral("five.pdf"))));
    // Taken after five.pdf is open, so the later comparison covers just the files the splitter
    // opens for itself.
    const int open = program.Host()->CountDocuments();
    ASSERT_EQ(split(2,
                  [&](CPDE_POSplitDlg& dlg) {
                      dlg.Files().append(entry(QStringLiteral("two.pdf")));
                      dlg.Files().append(entry(QStringLiteral("one.pdf")));
                  }),
        1);
    // two.pdf has exactly as many pages as a part and is refused like the shorter one.pdf. Both
    // names go into one message, and five.pdf is the 1 of 3 in the summary.
    EXPECT_EQ(messages(),
        (QStringList {QStringLiteral("\"two.pdf\", \"one.pdf\" can't be split. 2 "),
            QStringLiteral("1 of 3 files have been split successfully.\n")}));
    EXPECT_EQ(partsIn(program.Folder()),
        (QStringList {"five_Part1.pdf", "five_Part2.pdf", "five_Part3.pdf"}));
    EXPECT_EQ(partPages(file(QStringLiteral("five_Part3.pdf"))), 1);
    // What the splitter opened it closed again.
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.Host()->CountDocuments() == open; }));
}

TEST_F(ProgramSplitDocument, ExistingTargetsStopTheJobOrAreReplaced)
{
    const QString second = file(QStringLiteral("report_Part2.pdf"));
    // The file in the way has one page, while the part that belongs there has four. The page count
    // therefore tells whether it was replaced.
    ASSERT_TRUE(QFile::copy(program.MakePdf(1, QStringLiteral("single.pdf")), second));
    ASSERT_EQ(split(4), 1);
    EXPECT_EQ(partPages(file(QStringLiteral("report_Part1.pdf"))), 4);
    EXPECT_EQ(partPages(second), 1);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("report_Part3.pdf"))));
    EXPECT_EQ(messages(),
        (QStringList {
            QStringLiteral("\"%1\" The file name is exist. Please rename the file and try "
                           "again.")
                .arg(second)}));

    // Part 1 from the first run is still there too, so this run has to replace two files before it
    // writes the third.
    ASSERT_EQ(split(4, [](CPDE_POSplitDlg& dlg) { dlg.Options().noOverwrite = 0; }), 1);
    EXPECT_EQ(partPages(second), 4);
    EXPECT_EQ(partPages(file(QStringLiteral("report_Part3.pdf"))), 2);
    EXPECT_EQ(messages(),
        (QStringList {QStringLiteral("\"report.pdf\" has been split into 3 files successfully.")}));
}

TEST_F(ProgramSplitDocument, CancelInTheSecondFileKeepsTheWrittenParts)
{
    program.MakePdf(6, QStringLiteral("b.pdf"));
    program.MakePdf(6, QStringLiteral("c.pdf"));
    const int open = program.Host()->CountDocuments();
    // The text of the second file's progress triggers the cancel, so the first file is finished by
    // then.
    ProgressWatch watch(QStringLiteral("(2 of 3)"));
    ASSERT_EQ(split(2,
                  [&](CPDE_POSplitDlg& dlg) {
                      dlg.Files().append(entry(QStringLiteral("b.pdf")));
                      dlg.Files().append(entry(QStringLiteral("c.pdf")));
                  }),
        1);
    EXPECT_EQ(messages(),
        (QStringList {QStringLiteral("The operation is canceled by user."),
            QStringLiteral("1 of 3 files have been split successfully.\n")}));
    QStringList expected;
    // Ten pages at two a part make five files, and the cancel must leave them all.
    for (int i = 1; i <= 5; ++i)
        expected << QStringLiteral("report_Part%1.pdf").arg(i);
    EXPECT_EQ(partsIn(program.Folder(), QStringLiteral("report_*.pdf")), expected);
    // b.pdf would make three parts. The part in work when the cancel came is completed and kept,
    // and the next is not begun.
    EXPECT_EQ(partsIn(program.Folder(), QStringLiteral("b_*.pdf")), (QStringList {"b_Part1.pdf"}));
    EXPECT_TRUE(partsIn(program.Folder(), QStringLiteral("c_*.pdf")).isEmpty());
    EXPECT_EQ(partPages(file(QStringLiteral("b_Part1.pdf"))), 2);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.Host()->CountDocuments() == open; }));
}

TEST_F(ProgramSplitDocument, UnsafeNamesAndUnopenableFilesAreReportedNotWritten)
{
    // A label holding a folder separator would write outside the output folder.
    ASSERT_EQ(
        split(4, [](CPDE_POSplitDlg& dlg) { dlg.Options().label = QStringLiteral("../x"); }), 1);
    // The name is put together as report, "_", "../x" and 1, and the message shows it as it would
    // have been used.
    EXPECT_EQ(messages(),
        (QStringList {
            QStringLiteral("\"%1\" Files can not be overwritten. Please try saving with a "
                           "different file name.")
                .arg(file(QStringLiteral("report_../x1.pdf")))}));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("x1.pdf"))));
    EXPECT_TRUE(partsIn(program.Folder()).isEmpty());

    // A listed file that neither opens nor is open is refused and named; the rest is split.
    ASSERT_EQ(split(4,
                  [&](CPDE_POSplitDlg& dlg) {
                      dlg.Files().append(entry(QStringLiteral("missing.pdf")));
                  }),
        1);
    const QStringList shown = messages();
    ASSERT_GE(shown.size(), 2);
    EXPECT_TRUE(
        shown.contains(QStringLiteral("\"missing.pdf\" is not found or could not be opened.")))
        << shown.join(QLatin1Char('|')).toStdString();
    // The file that could not be opened still counts in the total, so one of two was split, into
    // parts of 4, 4 and 2 pages.
    EXPECT_EQ(shown.last(), QStringLiteral("1 of 2 files have been split successfully.\n"));
    EXPECT_EQ(partsIn(program.Folder(), QStringLiteral("report_*.pdf")).size(), 3);
}

TEST_F(ProgramSplitDocument, SecuredEntriesAreConfirmedOneByOne)
{
    // The line break inside the sentence belongs to the program's text and must stay for the
    // comparison to hold.
    const QString secured = QStringLiteral(
        "At least one of the documents in this list is secured. The new document \nwill not "
        "contain these security settings. Select OK to continue.");
    program.MakePdf(4, QStringLiteral("s1.pdf"));
    program.MakePdf(4, QStringLiteral("s2.pdf"));
    const auto addSecured = [&](CPDE_POSplitDlg& dlg) {
        for (const char* name : {"s1.pdf", "s2.pdf"}) {
            FileInfo* info = entry(QString::fromLatin1(name));
            // The files themselves are plain; a password in the entry is what makes the dialog
            // treat it as secured.
            info->permissionsPassword = "owner";
            dlg.Files().append(info);
        }
    };
    // Cancel at the first question keeps the dialog open: nothing is split.
    script.steps.push_back([&](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POSplitDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        addSecured(*dlg);
        program.Prompter().answerMessageBox(qx::platform::IDCANCEL);
        DialogScript::findById<QPushButton>(d, 1)->click();
        // The click on OK has returned with the dialog still open. It must then be rejected here,
        // or SplitDocument would wait for it without end.
        EXPECT_TRUE(d->isVisible());
        d->reject();
    });
    program.Prompter().clear();
    EXPECT_EQ(mgr->SplitDocument(), 0);
    // One message shows that the cancel ended the questions before s2.pdf was asked about.
    EXPECT_EQ(messages(), (QStringList {secured}));
    EXPECT_TRUE(partsIn(program.Folder()).isEmpty());

    // OK to both questions splits all three files.
    script.steps.push_back(splitStep(2, addSecured));
    program.Prompter().clear();
    // One answer for each secured entry. report.pdf has no password set by the test and raises no
    // question.
    program.Prompter().answerMessageBox(qx::platform::IDOK);
    program.Prompter().answerMessageBox(qx::platform::IDOK);
    ASSERT_EQ(mgr->SplitDocument(), 1);
    const QStringList shown = messages();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.mid(0, 2), (QStringList {secured, secured}));
    EXPECT_EQ(shown.last(), QStringLiteral("3 of 3 files have been split successfully.\n"));
}

TEST_F(ProgramSplitDocument, AttachmentWarningRemembersDoNotShowEvenAfterCancel)
{
    // The pages are first made under another name, so att.pdf can be written fresh with the
    // attachment in it.
    qx::pdfcore::OpenResult r = Document::open(program.MakePdf(4, QStringLiteral("att.src")));
    ASSERT_TRUE(r);
    Document& d = r.document;
    // The array holds a name and its file entry in turn. An empty dictionary is enough, as the
    // test needs an attachment that is listed, not one that can be read.
    Object names = Object::newArray(d);
    names.append(Object::string("a.txt"));
    names.append(Object::newDictionary(d));
    Object tree = Object::newDictionary(d);
    tree.set("Names", names);
    Object catalogNames = Object::newDictionary(d);
    catalogNames.set("EmbeddedFiles", tree);
    qx::pdfcore::catalog(d).set("Names", catalogNames);
    const QString path = file(QStringLiteral("att.pdf"));
    qx::pdfcore::saveToFile(d, path);
    ASSERT_TRUE(program.Open(path));

    IReader_RegistryManager* settings = program.Host()->GetRegistryManager();
    ASSERT_NE(settings, nullptr);
    // Reads the stored setting anew on each call, so it can be checked while the prompt is still
    // open.
    const auto answer = [&] {
        return settings->GetProfileString(
            QStringLiteral("PageOrganizer"), QStringLiteral("ShowWarning"), QString());
    };
    script.steps.push_back([&](QDialog* dlg) {
        auto* prompt = dynamic_cast<CPDE_POPromptDlg*>(dlg);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(answer(), QStringLiteral("Yes"));  // written at once when shown
        prompt->DontShowCheck()->click();
        // The click alone stores the choice, before the prompt is closed, which is why the cancel
        // that follows cannot undo it.
        EXPECT_EQ(answer(), QStringLiteral("No"));
        dlg->reject();
    });
    EXPECT_EQ(mgr->SplitDocument(), 0);
    EXPECT_TRUE(script.steps.empty());
    EXPECT_EQ(answer(), QStringLiteral("No"));

    // The next split goes straight to the dialog and reports the attachments.
    ASSERT_EQ(split(2), 1);
    EXPECT_EQ(messages(),
        (QStringList {QStringLiteral("\"att.pdf\" contains attachments. Attachments will not be "
                                     "copied into the newly created files."),
            QStringLiteral("\"att.pdf\" has been split into 2 files successfully.")}));
    EXPECT_EQ(partPages(file(QStringLiteral("att_Part1.pdf"))), 2);
}

}  // namespace
