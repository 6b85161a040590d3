// The export in the running program: the tool pane's Convert drop-down, the range dialog, the
// save dialog with its settings, the files written and read back, the overwrite question, the
// permission gate and the GIF pages of the main frame.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

extern "C" {
#include <png.h>
#include <tiffio.h>
}

#include "appearance_annot.h"
#include "dialog_watcher.h"
#include "export/export_dialogs.h"
#include "export/export_images.h"
#include "export/export_module.h"
#include "export/export_setting_dlgs.h"
#include "export/export_settings.h"
#include "host/app_impl.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "png_info.h"
#include "program_fixture.h"
#include "shell/convert_dropdown.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"
#include "view/page_wnd.h"

namespace {

using qx::exporting::test::byId;
using qx::exporting::test::DialogWatcher;
using qx::test::ProgramFixture;

// Letter pages with text, a red square annotation at (100, 600)-(160, 660) and a link whose
// appearance fills blue at (300, 600)-(360, 660); saved as `path`.
bool writeLetterPdf(int pages, const QString& path)
{
    // The text baseline at y 700 lies above the band from 600 to 660 that holds both annotations,
    // so the page text never touches the points the tests sample.
    QList<QByteArray> contents;
    for (int i = 0; i < pages; ++i)
        contents << "BT /F1 24 Tf 72 700 Td (Page " + QByteArray::number(i + 1) + ") Tj ET\n";
    qx::pdfcore::OpenResult opened =
        qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytesOf(contents, "[0 0 612 792]"));
    if (!opened)
        return false;
    const qx::pdfcore::Document& doc = opened.document;
    for (int i = 0; i < pages; ++i) {
        // Each page gets an array of its own. Because all pages carry the same two annotations, a
        // test may compare the colours of one page in the view with those of another page in a
        // file.
        qx::pdfcore::Object annots = qx::pdfcore::Object::newArray(doc);
        annots.append(qx::exporting::test::appearanceAnnot(
            doc, "Square", "1 0 0 rg 0 0 20 20 re f", 100, 600, 160, 660, 4));
        annots.append(qx::exporting::test::appearanceAnnot(
            doc, "Link", "0 0 1 rg 0 0 20 20 re f", 300, 600, 360, 660, 4));
        qx::pdfcore::pageDictionary(doc, i).set("Annots", annots);
    }
    qx::pdfcore::saveToFile(doc, path, {});
    return true;
}

// Shared start of the tests: the program runs with a rendered four-page document, and the exports
// go to an empty folder. A test queues one step per expected dialog in a DialogWatcher and then
// calls convert(), which opens the dialogs. The steps from range() and save() fill the dialogs in
// and close them, so they must be queued in the order in which the dialogs appear.
class ExportProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The output folder is separate from the folder that holds the source document, so a
        // listing of it contains exported files and nothing else.
        out = program.Folder() + QStringLiteral("/out");
        QDir().mkpath(out);
        report = program.Folder() + QStringLiteral("/report.pdf");
        // A fatal failure here makes the test framework skip the test body, so the tests may rely
        // on an open, rendered document.
        ASSERT_TRUE(writeLetterPdf(4, report));
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.Open(report));
        ASSERT_TRUE(program.WaitForRendering());
    }

    // Convert ▸ `item` from the real tool pane button; the texts of the menu.
    QStringList convert(const QString& item)
    {
        // The click happens inside CaptureMenu, which picks the item and hands back the menu's
        // texts. A missing pane or button gives an empty list instead of a crash, and the
        // comparison of the menu texts then fails.
        CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
        CPE_ToolBtn* button = pane ? pane->FindButton("Convert") : nullptr;
        if (!button)
            return {};
        return program.CaptureMenu(
            [&] { QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, button->rect.center()); },
            item);
    }
    // The range dialog: Page: From `from` To `to`, OK.
    static std::function<void(QDialog*)> range(const QString& from, const QString& to)
    {
        // The strings are captured by value because the step runs later, when the dialog opens and
        // the arguments of this call are gone. A failed ASSERT leaves just this step, not the
        // test.
        return [=](QDialog* d) {
            auto* dialog = dynamic_cast<CPageSelectDlg*>(d);
            ASSERT_NE(dialog, nullptr);
            byId<QRadioButton>(d, 2915)->click();
            dialog->FromBox()->setEditText(from);
            dialog->ToBox()->setEditText(to);
            byId<QPushButton>(d, 1)->click();
        };
    }
    // The save dialog: optionally "Settings..." first, then the file name, Save.
    static std::function<void(QDialog*)> save(
        const QString& path, bool settings = false, QString* suggested = nullptr)
    {
        // With `settings` the click opens a further dialog before this step reaches accept(), so
        // the caller must queue the step for that dialog directly after this one.
        return [=](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            // The proposed name has to be read before selectFile() replaces it. value(0) yields an
            // empty string when nothing is selected.
            if (suggested)
                *suggested = dialog->selectedFiles().value(0);
            if (settings)
                byId<QPushButton>(d, 2012)->click();
            // An empty path leaves the proposed name in place.
            if (!path.isEmpty())
                dialog->selectFile(path);
            // QFileDialog declares accept() protected while QDialog has it public. The cast makes
            // the call legal, and since the method is virtual, the file dialog's own version still
            // runs.
            static_cast<QDialog*>(dialog)->accept();
        };
    }

    ProgramFixture program;
    QString out;
    QString report;
};

