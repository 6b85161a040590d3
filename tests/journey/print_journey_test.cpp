// Printing as a person does it: "QuorixPDF /t file printer" opens the file, sends it as one job to
// that printer (a queue of a private CUPS server) and leaves the document open; Ctrl+P opens the
// Print dialog, where typed pages and copies go out as one job; Print All Tabs from a tab's menu
// sends every open document to the default printer.
#include "journey.h"

#include "interop.h"

#include "cups_server.h"
#include "host/preferences.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

using qx::test::CupsServer;
using qx::test::Journey;
using qx::test::OnScreen;
using qx::test::ProgramFixture;

// The tests' private CUPS server with one queue, "Office_Laser", the default printer.
class PrintJourney : public ::testing::Test {
protected:
    // Every test starts from the same printer list: whatever queues an earlier test left are
    // dropped and Office_Laser is added anew, so a test may delete the queue without spoiling the
    // next. A failed ASSERT here keeps the test body from running at all.
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.error().toStdString();
        ASSERT_TRUE(server.removeAllQueues());
        ASSERT_TRUE(server.addQueue(QStringLiteral("Office_Laser"), QStringLiteral("QX"), true));
    }
    // One server is shared by the tests, so its job list can already hold jobs of earlier ones.
    // That is why each test keeps a copy of the list as "before" and counts from its size instead
    // of from zero.
    CupsServer& server = CupsServer::shared();
};

TEST_F(PrintJourney, PrintingToANamedPrinterFromTheCommandLine)
{
    // The Journey is built on the fixture, so the fixture is declared first; destruction runs in
    // reverse and the Journey goes before the program it drives.
    ProgramFixture program;
    Journey person(program);
    const QString file =
        person.WriteFile(QStringLiteral("letter.pdf"), ProgramFixture::PdfBytes(2));
    // Taken before the start, because with /t the start itself sends the job; a list read later
    // could already include it.
    const QList<int> before = server.printedJobs();
    // The printer's name as a person types it: its blank finds the queue's "_".
    ASSERT_TRUE(person.Start({QStringLiteral("/t"), file, QStringLiteral("Office Laser")}));
    // Printing runs through the server, so the list is polled. The test asks for exactly one more
    // job: two pages sent as two jobs would not count as success once both are listed.
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return server.printedJobs().size() == before.size() + 1; }));
    // New jobs are expected at the end of the list, so the last id is the one just sent.
    const qx::test::PrintedJob job = server.waitForJob(server.printedJobs().last());
    auto printed = qx::pdfcore::Document::openMemory(job.document);
    ASSERT_TRUE(printed.ok());
    EXPECT_EQ(printed.document.pageCount(), 2);
    // A print to a named printer must finish without asking or reporting anything in a message
    // box.
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);
    // The document stays open.
    EXPECT_TRUE(person.FindShown(QStringLiteral("letter.pdf")));
}

TEST_F(PrintJourney, PrintAllTabsFromATabsMenuPrintsEveryDocumentOnTheDefaultPrinter)
{
    ProgramFixture program;
    Journey person(program);
    // The two files differ in their number of pages, 2 and 3, so that the jobs can later be told
    // apart by page count alone.
    const QString letter =
        person.WriteFile(QStringLiteral("letter.pdf"), ProgramFixture::PdfBytes(2));
    const QString report =
        person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(3));
    ASSERT_TRUE(person.Start({letter, report}));
    // The stored preference of a person who prints the tabs without a dialog for each.
    thePreferences().showBatchPrintSettingPrompt = 0;
    // A failed ASSERT returns from the test at once, so the preference is put back by a
    // destructor, which runs on every way out. It sets 1 outright and does not remember the value
    // found before.
    struct Restore {
        ~Restore() { thePreferences().showBatchPrintSettingPrompt = 1; }
    } restore;
    const QList<int> before = server.printedJobs();
    // The confirmation: yes.
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    // The handler and the answer to the confirmation must be in place before the right click below
    // opens the menu. An ASSERT inside the lambda leaves only the lambda; the test goes on and
    // then fails while waiting for the jobs.
    person.WhenMenuShown([&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("Print All Tabs"))));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("letter.pdf"), Qt::RightButton));
    // Two open documents make two jobs, one for each, not one job of five pages.
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return server.printedJobs().size() == before.size() + 2; }));
    QList<int> pages;
    // Skipping the first before.size() entries leaves just the jobs of this test.
    for (int id : server.printedJobs().mid(before.size())) {
        auto printed = qx::pdfcore::Document::openMemory(server.waitForJob(id).document);
        ASSERT_TRUE(printed.ok());
        pages << printed.document.pageCount();
    }
    // The order in which the tabs reach the server is not part of the check, so the page counts
    // are sorted before they are compared.
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, QList<int>({2, 3}));
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    // One question covers all the tabs; a box for each document would give two records here.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text, QStringLiteral("Are you sure you want to print all open tabs?"));
}

