// The Bates numbering batch run: result names from the output options and the Bates numbers,
// the log "Bates.log", the files left out (wrong password, unparsable, not converted) each named
// with its reason and a missing password asked for, kind 1 and
// kind 2 errors, writing in place, Cancel in the progress window, open documents in the batch
// and the remove run; the "Output Options", "Warnings and Errors" and "Open PDF Files"
// dialogs; the file list's checks, duplicate message, open files, move buttons and removal.
#include "pd_test_support.h"

#include "dialog_script.h"
#include "interop.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "pagedesign/pd_batch_dialogs.h"
#include "pagedesign/pd_batch_job.h"
#include "pagedesign/pd_file_list_dialog.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_hf_settings.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "ui/progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace {

using namespace qx::pagedesign;
using namespace qx::pagedesign::test;
using qx::platform::PromptKind;
using qx::test::DialogScript;
using qx::test::ProgramFixture;

class BatesBatch : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use `module` without
    // checking it again.
    void SetUp() override
    {
        ASSERT_TRUE(program.Start());
        module =
            dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
        ASSERT_NE(module, nullptr);
        // The header/footer dialog's answer: six-digit Bates numbers from 1 in the right footer.
        SetBatesSettingsRunner(
            [this](CPDE_PD_UIMgr*, IPDE_PEDocument* document, qx::pdfcore::Document* core, QWidget*,
                _tagPDE_PD_HAFSETTINGS& out) {
                // Counted before the answer is chosen, so a cancelled settings dialog counts as
                // well.
                ++dialogRuns;
                // The run hands over its preview either as a document open in the editor or as a
                // core document read from a file. These two flags record which of them came.
                previewOpen = document != nullptr;
                previewCore = core != nullptr;
                // On Cancel `out` is left as it was passed in.
                if (!answerOk)
                    return qx::platform::IDCANCEL;
                out.fontName = QStringLiteral("Helvetica");
                out.fontSize = 14;
                out.footerRight = QStringLiteral("<<Bates Number#6#1>>");
                return qx::platform::IDOK;
            });
    }
    // The runner captures `this` and is kept outside the fixture, so it has to be replaced by an
    // empty one before the fixture goes.
    void TearDown() override { SetBatesSettingsRunner({}); }

    // Creates missing parents too, so a nested name such as "in/sub" works.
    QString folder(const QString& name) const
    {
        const QString path = program.Folder() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }
    // A PDF of `pages` pages written to `path`; the path.
    static QString writePdf(const QString& path, int pages)
    {
        qx::pdfcore::saveToFile(makePdf(pages), path);
        return path;
    }
    // Encrypts the file under its own path, with `password` as the user password and "owner" as
    // the owner password. Callers can go on using the path they passed in.
    static QString encrypt(const QString& plain, const QString& password)
    {
        const QString out = plain + QStringLiteral(".locked.pdf");
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                      {QStringLiteral("--encrypt"), password, QStringLiteral("owner"),
                          QStringLiteral("256"), QStringLiteral("--"), plain, out}),
            0);
        // qpdf wrote to a second file beside the plain one. The plain file is removed first
        // because QFile::rename does not overwrite an existing file.
        QFile::remove(plain);
        QFile::rename(out, plain);
        return plain;
    }
    // Builds the list a run works on. Passwords are matched to paths by position, and a path
    // beyond the end of `passwords` gets an empty one: with two paths and one password, the second
    // entry has none.
    static BatchFileList entriesOf(
        const QStringList& paths, const QList<QByteArray>& passwords = {})
    {
        BatchFileList list;
        for (int i = 0; i < paths.size(); ++i) {
            auto entry = std::make_unique<BatchFileEntry>();
            entry->path = paths[i];
            entry->password = i < passwords.size() ? passwords[i] : QByteArray();
            list.push_back(std::move(entry));
        }
        return list;
    }
    // Texts of the message boxes in the order they were shown, without the folder and file
    // prompts. last() is thus the newest message and size() tells whether a step added one.
    QStringList messages() const
    {
        QStringList out;
        for (const auto& r : program.Prompter().records(PromptKind::MessageBox))
            out << r.text;
        return out;
    }
    // Plain files only, sorted by name. A folder that stands where a result should go does not
    // appear, which the FolderAtTarget case relies on.
    static QStringList files(const QString& path)
    {
        return QDir(path).entryList(QDir::Files, QDir::Name);
    }
    // Empty for a file that can't be opened, so a missing file and an empty one look alike; tests
    // that need the difference check that the file exists.
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // "-" makes pdftotext write to its standard output. The text is empty when the tool can't open
    // the file, for instance for want of a password.
    static QString textOf(const QString& path)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Checks the structure with qpdf and the look with other renderers.
    static void expectWrittenWell(const QString& path)
    {
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0)
            << path.toStdString();
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0, 144)) {
            // `ran` is checked apart from `passed`, so a renderer that isn't there fails the test
            // instead of being passed over.
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    }
    // Runs the add run with the error dialog answered by `onErrors` (closed when not given).
    void runAdd(BatchFileList& list, const BatchOutputOptions& options,
        std::function<void(QDialog*)> onErrors = {})
    {
        // The only dialog expected here is the error list, as the settings are answered by the
        // runner. Without errors the step is not used and the count below stays 0.
        DialogScript script;
        script.steps.push_back([&](QDialog* d) {
            if (onErrors)
                onErrors(d);
            // Accepting comes after the callback, which needs the tree while the dialog is still
            // up.
            d->accept();
        });
        // Returns when the whole batch is done, message box included, so callers can check the
        // results right away. The list is passed by reference and the run empties it.
        RunAddBatesNumbering(module->GetUIMgr(), list, options, program.MainFrame());
        // Set anew by each call, so it speaks of the last run alone.
        errorDialogs = int(script.shown.count("CPDE_PDErrorDlg"));
    }

    ProgramFixture program;
    // Belongs to the program; the fixture only looks it up.
    CPDE_PageDesignModule* module = nullptr;
    // Goes up once per batch and not once per file.
    int dialogRuns = 0;
    // False makes the settings answer Cancel, for the runs that follow until it is changed.
    bool answerOk = true;
    // True when the last settings call got a document that is open in the editor.
    bool previewOpen = false;
    // True when the last settings call got a core document.
    bool previewCore = false;
    // Number of error dialogs in the last runAdd: 0 or 1, since one dialog lists all errors of a
    // run.
    int errorDialogs = 0;
};

// Needs no program, as the target path is worked out from the strings alone. "/in/report.pdf" with
// folder "/out", prefix "B_" and suffix "_x" becomes "/out/" + "B_" + "report" + "_x" + ".pdf".
TEST(BatesBatchNames, TargetsComeFromTheFolderPrefixSuffixAndTheNameWithoutExtension)
{
    // The rows hold the edge cases: a folder ending in a slash gets no second one, an empty folder
    // means the source's own, only the last extension is cut ("notes.old.pdf" keeps ".old"), the
    // leading dot of ".hidden" does not start an extension, and the result ends in lower-case
    // ".pdf" whatever the source had.
    struct Case {
        const char* source;
        const char* folder;
        const char* prefix;
        const char* suffix;
        const char* target;
    } cases[] = {
        {"/in/report.pdf", "/out", "B_", "_x", "/out/B_report_x.pdf"},
        {"/in/Report.PDF", "/out/", "", "", "/out/Report.pdf"},
        {"/in/notes.old.pdf", "", "", "", "/in/notes.old.pdf"},
        {"/in/.hidden", "", "", "", "/in/.hidden.pdf"},
        {"/in/report.docx", "/out", "", "", "/out/report.pdf"},
    };
    for (const Case& c : cases) {
        BatchOutputOptions options;
        options.targetFolder = QString::fromUtf8(c.folder);
        options.namePrefix = QString::fromUtf8(c.prefix);
        options.nameSuffix = QString::fromUtf8(c.suffix);
        EXPECT_EQ(CPDE_PDBatchJobMgr::MakeTargetPath(QString::fromUtf8(c.source), options),
            QString::fromUtf8(c.target))
            << c.source;
    }
    // A name without a dot has nothing to strip and comes back whole.
    EXPECT_EQ(CPDE_PDBatchJobMgr::StripExtension(QStringLiteral("a")), QStringLiteral("a"));
}