// Three runs of the same conversion into one folder. The second and third depend on the files that
// the runs before them left there, so their order matters.
TEST_F(ExportProgram, ConvertToPngWritesTheRangeAtTheChosenResolution)
{
    // The watcher has to exist and hold its steps before convert() is called, because the dialogs
    // are answered during that call.
    DialogWatcher watcher;
    QString suggested;
    watcher.steps.push_back(range(QStringLiteral("2"), QStringLiteral("4")));
    watcher.steps.push_back(save(out + QStringLiteral("/report.png"), true, &suggested));
    watcher.steps.push_back([](QDialog* d) {
        auto* png = dynamic_cast<CExportPNGSettingDlg*>(d);
        ASSERT_NE(png, nullptr);
        png->ResolutionBox()->setEditText(QStringLiteral("150"));
        byId<QPushButton>(d, 1)->click();
    });
    const QStringList menu = convert(QStringLiteral("To PNG"));
    EXPECT_EQ(menu, QStringList({"To Bitmap", "To JPEG", "To PNG", "To GIF", "To TIFF"}));
    EXPECT_EQ(watcher.shown,
        QList<QByteArray>({"CPageSelectDlg", "CSaveAsSettingDlg", "CExportPNGSettingDlg"}));
    EXPECT_EQ(suggested, program.Folder() + QStringLiteral("/report.png"));
    const QStringList files = QDir(out).entryList(QDir::Files, QDir::Name);
    // The dot of the typed name is dropped, so report.png becomes the base "reportpng". The number
    // is the page's number in the document, not its position in the range, which is why the first
    // file is Page2.
    ASSERT_EQ(
        files, QStringList({"reportpng_Page2.png", "reportpng_Page3.png", "reportpng_Page4.png"}));
    const qx::exporting::test::PngInfo info =
        qx::exporting::test::readPngInfo(out + QStringLiteral("/reportpng_Page3.png"));
    ASSERT_TRUE(info.ok);
    // Points times dpi / 72: 612 * 150 / 72 = 1275 and 792 * 150 / 72 = 1650.
    EXPECT_EQ(info.width, 1275u);
    EXPECT_EQ(info.height, 1650u);
    // 5905.51 + 19.69 = 5925.20, cut to the whole number 5925.
    EXPECT_EQ(info.xPerUnit, 5925u);  // 150 / 0.0254 + 19.68505

    // The page as the view draws it: the square red, the link in its own blue, the same
    // colours at the same places of the page in the file and in the page window.
    const QImage image(out + QStringLiteral("/reportpng_Page2.png"));
    ASSERT_EQ(image.size(), QSize(1275, 1650));
    const QImage shown = program.PageWindow()->grab().toImage();
    // ClientPoint gives window coordinates, while the grabbed picture is in device pixels, so the
    // point is scaled by the picture's pixel ratio. The page index 0 is the first page although
    // the file holds page 2; their annotations are equal.
    auto viewAt = [&](float x, float y) {
        return shown.pixelColor(program.ClientPoint(0, x, y) * shown.devicePixelRatio());
    };
    // Page y runs upwards and image rows run downwards, hence 792 - y. The point (130, 630)
    // becomes column 270 (270.8 cut) and row 337 (162 * 150 / 72 = 337.5 cut).
    auto fileAt = [&](float x, float y) {
        return image.pixelColor(int(x * 150 / 72), int((792 - y) * 150 / 72));
    };
    // The centre of the red square, the centre of the blue link, and the empty paper between them.
    // The tolerance of 40 levels leaves room for small drawing differences between the window and
    // the file.
    for (const QPointF& p : {QPointF(130, 630), QPointF(330, 630), QPointF(230, 630)}) {
        const QColor a = viewAt(p.x(), p.y()), b = fileAt(p.x(), p.y());
        EXPECT_NEAR(a.red(), b.red(), 40) << p.x();
        EXPECT_NEAR(a.green(), b.green(), 40) << p.x();
        EXPECT_NEAR(a.blue(), b.blue(), 40) << p.x();
    }
    // Inside the file the colours must be exact, so no tolerance is given here.
    EXPECT_EQ(fileAt(130, 630), QColor(255, 0, 0));
    EXPECT_EQ(fileAt(330, 630), QColor(0, 0, 255));
    EXPECT_EQ(fileAt(230, 630), QColor(255, 255, 255));

    // A second run asks before the first file; No ends it and keeps the files.
    const QDateTime before = QFileInfo(out + QStringLiteral("/reportpng_Page3.png")).lastModified();
    // Clearing the prompter makes the count below cover this run alone. The answer is queued
    // before convert(), because the question comes up during it.
    program.Prompter().clear();
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    watcher.shown.clear();
    watcher.steps.push_back(range(QStringLiteral("2"), QStringLiteral("4")));
    watcher.steps.push_back(save(out + QStringLiteral("/report.png")));
    convert(QStringLiteral("To PNG"));
    // All three files exist, so a count of one shows that No ended the run and did not merely skip
    // page 2.
    ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral(
            "The File 'reportpng_Page2.png' already exists. Do you want to overwrite it?"));
    // The unchanged time shows that a file later in the range was not rewritten either.
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/reportpng_Page3.png")).lastModified(), before);

    // Yes overwrites the rest without asking again.
    program.Prompter().clear();
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    watcher.steps.push_back(range(QStringLiteral("3"), QStringLiteral("4")));
    watcher.steps.push_back(save(out + QStringLiteral("/report.png")));
    // Pages 3 and 4 both exist, so a single question shows that Yes is remembered. With page 2
    // removed, the two files counted at the end show that nothing outside the range was written.
    QFile::remove(out + QStringLiteral("/reportpng_Page2.png"));
    convert(QStringLiteral("To PNG"));
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
}

