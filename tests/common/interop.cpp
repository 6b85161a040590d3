/*
 * Draws a PDF page with the project's own renderer and with pdftoppm, mutool and Ghostscript, and
 * scores how far the pictures lie apart. compareWithOtherRenderers leads: it draws our picture
 * once, then gets each tool's picture through renderWithOther and runTool and hands the pair to
 * pictureDifference. That blurs both with greyBlurred and divides the summed difference by the
 * ink. A tool that fails yields a null image and a message, so look at ran before reading passed.
 * The tools write into a temporary folder that lasts for one call; pictures are kept only for a
 * score over the threshold.
 */
#include "interop.h"

#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/render.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace qx::test {

namespace {

// A grey picture as doubles, blurred with a box of (2r+1)^2 pixels.
std::vector<double> greyBlurred(const QImage& in, int r)
{
    const QImage img = in.convertToFormat(QImage::Format_Grayscale8);
    const int w = img.width();
    const int h = img.height();
    std::vector<double> grey(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        // Rows are fetched one at a time because QImage pads each to a multiple of four bytes; a 5
        // pixel wide grey picture has 8 bytes a row.
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < w; ++x)
            grey[std::size_t(y) * w + x] = line[x];
    }
    // The box is blurred in two passes, along the rows into tmp and then down the columns into
    // out. This gives the same mean as the full square at 2(2r+1) reads a pixel instead of
    // (2r+1)^2.
    std::vector<double> tmp(grey.size());
    std::vector<double> out(grey.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            // Counts the pixels really inside the picture. With r = 2 the window at x = 0 holds 3
            // pixels, not 5, and dividing by 5 would darken the borders.
            int n = 0;
            for (int dx = -r; dx <= r; ++dx)
                if (x + dx >= 0 && x + dx < w) {
                    sum += grey[std::size_t(y) * w + x + dx];
                    ++n;
                }
            tmp[std::size_t(y) * w + x] = sum / n;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            int n = 0;
            for (int dy = -r; dy <= r; ++dy)
                if (y + dy >= 0 && y + dy < h) {
                    sum += tmp[std::size_t(y + dy) * w + x];
                    ++n;
                }
            out[std::size_t(y) * w + x] = sum / n;
        }
    return out;
}

QString keepFolder()
{
    const QString env = qEnvironmentVariable("QX_INTEROP_KEEP");
    const QString folder = env.isEmpty() ? QDir::tempPath() + QStringLiteral("/qx-interop") : env;
    // QImage::save creates no folders, so this one has to exist before the pictures are written.
    QDir().mkpath(folder);
    return folder;
}

// Runs a renderer; the picture it wrote, or null.
QImage runTool(
    const QString& program, const QStringList& args, const QString& output, QString* error)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        *error = program + QStringLiteral(" is not installed");
        return {};
    }
    QProcess p;
    p.start(program, args);
    // Waits two minutes at most. On a timeout the destructor of p kills the tool, so a hanging
    // renderer cannot outlive the call.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") +
            QString::fromLocal8Bit(p.readAllStandardError()).left(400);
        return {};
    }
    // An exit code of 0 does not prove that there is a picture; a missing or unreadable file loads
    // as a null image and is reported here.
    QImage image(output);
    if (image.isNull())
        *error = program + QStringLiteral(" wrote no picture");
    return image;
}

}  // namespace

QImage renderOurs(const QString& pdfPath, int page, int dpi)
{
    qx::pdfcore::OpenResult r = qx::pdfcore::Document::open(pdfPath);
    if (!r.ok())
        return {};
    QImage image;
    // A PdfError leaves the image null, which the caller reports, and the document is still closed
    // below.
    try {
        qx::pdfcore::RenderOptions options;
        // PDF space has 72 units an inch, so 72 dpi gives scale 1 and 144 dpi gives scale 2.
        options.matrix = qx::pdfcore::pageToDevice(r.document, page, float(dpi) / 72.0f);
        // The other programs draw annotations and form fields too; without these flags a page with
        // widgets would count as different.
        options.flags = qx::pdfcore::RenderAnnotations | qx::pdfcore::RenderFormFields;
        image = qx::pdfcore::toQImage(qx::pdfcore::renderPage(r.document, page, options))
                    .convertToFormat(QImage::Format_RGB32);
    } catch (const qx::pdfcore::PdfError&) {}
    r.document.close();
    return image;
}