// One counter runs through the batch: 3, 2 and 4 pages take 1-3, 4-5 and 6-9. The result names,
// the log and the page text must all tell the same ranges.
TEST_F(BatesBatch, NumbersContinueFromFileToFileAndNameTheResultsAndTheLog)
{
    const QString in = folder(QStringLiteral("in"));
    const QString out = folder(QStringLiteral("out"));
    const QString log = folder(QStringLiteral("log"));
    BatchFileList list = entriesOf({writePdf(in + QStringLiteral("/a.pdf"), 3),
        writePdf(in + QStringLiteral("/b.pdf"), 2), writePdf(in + QStringLiteral("/c.pdf"), 4)});
    const QByteArray sourceBytes = bytesOf(in + QStringLiteral("/a.pdf"));
    BatchOutputOptions options;
    options.targetFolder = out;
    options.logFolder = log;
    // The result takes its first and last number as its name, so the names a, b and c don't appear
    // in the target folder.
    options.nameFromBates = 1;
    runAdd(list, options);

    // The settings are asked for once and hold for all three files.
    EXPECT_EQ(dialogRuns, 1);
    // None of the files is open in the editor, so the preview is a core document.
    EXPECT_TRUE(previewCore);
    // The run takes the entries over and leaves the caller's list empty.
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(errorDialogs, 0);
    EXPECT_EQ(messages().last(),
        QStringLiteral("Bates Number has been successfully applied to 3 of 3 PDF file."));
    EXPECT_EQ(files(out),
        QStringList({QStringLiteral("000001-000003.pdf"), QStringLiteral("000004-000005.pdf"),
            QStringLiteral("000006-000009.pdf")}));
    // A log line is the result's name, four spaces, the first number, a tab, the last number and a
    // carriage return with line feed.
    const QString expectedLog = QStringLiteral(
        "000001-000003.pdf    000001\t000003\r\n000004-000005.pdf    000004\t000005\r\n"
        "000006-000009.pdf    000006\t000009\r\n");
    const QByteArray logBytes = bytesOf(log + QStringLiteral("/Bates.log"));
    // Fatal, because a log that could not be read gives an empty array and the comparisons below
    // would only repeat that.
    ASSERT_GE(logBytes.size(), 2);
    EXPECT_EQ(logBytes.left(2), QByteArray("\xFF\xFE", 2));
    // The whole file is compared, so an extra line, another order or a second byte-order mark
    // would fail.
    EXPECT_EQ(logBytes, QByteArray("\xFF\xFE", 2) + qx::platform::toUtf16Le(expectedLog));
    // The sources are as they were; each result shows its numbers at the foot of its pages.
    EXPECT_EQ(bytesOf(in + QStringLiteral("/a.pdf")), sourceBytes);
    const QString third = out + QStringLiteral("/000006-000009.pdf");
    const QString text = textOf(third);
    // The last file is the telling one: its numbers are right only if the pages of both files
    // before it were counted.
    for (const char* number : {"000006", "000007", "000008", "000009"})
        EXPECT_TRUE(text.contains(QLatin1String(number))) << number;
    for (const QString& name : files(out))
        expectWrittenWell(out + u'/' + name);
}

// Each row numbers three files, other, report and third, and the trouble, if there is any, is with
// report in the middle. That shows that the run goes on after a file it has to leave out.
TEST_F(BatesBatch, PrefixSuffixOverwriteAndPasswordsDecideWhatIsWrittenAndCounted)
{
    struct Case {
        const char* what;
        const char* prefix;
        const char* suffix;
        int overwrite;
        bool existing;         // a result of report.pdf is already in the target folder
        const char* password;  // of report.pdf: right "pw", wrong "no"
        QStringList written;
        const char* summary;
        int errorKind;  // of the one error, 0 for none
    } cases[] = {
        {"prefix and suffix", "B_", "_x", 1, false, nullptr,
            {"B_other_x.pdf", "B_report_x.pdf", "B_third_x.pdf"}, "3 of 3", 0},
        {"overwrite off", "", "", 0, true, nullptr, {"other.pdf", "report.pdf", "third.pdf"},
            "2 of 3", 1},
        {"right password", "", "", 1, false, "pw", {"other.pdf", "report.pdf", "third.pdf"},
            "3 of 3", 0},
        {"wrong password", "", "", 1, false, "no", {"other.pdf", "third.pdf"}, "2 of 3", 3},
    };
    // The cases share one program and its folder, so the run number gives each its own "in" and
    // "out"; results of an earlier case would spoil the file lists.
    int run = 0;
    for (const Case& c : cases) {
        const QString in = folder(QStringLiteral("in%1").arg(run));
        // The number goes up here, after both folder names have used the same value.
        const QString out = folder(QStringLiteral("out%1").arg(run++));
        const QString report = writePdf(in + QStringLiteral("/report.pdf"), 2);
        // The file is always locked with "pw"; what varies is the password handed over with the
        // entry, "pw" or "no".
        if (c.password)
            encrypt(report, QStringLiteral("pw"));
        if (c.existing)
            writePdf(out + QStringLiteral("/report.pdf"), 1);
        // Empty when no result was there beforehand; used below only in the case with overwriting
        // off.
        const QByteArray existingBytes = bytesOf(out + QStringLiteral("/report.pdf"));
        // The passwords go by position: the first is empty for other.pdf, the second is for
        // report.pdf, and third.pdf has no counterpart and gets an empty one.
        BatchFileList list = entriesOf({writePdf(in + QStringLiteral("/other.pdf"), 1), report,
                                           writePdf(in + QStringLiteral("/third.pdf"), 1)},
            {QByteArray(), c.password ? QByteArray(c.password) : QByteArray()});
        BatchOutputOptions options;
        options.targetFolder = out;
        options.namePrefix = QString::fromUtf8(c.prefix);
        options.nameSuffix = QString::fromUtf8(c.suffix);
        options.overwrite = c.overwrite;
        QStringList errorLines;
        // Flattens the error tree into lines, each heading followed by its children, so that one
        // comparison covers texts, nesting order and number of entries.
        runAdd(list, options, [&](QDialog* d) {
            auto* tree = static_cast<CPDE_PDErrorDlg*>(d)->Tree();
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* root = tree->topLevelItem(i);
                errorLines << root->text(0);
                for (int k = 0; k < root->childCount(); ++k)
                    errorLines << root->child(k)->text(0);
            }
        });
        // With overwriting off report.pdf is listed although it was not written: it is the file
        // put there before the run. The summary of 2 of 3 and the byte comparison below tell the
        // two apart.
        EXPECT_EQ(files(out), c.written) << c.what;
        EXPECT_EQ(messages().last(),
            QStringLiteral("Bates Number has been successfully applied to %1 PDF file.")
                .arg(QLatin1String(c.summary)))
            << c.what;
        // A kind other than 0 means one dialog, whatever the kind is.
        EXPECT_EQ(errorDialogs, c.errorKind ? 1 : 0) << c.what;
        if (c.errorKind == 1) {
            // A refused overwrite gives a heading and three lines below it, whereas a refused
            // password gives a heading with just the file name.
            EXPECT_EQ(errorLines,
                QStringList(
                    {QStringLiteral("Fail to save. Save would require overwriting existing file."),
                        QStringLiteral("report.pdf"), QStringLiteral("Saving"),
                        QStringLiteral("report.pdf")}))
                << c.what;
            // The error alone would not show that the existing file was left as it was.
            EXPECT_EQ(bytesOf(out + QStringLiteral("/report.pdf")), existingBytes);
        }
        if (c.errorKind == 3)
            EXPECT_EQ(errorLines,
                QStringList({QStringLiteral("The password of the document was not given or is "
                                            "wrong."),
                    QStringLiteral("report.pdf")}))
                << c.what;
    }
}

