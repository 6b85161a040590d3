// A page with a highlight, a checked check box and a stamp, opened through the document model,
// flattened into a new file: poppler and MuPDF's own tool draw that file as the view draws the
// original page with its annotations.
#include "pages/flat_basic.h"

#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "qx_test_app.h"
#include "view/doc_view_facade.h"

#define QX_PDFCORE_TEST_DATA ""
#include "../pdfcore/pdfcore_fixture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using qx::pdfcore::Document;
using qx::pdfcore::test::MiniPdf;

namespace {

// How far two renders of one page differ: the mean channel difference, and the share of pixels
// with a channel more than `threshold` apart. Sizes must match.
struct ImageDifference {
    // Stays false for a null first image or unequal sizes. The other two fields are then still 0
    // and would pass as a perfect match, so the caller asserts this one first.
    bool sameSize = false;
    double mean = 0;
    double farShare = 0;
};

// Both images are brought to RGB32 first, so that each scan line can be read as QRgb whatever
// format the PNG loader or the renderer chose.
ImageDifference compareImages(const QImage& a, const QImage& b, int threshold = 64)
{
    ImageDifference d;
    if (a.isNull() || a.size() != b.size())
        return d;
    d.sameSize = true;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    long long sum = 0;
    long long far = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = std::abs(qRed(p[col]) - qRed(q[col]));
            const int dg = std::abs(qGreen(p[col]) - qGreen(q[col]));
            const int db = std::abs(qBlue(p[col]) - qBlue(q[col]));
            sum += dr + dg + db;
            // The comparison is strict: with the default threshold a channel that is 64 apart is
            // not far, one that is 65 apart is. One such channel is enough to count the pixel.
            if (std::max({dr, dg, db}) > threshold)
                ++far;
        }
    }
    const double pixels = double(x.width()) * x.height();
    // The sum covers three channels per pixel, so the mean is on the 0 to 255 channel scale.
    d.mean = double(sum) / (pixels * 3);
    d.farShare = double(far) / pixels;
    return d;
}

// Runs a command line tool; answers the PNG it wrote.
QImage runRenderer(const QString& program, const QStringList& args, const QString& png)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    // If the tool wrote nothing, this is a null image. Its size then differs from that of the
    // view, and compareImages answers sameSize false.
    return QImage(png);
}

QByteArray annotatedPage()
{
    MiniPdf pdf;
    // The highlight multiplies its yellow over the page's blue bar.
    const int gs = pdf.add("<< /Type /ExtGState /BM /Multiply >>");
    // The appearance's /BBox equals the annotation's /Rect, so fitting one to the other neither
    // scales nor moves it. Over the bar's 0.6 0.8 1 the multiplied 1 1 0 gives 0.6 0.8 0; painted
    // without the blend mode it would be plain yellow.
    const int highlightAp = pdf.addStream("/G0 gs 1 1 0 rg 20 140 120 20 re f",
        "/Type /XObject /Subtype /Form "
        "/BBox [20 140 140 160] /Resources "
        "<< /ExtGState << /G0 " +
            std::to_string(gs) + " 0 R >> >>");
    const int highlight =
        pdf.add("<< /Type /Annot /Subtype /Highlight /Rect [20 140 140 160] /F 4 /C [1 1 0] "
                "/QuadPoints [20 160 140 160 20 140 140 140] /AP << /N " +
            std::to_string(highlightAp) + " 0 R >> >>");
    // The checked state is a dark blue square with a white middle. Its blue of 0.6 is 0.6 * 255 =
    // 153 in a render, the value the test looks for.
    const int on = pdf.addStream("0 0 0.6 rg 0 0 20 20 re f 1 1 1 rg 5 5 10 10 re f",
        "/Type /XObject /Subtype /Form /BBox [0 0 20 20]");
    // A light grey square that must not show: /AS is /On, so a render with this grey has taken the
    // wrong state.
    const int off =
        pdf.addStream("0.8 g 0 0 20 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 20 20]");
    const int checkBox =
        pdf.add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /On /AS /On /F 4 "
                "/Rect [200 140 220 160] /AP << /N << /Off " +
            std::to_string(off) + " 0 R /On " + std::to_string(on) + " 0 R >> >> >>");
    // The stamp's appearance is drawn at half size by its matrix.
    const int stampAp = pdf.addStream("1 0 0 rg 0 0 120 60 re f 0 0.5 0 rg 20 20 80 20 re f",
        "/Type /XObject /Subtype /Form /BBox [0 0 120 60] /Matrix [0.5 0 0 0.5 0 0]");
    // The matrix turns the 120 by 60 box into 60 by 30, just the size of /Rect, so the fit has
    // only to move it. Code that ignored the matrix while fitting would draw the stamp at a
    // quarter of the size or less in area.
    const int stamp =
        pdf.add("<< /Type /Annot /Subtype /Stamp /Rect [60 30 120 60] /F 4 /AP << /N " +
            std::to_string(stampAp) + " 0 R >> >>");
    const int content =
        pdf.addStream("0.6 0.8 1 rg 0 135 300 30 re f 0 0.4 0 rg 180 20 80 60 re f");
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents " +
        std::to_string(content) + " 0 R /Annots [" + std::to_string(highlight) + " 0 R " +
        std::to_string(checkBox) + " 0 R " + std::to_string(stamp) + " 0 R] >>");
    // Objects 1 and 2 are filled in last because they refer to the check box and the page, whose
    // numbers are known only once those are added.
    pdf.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + std::to_string(checkBox) +
            " 0 R] >> >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    return pdf.bytes();
}

