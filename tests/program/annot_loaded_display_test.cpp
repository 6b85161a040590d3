// Annotations of another producer's file as the page window shows them right after opening:
// those of layers that are off stay hidden whatever the current tool, pixel for pixel with
// pdftoppm and mutool, and free text without an appearance is drawn at the size of its /DA.
#include "pdf_objects.h"
#include "program_fixture.h"

#include "interop.h"

#include "annot/freetext/freetext_annot.h"
#include "document/annot.h"
#include "document/core_annot.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qx::test::ProgramFixture;

// A form that fills its 200 x 40 box with `rgb` and writes white text in its upper half.
std::string boxForm(const char* rgb, const char* text)
{
    const std::string content = std::string(rgb) +
        " rg 0 0 200 40 re f BT /Helv 10 Tf 1 1 1 rg 6 28 Td (" + text + ") Tj ET";
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /Helv 9 "
           "0 R >> >> /Length " +
        std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

struct LayerAnnot {
    const char* name;
    const char* subtype;
    float y;              // bottom of the 200 x 40 box at x = 50
    const char* oc;       // the /OC entry
    const char* rgb;      // the fill of its appearance
    bool shown;           // under the file's default configuration
    bool byMupdf = true;  // whether MuPDF's own tools agree (its 1.21 shows AllOn of mixed groups)
};

// Groups 6 ("Off layer") and 7 ("On layer"); `config` is the default configuration /D.
QByteArray layeredPdf(const std::string& config, const std::vector<LayerAnnot>& annots)
{
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R 7 0 R] /D " + config +
            " >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", "", "",
        "<< /Type /OCG /Name (Off layer) >>", "<< /Type /OCG /Name (On layer) >>", "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string refs;
    for (const LayerAnnot& a : annots) {
        const std::string y0 = std::to_string(int(a.y)), y1 = std::to_string(int(a.y) + 40);
        objects.push_back(boxForm(a.rgb, a.name));
        const std::string form = std::to_string(objects.size());
        std::string dict = "<< /Type /Annot /Subtype /" + std::string(a.subtype) + " /Rect [50 " +
            y0 + " 250 " + y1 + "] /F 4 /NM (" + a.name + ") /Contents (" + a.name + ") /OC " +
            a.oc + " /AP << /N " + form + " 0 R >>";
        if (std::string(a.subtype) == "FreeText")
            dict += " /DA (/Helv 10 Tf 0 g)";
        objects.push_back(dict + " >>");
        refs += std::to_string(objects.size()) + " 0 R ";
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [" + refs +
        "] /Resources << >> >>";
    objects[3] = "<< /Type /OCMD /OCGs [6 0 R 7 0 R] /P /AllOn >>";
    objects[4] = "<< >>";
    objects[7] = "<< /Type /OCMD /OCGs [6 0 R] /P /AnyOn >>";
    return qx::test::pdfFromObjects(objects);
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
        std::abs(qBlue(a) - qBlue(b))});
}

