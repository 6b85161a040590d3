// Opening a document as a person does: from the command line, through the Open dialog, by
// dropping the file on the window; the document's first page and its page box are shown.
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

}  // namespace