TEST_F(PrintJourney, CtrlPPrintsTheTypedPagesWithTheCopiesChosen)
{
    ProgramFixture program;
    Journey person(program);
    ASSERT_TRUE(person.Start(
        {person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(10))}));
    const QList<int> before = server.printedJobs();
    // Stays false if no dialog opens. Without the check of it after the print, a handler that
    // never ran would let all its expectations pass unnoticed.
    bool shown = false;
    person.WhenWindowShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        shown = dialog->windowTitle() == QLatin1String("Print");
        ASSERT_TRUE(shown) << dialog->windowTitle().toStdString();
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("Office_Laser")));
        // Two steps on one label: the click chooses the page range option, then the text goes into
        // the field beside it.
        ASSERT_TRUE(person.Click(QStringLiteral("Pages")));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Pages"), QStringLiteral("1-3,5"), dialog));
        // Page Down and Page Up step through the sheets in the preview.
        EXPECT_EQ(person.TextOf(QStringLiteral("Sheet number")), QStringLiteral("1"));
        // "1-3,5" names pages 1, 2, 3 and 5, and with one page on a sheet that makes 4 sheets.
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("/ 4")));
        person.Key(Qt::Key_PageDown);
        EXPECT_EQ(person.TextOf(QStringLiteral("Sheet number")), QStringLiteral("2"));
        person.Key(Qt::Key_PageUp);
        EXPECT_EQ(person.TextOf(QStringLiteral("Sheet number")), QStringLiteral("1"));
        // Each sizing mode shows its panel.
        ASSERT_TRUE(person.Click(QStringLiteral("Multiple")));
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("Pages per sheet:")));
        ASSERT_TRUE(person.Click(QStringLiteral("Booklet")));
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("Booklet subset:")));
        ASSERT_TRUE(person.Click(QStringLiteral("Size")));
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("Actual size")));
        // Trying Multiple and Booklet must leave nothing behind: back in Size, the preview stands
        // at sheet 1 and counts 4 sheets again, not the smaller number of a layout with several
        // pages on a sheet.
        EXPECT_EQ(person.TextOf(QStringLiteral("Sheet number")), QStringLiteral("1"));
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("/ 4")));
        // No copies: the dialog says so, stays, and the box reads 1 again.
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Copies:"), QStringLiteral("0"), dialog));
        ASSERT_TRUE(person.Click(QStringLiteral("Print")));
        EXPECT_TRUE(dialog->isVisible());
        // Counted before the second try, so the box belongs to the refused 0 copies. The check for
        // a single record at the end of the test shows that the print with 2 copies raised none.
        EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Copies:"), QStringLiteral("2"), dialog));
        ASSERT_TRUE(person.Click(QStringLiteral("Print")));
    });
    // The key press opens the dialog, and the handler set above works in it; set after the key
    // press, it would come too late.
    person.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return server.printedJobs().size() == before.size() + 1; }));
    EXPECT_TRUE(shown);
    const qx::test::PrintedJob job = server.waitForJob(server.printedJobs().last());
    // The copies travel as a setting of the job, not as repeated pages: the document sent has 4
    // pages, not 8.
    EXPECT_EQ(job.copies, QStringLiteral("2"));
    auto printed = qx::pdfcore::Document::openMemory(job.document);
    ASSERT_TRUE(printed.ok());
    ASSERT_EQ(printed.document.pageCount(), 4);
    const qx::pdfcore::Rect sheet =
        qx::pdfcore::pageBox(printed.document, 0, qx::pdfcore::PageBox::Media);
    EXPECT_LT(sheet.width(), sheet.height())
        << "the booklet tried on the way left the paper upright";
    // pdftotext reads from a path, so the job's bytes are first written to a file.
    const QString path = person.WriteFile(QStringLiteral("printed.pdf"), job.document);
    QStringList numbers;
    // pdftotext counts pages from 1. Giving the same number to -f and -l limits it to one sheet,
    // and the final "-" sends the text to standard output.
    for (int sheet = 1; sheet <= 4; ++sheet) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(sheet), QStringLiteral("-l"),
                QString::number(sheet), path, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString read = QString::fromUtf8(text.readAllStandardOutput());
        const QRegularExpressionMatch number =
            QRegularExpression(QStringLiteral("Page (\\d+)")).match(read);
        // Without a match the captured text is empty, which makes the comparison of the whole list
        // fail instead of hiding a blank sheet.
        numbers << number.captured(1);
    }
    // The number printed on each page is that of the source document, so the fourth sheet must
    // read 5: page 4 was left out, not renumbered.
    EXPECT_EQ(numbers, QStringList({"1", "2", "3", "5"}));
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text,
        QStringLiteral("The value of 'copies' cannot be empty. Please enter a value."));
}

