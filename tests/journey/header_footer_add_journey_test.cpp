// Adding and updating headers and footers as a person does: Header&Footer > Add... opens the
// settings dialog, a click into Center Footer Text and Insert Page Number put the page number
// there, OK numbers every page at once; Edit > Undo and Redo take the numbers away and back; the
// saved file, opened again, shows the same values in Header&Footer > Update..., and a bottom
// margin of 1 inch moves every number in one step. On a PDF/A file the numbers are written in an
// embedded font and the saved file keeps its claim.
#include "journey.h"
#include "office.h"
#include "outside_tool.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pagedesign/pd_element.h"
#include "pdfcore/document.h"
#include "pdfcore/metadata.h"
#include "pdfcore/page_objects.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <functional>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// Click finds the button by this text, so the line break and the spelling have to stay as they
// are.
const QString kEditRowHead = QStringLiteral("Edit\nClick to show the Editting buttons");

// GoogleTest builds a new fixture for each test, so neither test sees a document or an undo step
// of the other.
class HeaderFooterAddJourney : public ::testing::Test {
protected:
    // The Watermark button serves as the sign that the row is out, and the head is clicked only
    // while it is missing. A failed ASSERT here leaves only this helper: the failure is recorded
    // and the calling test goes on.
    void ShowEditRow()
    {
        if (!person.IsShown(QStringLiteral("Watermark"))) {
            ASSERT_TRUE(person.Click(kEditRowHead));
        }
        ASSERT_TRUE(
            person.WaitUntil([this] { return person.IsShown(QStringLiteral("Watermark")); }));
    }
    // Chooses the entry of the button's menu; `dialog` acts in the window it opens.
    void ChooseFromButton(
        const QString& button, const QString& entry, const std::function<void(QWidget*)>& dialog)
    {
        // Tells a menu that never opened from one whose entry could not be clicked.
        bool shown = false;
        // Each handler is set before the click that opens its window: the menu's before the button
        // is clicked, the dialog's before the entry is. Set afterwards, it could miss a window
        // that is already up.
        person.WhenMenuShown([&](QMenu* menu) {
            shown = true;
            person.WhenDialogShown(dialog);
            EXPECT_TRUE(person.ClickOn(person.FindIn(menu, entry)));
        });
        EXPECT_TRUE(person.Click(button));
        person.Settle();
        EXPECT_TRUE(shown);
    }
    // The texts and heights of the header/footer boxes of a page of the shown document.
    std::vector<std::pair<QString, float>> BoxesOn(int page)
    {
        std::vector<std::pair<QString, float>> out;
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        // With no document open the list is empty, which reads the same as a page without boxes.
        if (!doc)
            return out;
        const qx::pdfcore::PageObjectList list =
            qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), page);
        for (const auto& o : list.objects()) {
            // Footers are found under the name "Header" too: the centre footer numbers of these
            // tests are counted through this check.
            if (!CPDE_PDArtElement::IsElementFormObject(o.get(), "Header"))
                continue;
            // The text comes from the Contents of the Artifact mark, not from the drawn glyphs. It
            // stays empty without such a mark, and the last one wins if there are several.
            QString text;
            for (const auto& mark : o->marks)
                if (mark.tag == "Artifact" && mark.properties.isDictionary())
                    text = QString::fromLocal8Bit(mark.properties.get("Contents").toBytes());
            // The vertical shift of the box's matrix, in points from the page's foot: 36 for a
            // margin of half an inch, 72 for one inch.
            out.emplace_back(text, o->ctm.f);
        }
        return out;
    }
    // The text pdftotext reads in the saved file at the page's centre footer, `low` to `high`
    // points up (null when the tool is missing).
    static QString FooterTextOf(const QString& file, int page, int low, int high)
    {
        QProcess tool;
        // pdftotext counts pages from 1, the callers from 0.
        const QString number = QString::number(page + 1);
        // The crop box is measured from the top of the page at pdftotext's default 72 dpi, where a
        // pixel is a point, and the pages are taken to be 400 points high. For `low` 25 and `high`
        // 55 this gives y 345 and a height of 30, across 120 to 180.
        tool.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), number, QStringLiteral("-l"), number, QStringLiteral("-x"),
                QStringLiteral("120"), QStringLiteral("-y"), QString::number(400 - high),
                QStringLiteral("-W"), QStringLiteral("60"), QStringLiteral("-H"),
                QString::number(high - low), file, QStringLiteral("-")});
        // A tool that cannot be started also ends here, as waitForFinished then returns false.
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
            return {};
        const QString text = QString::fromUtf8(tool.readAllStandardOutput()).simplified();
        // An empty band gives an empty string that is not null, so that callers can tell "nothing
        // there" from "not read" with isNull().
        return text.isNull() ? QStringLiteral("") : text;
    }
    // The entry's text goes on with the name of the step, as in "Undo Add 'Header&Footer'". The
    // whole text is returned because ChooseMenu is given it; it is null when no entry fits.
    QString EditEntry(const QString& start)
    {
        for (const QString& entry : person.MenuEntries({QStringLiteral("Edit")}))
            if (entry.startsWith(start))
                return entry;
        return {};
    }
    // Ink of the shown first page where the centre footer stands (page space 135..165 across,
    // 30..50 up).
    int InkOfFooter()
    {
        // Scrolled down as a person does until the first page's foot is in the window.
        for (int i = 0; i < 40; ++i) {
            // The lower edge of the footer band in window pixels. At or below 0 it lies above the
            // window and the wheel turns by 1, otherwise by -1. After 40 turns the loop ends
            // without a failure of its own, and the ink is counted in whatever is shown.
            const int y = program.ClientPoint(0, 150, 30).y();
            if (y > 0 && y < person.PageWindow()->height() - 20)
                break;
            EXPECT_TRUE(person.WheelPage(y <= 0 ? 1 : -1));
            person.Settle();
        }
        const QImage shown = person.GrabPage();
        // Page space runs upwards and the window downwards, so the corner at 50 is the upper one;
        // the min and max in the loops make the order of the corners irrelevant.
        const QPoint a = program.ClientPoint(0, 135, 50), b = program.ClientPoint(0, 165, 30);
        int ink = 0;
        // Both edges are included and points outside the grabbed image are skipped, so a footer
        // out of view counts as 0 ink. A pixel is ink when its grey value is below 160.
        for (int y = std::min(a.y(), b.y()); y <= std::max(a.y(), b.y()); ++y)
            for (int x = std::min(a.x(), b.x()); x <= std::max(a.x(), b.x()); ++x)
                if (shown.rect().contains(x, y))
                    ink += qGray(shown.pixel(x, y)) < 160 ? 1 : 0;
        return ink;
    }

    // Declared before `person`, which is built from it: members are built in this order and
    // destroyed in reverse.
    ProgramFixture program;
    Journey person {program};
};

