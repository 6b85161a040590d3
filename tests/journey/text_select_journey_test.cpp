// Selecting text as a person does with the Select Text tool: the pointer over text, a click
// that leaves a caret, a drag past the bottom of the window that scrolls on and selects across
// pages, Alt-drag's rubber band, a drag that ends in blank space, a drag from inside the
// selection, and Arabic copied and found in reading order.
#include "journey.h"
#include "office.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "platform/prompts.h"
#include "viewer/text_select.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

class TextSelectJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(person.Start(
            {person.WriteFile(QStringLiteral("select.pdf"), ProgramFixture::PdfBytes(4))}));
        ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
        ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
    }
    // The point of page `page` (300 x 400 points) in the page window.
    QPoint At(int page, float x, float y) const { return program.ClientPoint(page, x, y); }
    // Black pixels of the shown page within `area` (window pixels).
    int DarkPixels(const QRect& area) const
    {
        const QImage shown = person.ShownPage();
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shown.rect().contains(x, y) && qGray(shown.pixel(x, y)) < 40)
                    ++dark;
        return dark;
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(TextSelectJourney, ThePointerOverTextIsTheIBeamAndElsewhereTheArrow)
{
    QWidget* window = person.PageWindow();
    // The title line "alpha beta gamma delta" at 20 points from (40, 300).
    ASSERT_TRUE(person.HoverAt(window, At(0, 60, 306)));
    EXPECT_EQ(window->cursor().shape(), Qt::IBeamCursor);
    ASSERT_TRUE(person.HoverAt(window, At(0, 250, 150)));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TextSelectJourney, AClickLeavesACaretThatRightMovesAndAClickAwayTakesOff)
{
    QWidget* window = person.PageWindow();
    const QPoint left = At(0, 40, 300);
    const QRect around(left.x() - 4, At(0, 0, 318).y(), 120, At(0, 0, 296).y() - At(0, 0, 318).y());
    const int before = DarkPixels(around);
    ASSERT_TRUE(person.ClickAt(window, At(0, 41, 306)));
    person.Settle();
    // The caret is a bar at the start of the line: the strip just left of the "a" darkens.
    const QRect caretStrip(
        left.x() - 3, At(0, 0, 316).y(), 5, At(0, 0, 300).y() - At(0, 0, 316).y());
    const int withCaret = DarkPixels(caretStrip);
    EXPECT_GT(withCaret, 5) << "no caret at the click";
    person.Key(Qt::Key_Right);
    person.Settle();
    EXPECT_LT(DarkPixels(caretStrip), withCaret) << "the caret stayed where Right moved it from";
    EXPECT_GT(DarkPixels(around), before) << "no caret after Right";
}

TEST_F(TextSelectJourney, ADragPastTheBottomOfTheWindowScrollsAndSelectsAcrossPages)
{
    QWidget* window = person.PageWindow();
    ASSERT_EQ(person.PageBox(), QStringLiteral("1 / 4"));
    const QPoint firstPageTopBefore = At(0, 0, 400);
    // Press on page 1's title, then move below the page window (the pointer leaves it, the
    // button held): each move beyond the edge scrolls the view a step, on to page 2.
    ASSERT_TRUE(person.PressAt(window, At(0, 42, 306)));
    const QPoint below(window->width() / 2, window->height() + 6);
    int i = 0;
    for (; i < 120 && person.PageBoxNumber() < 2; ++i)
        ASSERT_TRUE(person.MoveHeldTo(window, below + QPoint(i % 2, 0)));
    // On until page 2's title line has passed under the pointer.
    for (const int end = i + 20; i < end; ++i)
        ASSERT_TRUE(person.MoveHeldTo(window, below + QPoint(i % 2, 0)));
    ASSERT_TRUE(person.ReleaseAt(window, below));
    person.Settle();
    EXPECT_LT(At(0, 0, 400).y(), firstPageTopBefore.y()) << "the view did not scroll";
    EXPECT_GE(person.PageBoxNumber(), 2);

    person.Key(Qt::Key_C, Qt::ControlModifier);
    person.Settle();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("Page 1"))) << copied.toStdString();
    // Page 1 from the press on, and the next page's title up to where the pointer ended.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("alpha"))) << copied.toStdString();
    EXPECT_GE(copied.count(QStringLiteral("alpha")), 2) << copied.toStdString();
}

TEST_F(TextSelectJourney, APointerHeldStillBelowTheWindowKeepsScrolling)
{
    QWidget* window = person.PageWindow();
    ASSERT_EQ(person.PageBox(), QStringLiteral("1 / 4"));
    ASSERT_TRUE(person.PressAt(window, At(0, 42, 306)));
    const QPoint below(window->width() / 2, window->height() + 6);
    // One move out, then the pointer rests there with the button held.
    ASSERT_TRUE(person.MoveHeldTo(window, below));
    EXPECT_TRUE(person.WaitUntil([&] { return person.PageBoxNumber() >= 2; }))
        << "the view stopped scrolling while the pointer rested";
    ASSERT_TRUE(person.ReleaseAt(window, below));
    person.Settle();
    const int page = program.PageIndex();
    // After the release nothing scrolls on.
    person.Settle();
    EXPECT_EQ(program.PageIndex(), page);
}