// The text pdftotext reads on one sheet of a printed file.
QString sheetText(const QString& path, int sheet)
{
    // Sheets count from 1 here. If pdftotext does not start or runs out of time, the result is
    // whatever was read, possibly nothing, and it is the caller's comparison that then fails.
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QString::number(sheet), QStringLiteral("-l"), QString::number(sheet),
            path, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

TEST_F(PrintJourney, TwoPagesPerSheetPrintTwoSheetsAndTheNextPrintOpensInMultipleAgain)
{
    ProgramFixture program;
    Journey person(program);
    ASSERT_TRUE(person.Start(
        {person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(10))}));
    const QList<int> before = server.printedJobs();
    // Kept outside the handler because the preview widget belongs to the dialog, while the picture
    // is needed after the dialog has closed.
    QImage preview;
    person.WhenWindowShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->windowTitle(), QLatin1String("Print"));
        ASSERT_TRUE(person.Click(QStringLiteral("Pages")));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Pages"), QStringLiteral("1-3,5"), dialog));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Copies:"), QStringLiteral("2"), dialog));
        ASSERT_TRUE(person.Click(QStringLiteral("Multiple")));
        auto* perSheet = person.FindWidget<QComboBox>(QStringLiteral("Pages per sheet:"));
        ASSERT_NE(perSheet, nullptr);
        // The click opens the list, Home goes to its first entry and Return takes it. The check of
        // the current text then makes sure that this entry is "2", since the sheet counts below
        // depend on it.
        ASSERT_TRUE(person.ClickAt(perSheet, perSheet->rect().center()));
        person.Settle();
        person.Key(Qt::Key_Home);
        person.Key(Qt::Key_Return);
        person.Settle();
        ASSERT_EQ(perSheet->currentText(), QStringLiteral("2"));
        // The sheet lies on its side with two pages on it: two sheets for the four pages.
        QWidget* sheet = person.FindWidget<QWidget>(QStringLiteral("Sheet preview"));
        ASSERT_NE(sheet, nullptr);
        EXPECT_GT(sheet->width(), sheet->height());
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("/ 2")));
        EXPECT_EQ(person.TextOf(QStringLiteral("Sheet number")), QStringLiteral("1"));
        // The preview must have finished drawing before it is grabbed, and the grab must come
        // before Print, which ends the dialog.
        person.Settle();
        preview = sheet->grab().toImage();
        ASSERT_TRUE(person.Click(QStringLiteral("Print")));
    });
    person.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return server.printedJobs().size() == before.size() + 1; }));
    const qx::test::PrintedJob job = server.waitForJob(server.printedJobs().last());
    EXPECT_EQ(job.copies, QStringLiteral("2"));
    auto printed = qx::pdfcore::Document::openMemory(job.document);
    ASSERT_TRUE(printed.ok());
    ASSERT_EQ(printed.document.pageCount(), 2);
    const qx::pdfcore::Rect paper =
        qx::pdfcore::pageBox(printed.document, 0, qx::pdfcore::PageBox::Media);
    // The paper sent must lie on its side like the sheet in the preview; the scale for the picture
    // comparison below is also worked out from this width.
    EXPECT_GT(paper.width(), paper.height());
    const QString path = person.WriteFile(QStringLiteral("printed.pdf"), job.document);
    // qpdf gives 0 only if it finds neither errors nor warnings. A qpdf that cannot be started
    // gives a negative value and fails the check too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // Four pages in pairs: 1 and 2 share the first sheet, 3 and 5 the second.
    const QString first = sheetText(path, 1);
    const QString second = sheetText(path, 2);
    EXPECT_TRUE(
        first.contains(QStringLiteral("Page 1")) && first.contains(QStringLiteral("Page 2")))
        << first.toStdString();
    EXPECT_TRUE(
        second.contains(QStringLiteral("Page 3")) && second.contains(QStringLiteral("Page 5")))
        << second.toStdString();
    // pdftoppm draws the first sheet as the preview showed it.
    ASSERT_FALSE(preview.isNull());
    // The resolution at which pdftoppm's picture comes out about as wide as the preview. Paper
    // widths are in points, 72 to the inch: a preview 220 pixels wide of paper 792 points wide
    // gives 72 * 220 / 792 = 20 dpi. Adding 0.5 rounds to the nearest whole number, and the floor
    // of 1 keeps a tiny preview from giving 0.
    const int dpi = std::max(1, int(72.0 * preview.width() / paper.width() + 0.5));
    const QImage other = qx::test::renderWithOther(QStringLiteral("pdftoppm"), path, 0, dpi);
    ASSERT_FALSE(other.isNull());
    // Compared where the ink lies, not letter by letter: the preview's text is tiny.
    const QSize coarse = preview.size() / 4;
    // Both pictures are brought to the very same size, whatever their proportions, because the
    // rounded dpi can leave them a pixel or so apart.
    EXPECT_LT(qx::test::pictureDifference(
                  preview.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                  other.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
        0.3);

    // The next Print dialog opens in the mode of the last print.
    bool multiple = false;
    // This handler only looks and cancels. The mode is read before anything is clicked, so it is
    // the one the dialog opened with.
    person.WhenWindowShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("Pages per sheet:")));
        auto* button = qobject_cast<QAbstractButton*>(
            person.FindIn(dialog, QStringLiteral("Multiple")).widget);
        multiple = button && button->isChecked();
        ASSERT_TRUE(person.Click(QStringLiteral("Cancel")));
    });
    person.Key(Qt::Key_P, Qt::ControlModifier);
    // Read without waiting: the handler has done its work by the time the key press returns.
    EXPECT_TRUE(multiple);
    // The cancelled dialog sends nothing, so the count still shows only the first print.
    EXPECT_EQ(server.printedJobs().size(), before.size() + 1);
}

