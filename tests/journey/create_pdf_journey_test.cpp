// Creating PDFs from other files as a person does it: "Create PDFs" on the start page, the files
// chosen in the desktop's file dialog (a JPEG photo, a PNG scan, a Word report, text notes and a
// TIFF of three pages), each converted file opened in a tab of its own: the photo and the scan by
// the creation library itself, the report and the notes printed to the virtual printer's queue of
// the tests' print server, the TIFF by the program, a page for each of its images; a multi-page
// fax through the library opens with all its pages; an office file without the office program is
// told as such.
#include "journey.h"

#include "../creator/word_document.h"
#include "cups_server.h"
#include "document/content_provider.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "platform/image_writers.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "shell/main_frame.h"
#include "shell/pdf_creator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

namespace {

using qx::test::CupsServer;
using qx::test::Journey;
using qx::test::ProgramFixture;

const QString kQueue = QStringLiteral("QuorixPDF_Printer");

QString runTool(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    if (code)
        *code = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

class CreatePdfJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.error().toStdString();
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            GTEST_SKIP() << "soffice (LibreOffice) is not installed";
        // The program and the printer's backend share one settings store.
        qputenv("QX_SETTINGS_DIR", server.settingsFolder().toUtf8());
        qputenv("XDG_DATA_HOME", server.dataFolder().toUtf8());
        qx::platform::SettingsStore::resetInstance();
        ASSERT_TRUE(qx::fxc::CreateUserSettingsKey());
        int code = 0;
        const QString ppd = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--ppd")},
            &code);
        ASSERT_EQ(code, 0);
        const QString filter = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"),
                QStringLiteral("--filter")},
            &code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(server.addPdfPrinterQueue(kQueue, QStringLiteral(QX_BACKEND),
            QStringLiteral(QX_DRIVER_LIBRARY), ppd.toUtf8(), filter.toUtf8()))
            << server.error().toStdString();
    }
    void TearDown() override
    {
        server.removeQueue(kQueue);
        program.Stop();
    }
    CupsServer& server = CupsServer::shared();
    ProgramFixture program;
    Journey person {program};
};

TEST_F(CreatePdfJourney, FromFilesOpensEachConvertedFileInATab)
{
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(0, 0, 100, 75, QColor(30, 120, 200));
    const QString photo = program.Folder() + QStringLiteral("/photo.jpg");
    const QString scan = program.Folder() + QStringLiteral("/scan.png");
    ASSERT_TRUE(picture.save(photo, "JPEG"));
    ASSERT_TRUE(picture.save(scan, "PNG"));
    const QString report = person.WriteFile(QStringLiteral("report.docx"),
        qx::creator::test::wordDocument(
            {QStringLiteral("Annual report"), QStringLiteral("Sales rose in spring")}));
    const QString notes = person.WriteFile(QStringLiteral("notes.txt"), "Call the printer\n");
    qx::platform::PageImage image;
    image.width = 300;
    image.height = 200;
    image.pixels.assign(std::size_t(300) * 200 * 3, 70);
    const QString tiff = program.Folder() + QStringLiteral("/fax.tiff");
    ASSERT_TRUE(qx::platform::writeTiff({&image, &image, &image}, {{}, {}, {}}, tiff));

    ASSERT_TRUE(person.Start());
    program.Prompter().answerOpenFile({photo, scan, report, notes, tiff});
    ASSERT_TRUE(person.Click(QStringLiteral("Create PDFs")));
    ASSERT_TRUE(person.WaitUntil([&] { return person.TabTitles().size() == 5; }, 240000))
        << person.TabTitles().join(u',').toStdString() << server.errorLog().toStdString();
    person.Settle();
    const QStringList titles = person.TabTitles();
    for (const char* title : {"photo", "scan", "report", "notes", "fax"})
        EXPECT_TRUE(std::any_of(titles.begin(), titles.end(),
            [&](const QString& t) { return t.startsWith(QLatin1String(title)); }))
            << title << " in " << titles.join(u',').toStdString();
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);

    // The files behind the tabs: the photo and the scan at the 96 pixels an inch Qt states, the
    // report and the notes as the printer wrote them, the TIFF a page an image.
    const auto& entries = program.MainFrame()->PDFCreator()->Entries();
    ASSERT_EQ(entries.size(), 5u);
    const float sizes[][2] = {{150, 112.5}, {150, 112.5}};
    for (int i = 0; i < 2; ++i) {
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(entries[i].output);
        ASSERT_TRUE(opened.ok()) << i;
        const qx::pdfcore::Rect box =
            qx::pdfcore::pageBox(opened.document, 0, qx::pdfcore::PageBox::Media);
        EXPECT_NEAR(box.width(), sizes[i][0], 0.05);
        EXPECT_NEAR(box.height(), sizes[i][1], 0.05);
    }
    for (const _WILLBE_CREATEFILES_INFO& entry : entries) {
        int code = 0;
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), entry.output}, &code);
        EXPECT_EQ(code, 0) << entry.source.toStdString();
        const QString info = runTool(QStringLiteral("pdfinfo"), {entry.output});
        EXPECT_TRUE(info.simplified().contains(
            entry.source == tiff ? QStringLiteral("Pages: 3") : QStringLiteral("Pages: 1")))
            << entry.source.toStdString() << info.toStdString();
        // The printed routes keep their words as text.
        const QString words =
            runTool(QStringLiteral("pdftotext"), {entry.output, QStringLiteral("-")}).simplified();
        if (entry.source == report) {
            EXPECT_EQ(words.toStdString(), "Annual report Sales rose in spring");
        } else if (entry.source == notes) {
            EXPECT_EQ(words.toStdString(), "Call the printer");
        }
        QFile::remove(entry.output);
    }
}

