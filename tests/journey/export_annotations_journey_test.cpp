// Exporting the pages of a commented file as a person does: Convert, To PNG, All Pages, a name
// typed in the save dialog; a sticky note, a free text and a rectangle that carry no appearance
// of their own come out on their pictures, on the page the window shows and on one it never did.
#include "journey.h"

#include "pdf_objects.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMenu>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// Three letter pages, the comments on the first and the last: a yellow note at (100, 680), blue
// free text from (100, 560) and a red rectangle filled green from (350, 500); none with /AP.
QByteArray commentedPdf()
{
    const std::string comments = "6 0 R 7 0 R 8 0 R";
    const std::string again = "9 0 R 10 0 R 11 0 R";
    const std::string note = "<< /Type /Annot /Subtype /Text /Rect [100 680 124 704] "
                             "/Contents (Look here) /C [1 0.8 0] /Name /Note /F 4 >>";
    const std::string freeText = "<< /Type /Annot /Subtype /FreeText /Rect [100 560 320 620] "
                                 "/Contents (Free text) /DA (/Helv 24 Tf 0 0 1 rg) /F 4 >>";
    const std::string square = "<< /Type /Annot /Subtype /Square /Rect [350 500 500 650] "
                               "/C [1 0 0] /IC [0 0.8 0] /BS << /W 4 >> /F 4 >>";
    auto page = [](const std::string& annots) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" +
            (annots.empty() ? std::string() : " /Annots [" + annots + "]") + " >>";
    };
    return qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", page(comments), page(""),
        page(again), note, freeText, square, note, freeText, square});
}

class ExportAnnotationsJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(ExportAnnotationsJourney, CommentsWithoutAppearancesComeOutOnThePictures)
{
    const QString pdf = person.WriteFile(QStringLiteral("comments.pdf"), commentedPdf());
    ASSERT_TRUE(person.Start({pdf}));
    const QString out = program.Folder() + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(out));
    const QString typed = out + QStringLiteral("/comments.png");
    const auto saveStep = [this, typed](QWidget*) {
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(typed);
        person.Key(Qt::Key_Return);
    };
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
        "commentspng_Page1.png", "commentspng_Page2.png", "commentspng_Page3.png"};
    ASSERT_TRUE(person.WaitUntil([&] {
        return QDir(out).entryList(QDir::Files, QDir::Name) == expected;
    })) << QDir(out).entryList(QDir::Files).join(u'|').toStdString();
    person.Settle();

    // Pixels of each comment's rectangle (PDF units) that are of its colour.
    const struct {
        const char* what;
        QRectF rect;  // x0, y0 (bottom), width, height
        std::function<bool(const QColor&)> colour;
    } comments[] = {
        {"note", {100, 680, 24, 24},
            [](const QColor& c) { return c.red() > 200 && c.green() > 150 && c.blue() < 100; }},
        {"free text", {100, 560, 220, 60},
            [](const QColor& c) { return c.blue() > 150 && c.red() < 100; }},
        {"rectangle fill", {360, 510, 130, 130},
            [](const QColor& c) { return c.green() > 150 && c.red() < 100 && c.blue() < 100; }},
        {"rectangle border", {350, 500, 3, 150},
            [](const QColor& c) { return c.red() > 150 && c.green() < 100; }},
    };
    for (const char* name : {"commentspng_Page1.png", "commentspng_Page3.png"}) {
        const QImage image(out + u'/' + QString::fromLatin1(name));
        ASSERT_FALSE(image.isNull()) << name;
        const double scale = image.width() / 612.0;
        for (const auto& c : comments) {
            int hits = 0, all = 0;
            for (double y = c.rect.top(); y < c.rect.bottom(); y += 1)
                for (double x = c.rect.left(); x < c.rect.right(); x += 1, ++all)
                    hits += c.colour(image.pixelColor(int(x * scale), int((792 - y) * scale)));
            EXPECT_GT(hits, std::min(all / 10, 20)) << name << ": " << c.what;
        }
    }
    // The page without comments stays white there.
    const QImage empty(out + QStringLiteral("/commentspng_Page2.png"));
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(empty.pixelColor(int(420 * empty.width() / 612.0), int(200 * empty.width() / 612.0)),
        QColor(Qt::white));
}

}  // namespace
