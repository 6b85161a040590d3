// Printing as a person does it: "QuorixPDF /t file printer" opens the file, sends it as one job to
// that printer (a queue of a private CUPS server) and leaves the document open; Ctrl+P opens the
// Print dialog, where typed pages and copies go out as one job; Print All Tabs from a tab's menu
// sends every open document to the default printer.
#include "journey.h"

#include "cups_server.h"
#include "host/preferences.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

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
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.error().toStdString();
        ASSERT_TRUE(server.removeAllQueues());
        ASSERT_TRUE(server.addQueue(QStringLiteral("Office_Laser"), QStringLiteral("QX"), true));
    }
    CupsServer& server = CupsServer::shared();
};

TEST_F(PrintJourney, PrintingToANamedPrinterFromTheCommandLine)
{
    ProgramFixture program;
    Journey person(program);
    const QString file =
        person.WriteFile(QStringLiteral("letter.pdf"), ProgramFixture::PdfBytes(2));
    const QList<int> before = server.printedJobs();
    // The printer's name as a person types it: its blank finds the queue's "_".
    ASSERT_TRUE(person.Start({QStringLiteral("/t"), file, QStringLiteral("Office Laser")}));
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return server.printedJobs().size() == before.size() + 1; }));
    const qx::test::PrintedJob job = server.waitForJob(server.printedJobs().last());
    auto printed = qx::pdfcore::Document::openMemory(job.document);
    ASSERT_TRUE(printed.ok());
    EXPECT_EQ(printed.document.pageCount(), 2);
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);
    // The document stays open.
    EXPECT_TRUE(person.FindShown(QStringLiteral("letter.pdf")));
}

TEST_F(PrintJourney, PrintAllTabsFromATabsMenuPrintsEveryDocumentOnTheDefaultPrinter)
{
    ProgramFixture program;
    Journey person(program);
    const QString letter =
        person.WriteFile(QStringLiteral("letter.pdf"), ProgramFixture::PdfBytes(2));
    const QString report =
        person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(3));
    ASSERT_TRUE(person.Start({letter, report}));
    // The stored preference of a person who prints the tabs without a dialog for each.
    thePreferences().showBatchPrintSettingPrompt = 0;
    struct Restore {
        ~Restore() { thePreferences().showBatchPrintSettingPrompt = 1; }
    } restore;
    const QList<int> before = server.printedJobs();
    // The confirmation: yes.
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    person.WhenMenuShown([&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("Print All Tabs"))));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("letter.pdf"), Qt::RightButton));
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return server.printedJobs().size() == before.size() + 2; }));
    QList<int> pages;
    for (int id : server.printedJobs().mid(before.size())) {
        auto printed = qx::pdfcore::Document::openMemory(server.waitForJob(id).document);
        ASSERT_TRUE(printed.ok());
        pages << printed.document.pageCount();
    }
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, QList<int>({2, 3}));
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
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
    bool shown = false;
    person.WhenWindowShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        shown = dialog->windowTitle() == QLatin1String("Print");
        ASSERT_TRUE(shown) << dialog->windowTitle().toStdString();
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("Office_Laser")));
        ASSERT_TRUE(person.Click(QStringLiteral("Pages")));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Pages"), QStringLiteral("1-3,5"), dialog));
        // Page Down and Page Up step through the sheets in the preview.
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("1 / 4")));
        person.Key(Qt::Key_PageDown);
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("2 / 4")));
        person.Key(Qt::Key_PageUp);
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("1 / 4")));
        // Each sizing mode shows its panel.
        ASSERT_TRUE(person.Click(QStringLiteral("Multiple")));
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("Pages per sheet:")));
        ASSERT_TRUE(person.Click(QStringLiteral("Booklet")));
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("Booklet subset:")));
        ASSERT_TRUE(person.Click(QStringLiteral("Size")));
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("Actual size")));
        EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("1 / 4")));
        // No copies: the dialog says so, stays, and the box reads 1 again.
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Copies:"), QStringLiteral("0"), dialog));
        ASSERT_TRUE(person.Click(QStringLiteral("Print")));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Copies:"), QStringLiteral("2"), dialog));
        ASSERT_TRUE(person.Click(QStringLiteral("Print")));
    });
    person.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return server.printedJobs().size() == before.size() + 1; }));
    EXPECT_TRUE(shown);
    const qx::test::PrintedJob job = server.waitForJob(server.printedJobs().last());
    EXPECT_EQ(job.copies, QStringLiteral("2"));
    auto printed = qx::pdfcore::Document::openMemory(job.document);
    ASSERT_TRUE(printed.ok());
    ASSERT_EQ(printed.document.pageCount(), 4);
    const qx::pdfcore::Rect sheet =
        qx::pdfcore::pageBox(printed.document, 0, qx::pdfcore::PageBox::Media);
    EXPECT_LT(sheet.width(), sheet.height())
        << "the booklet tried on the way left the paper upright";
    const QString path = person.WriteFile(QStringLiteral("printed.pdf"), job.document);
    QStringList numbers;
    for (int sheet = 1; sheet <= 4; ++sheet) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(sheet), QStringLiteral("-l"),
                QString::number(sheet), path, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString read = QString::fromUtf8(text.readAllStandardOutput());
        const QRegularExpressionMatch number =
            QRegularExpression(QStringLiteral("Page (\\d+)")).match(read);
        numbers << number.captured(1);
    }
    EXPECT_EQ(numbers, QStringList({"1", "2", "3", "5"}));
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text,
        QStringLiteral("The value of 'copies' cannot be empty. Please enter a value."));
}

}  // namespace