TEST_F(BatesBatch, AMissingTargetFolderIsAKind2ErrorAndWritingInPlaceReplacesTheSource)
{
    const QString in = folder(QStringLiteral("in"));
    const QString a = writePdf(in + QStringLiteral("/a.pdf"), 2);
    const QString b = writePdf(in + QStringLiteral("/b.pdf"), 1);
    // Kept so that the failed run can be shown to have left the source alone.
    const QByteArray before = bytesOf(a);

    // A target folder that is gone: nothing written, the sources untouched.
    BatchFileList list = entriesOf({a, b});
    BatchOutputOptions options;
    // Two levels are missing, and the run is not expected to create them.
    options.targetFolder = program.Folder() + QStringLiteral("/gone/deeper");
    QStringList heads;
    runAdd(list, options, [&](QDialog* d) {
        auto* tree = static_cast<CPDE_PDErrorDlg*>(d)->Tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            heads << tree->topLevelItem(i)->text(0);
            // The same three lines of detail as for a refused overwrite, open from the start so
            // that the user sees them without a click.
            EXPECT_EQ(tree->topLevelItem(i)->childCount(), 3);
            EXPECT_TRUE(tree->topLevelItem(i)->isExpanded());
        }
    });
    // Two files failed for the same reason and still have a heading each; they are not gathered
    // under one.
    EXPECT_EQ(heads.size(), 2);
    for (const QString& head : heads)
        EXPECT_EQ(head,
            QStringLiteral("The file is read-only, or another applicatino is using it. Please "
                           "save the document with a different name."));
    EXPECT_EQ(messages().last(),
        QStringLiteral("Bates Number has been successfully applied to 0 of 2 PDF file."));
    EXPECT_EQ(bytesOf(a), before);

    // No folder, name or suffix, overwrite on: each source is replaced by its numbered result.
    list = entriesOf({a, b});
    // Default options mean no target folder, no prefix or suffix and overwriting allowed, so the
    // target path is the source path.
    runAdd(list, BatchOutputOptions());
    EXPECT_EQ(messages().last(),
        QStringLiteral("Bates Number has been successfully applied to 2 of 2 PDF file."));
    // Nothing else may be left in the folder, such as a helper file used while the source was
    // being replaced.
    EXPECT_EQ(files(in), QStringList({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    // The first file has two pages, 000001 and 000002, so the second file's single page gets
    // 000003.
    EXPECT_TRUE(textOf(a).contains(QStringLiteral("000002")));
    EXPECT_TRUE(textOf(b).contains(QStringLiteral("000003")));
    expectWrittenWell(b);

    // Cancel in the settings dialog runs nothing; a list without a usable entry says so.
    answerOk = false;
    list = entriesOf({a});
    runAdd(list, BatchOutputOptions());
    // The entries are used up even when the settings were cancelled, so a caller has to build the
    // list again for another try.
    EXPECT_TRUE(list.empty());
    // The two messages are the summaries of the runs before; the cancelled run adds none.
    EXPECT_EQ(messages().size(), 2);
    // A lone Word entry marked as converted but without a PDF to number leaves the run nothing to
    // do. The settings answer is still Cancel here, so the message does not depend on an OK.
    BatchFileList converted;
    converted.push_back(std::make_unique<BatchFileEntry>());
    converted.back()->path = in + QStringLiteral("/report.docx");
    converted.back()->converted = 1;
    runAdd(converted, BatchOutputOptions());
    EXPECT_EQ(messages().last(), QStringLiteral("No documents can be handled."));
}

// Makes numbered files with an add run first and then removes from plain files and from numbered
// ones, so that both outcomes of the count are seen.
TEST_F(BatesBatch, TheRemoveRunTakesTheNumbersOffAndLeavesFilesWithoutAlone)
{
    const QString in = folder(QStringLiteral("in"));
    const QString out = folder(QStringLiteral("out"));
    BatchFileList list = entriesOf(
        {writePdf(in + QStringLiteral("/a.pdf"), 2), writePdf(in + QStringLiteral("/b.pdf"), 1)});
    BatchOutputOptions options;
    options.targetFolder = out;
    // The names of the results are used below to find them: 2 pages give 000001-000002 and the
    // single page gives 000003-000003.
    options.nameFromBates = 1;
    runAdd(list, options);
    // Fatal, as the second half of the test opens these two files by name.
    ASSERT_EQ(files(out).size(), 2);

    // Removing from files without numbers, in place: nothing is written, 0 of 2.
    const QByteArray plainBytes = bytesOf(in + QStringLiteral("/a.pdf"));
    list = entriesOf({in + QStringLiteral("/a.pdf"), in + QStringLiteral("/b.pdf")});
    // Removing needs no header/footer settings, and no dialog is scripted for it; only the final
    // message is looked at.
    RunRemoveBatesNumbering(module->GetUIMgr(), list, BatchOutputOptions(), program.MainFrame());
    // A file counts only if numbers were taken off it, so two readable files without any give 0.
    EXPECT_EQ(messages().last(),
        QStringLiteral("Bates Numbering has been successfully removed form 0 of 2 PDF files."));
    // Even with the target in place of the source, a file that had no numbers is not rewritten.
    EXPECT_EQ(bytesOf(in + QStringLiteral("/a.pdf")), plainBytes);

    // Removing from the numbered results into another folder with a suffix.
    const QString cleaned = folder(QStringLiteral("cleaned"));
    list = entriesOf(
        {out + QStringLiteral("/000001-000002.pdf"), out + QStringLiteral("/000003-000003.pdf")});
    BatchOutputOptions removeOptions;
    removeOptions.targetFolder = cleaned;
    // The suffix goes behind the whole old name: "000001-000002" becomes
    // "000001-000002_clean.pdf".
    removeOptions.nameSuffix = QStringLiteral("_clean");
    RunRemoveBatesNumbering(module->GetUIMgr(), list, removeOptions, program.MainFrame());
    EXPECT_EQ(messages().last(),
        QStringLiteral("Bates Numbering has been successfully removed form 2 of 2 PDF files."));
    EXPECT_EQ(files(cleaned),
        QStringList({QStringLiteral("000001-000002_clean.pdf"),
            QStringLiteral("000003-000003_clean.pdf")}));
    const QString first = cleaned + QStringLiteral("/000001-000002_clean.pdf");
    // The text shows that the number is no longer drawn; the count below shows that the form that
    // held it is gone from the page as well.
    EXPECT_FALSE(textOf(first).contains(QStringLiteral("000001")));
    for (int page = 0; page < 2; ++page) {
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(first);
        // Fatal, because the document may be used only after a successful open.
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(countForms(opened.document, page, "BatesN"), 0);
    }
    expectWrittenWell(first);
}

// Four troubles that can't be settled by a password or an option. The first three hit the middle
// file and must leave its neighbours alone; the last hits all three.
TEST_F(BatesBatch, FilesThatCannotBeReadOrWrittenAreLeftOutCountedAndReported)
{
    // Unparsable and WordFile fail on reading, FolderAtTarget and MissingFolder on writing. That
    // is the line between the error kinds 5 and 2 in the table.
    enum Trouble { Unparsable, WordFile, FolderAtTarget, MissingFolder };
    struct Case {
        const char* what;
        Trouble trouble;
        QStringList written;
        const char* summary;
        int errorKind;  // of the one error, 0 for none
    } cases[] = {
        {"not a PDF inside", Unparsable, {"other.pdf", "third.pdf"}, "2 of 3", 5},
        {"a Word file without its PDF", WordFile, {"other.pdf", "third.pdf"}, "2 of 3", 5},
        {"a folder where the result goes", FolderAtTarget, {"other.pdf", "third.pdf"}, "2 of 3", 2},
        {"the target folder is gone", MissingFolder, {}, "0 of 3", 2},
    };
    int run = 0;
    for (const Case& c : cases) {
        const QString in = folder(QStringLiteral("bad_in%1").arg(run));
        const QString out = folder(QStringLiteral("bad_out%1").arg(run++));
        // The default is a good PDF. Only the two reading troubles replace it by a file with other
        // content.
        QString middle = in + QStringLiteral("/report.pdf");
        if (c.trouble == Unparsable || c.trouble == WordFile) {
            if (c.trouble == WordFile)
                middle = in + QStringLiteral("/report.docx");
            QFile file(middle);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The content lacks the "%PDF-" header with which a PDF starts. The Word case uses the
            // same bytes, as the run does not get as far as reading them as a document.
            file.write("PK this is no PDF at all");
        } else {
            writePdf(middle, 2);
        }
        // A folder with the result's name can't be replaced by a file. It does not disturb the
        // list of written files, since files() leaves folders out.
        if (c.trouble == FolderAtTarget)
            QDir().mkpath(out + QStringLiteral("/report.pdf"));
        const QByteArray middleBytes = bytesOf(middle);
        BatchFileList list = entriesOf({writePdf(in + QStringLiteral("/other.pdf"), 1), middle,
            writePdf(in + QStringLiteral("/third.pdf"), 1)});
        // The flag marks the entry as one that came from another format. No converted PDF stands
        // behind it here, so it has to be reported like a damaged file.
        list[1]->converted = c.trouble == WordFile ? 1 : 0;
        BatchOutputOptions options;
        // The folder "out" itself exists, but the target one level below it does not.
        options.targetFolder = c.trouble == MissingFolder ? out + QStringLiteral("/gone") : out;
        QStringList heads;
        runAdd(list, options, [&](QDialog* d) {
            auto* tree = static_cast<CPDE_PDErrorDlg*>(d)->Tree();
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                heads << tree->topLevelItem(i)->text(0);
        });
        EXPECT_EQ(files(out), c.written) << c.what;
        EXPECT_EQ(messages().last(),
            QStringLiteral("Bates Number has been successfully applied to %1 PDF file.")
                .arg(QLatin1String(c.summary)))
            << c.what;
        // Also with the target folder gone, where all three files fail, there is a single dialog.
        EXPECT_EQ(errorDialogs, c.errorKind ? 1 : 0) << c.what;
        if (c.errorKind == 2) {
            // The number of headings differs between the two writing troubles, so the test asks
            // for at least one and checks how each begins.
            EXPECT_FALSE(heads.isEmpty()) << c.what;
            for (const QString& head : heads)
                EXPECT_TRUE(head.startsWith(QStringLiteral("The file is read-only"))) << c.what;
        }
        if (c.errorKind == 5)
            EXPECT_EQ(heads, QStringList({QStringLiteral("not a PDF or corrupted.")})) << c.what;
        // Nothing half-written, the sources as they were.
        EXPECT_EQ(bytesOf(middle), middleBytes) << c.what;
        // The run must not create the missing folder on its own. In the other cases the path was
        // not used, and the check holds there too.
        EXPECT_FALSE(QFileInfo(out + QStringLiteral("/gone")).exists()) << c.what;
        for (const QString& name : files(out))
            EXPECT_EQ(QProcess::execute(
                          QStringLiteral("qpdf"), {QStringLiteral("--check"), out + u'/' + name}),
                0)
                << c.what;
    }
}

// Mixes four files that can be numbered with three that can't, each for another reason, and
// follows the reasons into the error list and the log.
TEST_F(BatesBatch, EveryFileThatCouldNotBeNumberedIsNamedWithItsReasonInTheListAndTheLog)
{
    const QString in = folder(QStringLiteral("six"));
    const QString out = folder(QStringLiteral("six_out"));
    const QString log = folder(QStringLiteral("six_log"));
    const QString locked =
        encrypt(writePdf(in + QStringLiteral("/locked.pdf"), 1), QStringLiteral("pw"));
    const QString asked =
        encrypt(writePdf(in + QStringLiteral("/asked.pdf"), 1), QStringLiteral("pw"));
    // An owner password and no right to change the content.
    const QString restricted = in + QStringLiteral("/restricted.pdf");
    // The plain file is only the source for the restricted copy and does not go into the batch.
    writePdf(in + QStringLiteral("/plain.pdf"), 1);
    // With an empty user password the copy opens without asking, but --modify=none withholds the
    // right to change it. It is therefore refused for its permissions and not for a password.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                  {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                      QStringLiteral("256"), QStringLiteral("--modify=none"), QStringLiteral("--"),
                      in + QStringLiteral("/plain.pdf"), restricted}),
        0);
    const QString notPdf = in + QStringLiteral("/notes.pdf");
    {
        QFile file(notPdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are notes, not a PDF\n");
    }
    // The order matters below: password prompts, reasons and numbers all follow it. The two locked
    // files carry no password, and each is followed by files that must still be numbered.
    BatchFileList list = entriesOf({writePdf(in + QStringLiteral("/a.pdf"), 1), locked, restricted,
        writePdf(in + QStringLiteral("/b.pdf"), 1), notPdf, asked,
        writePdf(in + QStringLiteral("/c.pdf"), 1)});
    BatchOutputOptions options;
    options.targetFolder = out;
    options.logFolder = log;
    // The run asks for the two passwords that did not come with the files: the first is
    // cancelled, the second answered; then the error list closes.
    DialogScript script;
    script.steps.push_back([](QDialog* d) { d->reject(); });
    script.steps.push_back([](QDialog* d) {
        // findChild returns the first line edit in the dialog, which is where the password goes.
        d->findChild<QLineEdit*>()->setText(QStringLiteral("pw"));
        d->accept();
    });
    QStringList lines;
    script.steps.push_back([&](QDialog* d) {
        auto* tree = static_cast<CPDE_PDErrorDlg*>(d)->Tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* root = tree->topLevelItem(i);
            lines << root->text(0);
            for (int k = 0; k < root->childCount(); ++k)
                lines << QStringLiteral("  ") + root->child(k)->text(0);
        }
        d->accept();
    });
    RunAddBatesNumbering(module->GetUIMgr(), list, options, program.MainFrame());
    // Two prompts for two locked files; the restricted file and the notes cause none. The error
    // list comes last, after all files were tried.
    EXPECT_EQ(script.shown,
        QList<QByteArray>({"CPDE_PDPasswordDlg", "CPDE_PDPasswordDlg", "CPDE_PDErrorDlg"}));
    EXPECT_EQ(files(out),
        QStringList({QStringLiteral("a.pdf"), QStringLiteral("asked.pdf"), QStringLiteral("b.pdf"),
            QStringLiteral("c.pdf")}));
    // Numbered are a, b, asked and c; left out are locked, restricted and notes.
    EXPECT_EQ(messages().last(),
        QStringLiteral("Bates Number has been successfully applied to 4 of 7 PDF file."));
    const QString password =
        QStringLiteral("The password of the document was not given or is wrong.");
    const QString restriction = QStringLiteral("You have no permissions to access the document.");
    const QString damaged = QStringLiteral("not a PDF or corrupted.");
    // The reasons stand in the order of the files in the batch.
    EXPECT_EQ(lines,
        QStringList({password, QStringLiteral("  locked.pdf"), restriction,
            QStringLiteral("  restricted.pdf"), damaged, QStringLiteral("  notes.pdf")}));
    // The log names them too, before the files written.
    const QString logText =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(
                               bytesOf(log + QStringLiteral("/Bates.log")).constData() + 2),
            (bytesOf(log + QStringLiteral("/Bates.log")).size() - 2) / 2);
    // The text was read two bytes into the file to pass over the byte-order mark, with the
    // remaining bytes halved to get the number of UTF-16 units. The lines for files left out have
    // a reason where the others have their range, and the lines of the written files follow,
    // beginning with a.pdf.
    EXPECT_TRUE(logText.startsWith(QStringLiteral("locked.pdf    ") + password +
        QStringLiteral("\r\nrestricted.pdf    ") + restriction +
        QStringLiteral("\r\nnotes.pdf    ") + damaged + QStringLiteral("\r\na.pdf    ")))
        << logText.toStdString();
    // The file whose password was asked for is numbered third and keeps its password.
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"),
        {QStringLiteral("-upw"), QStringLiteral("pw"), out + QStringLiteral("/asked.pdf"),
            QStringLiteral("-")});
    // The password given with -upw shows the text, while textOf below, which gives none, must get
    // nothing.
    ASSERT_TRUE(reader.waitForFinished());
    // a.pdf has 000001 and b.pdf 000002, so files that could not be read use up no numbers;
    // otherwise this page would have a higher one.
    EXPECT_TRUE(
        QString::fromUtf8(reader.readAllStandardOutput()).contains(QStringLiteral("000003")));
    EXPECT_TRUE(textOf(out + QStringLiteral("/asked.pdf")).isEmpty());
}