TEST_F(HeaderFooterAddJourney, PageNumbersAddedUndoneSavedAndMovedByTheBottomMargin)
{
    const QString path =
        person.WriteFile(QStringLiteral("letter.pdf"), ProgramFixture::PdfBytes(3));
    ASSERT_TRUE(person.Start({path}));
    ShowEditRow();
    person.Idle();
    // Later counts are compared with this one instead of 0, so anything the page already shows in
    // the band does not matter.
    const int inkBefore = InkOfFooter();

    // Set inside the callback and asserted afterwards: without it, a dialog that never opened
    // would leave the checks in the callback unrun and unnoticed.
    bool dialog = false;
    ChooseFromButton(
        QStringLiteral("Header&Footer"), QStringLiteral("Add..."), [&](QWidget* window) {
            dialog = true;
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Add Headers and Footers"));
            auto* box = person.FindWidget<QPlainTextEdit>(QStringLiteral("Center Footer Text"));
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(person.ClickAt(box->viewport(), box->viewport()->rect().center()));
            ASSERT_TRUE(person.Click(QStringLiteral("Insert Page Number")));
            // The box holds a placeholder with a space after it, not a number. Each page puts its
            // own number in its place and keeps the space, so the third page's box reads "3 ".
            EXPECT_EQ(box->toPlainText(), QStringLiteral("<<1>> "));
            ASSERT_TRUE(person.Click(QStringLiteral("OK")));
        });
    ASSERT_TRUE(dialog);
    person.Idle();
    for (int i = 0; i < 3; ++i) {
        const auto boxes = BoxesOn(i);
        ASSERT_EQ(boxes.size(), 1u) << i;
        EXPECT_EQ(boxes[0].first, QString::number(i + 1) + u' ') << i;
    }
    EXPECT_GT(InkOfFooter(), inkBefore);

    const QString undo = EditEntry(QStringLiteral("Undo"));
    EXPECT_EQ(undo, QStringLiteral("Undo Add 'Header&Footer'"));
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("Edit"), undo}));
    person.Idle();
    // One Undo has to clear all three pages, which shows that the numbering was a single step.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(BoxesOn(i).empty()) << i;
    EXPECT_EQ(InkOfFooter(), inkBefore);
    const QString redo = EditEntry(QStringLiteral("Redo"));
    EXPECT_EQ(redo, QStringLiteral("Redo Add 'Header&Footer'"));
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("Edit"), redo}));
    person.Idle();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(BoxesOn(i).size(), 1u) << i;

    // Saved, closed and opened again.
    const QString saved = program.Folder() + QStringLiteral("/numbered.pdf");
    // The answer is queued before the menu is chosen, because the dialog takes it as soon as it is
    // asked.
    program.Prompter().answerSaveFile(saved);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(saved); }));
    person.Settle();
    person.Key(Qt::Key_W, Qt::ControlModifier);
    person.Settle();
    program.Prompter().answerOpenFile({saved});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    // The old tab is closed first, as a document of 3 pages still open could meet this condition
    // at once.
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 3; }));
    person.Settle();
    for (int i = 0; i < 3; ++i) {
        const auto boxes = BoxesOn(i);
        ASSERT_EQ(boxes.size(), 1u) << i;
        // Half an inch is 36 points, the same margin that the Update dialog shows below as "0.5".
        EXPECT_NEAR(boxes[0].second, 36, 0.5f) << i;
        // Each page draws its own number, not the first page's.
        const QString drawn = FooterTextOf(saved, i, 25, 55);
        if (!drawn.isNull())
            EXPECT_EQ(drawn, QString::number(i + 1)) << i;
    }

    // Cleared for the second use; left true from the Add dialog, it would hide an Update dialog
    // that never came.
    dialog = false;
    ChooseFromButton(
        QStringLiteral("Header&Footer"), QStringLiteral("Update..."), [&](QWidget* window) {
            dialog = true;
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Update Header and Footers"));
            auto* box = person.FindWidget<QPlainTextEdit>(QStringLiteral("Center Footer Text"));
            ASSERT_NE(box, nullptr);
            // The placeholder has to come back from the saved file, not the "1 " that the first
            // page's box holds.
            EXPECT_EQ(box->toPlainText(), QStringLiteral("<<1>> "));
            EXPECT_TRUE(person.IsShown(QStringLiteral("Margin (Inches)")));
            EXPECT_EQ(person.TextOf(QStringLiteral("Bottom")), QStringLiteral("0.5"));
            ASSERT_TRUE(person.TypeBeside(QStringLiteral("Bottom:"), QStringLiteral("1")));
            ASSERT_TRUE(person.Click(QStringLiteral("OK")));
        });
    ASSERT_TRUE(dialog);
    person.Idle();
    for (int i = 0; i < 3; ++i) {
        const auto boxes = BoxesOn(i);
        // Still one box: the update replaces the old number instead of adding a second one above
        // it.
        ASSERT_EQ(boxes.size(), 1u) << i;
        EXPECT_EQ(boxes[0].first, QString::number(i + 1) + u' ') << i;
        EXPECT_NEAR(boxes[0].second, 72, 0.5f) << i;
    }
    EXPECT_EQ(EditEntry(QStringLiteral("Undo")), QStringLiteral("Undo Update 'Header&Footer'"));

    // Saved again, the numbers stand an inch up and none at half an inch.
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save")}));
    // pdftotext reads the file from disk next, so the save has to be finished by then.
    person.Settle();
    for (int i = 0; i < 3; ++i) {
        // The band from 62 to 90 holds the new height of 72 but not the old one of 36.
        const QString moved = FooterTextOf(saved, i, 62, 90);
        if (moved.isNull())
            continue;
        EXPECT_EQ(moved, QString::number(i + 1)) << i;
        // QString treats null and empty as equal, so the "" of an empty band matches here.
        EXPECT_EQ(FooterTextOf(saved, i, 25, 55), QString()) << i;
    }
}

