// Filling a form as a person does: a click into a rich-text field, typing, a click beside it
// and Ctrl+S; other programs show what was typed in the saved file.
#include "interop.h"
#include "journey.h"
#include "pdf_objects.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <string>
#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// A 300 x 400 page with the rich-text field "notes" ("Hello") at [20 340 220 380].
QByteArray richFieldPdf()
{
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 5 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /P 3 0 R /F 4 /FT /Tx /Ff 33554432 /T (notes) "
        "/V (Hello) /RV (<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>Hello</p></body>) "
        "/DS (font: 12pt Helvetica) /Rect [20 340 220 380] /DA (/Helv 14 Tf 0 g) "
        "/MK << /BC [0 0 1] >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    return qx::test::pdfFromObjects(objects);
}

// Dark pixels of a page drawn at 72 dpi inside the field's rectangle, its border left out.
int inkInField(const QImage& image)
{
    int ink = 0;
    for (int y = 400 - 380 + 2; y < 400 - 340 - 2 && y < image.height(); ++y)
        for (int x = 22; x < 218 && x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

QString fieldValue(const QString& path)
{
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    if (!opened.ok())
        return {};
    return qx::pdfcore::pageDictionary(opened.document, 0).get("Annots").at(0).get("V").toText();
}

class FormJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(FormJourney, TypedRichTextIsSavedAndShownByOtherPrograms)
{
    const QString path = person.WriteFile(QStringLiteral("rich.pdf"), richFieldPdf());
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.ClickPage(0, 200, 360));
    person.Key(Qt::Key_End);
    person.Type(QStringLiteral(" World"));
    ASSERT_TRUE(person.ClickPage(0, 260, 390));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return fieldValue(path) == QStringLiteral("Hello World"); }))
        << fieldValue(path).toStdString();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    for (const char* tool : {"pdftoppm", "gs", "mutool"}) {
        QString error;
        const QImage image =
            qx::test::renderWithOther(QString::fromLatin1(tool), path, 0, 72, &error);
        ASSERT_FALSE(image.isNull()) << tool << ": " << error.toStdString();
        EXPECT_GT(inkInField(image), 80) << tool;
    }
}

}  // namespace