QString writeFile(ProgramFixture& program, const QString& name, const QByteArray& bytes)
{
    const QString path = program.Folder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

TEST(ProgramAnnotLayers, AnnotationsOfLayersThatAreOffAreHiddenInThePageWindowAsElsewhere)
{
    // Free text of an accounting stamp, a square, and free text in memberships: of the first
    // group alone, and of both groups all on; each configuration turns the first group off in
    // its own way.
    const std::vector<LayerAnnot> annots = {
        {"Paid in full", "FreeText", 320, "6 0 R", "0 0 1", false},
        {"Layer on", "FreeText", 260, "7 0 R", "1 0 0", true},
        {"Square off", "Square", 200, "6 0 R", "0 0.6 0", false},
        {"Square on", "Square", 140, "7 0 R", "0.6 0 0.6", true},
        {"Any of one", "FreeText", 80, "8 0 R", "1 0.5 0", false},
        {"Both needed", "FreeText", 20, "4 0 R", "0 0.5 0.5", false, false},
    };
    const struct {
        const char* name;
        std::string config;
    } configs[] = {
        {"OFF list", "<< /OFF [6 0 R] /Order [6 0 R 7 0 R] >>"},
        {"BaseState OFF", "<< /BaseState /OFF /ON [7 0 R] >>"},
    };
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    int file = 0;
    for (const auto& config : configs) {
        SCOPED_TRACE(config.name);
        const QByteArray bytes = layeredPdf(config.config, annots);
        const QString path = writeFile(program, QStringLiteral("layers%1.pdf").arg(++file), bytes);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
        ASSERT_TRUE(program.Open(path));
        program.ActiveView()->SetZoom(1, 1.0);  // the whole page in the window
        ASSERT_TRUE(program.WaitForRendering());
        ProgramFixture::ProcessEvents();
        const QImage shown = program.PageWindow()->grab().toImage();
        std::vector<std::pair<QString, QImage>> others;
        for (const QString tool : {QStringLiteral("pdftoppm"), QStringLiteral("mutool")}) {
            QString error;
            const QImage image = qx::test::renderWithOther(tool, path, 0, 72, &error);
            ASSERT_FALSE(image.isNull()) << tool.toStdString() << ": " << error.toStdString();
            others.emplace_back(tool, image);
        }
        for (const LayerAnnot& a : annots) {
            // Samples along the lower half of the box, clear of the text.
            for (float x = 60; x < 245; x += 15) {
                const float y = a.y + 10;
                const QPoint at = program.ClientPoint(0, x, y);
                ASSERT_TRUE(shown.rect().contains(at));
                const QRgb ours = shown.pixel(at);
                for (const auto& [tool, image] : others) {
                    if (!a.byMupdf && tool == QLatin1String("mutool"))
                        continue;
                    const QPoint ref(int(x), int(400 - y));
                    ASSERT_TRUE(image.rect().contains(ref));
                    EXPECT_LE(channelDistance(ours, image.pixel(ref)), 24)
                        << a.name << " at " << x << " against " << tool.toStdString();
                }
                EXPECT_EQ(channelDistance(ours, qRgb(255, 255, 255)) > 100, a.shown)
                    << a.name << " at " << x;
            }
        }
        // A click takes only what is shown; on a hidden one it reaches the bare page.
        IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
        ASSERT_NE(doc, nullptr);
        for (const LayerAnnot& a : annots) {
            if (a.shown && std::string(a.subtype) != "FreeText")
                continue;  // a click on a shown square does not focus it under the hand tool
            program.Click(program.ClientPoint(0, 280, 20));
            program.Click(program.ClientPoint(0, 150, a.y + 20));
            ProgramFixture::ProcessEvents();
            CReader_Annot* focus = doc->GetFocusAnnot();
            const QString name = focus && focus->GetPDFAnnot()
                ? focus->GetPDFAnnot()->dictionary().get("NM").toText()
                : QString();
            EXPECT_EQ(name.toStdString(), a.shown ? a.name : "") << a.name;
        }
    }
    program.Stop();
}

// The Tf operands of a content stream, in order.
std::vector<double> fontSizes(const QByteArray& content)
{
    std::vector<double> out;
    const QList<QByteArray> tokens = content.simplified().split(' ');
    for (qsizetype i = 1; i < tokens.size(); ++i)
        if (tokens[i] == "Tf")
            out.push_back(tokens[i - 1].toDouble());
    return out;
}

// The height in rows of the dark pixels inside `box` of `image`; rows dark nearly across the
// whole box (the frame's top and bottom) do not count.
int inkHeight(const QImage& image, const QRect& box)
{
    int top = -1, bottom = -1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int dark = 0;
        for (int x = box.left(); x <= box.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        if (dark == 0 || dark > box.width() * 8 / 10)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
    }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST(ProgramAnnotLayers, FreeTextWithoutAppearanceIsDrawnAtTheSizeOfItsDa)
{
    // Capital H stands about 0.72 em high in Helvetica and in its usual stand-ins.
    const struct {
        const char* da;
        double size;
    } cases[] = {{"/Helv 8 Tf 0 g", 8}, {"/Helv 12 Tf 0 g", 12}, {"/Helv 24 Tf 0 g", 24},
        {"/Helv 36 Tf 0 0 1 rg", 36}, {"/Helv 0 Tf 0 g", 12}};
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""};
    std::string refs;
    float y = 330;
    for (const auto& c : cases) {
        objects.push_back("<< /Type /Annot /Subtype /FreeText /Rect [20 " + std::to_string(int(y)) +
            " 280 " + std::to_string(int(y) + 50) + "] /F 4 /Contents (HHHH) /DA (" + c.da +
            ") >>");
        refs += std::to_string(objects.size()) + " 0 R ";
        y -= 70;
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [" + refs +
        "] /Resources << >> >>";
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString path =
        writeFile(program, QStringLiteral("sizes.pdf"), qx::test::pdfFromObjects(objects));
    ASSERT_TRUE(program.Open(path));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    const QImage shown = program.PageWindow()->grab().toImage();
    const float scale =
        float(program.ClientPoint(0, 0, 0).y() - program.ClientPoint(0, 0, 100).y()) / 100;
    ASSERT_GT(scale, 0.5f);

    // The appearances made on opening name the size; the window draws it, and so does
    // pdftoppm on the document as it now stands.
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    IPDE_PEPage* page = doc->GetPage(0);
    ASSERT_NE(page, nullptr);
    if (!page->IsParsed())
        page->ParsePage();
    ASSERT_EQ(page->CountAnnots(), int(std::size(cases)));
    const QString made = program.Folder() + QStringLiteral("/sizes-made.pdf");
    {
        const QByteArray bytes = qx::pdfcore::saveToMemory(*doc->GetPDFDocument());
        QFile file(made);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString error;
    const QImage other =
        qx::test::renderWithOther(QStringLiteral("pdftoppm"), made, 0, 288, &error);
    ASSERT_FALSE(other.isNull()) << error.toStdString();
    y = 330;
    for (int i = 0; i < int(std::size(cases)); ++i, y -= 70) {
        SCOPED_TRACE(cases[i].da);
        auto* annot = dynamic_cast<CPDE_FreeTextAnnot*>(page->GetAnnot(i));
        ASSERT_NE(annot, nullptr);
        const QByteArray content = annot->GetAnnotDict().get("AP").get("N").readDecoded();
        const std::vector<double> sizes = fontSizes(content);
        ASSERT_FALSE(sizes.empty()) << content.constData();
        for (double s : sizes)
            EXPECT_NEAR(s, cases[i].size, 0.01);
        const double expected = 0.718 * cases[i].size;
        const QPoint a = program.ClientPoint(0, 24, y + 50), b = program.ClientPoint(0, 276, y);
        EXPECT_NEAR(inkHeight(shown, QRect(a, b)) / scale, expected, 1.5 + expected * 0.1)
            << "page window";
        const QRect drawn(QPoint(24 * 4, int(400 - y - 50) * 4), QPoint(276 * 4, int(400 - y) * 4));
        EXPECT_NEAR(inkHeight(other, drawn) / 4.0, expected, 1 + expected * 0.1) << "pdftoppm";
    }
    program.Stop();
}

}  // namespace