TEST_F(ExportProgram, ConvertToTiffAsOneFileHoldsEveryPage)
{
    DialogWatcher watcher;
    watcher.steps.push_back(range(QStringLiteral("1"), QStringLiteral("3")));
    watcher.steps.push_back([this](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->selectedNameFilter().left(4), QStringLiteral("TIFF"));
        // save() only builds a step; the second pair of parentheses runs it at once on this
        // dialog, after the filter has been checked.
        save(out + QStringLiteral("/scan.tif"), true)(d);
    });
    watcher.steps.push_back([](QDialog* d) {
        auto* tiff = dynamic_cast<CExportTIFFSettingDlg*>(d);
        ASSERT_NE(tiff, nullptr);
        // Entry 0 puts all the pages into one file, which the single name and the three
        // directories below confirm.
        tiff->TypeList()->setCurrentIndex(0);
        // At 72 pixels per inch one point is one pixel, so the expected size is the page size
        // itself, 612 x 792.
        tiff->ResolutionBox()->setCurrentIndex(1);  // 72 pixels/inch
        byId<QPushButton>(d, 1)->click();
    });
    convert(QStringLiteral("To TIFF"));
    // The base is "scantif" and the format's own extension is added. A single file for all pages
    // gets no page number.
    ASSERT_EQ(QDir(out).entryList(QDir::Files), QStringList({"scantif.tiff"}));
    TIFF* tif = TIFFOpen(QFile::encodeName(out + QStringLiteral("/scantif.tiff")).constData(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tif), 3);
    uint32_t width = 0, height = 0;
    // These fields belong to the first directory, which is current after opening. Starting from
    // zero, a missing tag fails the checks.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    EXPECT_EQ(width, 612u);
    EXPECT_EQ(height, 792u);
    TIFFClose(tif);
}

