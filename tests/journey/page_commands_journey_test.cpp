// Organizing pages as a person does, with every page command on screen: the Pages buttons of
// the tool pane (Insert From File, Insert Blank Page, Replace, Rotate, Crop, Split Document) and
// the page commands of the thumbnails panel (Swap, Duplicate, Move, the Delete key, a thumbnail
// dragged to another place). Each journey
// saves, checks the written file with qpdf and the other renderers, and reads back what the
// person did: the pages in their order by the text they show, their rotation and their boxes.
#include "form_files.h"
#include "interop.h"
#include "journey.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/textpage.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <map>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

using qx::pdfcore::Document;
using qx::test::Journey;
using qx::test::OnScreen;
using qx::test::ProgramFixture;

// Drives the page commands through the program's widgets and judges them mainly by the file on
// disk. The fixture starts the program on a generated PDF whose pages carry their own labels, so
// the result of a command can be read back as a plain list of labels. Dialog and menu handlers are
// registered, and prompt answers queued, before the click or key that brings them up, so in a test
// the answer stands above the action that needs it. After the command a test waits for a visible
// sign that it is done, saves, and opens the written file afresh.
const QString kPagesRowHead =
    QStringLiteral("Pages\nClick to show the Page organize and Page design buttons");

// A PDF whose pages show "<word> 1", "<word> 2", ... (Helvetica 12 at 40, 40 of 300 x 400).
QByteArray labelledPages(const QByteArray& word, int pages)
{
    QList<QByteArray> contents;
    // Counts from 1 so that a label equals the page's number before any command: after page 2 is
    // moved, its text still says "Page 2". The second, larger line is the same on every page and
    // does not match the pattern that pageLabelsOf looks for.
    for (int i = 1; i <= pages; ++i)
        contents.append("BT /F1 12 Tf 40 40 Td (" + word + ' ' + QByteArray::number(i) +
            ") Tj ET\nBT /F1 20 Tf 40 300 Td (alpha beta gamma delta) Tj ET\n");
    return ProgramFixture::PdfBytesOf(contents);
}

// The pages of a saved file by the label each shows ("Page 2", "Other 1"; "blank" for a page
// without text).
QStringList pageLabelsOf(const QString& path)
{
    qx::pdfcore::OpenResult opened = Document::open(path);
    // An unreadable file gives one odd entry instead of an empty list, so a comparison fails with
    // a message that tells the cause.
    if (!opened.ok())
        return {QStringLiteral("<unreadable>")};
    // Only the words "Page" and "Other" are known here. Pages made by labelledPages with another
    // word would come back as their whole text, so a new word has to be added to this pattern too.
    static const QRegularExpression label(QStringLiteral("(Page|Other) \\d+"));
    QStringList out;
    for (int i = 0; i < opened.document.pageCount(); ++i) {
        const QString text = qx::pdfcore::TextPage::load(opened.document, i).text();
        const QRegularExpressionMatch m = label.match(text);
        // The label wins over all other text; a page with nothing but white space counts as blank;
        // anything else is returned whole, so that a mismatch shows what the page really holds.
        out << (m.hasMatch()               ? m.captured(0)
                : text.trimmed().isEmpty() ? QStringLiteral("blank")
                                           : text.simplified());
    }
    return out;
}

// A box entry ([x0 y0 x1 y1]) as left, bottom, right, top; empty when it is not one.
QRectF boxOf(const qx::pdfcore::Object& entry)
{
    // The empty rectangle has all its edges at 0, so a page without the box fails the numeric
    // checks of the tests.
    if (entry.size() != 4)
        return {};
    // Built from two corners, because the four-number constructor would take width and height. PDF
    // heights grow upward while Qt's grow downward, so top() is the lower edge here: [30 20 250
    // 360] gives left 30, top 20, right 250 and bottom 360.
    return QRectF(QPointF(entry.at(0).toReal(), entry.at(1).toReal()),
        QPointF(entry.at(2).toReal(), entry.at(3).toReal()));
}

