// The widget parts as a check box's normal appearance in a real PDF: written through the core,
// saved, reopened, checked by qpdf, and rendered by pdftoppm, mutool and our own renderer,
// each compared with the same parts drawn through the render device.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "check_box_widget.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "pdfcore/save.h"
#include "widgets/appearance_stream.h"
#include "widgets/device_draw.h"

using namespace qx::pdfcore;
using qx::platform::FillRule;
using qx::platform::PathData;

namespace {

const CPWL_WidgetColor kBlack(COLORTYPE_GRAY, 0);
const CPWL_WidgetColor kWhite(COLORTYPE_GRAY, 1);
const CPWL_WidgetColor kHalf(COLORTYPE_GRAY, 0.5f);
const PWL_FloatRect kBox {0, 0, 30, 30};         // the appearance's own space
const PWL_FloatRect kOnPage {50, 100, 80, 130};  // where the widget sits on the 200 x 200 page
constexpr float kZoom = 2;                       // 144 dpi
const QRect kDeviceBox(100, 140, 60, 60);        // kOnPage in device pixels

QByteArray appearance()
{
    return GetBorderAppStream(kBox, 2, kBlack, kWhite, kHalf, PBS_BEVELED, {3, 0, 0}) +
        GetCheckBoxAppStream(DeflateFloatRect(kBox, 2), PCS_CHECK, kBlack);
}

// The path operators of content-stream text ("m", "l", "c", "re"); others are skipped.
PathData parsePath(const QByteArray& text)
{
    PathData path;
    std::vector<float> nums;
    for (const QByteArray& token : text.simplified().split(' ')) {
        bool isNumber = false;
        const float v = token.toFloat(&isNumber);
        if (isNumber) {
            nums.push_back(v);
            continue;
        }
        if (token == "m" && nums.size() >= 2)
            path.moveTo(nums[nums.size() - 2], nums.back());
        else if (token == "l" && nums.size() >= 2)
            path.lineTo(nums[nums.size() - 2], nums.back());
        else if (token == "c" && nums.size() >= 6) {
            const float* n = &nums[nums.size() - 6];
            path.bezierTo(n[0], n[1], n[2], n[3], n[4], n[5]);
        }
        nums.clear();
    }
    return path;
}

// A one-page PDF with a check box whose /Yes appearance is `stream`.
void writeCheckBoxPdf(const QString& path, const QByteArray& stream)
{
    Document doc = Document::createBlank();
    insertBlankPage(doc, 0, Rect {0, 0, 200, 200});
    qx::test::addCheckBoxWidget(doc, "Check1", kBox, kOnPage, stream);
    saveToFile(doc, path);
}

int run(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The same parts drawn through the render device, as the page view would draw them.
QImage drawnThroughDevice(const Document& doc)
{
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    qx::platform::RenderDevice device(&painter);
    const Matrix toDevice =
        Matrix::concat(Matrix::translate(kOnPage.x0, kOnPage.y0), pageToDevice(doc, 0, kZoom));
    DrawBorderOnDevice(
        &device, &toDevice, kBox, 2, kBlack, kWhite, kHalf, PBS_BEVELED, {3, 0, 0}, 255);
    const QTransform t = ToDeviceTransform(toDevice);
    device.drawPath(parsePath(GetCheckMarkPath(GetCenteredSquare(DeflateFloatRect(kBox, 2)))), &t,
        nullptr, 0xFF000000, 0, FillRule::Winding);
    return image;
}

// Pixels whose gray levels differ by more than 64 (edges differ in anti-aliasing only).
int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64;
    return n;
}

QRect darkArea(const QImage& image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                area |= QRect(x, y, 1, 1);
    return area;
}

}  // namespace

TEST(CheckBoxAppearance, SavedBoxRendersWhereTheDeviceDrewIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("box.pdf");
    const QByteArray stream = appearance();
    writeCheckBoxPdf(pdf, stream);

    QByteArray log;
    EXPECT_EQ(run("qpdf", {"--check", pdf}, &log), 0) << log.constData();

    OpenResult reopened = Document::open(pdf);
    ASSERT_TRUE(reopened.ok()) << reopened.message.toStdString();
    const Document& doc = reopened.document;
    const Object widget = pageDictionary(doc, 0).get("Annots").at(0);
    EXPECT_EQ(widget.getPath("AP/N/Yes").readDecoded(), stream);
    EXPECT_EQ(widget.get("AS").toName(), "Yes");

    const QImage device = drawnThroughDevice(doc);
    const QRect drawn = darkArea(device);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(kDeviceBox.contains(drawn)) << drawn.x() << "," << drawn.y();
    EXPECT_GE(drawn.width(), kDeviceBox.width() - 2);  // the frame spans the whole box

    // Our own view's renderer.
    RenderOptions options;
    options.matrix = pageToDevice(doc, 0, kZoom);
    options.flags = RenderAnnotations | RenderFormFields;
    const QImage ours =
        toQImage(renderPage(doc, 0, options)).convertToFormat(QImage::Format_ARGB32);

    ASSERT_EQ(
        run("pdftoppm", {"-r", "144", "-png", "-singlefile", pdf, dir.filePath("poppler")}, &log),
        0)
        << log.constData();
    const QImage poppler(dir.filePath("poppler.png"));
    ASSERT_EQ(
        run("mutool", {"draw", "-q", "-r", "144", "-o", dir.filePath("mupdf.png"), pdf, "1"}, &log),
        0)
        << log.constData();
    const QImage mupdf(dir.filePath("mupdf.png"));

    const std::pair<const char*, QImage> renders[] = {
        {"ours", ours}, {"pdftoppm", poppler}, {"mutool", mupdf}};
    for (const auto& [name, image] : renders) {
        ASSERT_EQ(image.size(), QSize(400, 400)) << name;
        const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
        const QRect area = darkArea(rgb);
        EXPECT_TRUE(kDeviceBox.contains(area)) << name;
        EXPECT_LE(std::abs(area.left() - drawn.left()), 1) << name;
        EXPECT_LE(std::abs(area.right() - drawn.right()), 1) << name;
        EXPECT_LE(std::abs(area.top() - drawn.top()), 1) << name;
        EXPECT_LE(std::abs(area.bottom() - drawn.bottom()), 1) << name;
        // Bevel sides and mark agree pixel for pixel apart from edge smoothing.
        EXPECT_LT(differingPixels(rgb, device), kDeviceBox.width() * kDeviceBox.height() / 25)
            << name;
        EXPECT_GT(qGray(rgb.pixel(103, 170)), 235) << name;       // white left side (2 to 4 px in)
        EXPECT_NEAR(qGray(rgb.pixel(157, 170)), 127, 8) << name;  // gray right side
        EXPECT_LT(qGray(rgb.pixel(101, 170)), 40) << name;        // black frame (the outer 2 px)
    }
}
