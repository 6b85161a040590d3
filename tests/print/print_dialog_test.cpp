// The Print dialog: the page-range text (with and without page labels), the labels of scale and
// size, and, over a queue of the tests' CUPS server, the sizing modes with what they do to the
// printer's device mode, the navigation, the input checks, the printer's properties, the state
// without a printer and a queue that goes away while the dialog is open.
#include "print/print_dialog.h"

#include "host/arc4.h"
#include "host/lang.h"
#include "host/preferences.h"
#include "host/print_mgr.h"
#include "platform/printer_devmode.h"
#include "platform/prompts.h"
#include "print/preview_slider.h"
#include "print/print_options.h"
#include "print/print_panels.h"
#include "print/print_settings.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"

#include "print_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Page labels "i", "ii", ... "x" for a 10-page document.
class LabelProvider : public IReader_PrintProvider {
public:
    int GetActiveDocumentFlag() override { return 1; }
    // There is no range check: the page must be 0 to 9, as it is with the 10-page documents used
    // here.
    QString GetPageText(int page) override { return kLabels[page]; }
    // Unknown text gives -1. That covers "xi" but also a plain number such as "2", so the parser
    // has to try numbers itself for "2-4" to count.
    int GetPageValue(const QString& text) override { return int(kLabels.indexOf(text)); }
    const QStringList kLabels = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x"};
};