TEST_F(CreatePdfJourney, AFileThatCannotBeConvertedIsToldAndOpensNothing)
{
    const QString broken =
        person.WriteFile(QStringLiteral("broken.docx"), QByteArray("PK\x03\x04 cut short", 15));
    ASSERT_TRUE(person.Start());
    program.Prompter().answerOpenFile({broken});
    ASSERT_TRUE(person.Click(QStringLiteral("Create PDFs")));
    ASSERT_TRUE(person.WaitUntil(
        [&] { return program.Prompter().count(qx::platform::PromptKind::MessageBox) == 1; },
        120000));
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("\"%1\" could not be converted to PDF.").arg(broken));
    person.Settle();
    EXPECT_TRUE(person.TabTitles().isEmpty());
}

// Create PDFs from pictures, which the creation library converts: no print server needed.
class CreatePdfResultsJourney : public ::testing::Test {
protected:
    void TearDown() override { program.Stop(); }
    QStringList ResultFiles() const
    {
        return QDir(qx::platform::privateResultsFolder())
            .entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }
    ProgramFixture program;
    Journey person {program};
};

TEST_F(CreatePdfResultsJourney, AResultGoesWithItsTabAndASavedCopyStays)
{
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(QColor(200, 60, 40));
    const QString photo = program.Folder() + QStringLiteral("/photo.png");
    const QString scan = program.Folder() + QStringLiteral("/scan.png");
    ASSERT_TRUE(picture.save(photo, "PNG"));
    ASSERT_TRUE(picture.save(scan, "PNG"));
    ASSERT_TRUE(person.Start());
    program.Prompter().answerOpenFile({photo, scan});
    ASSERT_TRUE(person.Click(QStringLiteral("Create PDFs")));
    ASSERT_TRUE(person.WaitUntil([&] { return person.TabTitles().size() == 2; }, 60000))
        << person.TabTitles().join(u',').toStdString();
    person.Settle();
    const auto entries = program.MainFrame()->PDFCreator()->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(ResultFiles().size(), 2) << ResultFiles().join(u',').toStdString();
    const QString shown = entries[1].output;  // the tab opened last is the one shown
    QFile result(shown);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QByteArray resultBytes = result.readAll();
    result.close();

    // Save As onto the result the tab shows is refused as onto any open file.
    const int told = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    program.Prompter().answerSaveFile(shown);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    person.Settle();
    ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), told + 1);
    EXPECT_EQ(program.Prompter().last().text, qx::document::ProgramText(5038))
        << "the open-file refusal";
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), resultBytes) << "the result is not written over";
    result.close();

    // The person's own copy stays when the tab closes; the result goes with it.
    const QString copy = program.Folder() + QStringLiteral("/kept.pdf");
    program.Prompter().answerSaveFile(copy);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    person.Settle();
    ASSERT_TRUE(QFile::exists(copy));
    person.Key(Qt::Key_W, Qt::ControlModifier);
    person.Settle();
    ASSERT_EQ(person.TabTitles().size(), 1);
    EXPECT_FALSE(QFile::exists(shown));
    EXPECT_TRUE(QFile::exists(entries[0].output)) << "the other tab still shows its result";
    EXPECT_TRUE(QFile::exists(copy));
    qx::pdfcore::OpenResult kept = qx::pdfcore::Document::open(copy);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.document.pageCount(), 1);

    // The last tab closes without being saved: nothing of the run is left.
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    person.Key(Qt::Key_W, Qt::ControlModifier);
    person.Settle();
    EXPECT_TRUE(person.TabTitles().isEmpty());
    EXPECT_TRUE(ResultFiles().isEmpty()) << ResultFiles().join(u',').toStdString();
    const QStringList recent =
        person.MenuEntries({QStringLiteral("File"), QStringLiteral("Recent Documents")});
    for (const QString& entry : recent)
        for (const auto& made : entries)
            EXPECT_FALSE(entry.contains(QFileInfo(made.output).completeBaseName()))
                << entry.toStdString();
}

