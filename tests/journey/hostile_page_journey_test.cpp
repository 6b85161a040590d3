// A page whose drawing would take hours (a tiling pattern of 0.001-point tiles over the page, or
// inside a Type 3 glyph): the window stays the person's, the page is shown in part and told
// once, and Ctrl+W closes the document also while the page is being drawn.
#include "journey.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// The file of `objects`, numbered from 1, the first the catalog.
QByteArray pdfOf(const QList<QByteArray>& objects)
{
    QByteArray out("%PDF-1.7\n");
    std::vector<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype off : offsets)
        out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray streamOf(const QByteArray& dict, const QByteArray& data)
{
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
        "\nendstream";
}

// One 300 x 400 page filled with a pattern of `step`-unit tiles, then "Shown" in Helvetica; in a
// Type 3 glyph over the page (`type3`, 1000 units to 300 points), else on the page itself.
QByteArray patternPage(const QByteArray& step, bool type3 = false)
{
    const QByteArray fill =
        type3 ? "BT /F2 300 Tf 0 50 Td (A) Tj ET\n" : "q /Pattern cs /P0 scn 0 0 300 400 re f Q\n";
    const QByteArray content = fill + "BT /F1 24 Tf 40 300 Td (Shown) Tj ET\n";
    const QByteArray half = QByteArray::number(step.toDouble() / 2);
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Pattern << /P0 5 0 "
        "R >> /Font << /F1 6 0 R /F2 7 0 R >> >> /Contents 4 0 R >>",
        streamOf("", content),
        streamOf("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + step +
                " " + step + "] /XStep " + step + " /YStep " + step + " /Resources << >>",
            "0 0 " + half + " " + half + " re f"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 "
        "0] /CharProcs << /a 8 0 R >> /Encoding << /Differences [65 /a] >> /FirstChar 65 "
        "/LastChar 65 /Widths [1000] /Resources << /Pattern << /P0 5 0 R >> >> >>",
        streamOf("", "1000 0 d0 /Pattern cs /P0 scn 0 0 1000 1000 re f"),
    });
}

class HostilePageJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

class HostilePageJourneys : public HostilePageJourney,
                            public ::testing::WithParamInterface<bool> {};

// The pattern on the page, and in a Type 3 glyph (whose procedure MuPDF draws itself).
TEST_P(HostilePageJourneys, ATinyStepPatternPageIsShownInPartAndClosesWhileItDraws)
{
    const QString path = person.WriteFile(QStringLiteral("tiles.pdf"),
        GetParam() ? patternPage("0.0001", true) : patternPage("0.001"));
    ASSERT_TRUE(person.Start({path}));
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 1"));
    // Zoomed in twice: each drawing is bounded, and the page is told once.
    for (int i = 0; i < 2; ++i) {
        person.Key(Qt::Key_Equal, Qt::ControlModifier);
        person.Settle();
    }
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("Page 1 could be read only in part; it shows what could be read.\n\n")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("too long"))) << boxes[0].text.toStdString();
    // What can be drawn is: the text over the pattern left out.
    EXPECT_GT(qx::test::SampledDarkPixels(person.GrabPage()), 20);

    // Zoomed in again and closed with Ctrl+W at once, while the page is drawn anew.
    person.Key(Qt::Key_Equal, Qt::ControlModifier);
    person.Key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(person.WaitUntil([&] { return person.TabTitles().isEmpty(); }));

    // Opened again through File > Open and the window closed while its first page draws.
    program.Prompter().answerOpenFile({path});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    ASSERT_TRUE(person.WaitUntil([&] { return person.TabTitles().size() == 1; }));
    // Ctrl+Q, the program's Exit.
    person.Key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(person.WaitUntil([&] {
        return !program.IsRunning() || !person.MainWindow() || !person.MainWindow()->isVisible();
    }));
}

INSTANTIATE_TEST_SUITE_P(PageAndType3Glyph, HostilePageJourneys, ::testing::Bool());

}  // namespace