// Presses Cancel in every progress window once `when` holds.
class CancelProgressWhen : public QObject {
public:
    // Polls from a timer, since the run keeps the test function busy until it ends. It works as
    // long as the run lets events through while its progress window is up. The object has to live
    // through the whole run.
    explicit CancelProgressWhen(std::function<bool()> when)
        : m_when(std::move(when))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Asked again at each tick, so the condition may become true in the middle of the run.
            if (!m_when())
                return;
            // The progress window is made by the run and not known to the test, so it is looked
            // for among all widgets of the application. One that is already stopped is passed over
            // and not cancelled twice.
            for (QWidget* w : QApplication::allWidgets())
                if (auto* progress = dynamic_cast<CPE_ProgressCtrl*>(w);
                    progress && !progress->IsStopped()) {
                    progress->OnCancel();
                    ++cancelled;
                }
        });
        // An interval of 0 fires whenever the event loop has handled what was waiting, which
        // leaves as little time as possible between the condition and the Cancel.
        m_timer.start(0);
    }
    // Number of windows cancelled. A test checks it to be sure that Cancel really happened and the
    // run did not simply finish first.
    int cancelled = 0;

private:
    std::function<bool()> m_when;
    QTimer m_timer;
};

// The three files meet three fates: a is numbered but can't be saved, b is written, and c is cut
// off by Cancel. The run still has to end with its summary and its error list.
TEST_F(BatesBatch, CancelInTheProgressWindowKeepsTheFilesWrittenAndStillReports)
{
    const QString in = folder(QStringLiteral("in"));
    const QString out = folder(QStringLiteral("out"));
    // The first file's result is there already and overwriting is off: a kind 1 error.
    writePdf(out + QStringLiteral("/a.pdf"), 1);
    // Pages 2, 2 and 3, so that b would take 000003 and 000004 if a keeps its numbers although its
    // result is refused.
    BatchFileList list = entriesOf({writePdf(in + QStringLiteral("/a.pdf"), 2),
        writePdf(in + QStringLiteral("/b.pdf"), 2), writePdf(in + QStringLiteral("/c.pdf"), 3)});
    BatchOutputOptions options;
    options.targetFolder = out;
    options.overwrite = 0;
    // Cancel while the third file is numbered, once the second is written.
    CancelProgressWhen cancel([&] { return QFileInfo::exists(out + QStringLiteral("/b.pdf")); });
    QStringList heads;
    runAdd(list, options, [&](QDialog* d) {
        auto* tree = static_cast<CPDE_PDErrorDlg*>(d)->Tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            heads << tree->topLevelItem(i)->text(0);
    });
    EXPECT_GE(cancel.cancelled, 1);
    // a.pdf is the file put there beforehand, and nothing of c.pdf may be left.
    EXPECT_EQ(files(out), QStringList({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    // The total stays at 3: files not reached count as not done, and they don't shrink the batch.
    EXPECT_EQ(messages().last(),
        QStringLiteral("Bates Number has been successfully applied to 1 of 3 PDF file."));
    // Cancelling is no error, so c has no heading of its own.
    EXPECT_EQ(heads,
        QStringList(
            {QStringLiteral("Fail to save. Save would require overwriting existing file.")}));
    // The two pages of a used up 000001 and 000002 although saving it was refused. Numbers go with
    // numbering and not with a successful save, unlike for a file that can't be read.
    EXPECT_TRUE(textOf(out + QStringLiteral("/b.pdf")).contains(QStringLiteral("000003")));
    expectWrittenWell(out + QStringLiteral("/b.pdf"));
}

// One document stays open through four runs: to another folder, in place, to a missing folder, and
// in place with its file removed. The later runs work on a document that is already numbered.
TEST_F(BatesBatch, OpenDocumentsAreNumberedInTheEditorSavedAndLeftUnmodified)
{
    const QString in = folder(QStringLiteral("in"));
    const QString out = folder(QStringLiteral("out"));
    const QString a = writePdf(in + QStringLiteral("/a.pdf"), 3);
    const QString b = writePdf(in + QStringLiteral("/b.pdf"), 2);
    ASSERT_TRUE(program.Open(a));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    const QByteArray sourceBytes = bytesOf(a);

    // To another folder: the open document, last in the list, is the settings' preview; its
    // pages carry the numbers, it is saved to the target and no longer counts as changed.
    BatchFileList list = entriesOf({b, a});
    // The document makes this an entry for the editor; without it the run would read the file at
    // `path`. The path is still needed for the name of the target.
    list[1]->document = doc;
    BatchOutputOptions options;
    options.targetFolder = out;
    options.nameFromBates = 1;
    runAdd(list, options);
    // The open document is taken for the preview although a closed file stands before it in the
    // list.
    EXPECT_TRUE(previewOpen);
    EXPECT_EQ(messages().last(),
        QStringLiteral("Bates Number has been successfully applied to 2 of 2 PDF file."));
    // The list order decides the numbers and not what is open: b has 2 pages and takes 1-2, a has
    // 3 and takes 3-5.
    EXPECT_EQ(files(out),
        QStringList({QStringLiteral("000001-000002.pdf"), QStringLiteral("000003-000005.pdf")}));
    // Exactly one per page, so a page numbered twice would fail as well.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(countForms(*doc->GetPDFDocument(), page, "BatesN"), 1) << page;
    // The pages did change, but the result was saved, so closing the document would not ask about
    // it.
    EXPECT_FALSE(doc->IsModified());
    // Saving went to the target folder, and the file the document was opened from keeps its
    // content.
    EXPECT_EQ(bytesOf(a), sourceBytes);
    const QString numbered = out + QStringLiteral("/000003-000005.pdf");
    for (const char* number : {"000003", "000004", "000005"})
        EXPECT_TRUE(textOf(numbered).contains(QLatin1String(number))) << number;
    expectWrittenWell(numbered);

    // In place: the open document is saved over its own file.
    list = entriesOf({a});
    list[0]->document = doc;
    // The entry again carries the document, and with default options its target is the very file
    // it was opened from.
    runAdd(list, BatchOutputOptions());
    EXPECT_EQ(messages().last(),
        QStringLiteral("Bates Number has been successfully applied to 1 of 1 PDF file."));
    EXPECT_NE(bytesOf(a), sourceBytes);
    EXPECT_EQ(errorDialogs, 0);
    expectWrittenWell(a);

    // A save of the open document to a folder that is gone fails: a kind 2 error, not counted.
    {
        list = entriesOf({a});
        list[0]->document = doc;
        BatchOutputOptions gone;
        // "out" exists but "gone" below it does not, the same trouble as for closed files, now met
        // by the editor's own save.
        gone.targetFolder = out + QStringLiteral("/gone");
        QStringList heads;
        runAdd(list, gone, [&](QDialog* d) {
            auto* tree = static_cast<CPDE_PDErrorDlg*>(d)->Tree();
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                heads << tree->topLevelItem(i)->text(0);
        });
        // Searches all the messages so far and not just the last one. No earlier run in this test
        // had this count, so a match can only come from this run.
        EXPECT_TRUE(messages().contains(
            QStringLiteral("Bates Number has been successfully applied to 0 of 1 PDF file.")));
        // Fatal, because heads[0] is read next.
        ASSERT_EQ(heads.size(), 1);
        EXPECT_TRUE(heads[0].startsWith(QStringLiteral("The file is read-only")));
    }
    // In place over its own file that was removed: the open document still reads through the
    // handle it opened the file with, so the file is written anew.
    ASSERT_TRUE(QFile::remove(a));
    list = entriesOf({a});
    list[0]->document = doc;
    runAdd(list, BatchOutputOptions());
    EXPECT_EQ(messages().last(),
        QStringLiteral("Bates Number has been successfully applied to 1 of 1 PDF file."));
    // The file was deleted just above, so its presence shows that this run wrote it.
    ASSERT_TRUE(QFile::exists(a));
    expectWrittenWell(a);
}

// ---- dialogs ----

class BatesDialogs : public BatesBatch {
protected:
    // Ids are the ones the dialogs give their controls; 1 is OK in all the dialogs here.
    template <class T> static T* control(QWidget* dialog, int id)
    {
        return DialogScript::findById<T>(dialog, id);
    }
};

// Checks the two layouts first, then the guards while the user makes choices, and last how the
// choices come back when the dialog is opened with earlier values.
TEST_F(BatesDialogs, OutputOptionsLayoutsOverwriteGuardAndForbiddenCharacters)
{
    // Remove mode: no Bates naming, no log group, 105 pixels shorter.
    int heights[2] = {0, 0};
    // Mode 0 is the add run, mode 1 the remove run; the value also serves as the index into
    // `heights`.
    for (int mode : {0, 1}) {
        CPDE_PDOutputDlg dialog(module->GetUIMgr(), program.MainFrame());
        DialogScript script;
        script.steps.push_back([&](QDialog* d) {
            heights[mode] = d->height();
            // isVisible is true only for a widget on screen, so these checks have to run inside
            // the step, while the dialog is up.
            EXPECT_EQ(control<QRadioButton>(d, 2483)->isVisible(), mode == 0);
            EXPECT_EQ(control<QWidget>(d, 2485)->isVisible(), mode == 0);
            EXPECT_EQ(control<QCheckBox>(d, 2486)->isVisible(), mode == 0);
            if (mode == 0) {
                // No log is written unless the user asks for one, and until then its folder can't
                // be browsed for.
                EXPECT_FALSE(control<QCheckBox>(d, 2486)->isChecked());
                EXPECT_FALSE(control<QPushButton>(d, 2487)->isEnabled());
            }
            d->reject();
        });
        EXPECT_EQ(dialog.DoModal(mode), qx::platform::IDCANCEL);
    }
    // Height in add mode less height in remove mode, the room taken by the groups that are left
    // out.
    EXPECT_EQ(heights[0] - heights[1], 105);

    // Same folder, kept names: unchecking Overwrite is refused; with a prefix it is taken.
    CPDE_PDOutputDlg dialog(module->GetUIMgr(), program.MainFrame());
    // Held by pointer so that this script can be ended before the second one starts; two at a time
    // could both answer the next dialog.
    auto script = std::make_unique<DialogScript>();
    QString desktopShown;
    script->steps.push_back([&](QDialog* d) {
        auto* overwrite = control<QCheckBox>(d, 2484);
        ASSERT_TRUE(overwrite->isChecked());
        // Source folder and kept names mean that each result falls on its own source. With
        // overwriting off nothing could be saved, so the dialog explains this and checks the box
        // again.
        overwrite->click();
        EXPECT_TRUE(overwrite->isChecked());
        EXPECT_TRUE(messages().last().startsWith(
            QStringLiteral("These settings you selected will overwrite existing files.")));
        // The flags hold buttons and icon together, and the mask leaves the icon bits.
        EXPECT_EQ(program.Prompter().last().flags & qx::platform::MB_ICONMASK,
            qx::platform::MB_ICONEXCLAMATION);
        // A colon or a double quote is refused; letters, digits, blanks and dots are taken.
        control<QRadioButton>(d, 2476)->click();
        auto* prefix = control<QLineEdit>(d, 2479);
        ASSERT_TRUE(prefix->isEnabled());
        // The keys are sent to the box one by one, so that each character is judged as it is
        // typed.
        prefix->setFocus();
        const int before = int(messages().size());
        QTest::keyClicks(prefix, QStringLiteral("B:_\"1. a"));
        // Of B:_"1. a the colon and the double quote are dropped and the rest stays in order.
        EXPECT_EQ(prefix->text(), QStringLiteral("B_1. a"));
        // Two refused characters give two messages, one for each.
        EXPECT_EQ(int(messages().size()), before + 2);
        EXPECT_TRUE(messages().last().startsWith(
            QStringLiteral("File names can't contain the following characters:")));
        // With "B_1. a" in front, the results have other names than the sources, so the same click
        // that was refused before is now accepted.
        overwrite->click();
        EXPECT_FALSE(overwrite->isChecked());
        // The log box shows the desktop folder.
        control<QCheckBox>(d, 2486)->click();
        desktopShown = control<QLabel>(d, 2488)->text();
        // Checking the log box is what makes its browse button usable; it was disabled at the
        // start.
        EXPECT_TRUE(control<QPushButton>(d, 2487)->isEnabled());
        // A folder on my computer: OK waits for a folder to be browsed.
        control<QRadioButton>(d, 2471)->click();
        // Otherwise OK could be pressed with a folder option chosen and no folder named.
        EXPECT_FALSE(control<QPushButton>(d, 1)->isEnabled());
        program.Prompter().answerFolder(program.Folder());
        control<QPushButton>(d, 2472)->click();
        // The folder from the prompt shows in the box, and with that OK is free again.
        EXPECT_EQ(control<QLineEdit>(d, 2473)->text(), program.Folder());
        ASSERT_TRUE(control<QPushButton>(d, 1)->isEnabled());
        control<QPushButton>(d, 1)->click();
    });
    ASSERT_EQ(dialog.DoModal(0), qx::platform::IDOK);
    script.reset();
    // Compared after the dialog has closed, because the label was read inside the step. The
    // desktop folder is what the log gets when the user doesn't browse for another.
    EXPECT_EQ(desktopShown, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    EXPECT_EQ(dialog.logFolder, desktopShown);
    EXPECT_EQ(dialog.namePrefix, QStringLiteral("B_1. a"));
    EXPECT_EQ(dialog.overwrite, 0);
    EXPECT_EQ(dialog.targetFolder, program.Folder());
    // Bates naming was not chosen, as 2476 with its prefix box was selected instead.
    EXPECT_EQ(dialog.nameFromBates, 0);

    // Kept names with text left in the boxes, no log file, the same folder again.
    CPDE_PDOutputDlg again(module->GetUIMgr(), program.MainFrame());
    // Values set before DoModal are the dialog's starting state, the way a caller would hand back
    // the last choices.
    again.namePrefix = QStringLiteral("B_");
    again.targetFolder = program.Folder();
    again.logFolder = desktopShown;
    DialogScript second;
    second.steps.push_back([&](QDialog* d) {
        // Which naming button is on follows from the prefix being filled, and the log box below
        // from the log folder being set.
        EXPECT_TRUE(control<QRadioButton>(d, 2476)->isChecked());
        EXPECT_TRUE(control<QCheckBox>(d, 2486)->isChecked());
        // Switches to Bates naming while "B_" is still in the prefix box, turns the log off and
        // goes back to the source folder. None of the old texts is deleted by hand.
        control<QRadioButton>(d, 2483)->click();
        control<QCheckBox>(d, 2486)->click();
        control<QRadioButton>(d, 2470)->click();
        control<QPushButton>(d, 1)->click();
    });
    ASSERT_EQ(again.DoModal(0), qx::platform::IDOK);
    // OK returns what the chosen options mean and not what is left in the boxes. A prefix or
    // folder kept here would still change the target path of the run.
    EXPECT_TRUE(again.namePrefix.isEmpty());
    EXPECT_TRUE(again.logFolder.isEmpty());
    EXPECT_TRUE(again.targetFolder.isEmpty());
    EXPECT_EQ(again.nameFromBates, 1);
}

TEST_F(BatesDialogs, TheOpenDocumentPickerReportsTheSelectedRowsInOrder)
{
    // Only the file names are filled in, which is enough for the picker to show its rows.
    std::vector<SelectOpenFileRow> rows(3);
    for (int i = 0; i < 3; ++i)
        rows[size_t(i)].fileName = QStringLiteral("doc%1.pdf").arg(i);
    for (bool deselect : {false, true}) {
        CSelectOpenFilesDlg picker(program.Host(), program.MainFrame());
        // The picker is given the address of the rows, so they have to live as long as it is in
        // use; here they outlive both pickers.
        picker.SetRows(&rows);
        DialogScript script;
        script.steps.push_back([&](QDialog* d) {
            QTreeWidget* list = static_cast<CSelectOpenFilesDlg*>(d)->List();
            ASSERT_EQ(list->topLevelItemCount(), 3);
            // All rows start selected, so OK without any click takes all the open documents.
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(list->topLevelItem(i)->isSelected());
            if (deselect)
                list->topLevelItem(1)->setSelected(false);
            control<QPushButton>(d, 1)->click();
        });
        ASSERT_EQ(picker.DoModal(), qx::platform::IDOK);
        // One flag per row and not a list of row numbers: with the middle row off the result is 1,
        // 0, 1. A caller can thus walk it alongside the rows.
        EXPECT_EQ(picker.selection,
            deselect ? std::vector<std::int32_t>({1, 0, 1}) : std::vector<std::int32_t>({1, 1, 1}));
    }
}

// Tests the file list through its own methods on a window that doesn't block, so a test can look
// at rows and buttons between two actions.
class BatesFileList : public BatesBatch {
protected:
    // The dialog on screen (its start-up run), not modal.
    std::unique_ptr<CPDE_AddFilesDlg> open(int mode = 0)
    {
        // Mode and title are set before the window is shown, and the events are handled once so
        // that the start-up work is done when the caller gets the dialog.
        auto dialog = std::make_unique<CPDE_AddFilesDlg>(module, program.MainFrame());
        dialog->outputMode = mode;
        dialog->title = QStringLiteral("Add Bates Numbering");
        dialog->show();
        ProgramFixture::ProcessEvents();
        return dialog;
    }
    // Replaces the selection and does not add to it. The buttons are brought up to date
    // explicitly, so that the checks that follow see the state for just these rows.
    void select(CPDE_AddFilesDlg& dialog, std::initializer_list<int> rows)
    {
        dialog.List()->clearSelection();
        for (int row : rows)
            dialog.List()->topLevelItem(row)->setSelected(true);
        dialog.UpdateButtons();
    }
    bool enabled(CPDE_AddFilesDlg& dialog, int id) { return dialog.Button(id)->isEnabled(); }
};

// One dialog is kept through the whole test, so the row counts build up: 0 after the signed file,
// 1 with the plain one, 2 with the locked one, 4 after the drop.
TEST_F(BatesFileList, RefusedAndRepeatedFilesAddNoRowAndSayWhy)
{
    const QString in = folder(QStringLiteral("in"));
    const QString plain = writePdf(in + QStringLiteral("/plain.pdf"), 1);
    // Signed, append-only: SigFlags 3.
    qx::pdfcore::Document signedDoc = makePdf(1);
    // The form has the flags 1 and 2 set, together 3, and an empty list of fields. The flags by
    // themselves are enough for the file to be refused.
    qx::pdfcore::Object form = qx::pdfcore::Object::newDictionary(signedDoc);
    form.set("SigFlags", qx::pdfcore::Object::integer(3));
    form.set("Fields", qx::pdfcore::Object::newArray(signedDoc));
    qx::pdfcore::catalog(signedDoc).set("AcroForm", form);
    const QString signedPath = in + QStringLiteral("/signed.pdf");
    qx::pdfcore::saveToFile(signedDoc, signedPath);
    const QString locked =
        encrypt(writePdf(in + QStringLiteral("/locked.pdf"), 1), QStringLiteral("pw"));

    auto dialog = open();
    // An empty list can't be accepted; the first row enables the button.
    EXPECT_FALSE(enabled(*dialog, 1));
    program.Prompter().answerOpenFile({signedPath});
    dialog->OnAddFiles();
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 0);
    EXPECT_EQ(messages().last(), QStringLiteral("You have no permissions to access the document."));

    program.Prompter().answerOpenFile({plain});
    dialog->OnAddFiles();
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 1);
    EXPECT_TRUE(enabled(*dialog, 1));
    program.Prompter().answerOpenFile({plain});
    dialog->OnAddFiles();
    // The same path a second time leaves the row that was there and adds none.
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 1);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("This file already exists, there is no need to choose it again."));
    EXPECT_EQ(program.Prompter().last().caption, QStringLiteral("Bates Numbering"));

    // An encrypted file asks for its password; the entry keeps it. Cancel refuses it.
    for (bool cancel : {true, false}) {
        // Cancel comes first, while the file is not in the list. In the other order the second
        // round would meet a repeated file instead of a password prompt.
        DialogScript script;
        script.steps.push_back([cancel](QDialog* d) {
            if (cancel) {
                d->reject();
                return;
            }
            d->findChild<QLineEdit*>()->setText(QStringLiteral("pw"));
            d->accept();
        });
        program.Prompter().answerOpenFile({locked});
        dialog->OnAddFiles();
        EXPECT_EQ(script.shown, QList<QByteArray>({"CPDE_PDPasswordDlg"}));
        // The plain file keeps its row in both rounds, so the refused file leaves 1 and the
        // accepted one makes 2.
        EXPECT_EQ(dialog->List()->topLevelItemCount(), cancel ? 1 : 2);
        if (cancel)
            EXPECT_EQ(messages().last(),
                QStringLiteral("You have no permissions to access the document."));
    }
    ASSERT_NE(dialog->RowEntry(1), nullptr);
    // The password stays with the entry, so the run can open the file without asking again.
    EXPECT_EQ(dialog->RowEntry(1)->password, QByteArray("pw"));

    // A dropped Word file and a folder of PDFs; a drop with a file without extension adds nothing.
    const QString sub = folder(QStringLiteral("in/sub"));
    // The upper-case extension shows that case plays no part in recognizing a PDF.
    writePdf(sub + QStringLiteral("/deep.PDF"), 1);
    QFile docx(in + QStringLiteral("/report.docx"));
    ASSERT_TRUE(docx.open(QIODevice::WriteOnly));
    docx.write("x");
    docx.close();
    // A name without a dot gives the list no extension to go by.
    QFile bare(in + QStringLiteral("/README"));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    bare.close();
    QMimeData refused;
    refused.setUrls({QUrl::fromLocalFile(docx.fileName()), QUrl::fromLocalFile(bare.fileName())});
    dialog->List()->OnDrop(&refused, {});
    // One file that isn't accepted refuses the whole drop: report.docx came along with README and
    // was not added either, though the next drop takes it.
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 2);
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(docx.fileName()), QUrl::fromLocalFile(sub)});
    dialog->List()->OnDrop(&dropped, {});
    // The folder stands for the PDF inside it, so this drop brings two rows, 2 + 2 = 4.
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 4);
    QStringList names;
    // Joins the file name and the converted flag into one text: "report.docx1" is a file to be
    // converted, "deep.PDF0" one that is used as it is.
    for (int i = 0; i < 4; ++i)
        names << QFileInfo(dialog->RowEntry(i)->path).fileName() +
                QString::number(dialog->RowEntry(i)->converted);
    EXPECT_TRUE(names.contains(QStringLiteral("report.docx1"))) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("deep.PDF0"))) << names.join(u' ').toStdString();

    // OK hands the rows over in list order.
    dialog->accept();
    // accept fills `entries`; a run is started with that list.
    ASSERT_EQ(dialog->entries.size(), 4u);
    EXPECT_EQ(dialog->entries[0]->path, plain);
    EXPECT_EQ(dialog->entries[1]->password, QByteArray("pw"));
}

