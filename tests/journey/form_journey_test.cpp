// Filling a form as a person does: a click into a rich-text field, typing, a click beside it
// and Ctrl+S; other programs show what was typed in the saved file. The widgets of a form
// written by pdfTeX show their pictures as other readers draw them, with the field highlight on
// and off, and a click changes the state drawn.
#include "interop.h"
#include "journey.h"
#include "latex_form.h"
#include "office.h"
#include "pdf_objects.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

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

// Whether the colour shows `want`: within 40 of it in each channel, or, under the pale tint of
// the field highlight (`tinted`), with the same clearly stronger channels and darker than the
// tint alone.
bool shows(QRgb c, const QColor& want, bool tinted)
{
    const int w[3] = {want.red(), want.green(), want.blue()};
    const int h[3] = {qRed(c), qGreen(c), qBlue(c)};
    for (int i = 0; i < 3; ++i) {
        if (!tinted && std::abs(h[i] - w[i]) > 40)
            return false;
        for (int j = 0; j < 3; ++j)
            if (tinted && w[i] - w[j] > 80 && h[i] - h[j] < 25)
                return false;
    }
    return !tinted || qGray(c) < 235;
}

// Pixels of `image` inside the page rectangle `r` showing `want`.
int pixelsShowing(const QImage& image, const ProgramFixture& program, const QRectF& r,
    const QColor& want, bool tinted)
{
    const QPoint a = program.ClientPoint(0, float(r.left()), float(r.bottom()));
    const QPoint b = program.ClientPoint(0, float(r.right()), float(r.top()));
    int n = 0;
    for (int y = std::min(a.y(), b.y()); y <= std::max(a.y(), b.y()); ++y)
        for (int x = std::min(a.x(), b.x()); x <= std::max(a.x(), b.x()); ++x)
            n += image.rect().contains(x, y) && shows(image.pixel(x, y), want, tinted);
    return n;
}

