// Opening a document as a person does: from the command line, through the Open dialog, by
// dropping the file on the window; the document's first page and its page box are shown, and a
// page that can be read only in part is told once.
#include "journey.h"

#include <gtest/gtest.h>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// How many sampled pixels of the image are dark (text on the white page).
int darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < 80;
    return dark;
}

class OpenJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(OpenJourney, CommandLineShowsTheFirstPageAndItsNumber)
{
    const QString path = person.WriteFile(QStringLiteral("three.pdf"), ProgramFixture::PdfBytes(3));
    ASSERT_TRUE(person.Start({path}));
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 3"));
    EXPECT_GT(darkPixels(person.GrabPage()), 20);
}

TEST_F(OpenJourney, APageReadOnlyInPartIsToldOnceAndTheDocumentGoesOn)
{
    const QString path = person.WriteFile(QStringLiteral("part.pdf"),
        ProgramFixture::PdfBytesOf({"BT /F1 18 Tf 40 300 Td (Before) Tj ET\n/Missing Do\n"
                                    "BT /F1 18 Tf 40 200 Td (After) Tj ET\n",
            "BT /F1 18 Tf 40 300 Td (Whole) Tj ET\n"}));
    ASSERT_TRUE(person.Start({path}));
    // Zoomed in with the main keyboard's "=/+" key: the page is drawn again each time.
    for (int i = 0; i < 3; ++i) {
        person.Key(Qt::Key_Equal, Qt::ControlModifier);
        person.Settle();
    }
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("Page 1 could be read only in part; it shows what could be read.\n\n")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Missing"))) << boxes[0].text.toStdString();
    EXPECT_GT(darkPixels(person.GrabPage()), 20);
    // The person goes on through the document.
    person.Key(Qt::Key_End);
    EXPECT_TRUE(person.WaitUntil([&] { return person.PageBox() == QStringLiteral("2 / 2"); }));
}

}  // namespace