// A Word file without the office program to convert it is told as that, not as a file that
// failed; a fax of three pages through the creation library opens with all of them.
TEST_F(CreatePdfResultsJourney, AMissingConverterIsSaidAndAMultiPageFaxOpensWhole)
{
    ASSERT_TRUE(person.Start());
    // No office program on the search path.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", program.Folder().toUtf8());
    const QString letter = person.WriteFile(QStringLiteral("letter.docx"),
        qx::creator::test::wordDocument({QStringLiteral("Dear reader")}));
    program.Prompter().answerOpenFile({letter});
    ASSERT_TRUE(person.Click(QStringLiteral("Create PDFs")));
    const bool said = person.WaitUntil(
        [&] { return program.Prompter().count(qx::platform::PromptKind::MessageBox) == 1; }, 60000);
    qputenv("PATH", path);
    ASSERT_TRUE(said);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("No program to convert this file is installed: \"%1\" was not converted "
                       "to PDF. Office documents are converted by LibreOffice.")
            .arg(letter));
    person.Settle();
    EXPECT_TRUE(person.TabTitles().isEmpty());

    qx::platform::PageImage page;
    page.width = 850;
    page.height = 1100;
    page.pixels.assign(std::size_t(850) * 1100 * 3, 255);
    const QString fax = program.Folder() + QStringLiteral("/fax.tif");
    const qx::platform::FrameAttributes at100 {100, 100, qx::platform::kUnitInch};
    ASSERT_TRUE(qx::platform::writeTiff({&page, &page, &page}, {at100, at100, at100}, fax));
    program.Prompter().answerOpenFile({fax});
    ASSERT_TRUE(person.Click(QStringLiteral("Create PDFs")));
    ASSERT_TRUE(person.WaitUntil([&] { return person.TabTitles().size() == 1; }, 60000));
    person.Settle();
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 3"));
    const auto entries = program.MainFrame()->PDFCreator()->Entries();
    ASSERT_EQ(entries.size(), 1u);
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(entries[0].output);
    ASSERT_TRUE(opened.ok());
    const qx::pdfcore::Rect box =
        qx::pdfcore::pageBox(opened.document, 2, qx::pdfcore::PageBox::Media);
    EXPECT_NEAR(box.width(), 612, 0.05);
    EXPECT_NEAR(box.height(), 792, 0.05);
}

}  // namespace