// LibreOffice's PDF export of a page with a heading in DejaVu Sans (embedded, a subset) and the
// text field "City"; empty when soffice fails, with `error` saying why.
QByteArray officeFormPdf(QString* error)
{
    QTemporaryDir dir;
    QFile html(dir.filePath(QStringLiteral("form.html")));
    if (!html.open(QIODevice::WriteOnly))
        return {};
    html.write("<html><body><p style=\"font-family: 'DejaVu Sans'\">Where do you live?</p>"
               "<form><p>City: <input type=\"text\" name=\"City\" size=\"30\"></p></form>"
               "</body></html>");
    html.close();
    QFile pdf(qx::test::officeConvert(html.fileName(), dir.path(),
        QStringLiteral("pdf:writer_pdf_Export"), {QStringLiteral("--infilter=HTML (StarWriter)")},
        error));
    return pdf.open(QIODevice::ReadOnly) ? pdf.readAll() : QByteArray();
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

// A value typed into an office form's field, and how much the saved file may grow: an accent
// the field's own font draws, or letters of another script from a subset of an installed font.
struct OfficeFill {
    const char* value;
    qint64 growth;
};
const OfficeFill kOfficeFills[] = {{"Zürich", 4096}, {"Москва", 40 * 1024}};

class OfficeFormJourney : public FormJourney, public ::testing::WithParamInterface<OfficeFill> {};

TEST_P(OfficeFormJourney, AFilledOfficeFormStaysSmallAndReadsBack)
{
    const QString value = QString::fromUtf8(GetParam().value);
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    QString error;
    const QByteArray made = officeFormPdf(&error);
    ASSERT_FALSE(made.isEmpty()) << error.toStdString();
    const QString path = person.WriteFile(QStringLiteral("office.pdf"), made);
    // The middle of the field's rectangle, read from the file.
    const QPointF middle = [&] {
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
        if (!opened.ok())
            return QPointF();
        const qx::pdfcore::Object rect =
            qx::pdfcore::pageDictionary(opened.document, 0).get("Annots").at(0).get("Rect");
        if (rect.size() != 4)
            return QPointF();
        return QPointF((rect.at(0).toReal() + rect.at(2).toReal()) / 2,
            (rect.at(1).toReal() + rect.at(3).toReal()) / 2);
    }();
    ASSERT_FALSE(middle.isNull());
    const float x = float(middle.x());
    const float y = float(middle.y());
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.ClickPage(0, x, y));
    person.Type(value);
    ASSERT_TRUE(person.ClickPage(0, x, y - 60));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return fieldValue(path) == value; }))
        << fieldValue(path).toStdString();
    // No whole font comes in for the letters.
    EXPECT_LT(QFileInfo(path).size(), made.size() + GetParam().growth)
        << QFileInfo(path).size() << " bytes against " << made.size();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    text.waitForFinished(60000);
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(value));
    // The other readers draw it as we do, or differ from us no more than on the unfilled file:
    // the office suite's hairline borders are drawn a pixel wide by Poppler, fainter by MuPDF.
    const std::vector<qx::test::InteropResult> before = qx::test::compareWithOtherRenderers(
        person.WriteFile(QStringLiteral("unfilled.pdf"), made), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0)) {
        if (r.tool == QLatin1String("gs"))
            continue;  // it leaves form widgets out unless told to draw them
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        double baseline = 0;
        for (const qx::test::InteropResult& b : before)
            if (b.tool == r.tool)
                baseline = b.difference;
        EXPECT_TRUE(r.passed || r.difference <= baseline + 0.05)
            << r.tool.toStdString() << ": " << r.message.toStdString() << " (unfilled " << baseline
            << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(AccentAndCyrillic, OfficeFormJourney, ::testing::ValuesIn(kOfficeFills));

TEST_F(FormJourney, TheWidgetsOfAPdfTexFormShowTheirPicturesAsOtherReadersDrawThem)
{
    using Layout = qx::test::LatexFormLayout;
    const QString path =
        person.WriteFile(QStringLiteral("l3pdffield.pdf"), qx::test::LatexFormPdf());
    // The other readers draw the page as we render it; Ghostscript leaves out widgets that do
    // not print, so it is held against a copy whose widgets print.
    const QString printable =
        person.WriteFile(QStringLiteral("printable.pdf"), qx::test::LatexFormPdf(true));
    for (const QString& file : {path, printable})
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(file, 0)) {
            if (file == path && r.tool == QLatin1String("gs"))
                continue;
            EXPECT_TRUE(r.ran) << r.tool.toStdString() << " " << r.message.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    person.Settle();
    auto at = [&](const QImage& image, const QPointF& p) {
        return image.pixel(program.ClientPoint(0, float(p.x()), float(p.y())));
    };
    auto checkPictures = [&](bool tinted) {
        SCOPED_TRACE(tinted ? "with the fields highlighted" : "without the highlight");
        const QImage shown = person.GrabPage();
        auto showsAt = [&](const QPointF& p, const QColor& want) {
            return shows(at(shown, p), want, tinted);
        };
        EXPECT_TRUE(showsAt(Layout::kCheckBox, Layout::brown())) << "check box";
        EXPECT_TRUE(showsAt(Layout::kRadioOn, Layout::blue())) << "chosen radio button";
        EXPECT_FALSE(showsAt(Layout::kRadioOff, Layout::blue())) << "other radio button";
        const QRectF frame {Layout::kRadioOff.x() - 22, Layout::kRadioOff.y() - 28, 4, 56};
        EXPECT_GT(pixelsShowing(shown, program, frame, QColor(60, 60, 60), tinted), 20)
            << "the frame of the other radio button";
        EXPECT_TRUE(showsAt(Layout::kPushButton, Layout::brown())) << "push button";
        EXPECT_GT(pixelsShowing(shown, program, Layout::kTextField, Layout::blue(), tinted), 20)
            << "text field";
        EXPECT_GT(pixelsShowing(shown, program, Layout::kComboBox, Layout::red(), tinted), 20)
            << "combo box";
        EXPECT_TRUE(showsAt(Layout::kStamp, Layout::red())) << "stamp";
    };
    checkPictures(true);
    ASSERT_TRUE(person.Click(QStringLiteral("Highlight Fields")));
    person.Settle();
    checkPictures(false);

    // A click checks the box: its /Yes picture, the green mark on the bear, is drawn.
    ASSERT_FALSE(shows(at(person.GrabPage(), Layout::kCheckBox), Layout::green(), false));
    ASSERT_TRUE(person.ClickPage(0, float(Layout::kCheckBox.x()), float(Layout::kCheckBox.y())));
    // Away from the fields, so that none is drawn with the focus.
    ASSERT_TRUE(person.ClickPage(0, 280, 120));
    person.Settle();
    EXPECT_TRUE(shows(at(person.GrabPage(), Layout::kCheckBox), Layout::green(), false));
    // A click on the other radio button chooses it.
    ASSERT_TRUE(person.ClickPage(0, float(Layout::kRadioOff.x()), float(Layout::kRadioOff.y())));
    ASSERT_TRUE(person.ClickPage(0, 280, 120));
    person.Settle();
    const QImage shown = person.GrabPage();
    EXPECT_TRUE(shows(at(shown, Layout::kRadioOff), Layout::blue(), false));
    EXPECT_FALSE(shows(at(shown, Layout::kRadioOn), Layout::blue(), false));
}

}  // namespace
