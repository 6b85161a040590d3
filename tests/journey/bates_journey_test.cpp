// Bates numbering over three files as a person does it: Bates Numbering > Add..., Add Files...
// with three PDFs of 3, 2 and 4 pages, Output... with a target folder, names from the starting
// and ending Bates numbers and a log folder, OK; in the header/footer settings Insert Bates
// Number... into the Right Footer Text with 6 digits from 1, OK. The summary names 3 of 3 files;
// the folder holds the three numbered files and Bates.log.
#include "journey.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/save.h"
#include "pdfcore/textpage.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// Holds the program, the person and two helpers for target folders and page text. The tests nest
// their handlers, each set inside the window whose button opens the next one.
class BatesJourney : public ::testing::Test {
protected:
    // mkpath() creates missing parents and also succeeds when the folder is already there, so a
    // name may be asked for twice.
    QString folder(const QString& name) const
    {
        const QString path = program.Folder() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }
    // Runs pdftotext with "-" as the output name, which sends the text to standard output. If the
    // tool cannot be started the result is an empty string, and the checks for numbers fail.
    static QString textOf(const QString& path)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    ProgramFixture program;
    Journey person {program};
};

// Drives the whole batch from nested handlers and then checks its traces: the summary, the file
// names, the log, the text of the last file and the untouched open document.
TEST_F(BatesJourney, ThreeFilesAreNumberedOnIntoTheTargetFolderWithALog)
{
    // Opened in the window but left out of the batch, so that the end of the test can show that
    // numbering does not touch it.
    const QString letter =
        person.WriteFile(QStringLiteral("letter.pdf"), ProgramFixture::PdfBytes(1));
    const QStringList paths = {
        person.WriteFile(QStringLiteral("first.pdf"), ProgramFixture::PdfBytes(3)),
        person.WriteFile(QStringLiteral("second.pdf"), ProgramFixture::PdfBytes(2)),
        person.WriteFile(QStringLiteral("third.pdf"), ProgramFixture::PdfBytes(4))};
    const QString out = folder(QStringLiteral("numbered"));
    const QString logs = folder(QStringLiteral("logs"));
    ASSERT_TRUE(person.Start({letter}));
    const QString editHead = QStringLiteral("Edit\nClick to show the Editting buttons");
    // The head is clicked only when its row is hidden, so the test does not depend on which row
    // the program starts with.
    if (!person.IsShown(QStringLiteral("Bates Numbering"))) {
        ASSERT_TRUE(person.Click(editHead));
    }
    ASSERT_TRUE(
        person.WaitUntil([&] { return person.IsShown(QStringLiteral("Bates Numbering")); }));

    // One flag for each window. They live in the test body because the handlers capture them by
    // reference and run during the clicks and waits below.
    bool listShown = false, outputShown = false, settingsShown = false, optionsShown = false;
    // Bates Numbering > Add... opens the file list (a person's later windows are watched for
    // just before the action that opens them).
    person.WhenMenuShown([&](QMenu* menu) {
        person.WhenWindowShown([&](QWidget* files) {
            listShown = true;
            EXPECT_EQ(files->windowTitle(), QStringLiteral("Add Bates Numbering"));
            program.Prompter().answerOpenFile(paths);
            // Add Files... is the name of both a button and an entry in the menu that the button
            // opens. The handler takes the entry from that menu, while the plain click below goes
            // to the button.
            person.WhenMenuShown([&](QMenu* addMenu) {
                ASSERT_TRUE(person.ClickOn(person.FindIn(addMenu, QStringLiteral("Add Files..."))));
            });
            ASSERT_TRUE(person.Click(QStringLiteral("Add Files...")));
            // Waits for the first and the last name, as the list has to hold the whole batch
            // before OK.
            ASSERT_TRUE(person.WaitUntil([&] {
                return person.IsShown(QStringLiteral("first.pdf")) &&
                    person.IsShown(QStringLiteral("third.pdf"));
            }));
            person.WhenWindowShown([&](QWidget* output) {
                outputShown = true;
                EXPECT_EQ(output->windowTitle(), QStringLiteral("Output Options"));
                ASSERT_TRUE(person.Click(QStringLiteral("A Folder on My Computer")));
                // Two folder prompts follow in this window. Each answer is given just before its
                // own button, so the target and the log folder cannot change places.
                program.Prompter().answerFolder(out);
                ASSERT_TRUE(person.Click(QStringLiteral("Browse...")));
                ASSERT_TRUE(person.Click(
                    QStringLiteral("Replace file names with starting and ending Bates number "
                                   "(e.g.000100-000115.pdf)")));
                ASSERT_TRUE(person.Click(QStringLiteral("Create log file")));
                program.Prompter().answerFolder(logs);
                ASSERT_TRUE(person.Click(QStringLiteral("Change log file location")));
                // The chosen log folder has to appear in the window, which shows that the second
                // folder answer was taken.
                EXPECT_TRUE(person.IsShown(logs));
                ASSERT_TRUE(person.Click(QStringLiteral("OK")));
            });
            ASSERT_TRUE(person.Click(QStringLiteral("Output...")));
            ASSERT_TRUE(person.WaitUntil([&] { return outputShown; }));
            // The header/footer settings of the batch.
            person.WhenWindowShown([&](QWidget*) {
                settingsShown = true;
                // The click puts the cursor in the right footer field; Insert Bates Number... is
                // meant to add the number there.
                ASSERT_TRUE(person.Click(QStringLiteral("Right Footer Text")));
                person.WhenWindowShown([&](QWidget*) {
                    optionsShown = true;
                    // Six digits and a start of 1 make the first number 000001, on which the file
                    // names expected below rest.
                    EXPECT_TRUE(person.TypeBeside(
                        QStringLiteral("Number of Digits:"), QStringLiteral("6")));
                    EXPECT_TRUE(
                        person.TypeBeside(QStringLiteral("Start Number:"), QStringLiteral("1")));
                    ASSERT_TRUE(person.Click(QStringLiteral("OK")));
                });
                ASSERT_TRUE(person.Click(QStringLiteral("Insert Bates Number...")));
                ASSERT_TRUE(person.WaitUntil([&] { return optionsShown; }));
                ASSERT_TRUE(person.Click(QStringLiteral("OK")));
            });
            ASSERT_TRUE(person.Click(QStringLiteral("OK")));
        });
        ASSERT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("Add..."))));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("Bates Numbering")));
    // A message box is the sign that the batch is over: on this path the numbered files go to
    // another folder, and the one prompt read afterwards is the summary.
    ASSERT_TRUE(person.WaitUntil([&] {
        return listShown && program.Prompter().count(qx::platform::PromptKind::MessageBox) > 0;
    }));
    person.Settle();
    EXPECT_TRUE(settingsShown);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Bates Number has been successfully applied to 3 of 3 PDF file."));
    // Numbers run on from file to file: 3 pages take 1 to 3, the next 2 take 4 and 5, the last 4
    // take 6 to 9. Sorting by name keeps the order independent of the file system.
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
        QStringList({QStringLiteral("000001-000003.pdf"), QStringLiteral("000004-000005.pdf"),
            QStringLiteral("000006-000009.pdf")}));
    QFile log(logs + QStringLiteral("/Bates.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // FF FE is the byte order mark of little-endian UTF-16, so the log has to be written in that
    // encoding.
    EXPECT_TRUE(log.readAll().startsWith(QByteArray("\xFF\xFE", 2)));
    const QString last = textOf(out + QStringLiteral("/000006-000009.pdf"));
    // The first and the last page number of the third file, so the count neither starts again nor
    // stops short.
    for (const char* number : {"000006", "000009"})
        EXPECT_TRUE(last.contains(QLatin1String(number))) << number;
    // The file open in the window is not one of the batch and stays as it was: unmarked, no
    // number on its page.
    EXPECT_EQ(person.TabTitles(), QStringList {QStringLiteral("letter.pdf")});
    IPDE_PEDocument* open = program.Host()->GetActiveDocument();
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->IsModified());
    const qx::pdfcore::TextPage shown = qx::pdfcore::TextPage::load(*open->GetPDFDocument(), 0);
    // All numbers from 000001 to 000009 begin with five zeros, so this one search would find any
    // of them.
    EXPECT_FALSE(shown.text().contains(QLatin1String("00000"))) << shown.text().toStdString();
}