// Expected labels in page order: labelList("Page", {1, 4, 3}) gives "Page 1", "Page 4", "Page 3".
// Lists can be joined with + when pages of two files follow each other.
QStringList labelList(const char* word, std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QStringLiteral("%1 %2").arg(QLatin1String(word)).arg(n);
    return out;
}

// Holds one running program and the person who works it, fresh for each test. A failed ASSERT
// inside a helper or a handler returns from that function only; the test itself goes on with its
// next line, so later checks must cope with a step that did not happen.
class PageCommandsJourney : public ::testing::Test {
protected:
    // Starts on a document of `pages` pages labelled "Page 1" ...
    void StartOn(int pages, const QString& name = QStringLiteral("pages.pdf"))
    {
        // The path is kept because saving, the label checks and SavedPage all go back to this same
        // file.
        path = person.WriteFile(name, labelledPages("Page", pages));
        ASSERT_TRUE(person.Start({path}));
    }
    // Opens the Pages row of the tool pane and clicks one of its buttons; `inDialog` acts in the
    // dialog that opens.
    void PagesButton(const QString& button, std::function<void(QWidget*)> inDialog)
    {
        // The row head is clicked only while the button is hidden, so a row that is already open
        // is left as it is.
        if (!person.IsShown(button)) {
            ASSERT_TRUE(person.Click(kPagesRowHead));
        }
        // Registered before the click, since the click is what brings the dialog up. An empty
        // function registers nothing, which suits a button that opens no dialog at once, as with
        // Crop.
        if (inDialog)
            person.WhenWindowShown(std::move(inDialog));
        ASSERT_TRUE(person.Click(button));
    }
    // The thumbnails panel, opened from its tab.
    QWidget* Thumbnails()
    {
        if (!person.IsShown(QStringLiteral("Page commands"))) {
            EXPECT_TRUE(person.Click(QStringLiteral("Pages")));
            // Waits for the number "1" as well as for the command band: the band alone would not
            // show that the thumbnails, which the tests find by their numbers, are there yet.
            EXPECT_TRUE(person.WaitUntil([this] {
                return person.IsShown(QStringLiteral("Page commands")) &&
                    person.IsShown(QStringLiteral("1"));
            }));
        }
        const OnScreen band = person.FindShown(QStringLiteral("Page commands"));
        // The band's parent is the panel, and searching inside it keeps a number such as "2" from
        // being found elsewhere in the window. The result is null when the band is not shown,
        // which callers have to check.
        return band ? band.widget->parentWidget() : nullptr;
    }
    // Clicks the thumbnails of these page numbers, the later ones with Ctrl held.
    void SelectThumbnails(std::initializer_list<int> pages)
    {
        QWidget* panel = Thumbnails();
        ASSERT_NE(panel, nullptr);
        // The first click is plain and so starts a new selection; the later ones add to it. For
        // {2, 4} both end up selected with 4 clicked last, and the Swap journey relies on that
        // order.
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        for (int page : pages) {
            ASSERT_TRUE(person.ClickOn(
                person.FindIn(panel, QString::number(page)), Qt::LeftButton, modifiers));
            modifiers = Qt::ControlModifier;
        }
        person.Settle();
    }
    // The thumbnails panel's "Pages" menu, the entry chosen; `inDialog` acts in its dialog.
    void PanelCommand(const QString& entry, std::function<void(QWidget*)> inDialog)
    {
        ASSERT_NE(Thumbnails(), nullptr);
        // The handler keeps copies of the entry and the dialog function, so it does not depend on
        // this call's arguments. The dialog function is registered inside it, just before the
        // click on the entry that opens the dialog.
        person.WhenMenuShown([this, entry, inDialog](QMenu* menu) {
            ASSERT_NE(menu, nullptr);
            if (inDialog)
                person.WhenWindowShown(inDialog);
            ASSERT_TRUE(person.ClickOn(person.FindIn(menu, entry)));
        });
        ASSERT_TRUE(person.Click(QStringLiteral("Page commands")));
    }
    // Looks only at the end of the page box, so the current page does not matter. The space after
    // the slash keeps counts apart: for 5, "2 / 5" fits but "2 / 15" does not. False means the
    // count never appeared, and the caller has to assert it.
    bool PageCountShown(int pages)
    {
        return person.WaitUntil(
            [&] { return person.PageBox().endsWith(QStringLiteral("/ %1").arg(pages)); });
    }
    // Ctrl+S; the saved file passes qpdf and renders alike in the other programs.
    void SaveAndCheck()
    {
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        // The document must be modified before the save. Otherwise the wait below would be over at
        // once and the untouched file would be checked as if it were the command's result.
        EXPECT_TRUE(doc->IsModified());
        person.Key(Qt::Key_S, Qt::ControlModifier);
        // The cleared modified flag is the sign that the save is done; reading the file before
        // that could find the old content.
        ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
        qx::test::ExpectSoundFile(path);
    }
    // Page `index` (0-based) of the saved file.
    qx::pdfcore::Object SavedPage(int index)
    {
        // Opens the file again on each call and keeps the result in the member, so that a test can
        // go on asking the same document about other pages. Some tests call this only to fill
        // `saved` and ignore the returned page.
        saved = Document::open(path);
        EXPECT_TRUE(saved.ok());
        return saved.ok() ? qx::pdfcore::pageDictionary(saved.document, index)
                          : qx::pdfcore::Object();
    }