TEST_F(PrintJourney, ReversedPagesAndGrayscaleComeOutAsThePreviewShowsThem)
{
    ProgramFixture program;
    Journey person(program);
    ASSERT_TRUE(person.Start(
        {person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(5))}));
    const QList<int> before = server.printedJobs();
    // Pages 1 to 3 in reverse: the preview's first sheet is page 3, and so is the job's.
    QImage preview;
    person.WhenWindowShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(person.Click(QStringLiteral("Pages")));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Pages"), QStringLiteral("1-3"), dialog));
        ASSERT_TRUE(person.Click(QStringLiteral("Reverse pages")));
        // The preview has to redraw in the new order before it is grabbed, or the picture would
        // still show page 1.
        person.Settle();
        QWidget* sheet = person.FindWidget<QWidget>(QStringLiteral("Sheet preview"));
        ASSERT_NE(sheet, nullptr);
        preview = sheet->grab().toImage();
        ASSERT_TRUE(person.Click(QStringLiteral("Print")));
    });
    person.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return server.printedJobs().size() == before.size() + 1; }));
    const qx::test::PrintedJob reversed = server.waitForJob(server.printedJobs().last());
    const QString path = person.WriteFile(QStringLiteral("reversed.pdf"), reversed.document);
    QStringList order;
    // The text is read sheet by sheet, since only the position of each page shows the reversal;
    // all three pages would be in the file either way.
    for (int sheet = 1; sheet <= 3; ++sheet)
        order << QRegularExpression(QStringLiteral("Page \\d+"))
                     .match(sheetText(path, sheet))
                     .captured(0);
    EXPECT_EQ(order, QStringList({"Page 3", "Page 2", "Page 1"}));
    // The colour setting of an ordinary print, against which the "monochrome" of the grayscale
    // print below stands out.
    EXPECT_EQ(reversed.option(QStringLiteral("print-color-mode")), QStringLiteral("color"));
    ASSERT_FALSE(preview.isNull());
    const qx::pdfcore::Rect paper =
        qx::pdfcore::pageBox(qx::pdfcore::Document::openMemory(reversed.document).document, 0,
            qx::pdfcore::PageBox::Media);
    // The same scaling as for two pages per sheet: the dpi that makes the drawn sheet about as
    // wide as the preview.
    const int dpi = std::max(1, int(72.0 * preview.width() / paper.width() + 0.5));
    const QImage first = qx::test::renderWithOther(QStringLiteral("pdftoppm"), path, 0, dpi);
    ASSERT_FALSE(first.isNull());
    const QSize coarse = preview.size() / 4;
    EXPECT_LT(qx::test::pictureDifference(
                  preview.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                  first.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
        0.3)
        << "the preview's first sheet is the job's";

    // In grayscale: the queue is asked for gray and the sheets are gray pictures.
    person.WhenWindowShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(person.Click(QStringLiteral("Print in grayscale(black and white)")));
        ASSERT_TRUE(person.Click(QStringLiteral("Print")));
    });
    person.Key(Qt::Key_P, Qt::ControlModifier);
    // "before" dates from ahead of the first print, so the grayscale job is the second one on top
    // of it.
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return server.printedJobs().size() == before.size() + 2; }));
    const qx::test::PrintedJob gray = server.waitForJob(server.printedJobs().last());
    EXPECT_EQ(gray.option(QStringLiteral("print-color-mode")), QStringLiteral("monochrome"));
    auto printed = qx::pdfcore::Document::openMemory(gray.document);
    ASSERT_TRUE(printed.ok());
    // No page range is typed for this print, so the number of sheets is left open; an empty
    // document would skip the loop below and prove nothing.
    ASSERT_GT(printed.document.pageCount(), 0);
    for (int sheet = 0; sheet < printed.document.pageCount(); ++sheet) {
        const qx::pdfcore::Object xobjects =
            qx::pdfcore::pageResources(printed.document, sheet).get("XObject");
        int images = 0, grayImages = 0;
        for (const std::string& key : xobjects.keys())
            if (xobjects.get(key).get("Subtype").isName("Image")) {
                ++images;
                // The comparison gives true or false, added as 1 or 0, so the two counters agree
                // only if every image on the sheet is gray.
                grayImages += xobjects.get(key).get("ColorSpace").isName("DeviceGray");
            }
        // Needed beside the equality below: a sheet without images would pass that with 0 and 0.
        EXPECT_GT(images, 0) << sheet;
        EXPECT_EQ(grayImages, images) << sheet;
    }
}