// Runs both answers on the same open document. In each round a new dialog starts with an empty
// list, and the document is marked as changed again.
TEST_F(BatesFileList, OpenFilesAreAddedWithTheirDocumentsAfterChangesAreSavedOrKept)
{
    const QString in = folder(QStringLiteral("in"));
    const QString second = writePdf(in + QStringLiteral("/second.pdf"), 2);
    ASSERT_TRUE(program.Open(second));
    IPDE_PEDocument* secondDoc = program.Host()->GetActiveDocument();
    ASSERT_NE(secondDoc, nullptr);
    // Changes that are not saved are asked about: Cancel leaves the document out, OK saves it.
    for (int answer : {qx::platform::IDCANCEL, qx::platform::IDOK}) {
        auto dialog = open();
        // Sets the changed mark without touching the content, which is enough to bring up the
        // question.
        secondDoc->SetModified();
        ASSERT_TRUE(secondDoc->IsModified());
        const QByteArray before = bytesOf(second);
        DialogScript script;
        script.steps.push_back([](QDialog* d) {
            QTreeWidget* list = static_cast<CSelectOpenFilesDlg*>(d)->List();
            // The picker lists the documents open in the program, here just this one.
            EXPECT_EQ(list->topLevelItemCount(), 1);
            DialogScript::findById<QPushButton>(d, 1)->click();
        });
        // Queued before OnAddOpenFiles, which shows the picker and then asks about the changes
        // before it returns.
        program.Prompter().answerMessageBox(answer);
        dialog->OnAddOpenFiles();
        EXPECT_EQ(program.Prompter().last().text,
            QStringLiteral("second.pdf needs to be saved. Do you want to save changes and "
                           "continue?"));
        QStringList rows;
        // " open" marks a row that carries the document itself and not just its path. The run
        // needs it to work in the editor.
        for (int i = 0; i < dialog->List()->topLevelItemCount(); ++i)
            rows << QFileInfo(dialog->RowEntry(i)->path).fileName() +
                    (dialog->RowEntry(i)->document ? QStringLiteral(" open") : QString());
        if (answer == qx::platform::IDOK) {
            EXPECT_EQ(rows, QStringList({QStringLiteral("second.pdf open")}));
            EXPECT_FALSE(secondDoc->IsModified());
            // Saving writes the file anew, so its bytes differ from those before, and the document
            // no longer counts as changed.
            EXPECT_NE(bytesOf(second), before);
            EXPECT_TRUE(enabled(*dialog, 1));
        } else {
            EXPECT_TRUE(rows.isEmpty());
            // After Cancel the document is left as it was: still changed, not saved and not in the
            // list.
            EXPECT_TRUE(secondDoc->IsModified());
            EXPECT_EQ(bytesOf(second), before);
        }
    }
}