// Typed numbers are 1-based and the results 0-based, in typed order: "5-3" on 10 pages gives 4, 3,
// 2. One bad part spoils the whole text, so "1-11" returns false and yields all ten pages, not the
// ten that exist within it.
TEST(PrintDialogRange, TheTextGivesThePagesInOrderOrAllPagesWhenInvalid)
{
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const struct {
        const char* text;
        bool valid;
        std::vector<int> pages;  // 0-based
    } cases[] = {
        {"1-3,5", true, {0, 1, 2, 4}},
        {"5-3", true, {4, 3, 2}},
        {"3-3", true, {2}},
        {"1 - 3", true, {0, 1, 2}},
        {"10", true, {9}},
        {"0", false, all},
        {"11", false, all},
        {"1-11", false, all},
        {",1", false, all},
        {"-1", false, all},
        {"1-", false, all},
        {"1,,2", false, all},
        {"", false, all},
        {"1a", false, all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> pages;
        EXPECT_EQ(CPDE_PrinterDlg::ParsePageRange(QString::fromLatin1(c.text), 10, pages), c.valid);
        EXPECT_EQ(pages, c.pages);
    }
}

// The parser also hands back the text with labels turned into page numbers: "iii-i" becomes "3-1",
// and a text already in numbers comes back unchanged.
TEST(PrintDialogRange, PageLabelsReadAsTheirPagesAndNumbersStillCount)
{
    LabelProvider labels;
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const struct {
        const char* text;
        bool valid;
        std::vector<int> pages;
        const char* translated;
    } cases[] = {
        {"i-iii,v", true, {0, 1, 2, 4}, "1-3,5"},
        {"iii-i", true, {2, 1, 0}, "3-1"},
        {"x", true, {9}, "10"},
        {"2-4", true, {1, 2, 3}, "2-4"},
        {"xi", false, all, ""},
        {"i-xx", false, all, ""},
        {"-i", false, all, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> pages;
        QString translated;
        EXPECT_EQ(CPDE_PrinterDlg::ParsePageRange(
                      QString::fromLatin1(c.text), 10, pages, &labels, &translated),
            c.valid);
        EXPECT_EQ(pages, c.pages);
        // The translated text is compared for accepted rows only; the empty strings in the
        // rejected rows are placeholders and promise nothing about what the parser leaves there.
        if (c.valid)
            EXPECT_EQ(translated, QString::fromLatin1(c.translated));
    }
}

// A scale is a fraction shown as a percentage without padding zeros, so 0.125 reads 12.5% and 1
// reads 100%. Sizes come in as inches and always show one decimal.
TEST(PrintDialogLabels, ScaleAndSizeReadAsTheDialogShowsThem)
{
    qx::test::ensureApp();
    const struct {
        double scale;
        bool comma;
        const char* text;
    } scales[] = {
        {0.5, false, "50%"},
        {0.125, false, "12.5%"},
        {0.125, true, "12,5%"},
        {1, false, "100%"},
        {0.3333, false, "33.33%"},
    };
    for (const auto& c : scales)
        EXPECT_EQ(CPDE_PrinterDlg::ScaleLabelText(c.scale, c.comma), QString::fromLatin1(c.text))
            << c.scale;
    // Unit 0 multiplies by 72 (8.5 gives 612.0), unit 1 keeps inches and unit 4 multiplies by 25.4
    // (8.27 gives 210.058, shown as 210.1).
    const struct {
        double width;
        double height;
        int unit;
        bool comma;
        const char* text;
    } sizes[] = {
        {8.5, 11, 1, false, "8.5 x 11.0 inch"},
        {8.5, 11, 1, true, "8,5 x 11,0 inch"},
        {8.5, 11, 0, false, "612.0 x 792.0 points"},
        {8.27, 11.69, 4, false, "210.1 x 296.9 mm"},
        {1.025, 2, 1, false, "1.0 x 2.0 inch"},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(CPDE_PrinterDlg::SizeLabelText(c.width, c.height, c.unit, c.comma),
            QString::fromLatin1(c.text))
            << c.text;
}

// A Print dialog over a file of the fixture, bound to its job and shown (not run modally).
class PrintDialogOnCups : public qx::test::CupsPrintFixture {
protected:
    // Sets up everything a test needs, from the queue to the visible dialog. An ASSERT in here
    // only leaves this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. An
    // empty queue name adds no printer.
    void open(int pages, const QString& queue = QStringLiteral("QXTest"),
        const QString& driver = QStringLiteral("QX"), IReader_PrintProvider* provider = nullptr)
    {
        if (!queue.isEmpty()) {
            ASSERT_TRUE(server().addQueue(queue, driver, true));
        }
        qx::test::PdfSpec spec;
        spec.pages = pages;
        const QString path = makePdf(QStringLiteral("doc.pdf"), spec);
        processor.SetPath(path);
        ASSERT_EQ(processor.LoadFile(path, QByteArray()), 1);
        processor.ResetPageCache();
        // The count comes from the loaded file, so this has to follow LoadFile, and it precedes
        // Bind so that the dialog starts with the right number of pages.
        settings.DocumentPageCount = processor.GetPageCount();
        settings.ShowProgress = 0;
        store = std::make_unique<CPDE_PrinterStore>(m_reg.get());
        dialog = std::make_unique<CPDE_PrinterDlg>(nullptr);
        // The dialog works on the fixture's own settings object, which is how the tests can read
        // the effect of a click straight from `settings`.
        dialog->Bind(settings, &processor, store.get(), provider);
        dialog->show();
        // Clicks and key presses are sent only once the window is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void TearDown() override
    {
        // The dialog was bound to raw pointers to the processor and the store, so it goes first,
        // while they and the fixture's server still exist.
        dialog.reset();
        CupsPrintFixture::TearDown();
    }
    // The visible control with this text or accessible name.
    template <class T = QWidget> T* find(const QString& text)
    {
        // Visibility is judged relative to the dialog, so controls in a hidden mode panel are
        // skipped while a hidden dialog itself makes no difference. The first match wins.
        for (T* w : dialog->findChildren<T*>()) {
            if (!w->isVisibleTo(dialog.get()))
                continue;
            QString shown;
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                shown = b->text();
            // Button text is compared as stored, mnemonic sign included, hence "&Properties" in
            // the tests. Controls that are not buttons can be found by accessible name alone.
            if (shown == text || w->accessibleName() == text)
                return w;
        }
        return nullptr;
    }
    void click(const QString& text)
    {
        QAbstractButton* button = find<QAbstractButton>(text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        // A real mouse event is sent, so a disabled button does not react. The tests that press a
        // dead Print button depend on this.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void choose(const QString& list, int index)
    {
        QComboBox* box = find<QComboBox>(list);
        ASSERT_NE(box, nullptr) << list.toStdString();
        // Qt signals a change only when the index differs, so choosing the entry that is already
        // current triggers nothing in the dialog.
        box->setCurrentIndex(index);
    }
    void type(const QString& box, const QString& text)
    {
        QLineEdit* edit = find<QLineEdit>(box);
        ASSERT_NE(edit, nullptr) << box.toStdString();
        // The old text is removed first and the new one typed key by key, so the dialog sees each
        // intermediate text. An empty `text` just leaves the box empty.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Looks the entry up afresh by the dialog's current printer, so each call sees the latest
    // device mode. Gives null when the store has no such printer; do not hold the pointer across a
    // dialog action.
    const qx::platform::DevMode* devMode()
    {
        PrinterEntry* entry = store->Find(dialog->PrinterName);
        return entry ? qx::platform::devModeOf(entry->devMode) : nullptr;
    }

    // Members are destroyed in reverse order, so the dialog would go before the store, the
    // processor and the settings it refers to even without TearDown.
    qx::print::PrintSettings settings;
    CPDE_PrinterProcesser processor;
    std::unique_ptr<CPDE_PrinterStore> store;
    std::unique_ptr<CPDE_PrinterDlg> dialog;
};

TEST_F(PrintDialogOnCups, TwoPerSheetTurnsThePaperAndSizeGivesItBack)
{
    ASSERT_NO_FATAL_FAILURE(open(10));
    ASSERT_NE(devMode(), nullptr);
    EXPECT_EQ(devMode()->dmOrientation, qx::platform::DMORIENT_PORTRAIT);
    click(QStringLiteral("Multiple"));
    // Entry 0 of this list is two pages per sheet, entry 1 is four and entry 2 is six.
    choose(QStringLiteral("Pages per sheet:"), 0);
    EXPECT_EQ(devMode()->dmOrientation, qx::platform::DMORIENT_LANDSCAPE);
    // 2 marks paper turned to landscape by the mode; it returns to 0 once Size has given the
    // printer its own orientation back.
    EXPECT_EQ(settings.OrientationFlipped, 2);
    EXPECT_EQ(settings.HorzFacingCount, 2);
    EXPECT_EQ(settings.VertFacingCount, 1);
    EXPECT_GT(settings.PaperWidth, settings.PaperHeight);
    // Ten pages, two to a sheet, make five sheets.
    EXPECT_EQ(settings.SheetCount, 5);
    // Six per sheet on the portrait printer: 2 across, 3 down, upright paper.
    choose(QStringLiteral("Pages per sheet:"), 2);
    EXPECT_EQ(devMode()->dmOrientation, qx::platform::DMORIENT_PORTRAIT);
    EXPECT_EQ(settings.HorzFacingCount, 2);
    EXPECT_EQ(settings.VertFacingCount, 3);
    // Six per sheet left the paper upright, so two per sheet is chosen again to turn it. Otherwise
    // Size would have nothing to give back.
    choose(QStringLiteral("Pages per sheet:"), 0);
    click(QStringLiteral("Size"));
    EXPECT_EQ(devMode()->dmOrientation, qx::platform::DMORIENT_PORTRAIT);
    EXPECT_EQ(settings.OrientationFlipped, 0);
    EXPECT_EQ(settings.ZoomMode, 1);
    EXPECT_EQ(settings.SheetCount, 10);
}

TEST_F(PrintDialogOnCups, SixPerSheetOnALandscapePrinterIsThreeAcrossTwoDown)
{
    ASSERT_NO_FATAL_FAILURE(open(10));
    // The printer's properties: landscape.
    QTimer::singleShot(0, [] {
        // Pressing Properties does not return until the options dialog closes, so this runs from a
        // timer set beforehand that fires inside that dialog's event loop.
        auto* options = qobject_cast<CPDE_PrinterOptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        options->OrientationList()->setCurrentIndex(1);
        options->accept();
    });
    click(QStringLiteral("&Properties"));
    EXPECT_EQ(devMode()->dmOrientation, qx::platform::DMORIENT_LANDSCAPE);
    // The orientation picked in the properties is recorded as the printer's own, separately from
    // any turning a mode does later.
    EXPECT_EQ(settings.PrinterOrientation, 2);
    click(QStringLiteral("Multiple"));
    choose(QStringLiteral("Pages per sheet:"), 2);
    // Six pages keep the paper as it is, so the grid follows its shape: 3 by 2 here, against 2 by
    // 3 on the portrait printer.
    EXPECT_EQ(settings.HorzFacingCount, 3);
    EXPECT_EQ(settings.VertFacingCount, 2);
    // Two per sheet on it: the sheet turns upright and the pages stack.
    choose(QStringLiteral("Pages per sheet:"), 0);
    // Splitting a landscape sheet in two gives upright halves only when the sheet itself is
    // turned, so the printer goes to portrait with one page above the other.
    EXPECT_EQ(devMode()->dmOrientation, qx::platform::DMORIENT_PORTRAIT);
    EXPECT_EQ(settings.HorzFacingCount, 1);
    EXPECT_EQ(settings.VertFacingCount, 2);
}

TEST_F(PrintDialogOnCups, PosterTwiceAppliesOnceAndSizeAgainOnlySynchronises)
{
    ASSERT_NO_FATAL_FAILURE(open(3));
    click(QStringLiteral("Poster"));
    EXPECT_EQ(settings.ZoomMode, 5);
    EXPECT_EQ(settings.SizingTab, 2);
    // The preview is moved off the first sheet to serve as a marker: applying a mode sends it back
    // to sheet 0, so a position of 1 that survives shows the mode was not applied again.
    click(QStringLiteral(">"));
    ASSERT_EQ(settings.PreviewSheet, 1);
    click(QStringLiteral("Poster"));
    EXPECT_EQ(settings.PreviewSheet, 1) << "a second press applied the mode again";
    click(QStringLiteral("Size"));
    // Coming from Poster, Size is a real change of mode, and the preview starts over.
    EXPECT_EQ(settings.PreviewSheet, 0);
    click(QStringLiteral(">"));
    click(QStringLiteral("Size"));
    EXPECT_EQ(settings.PreviewSheet, 1) << "Size again re-applied the mode";
}

TEST_F(PrintDialogOnCups, ABookletPreviewsLongEdgeAndPrintsShortEdge)
{
    ASSERT_NO_FATAL_FAILURE(open(4));
    // The printer's own sides setting is remembered rather than assumed, for comparison after the
    // booklet is left.
    const int sides = devMode()->dmDuplex;
    click(QStringLiteral("Booklet"));
    EXPECT_EQ(settings.ZoomMode, 6);
    EXPECT_EQ(devMode()->dmOrientation, qx::platform::DMORIENT_LANDSCAPE);
    // The device mode holds long-edge while the dialog is open; the job sent further down must
    // nevertheless ask for short-edge.
    EXPECT_EQ(devMode()->dmDuplex, qx::platform::DMDUP_VERTICAL);
    EXPECT_EQ(settings.Duplex, 2);
    choose(QStringLiteral("Booklet subset:"), 1);
    // With just one side of the sheets chosen there is nothing to print on the back, so duplex is
    // switched off.
    EXPECT_EQ(devMode()->dmDuplex, qx::platform::DMDUP_SIMPLEX);
    choose(QStringLiteral("Binding:"), 1);
    // The list runs opposite to the setting: entry 1 stores 0 and entry 0 stores 1.
    EXPECT_EQ(settings.BookletBinding, 0);
    choose(QStringLiteral("Binding:"), 0);
    EXPECT_EQ(settings.BookletBinding, 1);
    // Both sides are chosen again before printing; with the subset still set, the job would not be
    // two-sided.
    choose(QStringLiteral("Booklet subset:"), 0);
    // Jobs of earlier tests may be on the server, so the list is taken first to prove that the
    // dialog's job is a new one.
    const QList<int> before = server().printedJobs();
    click(QStringLiteral("Print"));
    ASSERT_EQ(dialog->JobResult(), 1) << dialog->LastError.toStdString();
    ASSERT_FALSE(before.contains(dialog->JobId));
    const qx::test::PrintedJob job = server().waitForJob(dialog->JobId);
    // This is what the server received, not what the dialog intended.
    EXPECT_EQ(job.option(QStringLiteral("sides")), QStringLiteral("two-sided-short-edge"));
    auto printed = qx::pdfcore::Document::openMemory(job.document);
    ASSERT_TRUE(printed.ok());
    // A folded sheet carries two pages on each side, so four pages fill one sheet, sent as two PDF
    // pages.
    EXPECT_EQ(printed.document.pageCount(), 2);
    // The next dialog opens in the booklet again; leaving it gives the printer its sides back.
    dialog->show();
    EXPECT_EQ(settings.ZoomMode, 6);
    click(QStringLiteral("Size"));
    // Leaving the booklet has to restore the printer's earlier sides as well as its orientation.
    EXPECT_EQ(devMode()->dmDuplex, sides);
    EXPECT_EQ(devMode()->dmOrientation, qx::platform::DMORIENT_PORTRAIT);
}

TEST_F(PrintDialogOnCups, TheSheetsStepByThePagesOnASheetAndFollowTheSlider)
{
    ASSERT_NO_FATAL_FAILURE(open(10));
    click(QStringLiteral("Pages"));
    // Five pages at four per sheet make two sheets, the second holding a single page.
    type(QStringLiteral("Page range"), QStringLiteral("1-5"));
    click(QStringLiteral("Multiple"));
    choose(QStringLiteral("Pages per sheet:"), 1);
    ASSERT_EQ(settings.PagesPerSheet(2), 4);
    // One press reaches the last sheet; the other two must not run past it.
    for (int i = 0; i < 3; ++i)
        click(QStringLiteral(">"));
    // Entries count from 0 and advance by a sheetful: sheet 1 starts at entry 4, the fifth page.
    // One sheet further there is none left, so the button is disabled.
    EXPECT_EQ(settings.PreviewFirstEntry, 4);
    EXPECT_EQ(settings.PreviewSheet, 1);
    EXPECT_FALSE(find(QStringLiteral(">"))->isEnabled());
    QLineEdit* number = find<QLineEdit>(QStringLiteral("Sheet number"));
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->isReadOnly());
    // The box shows a 1-based number, while PreviewSheet counts from 0.
    EXPECT_EQ(number->text(), QStringLiteral("2"));
    // The slider's arrow keys: its message moves the preview.
    auto* slider = find<CPDE_PrinterSilderCtrl>(QStringLiteral("Sheet"));
    ASSERT_NE(slider, nullptr);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(settings.PreviewSheet, 0);
    // Moving by the slider has to keep the sheet, the first entry and the number box in step, just
    // as the buttons do.
    EXPECT_EQ(settings.PreviewFirstEntry, 0);
    EXPECT_EQ(number->text(), QStringLiteral("1"));
    // Page Down wherever the focus is.
    QTest::keyClick(find(QStringLiteral("Page range")), Qt::Key_PageDown);
    EXPECT_EQ(settings.PreviewSheet, 1);
}

TEST_F(PrintDialogOnCups, TheLabelsShowScalePageAndPaperInTheUsersUnit)
{
    const int unit = thePreferences().unitType;
    thePreferences().unitType = 1;
    // The preferences are shared by the whole test program. Restoring them in a destructor also
    // covers the early return of a failed ASSERT.
    struct Restore {
        int unit;
        ~Restore() { thePreferences().unitType = unit; }
    } restore {unit};
    // The unit is set before this, so that the labels are made with it from the start.
    ASSERT_NO_FATAL_FAILURE(open(2));
    auto labelled = [&](const QString& text) {
        // All labels are searched, hidden ones too, for the exact text, so the check covers the
        // wording but not where the label stands.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(labelled(QStringLiteral("8.5 x 11.0 inch")));
    click(QStringLiteral("Actual size"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("Scale:"))->text(), QStringLiteral("100%"));
}

TEST_F(PrintDialogOnCups, CopiesAndScalesAreCheckedOnPrint)
{
    ASSERT_NO_FATAL_FAILURE(open(2));
    const QList<int> before = server().printedJobs();
    // The answer No is laid ready for the question about 12 copies, which therefore sends no job.
    m_prompter.answerMessageBox(qx::platform::IDNO);
    // The blanks around the number must be ignored: the question below speaks of 12 copies.
    type(QStringLiteral("Copies"), QStringLiteral(" 12 "));
    click(QStringLiteral("Print"));
    type(QStringLiteral("Copies"), QString());
    click(QStringLiteral("Print"));
    // After the complaint about the empty box, the dialog puts 1 back into it.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("Copies"))->text(), QStringLiteral("1"));
    click(QStringLiteral("Custom Scales:"));
    EXPECT_EQ(settings.ZoomMode, 4);
    type(QStringLiteral("Custom Scales:"), QStringLiteral("0"));
    click(QStringLiteral("Print"));
    EXPECT_TRUE(dialog->isVisible());
    const QStringList expected = {QStringLiteral("Do you really want to print 12 copies?"),
        QStringLiteral("The value of 'copies' cannot be empty. Please enter a value."),
        QStringLiteral("Page zoom must be between 0.1% and 800% ")};
    // Three presses of Print give exactly these three messages in this order, so a refused press
    // raises one complaint and stops there.
    EXPECT_EQ(messages(), expected);
    // None of the three attempts may have reached the server.
    EXPECT_EQ(server().printedJobs(), before);
    // Above 800 the box holds 800, which prints.
    type(QStringLiteral("Custom Scales:"), QStringLiteral("800.5"));
    // The digits arrive one at a time, and the box never ends above its limit.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("Custom Scales:"))->text(), QStringLiteral("800"));
    // The setting is a fraction: 800 percent is stored as 8.
    EXPECT_DOUBLE_EQ(settings.LayoutScale, 8);
    click(QStringLiteral("Print"));
    // The message count must not have grown, as the limit itself is allowed.
    EXPECT_EQ(messages().size(), expected.size()) << "800 was refused";
    EXPECT_EQ(dialog->JobResult(), 1);
}

// Surrounding blanks and a percent sign are accepted. The upper limit is included and zero is not,
// so "800" passes while "800.5" and "0" fail. The function takes only the text, so unlike the box
// it refuses too large a value instead of limiting it.
TEST(PrintDialogScale, TheScaleTextMustBeAPercentAboveZeroAndAtMost800)
{
    qx::test::ensureApp();
    const struct {
        const char* text;
        bool comma;
        bool valid;
    } cases[] = {
        {"800", false, true},
        {"800.5", false, false},
        {"0", false, false},
        {"0.1", false, true},
        {"50%", false, true},
        {" 12.5 ", false, true},
        {"", false, false},
        {"abc", false, false},
        {"-5", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPDE_PrinterDlg::ScaleTextValid(QString::fromLatin1(c.text), c.comma), c.valid)
            << c.text;
}

TEST_F(PrintDialogOnCups, WithoutAPrinterEveryControlIsDisabled)
{
    // The empty name keeps the fixture from adding a queue, so the store finds no printer.
    ASSERT_NO_FATAL_FAILURE(open(2, QString()));
    for (const char* text : {"Print", "Size", "Multiple", "&Properties", "All", "Reverse pages",
             "Summarize Comments", ">", "<"}) {
        QAbstractButton* button = find<QAbstractButton>(QString::fromLatin1(text));
        ASSERT_NE(button, nullptr) << text;
        EXPECT_FALSE(button->isEnabled()) << text;
    }
    EXPECT_FALSE(find(QStringLiteral("Copies"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("Printer"))->isEnabled());
    // Cancel has to stay usable, or the dialog could not be left by its buttons.
    EXPECT_TRUE(find(QStringLiteral("Cancel"))->isEnabled());
    // Pressing the disabled button must neither close the dialog nor start a job; the result stays
    // 0.
    click(QStringLiteral("Print"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->JobResult(), 0);
}

TEST_F(PrintDialogOnCups, AQueueDeletedWhileTheDialogIsOpenIsReportedAndNothingIsSent)
{
    ASSERT_NO_FATAL_FAILURE(open(2));
    // The queue goes after the dialog has listed it, so the loss comes to light when Print is
    // pressed.
    ASSERT_TRUE(server().removeQueue(QStringLiteral("QXTest")));
    const QList<int> before = server().printedJobs();
    click(QStringLiteral("Print"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->JobResult(), 0);
    EXPECT_EQ(messages(),
        QStringList({QStringLiteral("The current printing driver is not available. Please "
                                    "reinstall this printing driver or choose other printing "
                                    "drivers!")}));
    // The printer list stays enabled so that another printer can be chosen. Everything that needs
    // a working printer is disabled, in contrast to the state without any printer, where the list
    // is disabled too.
    EXPECT_TRUE(find(QStringLiteral("Printer"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("Cancel"))->isEnabled());
    for (const char* text : {"Print", "<", ">", "&Properties", "Size"})
        EXPECT_FALSE(find(QString::fromLatin1(text))->isEnabled()) << text;
    EXPECT_EQ(server().printedJobs(), before);
}

TEST_F(PrintDialogOnCups, PropertiesWriteTheQueuesOptionsOrKeepTheDeviceModeWhenTheyFail)
{
    ASSERT_NO_FATAL_FAILURE(open(2));
    // Our dialog over the queue's options: colour and sides into the device mode.
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<CPDE_PrinterOptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        // Entry 1 of the colour list is monochrome and entry 1 of the sides list is two-sided
        // along the long edge, as the checks after the click show.
        options->ColourList()->setCurrentIndex(1);
        options->SidesList()->setCurrentIndex(1);
        options->accept();
    });
    click(QStringLiteral("&Properties"));
    EXPECT_EQ(devMode()->dmColor, qx::platform::DMCOLOR_MONOCHROME);
    EXPECT_EQ(devMode()->dmDuplex, qx::platform::DMDUP_VERTICAL);
    EXPECT_EQ(settings.Duplex, 2);
    // Cancelled: nothing changes.
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<CPDE_PrinterOptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        // Colour is selected before rejecting, so a dialog that applied its lists in spite of
        // Cancel would be caught by the monochrome check.
        options->ColourList()->setCurrentIndex(0);
        options->reject();
    });
    click(QStringLiteral("&Properties"));
    EXPECT_EQ(devMode()->dmColor, qx::platform::DMCOLOR_MONOCHROME);
    // Cancelling is the user's choice and not a failure, so no message may appear.
    EXPECT_TRUE(messages().isEmpty());

    // The own driver's queue: its property sheet; cancelled, the same device mode, no message.
    ASSERT_TRUE(server().addQueue(
        QStringLiteral("QuorixPDF"), QStringLiteral("QuorixPDF Printer Driver"), false));
    // The queue was added while the dialog was open. Closing and showing it again brings the new
    // printer into the list.
    dialog->reject();
    dialog->show();
    choose(QStringLiteral("Printer"),
        find<QComboBox>(QStringLiteral("Printer"))->findText(QStringLiteral("QuorixPDF")));
    ASSERT_EQ(dialog->PrinterName, QStringLiteral("QuorixPDF"));
    // This is a copy of the bytes, so it can be compared after the entry has been through the
    // property sheet.
    const QByteArray kept = store->Find(QStringLiteral("QuorixPDF"))->devMode;
    EXPECT_TRUE(messages().isEmpty());
    QStringList tabs;
    // A named std::function, because the lambda has to schedule itself again. It takes locals by
    // reference, which is sound as the click below does not return before the sheet is closed.
    std::function<void()> cancelSheet = [&] {
        auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The property sheet may not be up yet, or the active modal window may still be the Print
        // dialog; in both cases it looks again after 10 ms.
        if (!sheet || sheet == dialog.get()) {
            QTimer::singleShot(10, cancelSheet);
            return;
        }
        // The tab names are gathered before the sheet is rejected, while its widgets surely exist.
        if (auto* pages = sheet->findChild<QTabWidget*>())
            for (int i = 0; i < pages->count(); ++i)
                tabs << pages->tabText(i);
        sheet->reject();
    };
    QTimer::singleShot(0, cancelSheet);
    click(QStringLiteral("&Properties"));
    EXPECT_TRUE(tabs.contains(QStringLiteral("Security"))) << tabs.join(u',').toStdString();
    // value() gives an empty string when no tabs were found, so the check fails cleanly instead of
    // reading outside the list.
    EXPECT_EQ(tabs.value(tabs.size() - 1), QStringLiteral("About"));
    // The device mode is compared byte for byte: a cancelled sheet may not alter any part of it.
    EXPECT_EQ(store->Find(QStringLiteral("QuorixPDF"))->devMode, kept);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PrintDialogOnCups, OnePageFallsBackToSizeAndAllPagesBringTheMultipleModeBack)
{
    LabelProvider labels;
    ASSERT_NO_FATAL_FAILURE(open(10, QStringLiteral("QXTest"), QStringLiteral("QX"), &labels));
    // The range text names the first and last page by their labels.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("Page range"))->text(), QStringLiteral("i-x"));
    click(QStringLiteral("Multiple"));
    ASSERT_EQ(settings.ZoomMode, 3);
    // A single page leaves nothing to combine on a sheet, so the dialog drops out of Multiple but
    // remembers it in LastZoomMode.
    click(QStringLiteral("Current page"));
    EXPECT_NE(settings.ZoomMode, 3);
    EXPECT_EQ(settings.LastZoomMode, 3);
    // Multiple and Booklet cannot be picked while only one page is selected.
    EXPECT_FALSE(find(QStringLiteral("Multiple"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("Booklet"))->isEnabled());
    click(QStringLiteral("Pages"));
    type(QStringLiteral("Page range"), QStringLiteral("ii-iv"));
    // The mode returns by itself once the range holds several pages; nobody pressed Multiple.
    EXPECT_EQ(settings.ZoomMode, 3);
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("Multiple"))->isChecked());
    // "ii-iv" covers three pages. The label "ii" is the second page, index 1.
    ASSERT_EQ(settings.PageEntries.size(), 3u);
    EXPECT_EQ(settings.PageEntries[0]->PageIndex, 1);
}

TEST_F(PrintDialogOnCups, EscapeInAPanelCancelsTheDialogAndEnterDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(open(2));
    click(QStringLiteral("Multiple"));
    QWidget* order = find(QStringLiteral("Pages order:"));
    ASSERT_NE(order, nullptr);
    order->setFocus();
    // Return in an input box would normally press a dialog's default button, which here could
    // start printing; the dialog has to stay open with no result.
    QTest::keyClick(find(QStringLiteral("Pages across")), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->JobResult(), 0);
    // The key is sent to a control inside the mode panel, and it must close the whole dialog
    // rather than just the panel.
    QTest::keyClick(order, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(PrintDialogOnCups, ThePosterOverlapIsInTheUsersUnitAndDropDownsStayInTheDialog)
{
    const int unit = thePreferences().unitType;
    thePreferences().unitType = 4;
    struct Restore {
        int unit;
        ~Restore() { thePreferences().unitType = unit; }
    } restore {unit};
    // The queue is added before open() so that the printer list already contains the long name
    // when the dialog is shown.
    ASSERT_TRUE(server().addQueue(
        QStringLiteral("A_queue_with_a_name_far_longer_than_any_printer_list_is_wide_at_first_"
                       "sight_and_then_some_more_letters"),
        QStringLiteral("QX"), false));
    ASSERT_NO_FATAL_FAILURE(open(2));
    click(QStringLiteral("Poster"));
    auto* overlap = find<CPDE_PrinterPageRangeEdit>(QStringLiteral("Overlap:"));
    ASSERT_NE(overlap, nullptr);
    EXPECT_EQ(overlap->Unit, 4);
    // The largest overlap is 2 inches, which is 50.8 in millimetres at 25.4 to the inch.
    EXPECT_NEAR(overlap->RealMax, 50.8, 1e-9);
    bool millimetres = false;
    // Only a label that can be seen counts, as "mm" in a hidden panel would prove nothing.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        millimetres = millimetres || (label->isVisible() && label->text() == QLatin1String("mm"));
    EXPECT_TRUE(millimetres);
    // The printer list's drop-down is widened for the long name, within the dialog.
    auto* printers = find<QComboBox>(QStringLiteral("Printer"));
    ASSERT_NE(printers, nullptr);
    const int left = printers->mapTo(dialog.get(), QPoint(0, 0)).x();
    // The drop-down is never narrower than its box. Measured from the box's left edge, its width
    // must also end inside the dialog, so a very long name is cut rather than allowed to stick
    // out.
    EXPECT_GE(printers->view()->minimumWidth(), printers->width());
    EXPECT_LE(left + printers->view()->minimumWidth(), dialog->contentsRect().right());
}

}  // namespace

namespace {

// The widget under `root` with control id `id`, or null.
QWidget* withCtrlId(QWidget* root, int id)
{
    // The search goes through all levels below `root` but does not test `root` itself; with a
    // repeated id the first one found is returned.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (qx::host::GetDlgCtrlID(w) == id)
            return w;
    return nullptr;
}

// Covers the kinds of control that carry a fixed caption: buttons, labels and group boxes.
QString shownText(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    // Other controls give a null string, which Qt treats as equal to an empty one, so such a row
    // can expect "".
    return {};
}

}  // namespace

// Runs in two rounds over the same settings. The first checks the English texts by control id; the
// second builds the dialog again with a partial language file and checks that its texts appear and
// that the gaps stay English.
TEST_F(PrintDialogOnCups, EveryControlCarriesItsIdAndTheLanguageFileReTextsIt)
{
    // A language file with some of the dialog's, the panels' and the lists' texts.
    QTemporaryDir dir;
    // Each <d> is one dialog or panel and each <c> a control in it, by the ids of the table below;
    // the <s> entries are the texts of the lists. It is incomplete on purpose, to leave some texts
    // without a translation.
    QByteArray xml = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Language><QelPDF>
  <Strings>
    <s id="5379" text="Alle Seiten im Bereich"/>
    <s id="19870" text="Dokument"/>
    <s id="19876" text="Beide Seiten"/>
    <s id="19880" text="Waagerecht"/>
  </Strings>
  <Dialogs>
    <d id="1665"><c id="1677" text="Alle"/><c id="1" text="Drucken"/><c id="1698" text="Vorschau"/></d>
    <d id="1715"><c id="1716" text="Anpassen"/></d>
    <d id="1724"><c id="1731" text="Schnittmarken"/><c id="1730" text="Zoll"/></d>
    <d id="1736"><c id="1744" text="Seitenrahmen drucken"/></d>
    <d id="2763"><c id="2764" text="Teilmenge:"/></d>
  </Dialogs>
</QelPDF></Language>
)xml";
    // The text is encrypted in place because the file is written in the encoded form that
    // LoadLanguageXml is given below.
    qx::host::arc4Crypt(xml, qx::host::kLanguageFileKey);
    const QString path = dir.filePath(QStringLiteral("de.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
    // Closing flushes the bytes, since the loader later opens the file by its path.
    file.close();
    const int unit = thePreferences().unitType;
    // Unit 4 is millimetres, while the file offers "Zoll" for control 1730. The last check of the
    // test needs this conflict.
    thePreferences().unitType = 4;
    struct Reset {
        int unit;
        // The language tree and the dialog hooks are global like the preferences. All three are
        // put back even after a failed ASSERT, or later tests would see German texts.
        ~Reset()
        {
            qx::host::ResetLanguageState();
            qx::editing::setDialogHooks({});
            thePreferences().unitType = unit;
        }
    } reset {unit};

    // English first: every control of the dialog and its panels by its id.
    ASSERT_NO_FATAL_FAILURE(open(10));
    // Each mode is visited before the panel pointers are taken. Size comes last, so the dialog
    // ends in its plain mode.
    for (const char* mode : {"Poster", "Multiple", "Booklet", "Size"})
        click(QString::fromLatin1(mode));
    QWidget* roots[] = {dialog.get(), dialog->ScalePanel(), dialog->PosterPanel(),
        dialog->MultiplePanel(), dialog->BookletPanel()};
    // The `root` number is an index into `roots`. Ids are looked up below their own panel, so a
    // control that sits in the wrong one is reported as missing.
    const struct {
        int root;  // 0 the dialog, 1 Size, 2 Poster, 3 Multiple, 4 Booklet
        int id;
        const char* text;  // null: no text to compare
    } controls[] = {
        {0, 1, "Print"},
        {0, 2, "Cancel"},
        {0, 1668, ""},
        {0, 1669, "Printer:"},
        {0, 1670, nullptr},
        {0, 1671, "&Properties"},
        {0, 1673, "Copies:"},
        {0, 1674, nullptr},
        {0, 1675, "Print in grayscale(black and white)"},
        {0, 1676, "Pages to Print"},
        {0, 1677, "All"},
        {0, 1678, "Current page"},
        {0, 1679, "Pages"},
        {0, 1680, nullptr},
        {0, 1681, "Current View"},
        {0, 1682, "Odd or Even Pages:"},
        {0, 1683, nullptr},
        {0, 1684, "Reverse pages"},
        {0, 1686, nullptr},
        {0, 1687, "Size"},
        {0, 1688, "Poster"},
        {0, 1689, "Multiple"},
        {0, 1690, "Booklet"},
        {0, 1692, "Orientation:"},
        {0, 1693, "Auto-rotate pages within each sheet"},
        {0, 1694, "Auto-center pages within each sheet"},
        {0, 1696, nullptr},
        {0, 1697, "Summarize Comments"},
        {0, 1698, "Preview"},
        {0, 1699, nullptr},
        {0, 1700, nullptr},
        {0, 1701, nullptr},
        {0, 1702, nullptr},
        {0, 1703, "<"},
        {0, 1704, ">"},
        {0, 1705, "e.g:1-5 or 1,4,7,8,10,...."},
        {0, 1706, "Scale:"},
        {0, 1707, nullptr},
        {0, 1708, "Page:"},
        {0, 1709, nullptr},
        {0, 1710, "Paper:"},
        {1, 1716, "Fit"},
        {1, 1717, "Actual size"},
        {1, 1718, "Shrink oversiezed pags"},
        {1, 1719, "Custom Scales:"},
        {1, 1720, nullptr},
        {1, 1722, "Choose pager source by PDF page size"},
        {2, 1725, "Tile Scale:"},
        {2, 1726, nullptr},
        {2, 1728, "Overlap:"},
        {2, 1729, nullptr},
        {2, 1730, nullptr},
        {2, 1731, "Cut marks"},
        {2, 1732, "Labels"},
        {2, 1733, "Tile only large pages"},
        {3, 1737, "Pages per sheet:"},
        {3, 1738, nullptr},
        {3, 1739, nullptr},
        {3, 1740, "by"},
        {3, 1741, nullptr},
        {3, 1742, "Pages order:"},
        {3, 1743, nullptr},
        {3, 1744, "Print page border"},
        {4, 2764, "Booklet subset:"},
        {4, 2765, nullptr},
        {4, 2767, nullptr},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(roots[c.root], nullptr);
        QWidget* w = withCtrlId(roots[c.root], c.id);
        ASSERT_NE(w, nullptr);
        // Rows with null still prove that a control with this id exists; the unit label 1730 is
        // one, as its text depends on the user's unit.
        if (c.text)
            EXPECT_EQ(shownText(w), QString::fromLatin1(c.text));
    }
    // The lists' English texts come from the string table.
    auto* subset = qobject_cast<QComboBox*>(withCtrlId(dialog.get(), 1683));
    ASSERT_NE(subset, nullptr);
    // List entries have no control ids, so they are checked by position.
    EXPECT_EQ(subset->itemText(0), QStringLiteral("All pages in range"));
    EXPECT_EQ(subset->itemText(2), QStringLiteral("Even pages only"));
    auto* order = qobject_cast<QComboBox*>(withCtrlId(dialog->MultiplePanel(), 1743));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->itemText(3), QStringLiteral("Vertical Reversed"));
    auto* binding = qobject_cast<QComboBox*>(withCtrlId(dialog->BookletPanel(), 2767));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->itemText(1), QStringLiteral("Right"));

    // With the language file, applied as the program applies it when a dialog starts: the
    // controls found by their ids take its texts, the lists its strings; texts it does not have
    // stay English.
    dialog.reset();
    SetLanguageTree(LoadLanguageXml(path));
    qx::editing::DialogHooks hooks;
    // The hook passes section, window and id on to the translator; the application and the
    // resource manager are not needed here.
    hooks.localizeDialog = [](IPDE_App*, CFX_ResourceMgr*, const QByteArray& section,
                               QWidget* window,
                               int id) { TranslateDialogWindow(section, window, unsigned(id)); };
    qx::editing::setDialogHooks(hooks);
    dialog = std::make_unique<CPDE_PrinterDlg>(nullptr);
    // Settings, processor and store are the same objects as before; only the dialog is new, so the
    // language is the difference between the two rounds.
    dialog->Bind(settings, &processor, store.get(), nullptr);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    for (const char* mode : {"Poster", "Multiple", "Booklet", "Size"})
        click(QString::fromLatin1(mode));
    // The table is filled only now because it holds pointers to the new dialog and its panels;
    // those in `roots` went with the first dialog.
    const struct {
        QWidget* root;
        int id;
        const char* text;
    } texts[] = {
        {dialog.get(), 1677, "Alle"},
        {dialog.get(), 1, "Drucken"},
        {dialog.get(), 1698, "Vorschau"},
        {dialog.get(), 1678, "Current page"},
        {dialog->ScalePanel(), 1716, "Anpassen"},
        {dialog->PosterPanel(), 1731, "Schnittmarken"},
        {dialog->MultiplePanel(), 1744, "Seitenrahmen drucken"},
        {dialog->BookletPanel(), 2764, "Teilmenge:"},
    };
    // Control 1678 has no entry in the file and must still read "Current page"; the other rows
    // expect the file's text.
    for (const auto& t : texts) {
        SCOPED_TRACE(t.id);
        QWidget* w = withCtrlId(t.root, t.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(shownText(w), QString::fromUtf8(t.text));
    }
    // The earlier pointer belonged to the destroyed dialog, so the list is looked up again.
    subset = qobject_cast<QComboBox*>(withCtrlId(dialog.get(), 1683));
    ASSERT_NE(subset, nullptr);
    EXPECT_EQ(subset->itemText(0), QStringLiteral("Alle Seiten im Bereich"));
    // Fallback works entry by entry: the first entry of this list is translated, while the second
    // is not in the file and stays English.
    EXPECT_EQ(subset->itemText(1), QStringLiteral("Odd pages only"));
    auto* printWhat = qobject_cast<QComboBox*>(withCtrlId(dialog.get(), 1696));
    ASSERT_NE(printWhat, nullptr);
    EXPECT_EQ(printWhat->itemText(0), QStringLiteral("Dokument"));
    order = qobject_cast<QComboBox*>(withCtrlId(dialog->MultiplePanel(), 1743));
    ASSERT_NE(order, nullptr);
    // The order list sits in the Multiple panel, and its strings come from the same table as those
    // of the main dialog.
    EXPECT_EQ(order->itemText(0), QStringLiteral("Waagerecht"));
    auto* sides = qobject_cast<QComboBox*>(withCtrlId(dialog->BookletPanel(), 2765));
    ASSERT_NE(sides, nullptr);
    EXPECT_EQ(sides->itemText(0), QStringLiteral("Beide Seiten"));
    // The poster's unit label keeps the user's unit.
    EXPECT_EQ(shownText(withCtrlId(dialog->PosterPanel(), 1730)), QStringLiteral("mm"));
}