TEST_F(PrintJourney, APosterAtThriceTheSizePrintsOnMoreTilesEachWay)
{
    ProgramFixture program;
    Journey person(program);
    ASSERT_TRUE(person.Start(
        {person.WriteFile(QStringLiteral("poster.pdf"), ProgramFixture::PdfBytes(1))}));
    const QList<int> before = server.printedJobs();
    QList<int> tiles;
    // Each round sets its own handler, because each key press opens a new dialog. The rounds leave
    // their tile counts in the list, first for 100, then for 300 percent.
    for (const char* scale : {"100", "300"}) {
        SCOPED_TRACE(scale);
        person.WhenWindowShown([&](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(person.Click(QStringLiteral("Poster")));
            ASSERT_TRUE(person.TypeBeside(
                QStringLiteral("Tile Scale:"), QString::fromLatin1(scale), dialog));
            ASSERT_TRUE(person.Click(QStringLiteral("Print")));
        });
        person.Key(Qt::Key_P, Qt::ControlModifier);
        // The list of tiles grows by one after each print, so the first round waits for one job
        // more than before and the second for two.
        ASSERT_TRUE(ProgramFixture::WaitFor(
            [&] { return server.printedJobs().size() == before.size() + tiles.size() + 1; }));
        auto printed = qx::pdfcore::Document::openMemory(
            server.waitForJob(server.printedJobs().last()).document);
        ASSERT_TRUE(printed.ok());
        tiles << printed.document.pageCount();
    }
    // A page of 300 x 400 points on Letter: one tile whole, at 900 x 1200 two each way.
    ASSERT_EQ(tiles.size(), 2);
    // Letter measures 612 x 792 points: 900 needs two tiles across and 1200 two down, so one tile
    // becomes at least four. More are accepted, as margins or overlap can ask for further tiles.
    EXPECT_GE(tiles[1], 4 * tiles[0]) << tiles[0] << " then " << tiles[1];
}