TEST_F(TextSelectJourney, AnAltDragShowsARubberBandWhileItMovesAndNoneAfter)
{
    QWidget* window = person.PageWindow();
    const QPoint from = At(0, 20, 380);
    const QPoint to = At(0, 280, 250);
    // The band's outline crosses empty page area at the band's left edge.
    const QRect edge(from.x() - 1, from.y() + 20, 3, 20);
    ASSERT_EQ(DarkPixels(edge), 0);
    ASSERT_TRUE(person.PressAt(window, from, Qt::AltModifier));
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(person.MoveHeldTo(window, from + (to - from) * i / 6, Qt::AltModifier));
    person.Settle();
    EXPECT_GT(DarkPixels(edge), 5) << "no rubber band while dragging";
    ASSERT_TRUE(person.ReleaseAt(window, to, Qt::AltModifier));
    person.Settle();
    EXPECT_EQ(DarkPixels(edge), 0) << "the rubber band stayed after the release";
    person.Key(Qt::Key_C, Qt::ControlModifier);
    person.Settle();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("gamma")));
}

TEST_F(TextSelectJourney, ADragEndingInBlankSpaceCopiesUpToTheNearestTextWhateverThePath)
{
    QWidget* window = person.PageWindow();
    // The title "alpha beta gamma delta" (Helvetica 20 at 40, 300) ends near x 250; "Page 1"
    // (Helvetica 12 at 40, 40) is the page's last line.
    struct Case {
        const char* where;
        QPointF end;  // page point
        QString copied;
    };
    const Case cases[] = {
        {"right of the title", {290, 306}, QStringLiteral("alpha beta gamma delta")},
        {"right of the last line", {200, 44}, QStringLiteral("alpha beta gamma delta\nPage 1")},
        {"below the last line", {60, 10}, QStringLiteral("alpha beta gamma delta\nPage 1")},
    };
    const std::vector<std::vector<QPointF>> paths = {{}, {{150, 380}, {290, 200}}, {{60, 44}}};
    for (const Case& c : cases) {
        for (std::size_t p = 0; p < paths.size(); ++p) {
            SCOPED_TRACE(std::string(c.where) + ", path " + std::to_string(p));
            ASSERT_TRUE(person.PressAt(window, At(0, 41, 306)));
            for (const QPointF& via : paths[p])
                ASSERT_TRUE(person.MoveHeldTo(window, At(0, float(via.x()), float(via.y()))));
            const QPoint end = At(0, float(c.end.x()), float(c.end.y()));
            ASSERT_TRUE(person.MoveHeldTo(window, end));
            ASSERT_TRUE(person.ReleaseAt(window, end));
            person.Settle();
            person.Key(Qt::Key_C, Qt::ControlModifier);
            person.Settle();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied)
                << QGuiApplication::clipboard()->text().toStdString();
            // A click away takes the selection off for the next drag.
            ASSERT_TRUE(person.ClickAt(window, At(0, 250, 150)));
            person.Settle();
        }
    }
}

// A click on a toolbar button leaves the keyboard with the document: Select All and Copy by
// their keys right after it, with no click on the page.
TEST_F(TextSelectJourney, TheKeysActOnTheDocumentRightAfterAToolbarClick)
{
    for (int round = 0; round < 2; ++round) {  // the second after keys had acted once
        SCOPED_TRACE(round);
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));
        ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
        person.Settle();
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Key(Qt::Key_C, Qt::ControlModifier);
        person.Settle();
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(copied.startsWith(QStringLiteral("alpha beta"))) << copied.toStdString();
    }
}

TEST_F(TextSelectJourney, ADragFromInsideTheSelectionSelectsAnew)
{
    QWidget* window = person.PageWindow();
    ASSERT_TRUE(person.DragAt(window, At(0, 41, 306), At(0, 290, 306)));
    person.Settle();
    // From inside "beta" (x about 92-132) to inside "delta".
    ASSERT_TRUE(person.DragAt(window, At(0, 113, 306), At(0, 216, 306)));
    person.Settle();
    person.Key(Qt::Key_C, Qt::ControlModifier);
    person.Settle();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("ta gamma"))) << copied.toStdString();
    EXPECT_FALSE(copied.contains(QStringLiteral("alpha"))) << copied.toStdString();
}

// An Arabic paragraph written by LibreOffice (its glyphs as they stand on the page, right to
// left); empty when LibreOffice could not write it, with `error` saying why.
QString arabicPdf(const QString& folder, const QString& text, QString* error)
{
    QFile html(folder + QStringLiteral("/arabic.html"));
    if (!html.open(QIODevice::WriteOnly))
        return {};
    html.write("<html><head><meta charset=\"utf-8\"></head><body><p dir=\"rtl\" "
               "style=\"font-size:20pt\">" +
        text.toUtf8() + "</p></body></html>");
    html.close();
    return qx::test::officeConvert(html.fileName(), folder, QStringLiteral("pdf:writer_pdf_Export"),
        {QStringLiteral("--infilter=HTML (StarWriter)")}, error);
}

TEST(ArabicJourney, ArabicIsCopiedAndFoundInReadingOrderWithItsSpaces)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    ProgramFixture program;
    Journey person {program};
    const QString text =
        QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                       "\u0627\u0644\u062C\u0645\u064A\u0644");
    QString error;
    const QString path = arabicPdf(program.Folder(), text, &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    person.Key(Qt::Key_A, Qt::ControlModifier);
    person.Key(Qt::Key_C, Qt::ControlModifier);
    person.Settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), text)
        << QGuiApplication::clipboard()->text().toStdString();

    // The middle word as typed is found.
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    person.Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(person.HasFocus(QStringLiteral("Find")));
    const QString word = text.section(QLatin1Char(' '), 1, 1);
    person.Type(word);
    person.Key(Qt::Key_Return);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(person.WaitUntil([doc] { return !doc->IsSearchRunning(); }));
    person.Settle();
    IReader_TextSelectTool* tool = doc->GetTextSelectTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetSelectedText().trimmed(), word);
    for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
        EXPECT_NE(r.text, QStringLiteral("Not Found"));
}

}  // namespace