// Goes through the same list twice with the default output. No must leave everything open and Yes
// must go on, and the changed bytes and the new text then prove that the source itself was
// written.
TEST_F(BatesJourney, NumberingIntoTheSourceFilesIsAskedFirst)
{
    const QString letter =
        person.WriteFile(QStringLiteral("letter.pdf"), ProgramFixture::PdfBytes(1));
    const QStringList paths = {
        person.WriteFile(QStringLiteral("first.pdf"), ProgramFixture::PdfBytes(2)),
        person.WriteFile(QStringLiteral("second.pdf"), ProgramFixture::PdfBytes(1))};
    // Keeps the source's bytes for the comparison at the end. The file is closed again before the
    // program has to replace it.
    QFile original(paths.first());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    ASSERT_TRUE(person.Start({letter}));
    const QString editHead = QStringLiteral("Edit\nClick to show the Editting buttons");
    if (!person.IsShown(QStringLiteral("Bates Numbering"))) {
        ASSERT_TRUE(person.Click(editHead));
    }
    ASSERT_TRUE(
        person.WaitUntil([&] { return person.IsShown(QStringLiteral("Bates Numbering")); }));

    bool askedAndStayed = false, settingsShown = false;
    QString question;
    person.WhenMenuShown([&](QMenu* menu) {
        person.WhenWindowShown([&](QWidget* files) {
            program.Prompter().answerOpenFile(paths);
            person.WhenMenuShown([&](QMenu* addMenu) {
                ASSERT_TRUE(person.ClickOn(person.FindIn(addMenu, QStringLiteral("Add Files..."))));
            });
            ASSERT_TRUE(person.Click(QStringLiteral("Add Files...")));
            ASSERT_TRUE(
                person.WaitUntil([&] { return person.IsShown(QStringLiteral("second.pdf")); }));
            // The default output options (the source folder, overwriting) replace the sources:
            // No keeps the list open.
            const int boxes = program.Prompter().count(qx::platform::PromptKind::MessageBox);
            program.Prompter().answerMessageBox(qx::platform::IDNO);
            ASSERT_TRUE(person.Click(QStringLiteral("OK")));
            person.Settle();
            // Exactly one more box than before OK, so the question was asked once and was not
            // followed by another message.
            ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), boxes + 1);
            // Copied now, because the summary will be the last prompt by the time the text is
            // checked.
            question = program.Prompter().last().text;
            // Both parts count: the window is still open after No, and its list has kept its
            // files.
            askedAndStayed = files->isVisible() && person.IsShown(QStringLiteral("first.pdf"));
            // Yes goes on to the header and footer settings.
            person.WhenWindowShown([&](QWidget*) {
                settingsShown = true;
                ASSERT_TRUE(person.Click(QStringLiteral("Right Footer Text")));
                // The number options are accepted as they stand. The check for 000001 at the end
                // therefore also covers the default digits and start number.
                person.WhenWindowShown(
                    [&](QWidget*) { ASSERT_TRUE(person.Click(QStringLiteral("OK"))); });
                ASSERT_TRUE(person.Click(QStringLiteral("Insert Bates Number...")));
                ASSERT_TRUE(person.Click(QStringLiteral("OK")));
            });
            program.Prompter().answerMessageBox(qx::platform::IDYES);
            ASSERT_TRUE(person.Click(QStringLiteral("OK")));
        });
        ASSERT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("Add..."))));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("Bates Numbering")));
    // The settings window opens before the files are written, so the Settle that follows is needed
    // to let the batch finish before its results are read.
    ASSERT_TRUE(person.WaitUntil([&] { return settingsShown; }));
    person.Settle();
    EXPECT_TRUE(askedAndStayed);
    EXPECT_TRUE(question.contains(QStringLiteral("first.pdf"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("second.pdf"))) << question.toStdString();
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Bates Number has been successfully applied to 2 of 2 PDF file."));
    // Replaced in place, as asked.
    QFile numbered(paths.first());
    ASSERT_TRUE(numbered.open(QIODevice::ReadOnly));
    // Different bytes alone would also fit a damaged file, so the next check looks for the number
    // in the page text.
    EXPECT_NE(numbered.readAll(), before);
    EXPECT_TRUE(textOf(paths.first()).contains(QLatin1String("000001")));
}

}  // namespace