TEST_F(PrintJourney, AQueueDeletedWhileTheDialogIsOpenIsReportedAndTheDialogStays)
{
    ProgramFixture program;
    Journey person(program);
    ASSERT_TRUE(person.Start(
        {person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(3))}));
    const QList<int> before = server.printedJobs();
    // The three flags start as failures and are set only inside the dialog, so a dialog that never
    // opens fails the test as well.
    bool stayed = false;
    bool listUsable = false;
    bool printDisabled = false;
    person.WhenWindowShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        // The queue must be listed at first; otherwise its removal would not test a printer that
        // vanishes under an open dialog.
        ASSERT_TRUE(person.FindIn(dialog, QStringLiteral("Office_Laser")));
        // Someone removes the queue (lpadmin -x) while the dialog is open.
        ASSERT_TRUE(server.removeQueue(QStringLiteral("Office_Laser")));
        ASSERT_TRUE(person.Click(QStringLiteral("Print")));
        person.Settle();
        stayed = dialog->isVisible();
        const OnScreen printers = person.FindIn(dialog, QStringLiteral("Printer"));
        // The list must stay enabled so that the person can still choose another printer.
        listUsable = printers.widget && printers.widget->isEnabled();
        // The button is found by its exact text. If none carries it, the flag stays false and the
        // test fails.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == QLatin1String("Print"))
                printDisabled = !button->isEnabled();
        // The dialog stayed open after the failed print, so it has to be closed here before the
        // test can go on.
        ASSERT_TRUE(person.Click(QStringLiteral("Cancel")));
    });
    person.Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(listUsable);
    EXPECT_TRUE(printDisabled);
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text,
        QStringLiteral("The current printing driver is not available. Please reinstall this "
                       "printing driver or choose other printing drivers!"));
    // The whole lists of ids are compared, not only their sizes: nothing may have been sent to any
    // queue.
    EXPECT_EQ(server.printedJobs(), before);
}

}  // namespace
