// Exporting page images as a person does: Convert, To PNG, All Pages, a file name typed in the
// save dialog; one picture per page named after the typed name and the page number.
#include "journey.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMenu>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

class ExportJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(ExportJourney, ToPngWritesEveryPageUnderTheTypedName)
{
    const QString pdf = person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(3));
    const QString out = program.Folder() + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(person.Start({pdf}));

    // The save dialog: the folder and name typed over the proposed one, then Enter.
    const auto saveStep = [this, out](QWidget*) {
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(out + QStringLiteral("/report.png"));
        person.Key(Qt::Key_Return);
    };
    // The range dialog: All Pages, OK.
    const auto rangeStep = [this, saveStep](QWidget*) {
        ASSERT_TRUE(person.Click(QStringLiteral("All Pages")));
        person.WhenWindowShown(saveStep);
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    };
    person.WhenMenuShown([this, rangeStep](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        person.WhenWindowShown(rangeStep);
        ASSERT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("To PNG"))));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("Convert")));
    const QStringList expected {
        "reportpng_Page1.png", "reportpng_Page2.png", "reportpng_Page3.png"};
    ASSERT_TRUE(person.WaitUntil([&] {
        return QDir(out).entryList(QDir::Files, QDir::Name) == expected;
    })) << QDir(out).entryList(QDir::Files).join(u'|').toStdString();
    // Each picture is its page: "Page 2" is drawn on the second.
    for (const QString& name : expected) {
        const QImage image(out + u'/' + name);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_GT(image.width(), 100);
        int dark = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                dark += qGray(image.pixel(x, y)) < 80;
        EXPECT_GT(dark, 20) << name.toStdString();
    }
}

}  // namespace