    // Has to be declared before `person`, which is built from it: members are constructed in this
    // order and destroyed in reverse.
    ProgramFixture program;
    Journey person {program};
    QString path;
    qx::pdfcore::OpenResult saved;
};

TEST_F(PageCommandsJourney, SwapAndTheInsertionsAreGreyUntilAThumbnailHasTheFocus)
{
    StartOn(3);
    ASSERT_NE(Thumbnails(), nullptr);
    // Whether the panel's menu offers each entry, as it shows.
    auto offered = [this] {
        std::map<QString, bool> out;
        // Capturing the local map by reference works because the click and the settling below both
        // happen before this function returns.
        person.WhenMenuShown([&](QMenu* menu) {
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions())
                out[Journey::Plain(a->text())] = a->isEnabled();
            // Closed without a choice, so reading the menu runs no command.
            menu->close();
        });
        EXPECT_TRUE(person.Click(QStringLiteral("Page commands")));
        person.Settle();
        return out;
    };
    std::map<QString, bool> shown = offered();
    for (const char* entry : {"Swap", "Insert From File", "Insert Blank Page"})
        EXPECT_FALSE(shown[QString::fromLatin1(entry)]) << entry;
    // An entry missing from the map reads as false, so the checks above would also pass on an
    // empty menu. This one shows that the menu was read, and the second round shows that the three
    // entries exist.
    EXPECT_TRUE(shown[QStringLiteral("Rotate")]);
    SelectThumbnails({2});
    shown = offered();
    for (const char* entry : {"Swap", "Insert From File", "Insert Blank Page"})
        EXPECT_TRUE(shown[QString::fromLatin1(entry)]) << entry;
}