TEST_F(ExportProgram, CancelledDialogsAndTheModuleWriteNothing)
{
    DialogWatcher watcher;
    // No step is queued, so the watcher has nothing to fill in and the dialog ends as cancelled.
    convert(QStringLiteral("To JPEG"));  // the range dialog is cancelled
    EXPECT_EQ(watcher.shown, QList<QByteArray>({"CPageSelectDlg"}));
    watcher.steps.push_back(range(QStringLiteral("1"), QStringLiteral("1")));
    convert(QStringLiteral("To Bitmap"));  // the save dialog is cancelled
    // The list was not cleared in between: one range dialog from the first attempt, then a range
    // dialog and a save dialog from the second.
    EXPECT_EQ(watcher.shown.size(), 3);
    watcher.shown.clear();
    convert(QString());  // the menu dismissed
    EXPECT_TRUE(watcher.shown.isEmpty());
    auto* module = dynamic_cast<CFXExport_Module*>(program.Host()->GetModuleByName("ConvertPDF"));
    ASSERT_NE(module, nullptr);
    module->OnCommand(33389);  // GIF belongs to the main frame
    EXPECT_TRUE(watcher.shown.isEmpty());
    // This one check covers every attempt above, since they all share the output folder.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportProgram, ProgressTextsComeFromTheProgramsStrings)
{
    // Takes the place of the program's own progress and question dialogs. It keeps the progress
    // texts in order and agrees to every question, so no dialog needs an answer.
    struct Recorder : qx::exporting::ExportUi {
        QStringList texts;
        bool progress(const QString& text, int) override
        {
            texts << text;
            // Both pages are written although this returns false each time, so false lets the
            // export go on.
            return false;
        }
        bool askOverwrite(const QString&) override { return true; }
        bool askMemory(int, bool&) override { return true; }
        bool askLargeBitmap(int, bool&) override { return true; }
    } recorder;
    auto* module = dynamic_cast<CFXExport_Module*>(program.Host()->GetModuleByName("ConvertPDF"));
    ASSERT_NE(module, nullptr);
    int currentPage = -1;
    module->prepareExport = [&](qx::exporting::CExportImages& engine) {
        engine.ui = &recorder;
        // Replaces the range and save dialogs. `current` counts from 0, as the check for 0 below
        // shows, while firstPage and lastPage count from 1. On entry choice.path holds the
        // proposed name, which is checked before it is replaced.
        engine.choose = [&](int current, int, int, qx::exporting::CExportImages::Choice& choice) {
            currentPage = current;
            EXPECT_EQ(choice.path, program.Folder() + QStringLiteral("/report.jpg"));
            choice.firstPage = 1;
            choice.lastPage = 2;
            choice.path = out + QStringLiteral("/report.jpg");
            return true;
        };
    };
    module->OnCommand(33387);
    // The hook refers to locals of this test, while the module belongs to the program, which
    // outlives the test body. It is therefore removed before those locals go away.
    module->prepareExport = nullptr;
    EXPECT_EQ(currentPage, 0);
    // One text without a page number comes first, followed by one for each page. -1 as the start
    // value of currentPage tells "never called" from page 0.
    EXPECT_EQ(recorder.texts,
        QStringList({"Format:JPEG", "Format:JPEG Processing page 1 (page 1 ~ 2)",
            "Format:JPEG Processing page 2 (page 1 ~ 2)"}));
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
        QStringList({"reportjpg_Page1.jpg", "reportjpg_Page2.jpg"}));
}

TEST_F(ExportProgram, TooLittleMemoryAsksThroughTheConfirmationDialog)
{
    auto* module = dynamic_cast<CFXExport_Module*>(program.Host()->GetModuleByName("ConvertPDF"));
    ASSERT_NE(module, nullptr);
    module->prepareExport = [&](qx::exporting::CExportImages& engine) {
        // So little memory that each of the three pages would raise the question.
        engine.availableMemory = [] { return 1.0; };
        engine.choose = [&](int, int, int, qx::exporting::CExportImages::Choice& choice) {
            choice.firstPage = 1;
            choice.lastPage = 3;
            choice.path = out + QStringLiteral("/report.png");
            return true;
        };
    };
    // OK with "Do not show again": every page skipped after one question, and named.
    DialogWatcher watcher;
    QString message;
    // The text is copied out while the dialog is open, and it is checked after the command has
    // returned.
    watcher.steps.push_back([&message](QDialog* d) {
        auto* error = dynamic_cast<CErrorDlg*>(d);
        ASSERT_NE(error, nullptr);
        message = error->MessageLabel()->text();
        // The tick must be set before OK is pressed. It is what reduces three questions, one for
        // each page, to the single dialog expected below.
        error->RememberBox()->setChecked(true);
        byId<QPushButton>(d, 1)->click();
    });
    program.Prompter().clear();
    module->OnCommand(33388);
    EXPECT_EQ(watcher.shown, QList<QByteArray>({"CErrorDlg"}));
    EXPECT_TRUE(message.contains(QStringLiteral("page 1"))) << message.toStdString();
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("These pages could not be written: 1, 2, 3."));
    // Cancel stops the export: nothing more is asked or said.
    watcher.shown.clear();
    program.Prompter().clear();
    // No step is left for this second run, so its dialog is cancelled.
    module->OnCommand(33388);
    module->prepareExport = nullptr;
    EXPECT_EQ(watcher.shown, QList<QByteArray>({"CErrorDlg"}));
    // After a cancel even the closing list of failed pages stays away, unlike in the first run.
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportProgram, ConvertToGifWritesAFilePerPageAndNamesTheFailures)
{
    DialogWatcher watcher;
    watcher.steps.push_back(range(QStringLiteral("2"), QStringLiteral("3")));
    watcher.steps.push_back(save(out + QStringLiteral("/report.gif")));
    program.Prompter().clear();
    convert(QStringLiteral("To GIF"));
    // The GIF names differ from those of the other formats: the base stays "report", without the
    // letters of the extension joined to it.
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
        QStringList({"report_Page2.gif", "report_Page3.gif"}));
    const QImage gif(out + QStringLiteral("/report_Page2.gif"));
    // 612 * 96 / 72 = 816 and 792 * 96 / 72 = 1056, so the GIF pages come out at 96 dpi.
    EXPECT_EQ(gif.size(), QSize(816, 1056));
    EXPECT_EQ(program.Prompter().last().text, QStringLiteral("Convert to GIF completed!"));

    // A folder that cannot take the files: the message names the pages.
    watcher.steps.push_back(range(QStringLiteral("1"), QStringLiteral("2")));
    watcher.steps.push_back(save(out + QStringLiteral("/report_Page1.gif/x.gif")));
    // Folders occupy the names of both output files, so neither can be opened for writing. This
    // also works for a user whom file permissions do not hold back. report_Page1.gif is free to
    // serve as a folder because the first run wrote pages 2 and 3 only.
    QDir().mkpath(out + QStringLiteral("/report_Page1.gif/x_Page1.gif"));
    QDir().mkpath(out + QStringLiteral("/report_Page1.gif/x_Page2.gif"));
    program.Prompter().clear();
    convert(QStringLiteral("To GIF"));
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Convert to GIF completed!\nThese pages could not be written: 1, 2."));
}