TEST_F(BatesFileList, MoveButtonsFollowTheSelectionAndRemovalSelectsTheRowBefore)
{
    const QString in = folder(QStringLiteral("in"));
    QStringList paths;
    // Six rows give room for a block in the middle, one at the top and one at the end.
    for (int i = 0; i < 6; ++i)
        paths << writePdf(in + QStringLiteral("/f%1.pdf").arg(i), 1);
    auto dialog = open();
    program.Prompter().answerOpenFile(paths);
    dialog->OnAddFiles();
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 6);
    // Rows can be moved only as one unbroken block: 2, 3, 4 go both ways, while 2 and 4 with a gap
    // go neither way. A block at row 0 can't go up, and one at row 5, the last of six, can't go
    // down. Removing needs just some selection.
    struct Case {
        std::initializer_list<int> rows;
        bool up, down, remove;
    } cases[] = {
        {{2, 3, 4}, true, true, true},
        {{2, 4}, false, false, true},
        {{0, 1}, false, true, true},
        {{5}, true, false, true},
        {{}, false, false, false},
    };
    for (const Case& c : cases) {
        select(*dialog, c.rows);
        // The size of the selection is printed on failure, to help find the row of the table.
        EXPECT_EQ(enabled(*dialog, CPDE_AddFilesDlg::kIdMoveUp), c.up) << c.rows.size();
        EXPECT_EQ(enabled(*dialog, CPDE_AddFilesDlg::kIdMoveDown), c.down) << c.rows.size();
        EXPECT_EQ(enabled(*dialog, CPDE_AddFilesDlg::kIdRemove), c.remove) << c.rows.size();
    }
    // Down arrow moves the selected rows (with their entries).
    select(*dialog, {0});
    dialog->List()->setFocus();
    QTest::keyClick(dialog->List(), Qt::Key_Down);
    // Row 0 changed places with row 1. The entry is checked too, because a row whose text moved
    // without its entry would hand the wrong file to the run.
    EXPECT_EQ(dialog->RowEntry(1)->path, paths[0]);
    EXPECT_EQ(dialog->List()->SelectedRows(), QList<int>({1}));

    // Removing rows 3 and 5 selects row 2.
    select(*dialog, {3, 5});
    // Row 4 lies between the two removed rows, so it shows whether the entries still belong to
    // their rows afterwards.
    const QString keptAt4 = dialog->RowEntry(4)->path;
    dialog->OnRemove();
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 4);
    // The row before the first one removed: 3 - 1 = 2.
    EXPECT_EQ(dialog->List()->SelectedRows(), QList<int>({2}));
    // Of rows 0 to 5, 0, 1, 2 and 4 are left, so the old row 4 is now row 3.
    EXPECT_EQ(dialog->RowEntry(3)->path, keptAt4);
    EXPECT_TRUE(enabled(*dialog, 1));

    // The add menu: "Add Open Files..." only while adding, grey without an open document.
    for (int mode : {0, 1}) {
        // The menu is built from the mode at the time of the call, so one dialog can serve for
        // both rounds.
        dialog->outputMode = mode;
        // No document is open in this test, which is why the entry for open files is grey in the
        // add mode.
        QMenu* menu = dialog->BuildAddMenu();
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (grey)"));
        // The caller owns the menu, so it is deleted here, after the texts have been copied out of
        // its actions.
        delete menu;
        EXPECT_EQ(texts,
            mode == 0
                ? QStringList({QStringLiteral("Add Files..."), QStringLiteral("Add Folder..."),
                      QStringLiteral("Add Open Files... (grey)")})
                : QStringList({QStringLiteral("Add Files..."), QStringLiteral("Add Folder...")}));
    }
}

}  // namespace