TEST_F(PageCommandsJourney, InsertFromFileAddsTheFilesPagesAfterTheLastPage)
{
    StartOn(3);
    const QString other = person.WriteFile(QStringLiteral("other.pdf"), labelledPages("Other", 2));
    // Queued first because the button asks for the file before its own dialog appears.
    program.Prompter().answerOpenFile({other});
    PagesButton(QStringLiteral("Insert From File"), [this](QWidget*) {
        EXPECT_TRUE(person.IsShown(QStringLiteral("other.pdf")));
        ASSERT_TRUE(person.Click(QStringLiteral("Last")));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    // Three pages and the two inserted ones. Waiting for the count also makes sure the insertion
    // has finished before the save.
    ASSERT_TRUE(PageCountShown(5)) << person.PageBox().toStdString();
    SaveAndCheck();
    EXPECT_EQ(pageLabelsOf(path), labelList("Page", {1, 2, 3}) + labelList("Other", {1, 2}));
}

TEST_F(PageCommandsJourney, InsertBlankPageAddsTheTypedCountAfterTheTypedPage)
{
    StartOn(3);
    PagesButton(QStringLiteral("Insert Blank Page"), [this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Insert Blank Pages"));
        // The page box beside the chosen position takes the keys.
        ASSERT_TRUE(person.Click(QStringLiteral("After   page")));
        // Selects what the box already holds, so that the typed number replaces it instead of
        // being added to it.
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(QStringLiteral("1"));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Insert Pages Count:"), QStringLiteral("2")));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    ASSERT_TRUE(PageCountShown(5)) << person.PageBox().toStdString();
    SaveAndCheck();
    EXPECT_EQ(pageLabelsOf(path),
        (QStringList {QStringLiteral("Page 1"), QStringLiteral("blank"), QStringLiteral("blank"),
            QStringLiteral("Page 2"), QStringLiteral("Page 3")}));
    // A blank page is a letter-size page from the origin.
    const QRectF box = boxOf(SavedPage(1).get("MediaBox"));
    // 612 x 792 points is 8.5 x 11 inches at 72 points to the inch. The document's own pages are
    // 300 x 400, so a blank page that copied its neighbour's size would fail here.
    EXPECT_NEAR(box.width(), 612, 0.5);
    EXPECT_NEAR(box.height(), 792, 0.5);
}

TEST_F(PageCommandsJourney, ReplaceTakesTheTypedPagesFromTheChosenFile)
{
    StartOn(4);
    const QString other = person.WriteFile(QStringLiteral("other.pdf"), labelledPages("Other", 2));
    program.Prompter().answerOpenFile({other});
    // Answers the confirmation that follows OK in the dialog; the file prompt and this one are
    // answered from the same prompter.
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    PagesButton(QStringLiteral("Replace"), [this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Replace Pages"));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Replace pages:"), QStringLiteral("2")));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("To:"), QStringLiteral("3")));
        // The dialog fills this in itself: the range 2 to 3 has two pages, and so has the chosen
        // file.
        EXPECT_EQ(person.FieldBeside(QStringLiteral("With Pages:"))->property("text").toString(),
            QStringLiteral("1-2"));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    // The page count stays at 4 through a replacement and cannot show that it happened, so the
    // test waits for the confirmation and then lets the program settle before saving.
    ASSERT_TRUE(person.WaitUntil(
        [&] { return program.Prompter().count(qx::platform::PromptKind::MessageBox) == 1; }));
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Do you want to permanently replace these pages? "));
    person.Settle();
    SaveAndCheck();
    EXPECT_EQ(pageLabelsOf(path),
        (QStringList {QStringLiteral("Page 1"), QStringLiteral("Other 1"),
            QStringLiteral("Other 2"), QStringLiteral("Page 4")}));
}

TEST_F(PageCommandsJourney, ReplacingPagesBringTheirFormFields)
{
    StartOn(4);
    const QString other = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    program.Prompter().answerOpenFile({other});
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    PagesButton(QStringLiteral("Replace"), [this](QWidget* dialog) {
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Replace pages:"), QStringLiteral("1")));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("To:"), QStringLiteral("2")));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    ASSERT_TRUE(person.WaitUntil(
        [&] { return program.Prompter().count(qx::platform::PromptKind::MessageBox) == 1; }));
    person.Settle();
    SaveAndCheck();
    saved = Document::open(path);
    ASSERT_TRUE(saved.ok());
    // The three fields of the first replacing page, their widgets on page 1.
    EXPECT_EQ(qx::test::PageAnnotsOf(saved.document, 0, "Widget").size(), 3u);
    // QString() equals any empty string, so the fields are expected to hold no value after the
    // replacement.
    for (const char* name : {"first", "second", "third"})
        EXPECT_EQ(qx::test::FormFieldValue(saved.document, QString::fromLatin1(name)), QString())
            << name;
    EXPECT_EQ(qx::test::PageAnnotsOf(saved.document, 1, "Widget").size(), 1u);
    // Skips the two replaced pages, whose text comes from the form file, and checks that pages 3
    // and 4 kept their place.
    EXPECT_EQ(pageLabelsOf(path).mid(2),
        (QStringList {QStringLiteral("Page 3"), QStringLiteral("Page 4")}));
}

TEST_F(PageCommandsJourney, RotateTurnsTheTypedPagesInTheChosenDirection)
{
    StartOn(4);
    PagesButton(QStringLiteral("Rotate"), [this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rotate Pages"));
        QWidget* direction = person.FieldBeside(QStringLiteral("Direction:"));
        ASSERT_NE(direction, nullptr);
        // The list opens; its entry is clicked.
        ASSERT_TRUE(person.ClickAt(direction, direction->rect().center()));
        ASSERT_TRUE(person.WaitUntil(
            [this] { return person.IsShown(QStringLiteral("Counterclockwise 90 degrees")); }));
        ASSERT_TRUE(person.Click(QStringLiteral("Counterclockwise 90 degrees")));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Page:"), QStringLiteral("2-3")));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Settle();
    SaveAndCheck();
    EXPECT_EQ(pageLabelsOf(path), labelList("Page", {1, 2, 3, 4}));
    // Called only to load the saved file into `saved`.
    SavedPage(0);
    ASSERT_TRUE(saved.ok());
    // PDF stores a page's rotation clockwise, so a quarter turn counterclockwise reads as 270. The
    // typed pages 2-3 are the indexes 1 and 2.
    const int turned[] = {0, 270, 270, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(qx::pdfcore::pageRotation(saved.document, i), turned[i]) << i;
}

TEST_F(PageCommandsJourney, RotateDialogShowsEveryListWholeAndFitsOnScreen)
{
    StartOn(2);
    // Set at the end of the dialog's checks. It stays false when the dialog never opens or when an
    // ASSERT leaves the handler early, and the last line of the test then fails.
    bool checked = false;
    PagesButton(QStringLiteral("Rotate"), [this, &checked](QWidget* dialog) {
        ASSERT_TRUE(person.WaitUntil([dialog] { return dialog->isVisible(); }));
        person.Settle();
        const QList<QComboBox*> lists = dialog->findChildren<QComboBox*>();
        ASSERT_EQ(lists.size(), 3);
        for (QComboBox* list : lists) {
            ASSERT_GT(list->count(), 0);
            int widest = 0;
            for (int i = 0; i < list->count(); ++i)
                widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
            EXPECT_GE(list->width(), list->sizeHint().width()) << list->currentText().toStdString();
            // Strictly wider than the longest entry, as the list needs room for its frame and
            // arrow besides the text.
            EXPECT_GT(list->width(), widest) << list->currentText().toStdString();
        }
        const QScreen* screen = dialog->screen();
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->availableGeometry().contains(dialog->frameGeometry()));
        checked = true;
        ASSERT_TRUE(person.Click(QStringLiteral("Cancel")));
    });
    person.Settle();
    EXPECT_TRUE(checked);
}

TEST_F(PageCommandsJourney, RotatingAThousandPagesShowsProgressAndIsSavedWhole)
{
    StartOn(2000);
    // The bytes before the command, to tell later whether the Ctrl+S pressed during the rotation
    // wrote anything.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    bool progressShown = false;
    PagesButton(QStringLiteral("Rotate"), [this, &progressShown](QWidget*) {
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Page:"), QStringLiteral("1-1000")));
        // While the pages turn a progress window is up; Ctrl+S pressed then saves nothing
        // half-turned.
        person.WhenWindowShown([this, &progressShown](QWidget* window) {
            progressShown = window->windowTitle().startsWith(QStringLiteral("Progress"));
            person.Key(Qt::Key_S, Qt::ControlModifier);
        });
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Settle();
    EXPECT_TRUE(progressShown);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        // Both outcomes are accepted. Unchanged bytes mean the key press saved nothing; changed
        // bytes must be a readable file with all of the first 1000 pages turned, so a save in the
        // middle of the work fails here.
        if (now != before) {
            qx::pdfcore::OpenResult whole = Document::openMemory(now);
            ASSERT_TRUE(whole.ok());
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ(qx::pdfcore::pageRotation(whole.document, i), 90) << i;
        }
    }
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // Saved by hand and not with SaveAndCheck, which expects a modified document: the earlier
    // Ctrl+S may already have saved the finished rotation.
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    qx::test::ExpectSoundFile(path, 2);
    SavedPage(0);
    ASSERT_TRUE(saved.ok());
    ASSERT_EQ(saved.document.pageCount(), 2000);
    // Indexes 0 to 999 are the typed pages 1-1000, so index 1000 is the first that must have
    // stayed upright.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(qx::pdfcore::pageRotation(saved.document, i), i < 1000 ? 90 : 0) << i;
}

TEST_F(PageCommandsJourney, CropCutsThePageToTheDraggedRectangle)
{
    StartOn(2);
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    // The button opens no dialog here; the rectangle is dragged first, and Return then brings up
    // the Crop Pages dialog.
    PagesButton(QStringLiteral("Crop"), {});
    // Dragged on the first page from the upper left corner (30, 360) to the lower right one (250,
    // 20), in page points counted from the bottom; the crop box is compared with these numbers
    // below.
    ASSERT_TRUE(person.DragPage(0, 30, 360, 250, 20));
    person.WhenWindowShown([this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Crop Pages"));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Key(Qt::Key_Return);
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // Every renderer draws the cropped page in its crop box.
    const QImage ours = qx::test::renderOurs(path, 0, 72);
    ASSERT_FALSE(ours.isNull());
    // At 72 dots per inch a pixel is one point, so the crop is 250 - 30 = 220 wide and 360 - 20 =
    // 340 high. The tolerance leaves room for a drag that lands on whole screen pixels.
    EXPECT_NEAR(ours.width(), 220, 4);
    EXPECT_NEAR(ours.height(), 340, 4);
    for (const QString tool :
        {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
        const QImage picture = qx::test::renderWithOther(tool, path, 0, 72);
        ASSERT_FALSE(picture.isNull()) << tool.toStdString();
        EXPECT_NEAR(picture.width(), ours.width(), 2) << tool.toStdString();
        EXPECT_NEAR(picture.height(), ours.height(), 2) << tool.toStdString();
    }
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0, 72, 0.15))
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    // The page not cropped, in every renderer.
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 1))
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    EXPECT_EQ(pageLabelsOf(path), labelList("Page", {1, 2}));
    const QRectF crop = boxOf(SavedPage(0).get("CropBox"));
    EXPECT_NEAR(crop.left(), 30, 3);
    EXPECT_NEAR(crop.right(), 250, 3);
    EXPECT_NEAR(crop.top(), 20, 3) << "the bottom edge";
    EXPECT_NEAR(crop.bottom(), 360, 3) << "the top edge";
    // The second page must have no crop box entry at all, not merely one of full size.
    EXPECT_FALSE(SavedPage(1).contains("CropBox")) << "only the page dragged on";
}

TEST_F(PageCommandsJourney, SplitDocumentWritesPartsOfTheTypedPageCount)
{
    StartOn(5, QStringLiteral("report.pdf"));
    PagesButton(QStringLiteral("Split Document"), [this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Split Document"));
        ASSERT_TRUE(person.Click(QStringLiteral("Number of pages")));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Max pages:"), QStringLiteral("2")));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    const QString folder = QFileInfo(path).absolutePath();
    const QString last = folder + QStringLiteral("/report_Part3.pdf");
    // Five pages in parts of at most two make three files, so the third one appearing shows that
    // the split has reached its end. The message is awaited as well before its text is read.
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(last); }));
    ASSERT_TRUE(person.WaitUntil(
        [&] { return program.Prompter().count(qx::platform::PromptKind::MessageBox) >= 1; }));
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("\"report.pdf\" has been split into 3 files successfully."));
    const QStringList parts[] = {
        labelList("Page", {1, 2}), labelList("Page", {3, 4}), labelList("Page", {5})};
    for (int i = 0; i < 3; ++i) {
        const QString part = folder + QStringLiteral("/report_Part%1.pdf").arg(i + 1);
        qx::test::ExpectSoundFile(part);
        EXPECT_EQ(pageLabelsOf(part), parts[i]) << part.toStdString();
    }
    // A fourth file would mean an empty part or wrongly counted pages.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/report_Part4.pdf")));
    EXPECT_EQ(pageLabelsOf(path), labelList("Page", {1, 2, 3, 4, 5})) << "the source is kept";
}

TEST_F(PageCommandsJourney, SwapFromTheThumbnailsExchangesTheTwoSelectedPages)
{
    StartOn(4);
    // Page 4 is clicked last and so has the focus, which is why the dialog offers 4 for 2 and not
    // the other way round.
    SelectThumbnails({2, 4});
    PanelCommand(QStringLiteral("Swap"), [this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Swap Two Pages"));
        // The focused thumbnail and the other selected one.
        EXPECT_EQ(person.FieldBeside(QStringLiteral("Swap:"))->property("text").toString(),
            QStringLiteral("4"));
        EXPECT_EQ(person.FieldBeside(QStringLiteral("For:"))->property("text").toString(),
            QStringLiteral("2"));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Settle();
    SaveAndCheck();
    // Pages 2 and 4 trade places while 1 and 3 stay. The page count does not change, so the labels
    // are what proves the swap.
    EXPECT_EQ(pageLabelsOf(path), labelList("Page", {1, 4, 3, 2}));
}

TEST_F(PageCommandsJourney, DuplicateFromTheThumbnailsAddsTheTypedCopiesAtTheEnd)
{
    StartOn(3);
    SelectThumbnails({2});
    PanelCommand(QStringLiteral("Duplicate"), [this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Duplicate Pages"));
        // The selected page, with a comma after it for the next entry.
        EXPECT_EQ(person.FieldBeside(QStringLiteral("Page:"))->property("text").toString(),
            QStringLiteral("2,"));
        ASSERT_TRUE(person.Click(QStringLiteral("End of document")));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Count of copies:"), QStringLiteral("2")));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    ASSERT_TRUE(PageCountShown(5)) << person.PageBox().toStdString();
    SaveAndCheck();
    // The two copies of page 2 stand at the end and show the same label as their source, which
    // itself stays in second place.
    EXPECT_EQ(pageLabelsOf(path), labelList("Page", {1, 2, 3, 2, 2}));
}

TEST_F(PageCommandsJourney, MoveFromTheThumbnailsPutsTheSelectedPageAfterTheTypedOne)
{
    StartOn(4);
    SelectThumbnails({2});
    PanelCommand(QStringLiteral("Move"), [this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Move Pages"));
        EXPECT_EQ(person.FieldBeside(QStringLiteral("Page:"))->property("text").toString(),
            QStringLiteral("2,"));
        ASSERT_TRUE(person.Click(QStringLiteral("After page")));
        // The keys go to the page box beside the position just clicked, and its old number is
        // replaced.
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(QStringLiteral("3"));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Settle();
    SaveAndCheck();
    // The typed 3 counts pages as they stood before the move: page 2 is taken out and put behind
    // "Page 3", which makes 1, 3, 2, 4.
    EXPECT_EQ(pageLabelsOf(path), labelList("Page", {1, 3, 2, 4}));
}

TEST_F(PageCommandsJourney, MoveReachesTheLastPagesOfASeventyThousandPageFile)
{
    // 70000 is above 65535, the largest 16-bit number. A page number cut to 16 bits would show:
    // 69999 would become 4463 and another page would be moved.
    StartOn(70000, QStringLiteral("long.pdf"));
    PanelCommand(QStringLiteral("Move"), [this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Move Pages"));
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Page:"), QStringLiteral("69999-70000")));
        ASSERT_TRUE(person.Click(QStringLiteral("Beginning of document")));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // The page count stays the same, so the modified flag is the sign that the move has been made.
    ASSERT_TRUE(person.WaitUntil([&] { return doc->IsModified(); }));
    const Document& moved = *doc->GetPDFDocument();
    ASSERT_EQ(moved.pageCount(), 70000);
    QStringList first;
    // Reads four telling pages from the document in memory, with no save: the two moved to the
    // front, the old first page behind them, and the new last one, which was page 69998. The first
    // line of the text is the label.
    for (int i : {0, 1, 2, 69999})
        first << qx::pdfcore::TextPage::load(moved, i).text().section(u'\n', 0, 0).trimmed();
    EXPECT_EQ(first,
        (QStringList {QStringLiteral("Page 69999"), QStringLiteral("Page 70000"),
            QStringLiteral("Page 1"), QStringLiteral("Page 69998")}));
}

TEST_F(PageCommandsJourney, AThumbnailDraggedBehindAnotherMovesItsPageThere)
{
    StartOn(4);
    QWidget* panel = Thumbnails();
    ASSERT_NE(panel, nullptr);
    // Thumbnail 2 dragged onto the lower half of thumbnail 3 stands after page 3; then
    // thumbnail 4 dragged onto the upper half of the first stands before it. (The first page,
    // the current one, shows the main view's frame, which a press moves instead.)
    struct Case {
        int from, to;
        bool farHalf;
        std::initializer_list<int> order;
    } cases[] = {{2, 3, true, {1, 3, 2, 4}}, {4, 1, false, {4, 1, 3, 2}}};
    // The second case starts from the order the first one left. The numbers to find are positions,
    // not labels: the fourth thumbnail still shows "Page 4", and putting it in front of 1, 3, 2
    // gives 4, 1, 3, 2.
    for (const Case& c : cases) {
        // Looked up again in each round, as the first move rearranges the thumbnails.
        const OnScreen from = person.FindIn(panel, QString::number(c.from));
        const OnScreen to = person.FindIn(panel, QString::number(c.to));
        ASSERT_TRUE(from && to) << c.from << " " << c.to;
        // Found by the number under it, a thumbnail is its page's image: the mark goes after a
        // page dropped on the lower right of its image, before it on the upper left.
        const QPoint drop =
            c.farHalf ? to.rect.bottomRight() - QPoint(2, 2) : to.rect.topLeft() + QPoint(2, 2);
        ASSERT_TRUE(person.DragAt(from.widget, from.Centre(), drop));
        person.Settle();
        // Saving in each round also clears the modified flag, so the check inside proves that this
        // very drag changed the document.
        SaveAndCheck();
        EXPECT_EQ(pageLabelsOf(path), labelList("Page", c.order)) << c.from << " to " << c.to;
    }
}

TEST_F(PageCommandsJourney, TheDeleteKeyOnSelectedThumbnailsRemovesThemAfterYes)
{
    StartOn(4);
    SelectThumbnails({2, 4});
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    // The key goes to the thumbnails because the clicks that selected them left the focus there.
    person.Key(Qt::Key_Delete);
    // Four pages less the two selected. Waiting for the new count makes sure that the question was
    // answered and the pages are gone before the prompt's text is read.
    ASSERT_TRUE(PageCountShown(2)) << person.PageBox().toStdString();
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Do you want to delete these pages? The operation cannot be undone."));
    SaveAndCheck();
    EXPECT_EQ(pageLabelsOf(path), labelList("Page", {1, 3}));
}

}  // namespace