double pictureDifference(const QImage& a, const QImage& b, QImage* difference)
{
    if (a.isNull() || b.isNull())
        return 1;
    // Up to 4 pixels are put down to rounding of the page size. Beyond that the score is 1 at
    // once, and the difference picture is left untouched.
    if (std::abs(a.width() - b.width()) > 4 || std::abs(a.height() - b.height()) > 4)
        return 1;
    const QImage bb = b.size() == a.size()
        ? b
        : b.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const std::vector<double> ga = greyBlurred(a, 2);
    const std::vector<double> gb = greyBlurred(bb, 2);
    double sum = 0;
    double inkA = 0;
    double inkB = 0;
    if (difference)
        *difference = QImage(a.size(), QImage::Format_Grayscale8);
    for (std::size_t i = 0; i < ga.size(); ++i) {
        const double d = std::abs(ga[i] - gb[i]);
        sum += d;
        inkA += 255 - ga[i];
        inkB += 255 - gb[i];
        // Inverted, so that equal places come out white and the strongest differences black.
        if (difference)
            difference->scanLine(int(i / a.width()))[i % a.width()] = uchar(255 - std::lround(d));
    }
    // Relative to what is drawn, so that a mostly white page does not hide a missing line.
    const double ink = std::max(inkA, inkB);
    // Two blank pages have no ink and score 0 instead of dividing by zero. Equal marks at separate
    // places sum to twice the ink of one picture, 2 before the cap, and so count as 1.
    return ink <= 0 ? 0 : std::min(1.0, sum / ink);
}

QImage renderWithOther(
    const QString& tool, const QString& pdfPath, int page, int dpi, QString* error)
{
    QString ignored;
    // Gives the code below a string to write to when the caller wants no message.
    if (!error)
        error = &ignored;
    QTemporaryDir work;
    // The tools count pages from 1: our page 0 is their "1".
    const QString n = QString::number(page + 1);
    const QString r = QString::number(dpi);
    const QString out = work.filePath(QStringLiteral("page"));
    QImage image;
    if (tool == QLatin1String("pdftoppm")) {
        // With -singlefile pdftoppm appends just ".png" to the name it is given, so it gets the
        // bare name while the picture is read with the extension.
        image = runTool(tool,
            {QStringLiteral("-cropbox"), QStringLiteral("-r"), r, QStringLiteral("-f"), n,
                QStringLiteral("-l"), n, QStringLiteral("-png"), QStringLiteral("-singlefile"),
                pdfPath, out},
            out + QStringLiteral(".png"), error);
    } else if (tool == QLatin1String("mutool")) {
        image = runTool(tool,
            {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), r,
                QStringLiteral("-o"), out + QStringLiteral(".png"), pdfPath, n},
            out + QStringLiteral(".png"), error);
    } else if (tool == QLatin1String("gs")) {
        // Without -dNOPAUSE and -dBATCH Ghostscript would wait for input after the page and run
        // into the timeout. The two AlphaBits options turn on anti-aliasing.
        image = runTool(tool,
            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                QStringLiteral("-dSAFER"), QStringLiteral("-dUseCropBox"),
                QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-dTextAlphaBits=4"),
                QStringLiteral("-dGraphicsAlphaBits=4"), QStringLiteral("-r") + r,
                QStringLiteral("-dFirstPage=") + n, QStringLiteral("-dLastPage=") + n,
                QStringLiteral("-sOutputFile=") + out + QStringLiteral(".png"), pdfPath},
            out + QStringLiteral(".png"), error);
    } else {
        *error = tool + QStringLiteral(" is no known renderer");
    }
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

std::vector<InteropResult> compareWithOtherRenderers(
    const QString& pdfPath, int page, int dpi, double threshold)
{
    std::vector<InteropResult> results;
    const QImage ours = renderOurs(pdfPath, page, dpi);
    const QString n = QString::number(page + 1);
    for (const QString& tool :
        {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
        InteropResult result;
        result.tool = tool;
        const QImage theirs = renderWithOther(tool, pdfPath, page, dpi, &result.message);
        // With either picture missing, difference stays 1 and passed stays false, their defaults.
        result.ran = !theirs.isNull();
        if (result.ran && ours.isNull())
            result.message = QStringLiteral("our render failed");
        if (result.ran && !ours.isNull()) {
            QImage diff;
            result.difference = pictureDifference(ours, theirs, &diff);
            result.passed = result.difference <= threshold;
            if (!result.passed) {
                // Page 0 of form.pdf drawn by gs gives form-1-gs-ours.png, -theirs.png and
                // -difference.png. A later run on a file of the same name overwrites them.
                const QString base = keepFolder() + u'/' + QFileInfo(pdfPath).completeBaseName() +
                    u'-' + n + u'-' + tool;
                ours.save(base + QStringLiteral("-ours.png"));
                theirs.save(base + QStringLiteral("-theirs.png"));
                diff.save(base + QStringLiteral("-difference.png"));
                result.message =
                    QStringLiteral("%1 differs by %2 (over %3); pictures kept as %4-*.png")
                        .arg(tool)
                        .arg(result.difference)
                        .arg(threshold)
                        .arg(base);
            }
        }
        results.push_back(result);
    }
    return results;
}

}  // namespace qx::test