TEST_F(HeaderFooterAddJourney, PageNumbersOnAPdfAFileAreInAnEmbeddedFontAndTheClaimStays)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    QFile html(program.Folder() + QStringLiteral("/archive.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<html><body><p>An archived letter of one line.</p></body></html>");
    // Closing writes the buffered text out before the other process reads the file.
    html.close();
    QString error;
    // The import filter loads the HTML as a Writer text, the kind of document that
    // writer_pdf_Export takes.
    const QString path = qx::test::officeConvert(html.fileName(), program.Folder(),
        QStringLiteral("pdf:writer_pdf_Export:{\"SelectPdfVersion\":{\"type\":\"long\","
                       "\"value\":\"2\"}}"),
        {QStringLiteral("--infilter=HTML (StarWriter)")}, &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    ASSERT_TRUE(person.Start({path}));
    ShowEditRow();
    person.Idle();
    bool dialog = false;
    ChooseFromButton(QStringLiteral("Header&Footer"), QStringLiteral("Add..."), [&](QWidget*) {
        dialog = true;
        auto* box = person.FindWidget<QPlainTextEdit>(QStringLiteral("Center Footer Text"));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(person.ClickAt(box->viewport(), box->viewport()->rect().center()));
        ASSERT_TRUE(person.Click(QStringLiteral("Insert Page Number")));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    ASSERT_TRUE(dialog);
    person.Idle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    // Adding the number left the document modified, so the flag falling marks the end of the save;
    // the tools below read the same path.
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));

    // pdffonts' rows: name type encoding emb sub uni object ID.
    const QStringList fonts =
        QString::fromUtf8(qx::test::toolOutput(QStringLiteral("pdffonts"), {path}))
            .split(u'\n', Qt::SkipEmptyParts);
    // Two heading lines and at least two fonts, so more than 3 lines; the loop starts at 2 to pass
    // the headings.
    ASSERT_GT(fonts.size(), 3) << fonts.join(u'\n').toStdString();
    for (qsizetype i = 2; i < fonts.size(); ++i) {
        const QStringList cells = fonts[i].simplified().split(u' ');
        ASSERT_GE(cells.size(), 7);
        // Counted from the end, since a type such as "CID TrueType" spans several cells. The
        // object ID takes two cells, so a row ending in "yes yes yes 12 0" has emb fifth from
        // last.
        EXPECT_EQ(cells[cells.size() - 5], QStringLiteral("yes")) << fonts[i].toStdString();
    }
    const QString text = QString::fromUtf8(
        qx::test::toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(QStringLiteral("archived letter"))) << text.toStdString();
    // simplified() drops the space after the number and the form feed at the page's end, which
    // would otherwise follow the "1".
    EXPECT_TRUE(text.simplified().endsWith(QStringLiteral("1"))) << text.toStdString();
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(qx::pdfcore::xmpMetadata(opened.document).contains("pdfaid:part"));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

}  // namespace
