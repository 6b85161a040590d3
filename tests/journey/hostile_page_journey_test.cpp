// A page whose drawing would take hours (a tiling pattern of 0.001-point tiles over the page):
// the window stays the person's, the page is shown in part and told once, and Ctrl+W closes
// the document also while the page is being drawn.
#include "journey.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// One 300 x 400 page filled with a pattern of `step`-point tiles, then "Shown" in Helvetica.
QByteArray patternPage(const QByteArray& step)
{
    const QByteArray tile = "0 0 0.0005 0.0005 re f";
    const QByteArray content = "q /Pattern cs /P0 scn 0 0 300 400 re f Q\n"
                               "BT /F1 24 Tf 40 300 Td (Shown) Tj ET\n";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Pattern << /P0 5 0 "
        "R >> /Font << /F1 6 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + step + " " +
            step + "] /XStep " + step + " /YStep " + step + " /Resources << >> /Length " +
            QByteArray::number(tile.size()) + " >>\nstream\n" + tile + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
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

int darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < 80;
    return dark;
}

class HostilePageJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(HostilePageJourney, ATinyStepPatternPageIsShownInPartAndClosesWhileItDraws)
{
    const QString path = person.WriteFile(QStringLiteral("tiles.pdf"), patternPage("0.001"));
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
    EXPECT_GT(darkPixels(person.GrabPage()), 20);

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

}  // namespace