TEST(FlatBasicInterop, FlattenedPageRendersAsTheViewShowsTheOriginal)
{
    qx::test::ensureApp();
    auto app = std::make_unique<CPE_AppImpl>();
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("annotated.pdf"));
    {
        // The inner scope destroys the QFile, which closes it and flushes the data to disk before
        // the document is loaded from the same path.
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(annotatedPage());
    }
    auto source = std::make_unique<CPE_DocSource>();
    source->CreateFacade();
    ASSERT_EQ(source->LoadDocument(&original, 0), 1);
    source->GetFacade()->AttachSource(source->GetProvider());
    Document* doc = source->GetFacade()->GetPDFDocument();
    ASSERT_NE(doc, nullptr);

    // As page design does: one page into a fresh document.
    Document flat = Document::createBlank();
    CPE_FlatBasic flattener;
    // The page argument counts from 0 here, unlike the range of FlattenPages, which counts from 1.
    ASSERT_EQ(flattener.FlattenOnePage(0, doc, &flat), 1);
    const QString flatPath = dir.filePath(QStringLiteral("flat.pdf"));
    qx::pdfcore::saveToFile(flat, flatPath);
    QFile written(flatPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const auto check = qx::pdfcore::test::qpdfCheck(bytes);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    EXPECT_FALSE(bytes.contains("/Annots"));
    // The source document is unchanged.
    EXPECT_TRUE(qx::pdfcore::pageDictionary(*doc, 0).contains("Annots"));

    const qx::pdfcore::Rect crop = qx::pdfcore::pageBox(*doc, 0, qx::pdfcore::PageBox::Crop);
    qx::view::SnapshotResolution resolution;
    // At 72 dpi one PDF unit is one pixel, so the 300 by 200 page gives a 300 by 200 image and
    // page coordinates can be used as pixel positions.
    resolution.dpiX = resolution.dpiY = 72;
    const QImage view = qx::view::RenderSnapshot(*doc, 0, crop, resolution, 0);
    ASSERT_EQ(view.size(), QSize(300, 200));
    // The annotations are in the picture: the check box's blue square, the stamp's red.
    EXPECT_EQ(view.pixelColor(202, 200 - 142).blue(), 153);
    // Image rows run down while page y runs up, hence 200 minus y. The point (62, 32) lies 2 units
    // inside the stamp's corner at (60, 30), within the red border, which is 20 * 0.5 = 10 units
    // wide.
    EXPECT_EQ(view.pixelColor(62, 200 - 32), QColor(255, 0, 0));

    const QString poppler = dir.filePath(QStringLiteral("poppler"));
    // With -singlefile pdftoppm adds the .png ending itself, so it is given the bare name while
    // the image is read back from the full one.
    const QImage popplerImage = runRenderer(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
            QStringLiteral("-singlefile"), flatPath, poppler},
        poppler + QStringLiteral(".png"));
    const QString mupdf = dir.filePath(QStringLiteral("mupdf.png"));
    const QImage mupdfImage = runRenderer(QStringLiteral("mutool"),
        {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("72"),
            QStringLiteral("-o"), mupdf, flatPath, QStringLiteral("1")},
        mupdf);
    // The flattened file also goes through the renderer that made the reference. A difference here
    // points at the flattening, one in an outside tool alone may come from how that tool reads the
    // file.
    const QImage ours = qx::view::RenderSnapshot(flat, 0, crop, resolution, 0);
    for (const auto& [name, image] : {std::pair {"pdftoppm", popplerImage},
             std::pair {"mutool draw", mupdfImage}, std::pair {"our core", ours}}) {
        SCOPED_TRACE(name);
        const ImageDifference d = compareImages(view, image);
        ASSERT_TRUE(d.sameSize) << image.width() << "x" << image.height();
        // Renderers smooth edges differently, so exact equality is not asked for. Of the 60000
        // pixels fewer than 300 may be far off, which a missing 20 by 20 check box (400 pixels)
        // could exceed.
        EXPECT_LT(d.mean, 1.0);
        EXPECT_LT(d.farShare, 0.005);
    }
}

}  // namespace