// Uses no shared fixture, because the restricted document has to be made first and is opened by
// the program's start itself.
TEST(ExportProgramGate, AccessibilityRefusedShowsTheMessageAndWritesNothing)
{
    ProgramFixture program;
    const QString plain = program.MakePdf(2, QStringLiteral("plain.pdf"));
    const QString locked = program.Folder() + QStringLiteral("/locked.pdf");
    // RC4 128 is the strongest encryption that still keeps the accessibility bit.
    const int qpdf = QProcess::execute(QStringLiteral("qpdf"),
        {QStringLiteral("--allow-weak-crypto"), QStringLiteral("--encrypt"), QString(),
            QStringLiteral("owner"), QStringLiteral("128"), QStringLiteral("--use-aes=n"),
            QStringLiteral("--accessibility=n"), QStringLiteral("--"), plain, locked});
    // QProcess::execute returns a negative number when the tool cannot be started or crashes, so a
    // machine without qpdf fails here and not in a later check.
    ASSERT_TRUE(qpdf == 0 || qpdf == 3);  // 3: written with warnings
    ASSERT_TRUE(program.Start({locked}));
    ASSERT_TRUE(program.WaitForRendering());
    DialogWatcher watcher;
    program.Prompter().clear();
    auto* module = dynamic_cast<CFXExport_Module*>(program.Host()->GetModuleByName("ConvertPDF"));
    ASSERT_NE(module, nullptr);
    module->OnCommand(33388);
    // The refusal comes before the first dialog, so the user is not asked for a range that could
    // not be used.
    EXPECT_TRUE(watcher.shown.isEmpty());
    ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("You do not have sufficient permissions to perform this task."));
    // Only bits 4 to 7 are compared; the other flags of the message box play no part in this
    // check.
    EXPECT_EQ(program.Prompter().last().flags & 0xf0u, 0x40u);
}

TEST(ExportProgramGate, WithoutADocumentTheDropDownDoesNothing)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    DialogWatcher watcher;
    program.Prompter().clear();
    // The two items stand for the two routes of the menu: GIF is handled by the main frame, PNG by
    // the export module.
    for (const char* item : {"To GIF", "To PNG"}) {
        // Starting at -1 makes sure that the 0 checked below was really returned. The menu still
        // opens with its five items, yet the picked item yields 0.
        int chosen = -1;
        const QStringList texts = program.CaptureMenu(
            [&] { chosen = gDropDownProc_ConvertPDFs(program.MainFrame(), 10, 10); },
            QString::fromLatin1(item));
        EXPECT_EQ(texts.size(), 5) << item;
        EXPECT_EQ(chosen, 0) << item;
    }
    EXPECT_TRUE(watcher.shown.isEmpty());
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);
}

}  // namespace
