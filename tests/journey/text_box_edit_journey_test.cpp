// Starting to edit a text box as a person does (a double click on it): the font toolbar comes
// up above the page, and the page stays where it was on screen instead of jumping down.
#include "journey.h"
#include "pdf_objects.h"

#include <gtest/gtest.h>

#include <QToolBar>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

QByteArray textBoxPdf()
{
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /FreeText /F 4 /Rect [40 200 200 260] "
        "/DA (/Helv 14 Tf 0 g) /Contents (Edit me) >>",
    });
}

int visibleToolBars(QWidget* window)
{
    int n = 0;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        n += bar->isVisible();
    return n;
}

class TextBoxEditJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(TextBoxEditJourney, ThePageStaysPutWhenTheFontToolbarComesUp)
{
    ASSERT_TRUE(person.Start({person.WriteFile(QStringLiteral("box.pdf"), textBoxPdf())}));
    person.Settle();
    QWidget* main = person.MainWindow();
    const int bars = visibleToolBars(main);
    auto onScreen = [&] {
        return person.PageWindow()->mapTo(main, program.ClientPoint(0, 60, 300));
    };
    const QPoint before = onScreen();
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, 120, 230)));
    person.Settle();
    person.Type(QStringLiteral("x"));
    person.Settle();
    ASSERT_GT(visibleToolBars(main), bars) << "no font toolbar came up";
    const QPoint after = onScreen();
    EXPECT_LE(std::abs(after.y() - before.y()), 1) << before.y() << " -> " << after.y();
    EXPECT_EQ(after.x(), before.x());
}

}  // namespace
