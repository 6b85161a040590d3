/*
 * Saves one page of an open document as an image file. SavePageImage measures the page's crop box
 * as it is shown, renders it at 96 dpi into an RGB buffer in memory and hands that buffer to the
 * writer for the chosen format. FormatExtension serves both as the name suffix and as the test for
 * a known format. Bad input, rendering errors and failed writes come back to the caller as 0.
 */
#include "view/page_image_writer.h"

#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "platform/image_writers.h"

namespace {

using qx::platform::FrameAttributes;

// 96 dpi in the unit each format keeps it.
const FrameAttributes kPerMetre {3780, 3780, qx::platform::kUnitMetre};
const FrameAttributes kPerInch {96, 96, qx::platform::kUnitInch};
constexpr int kJpegQuality = 75;

// Turns points (72 to the inch) into pixels at 96 dpi, rounded to the nearest: 612 points give 816
// pixels and 595 points (793.33) give 793.
int pixels(float points)
{
    return int(points / 72.0f * 96.0f + 0.5f);
}

}  // namespace

CPE_PageImageWriter::CPE_PageImageWriter(const qx::pdfcore::Document* document)
    : m_document(document)
{}

QString CPE_PageImageWriter::FormatExtension(int format)
{
    switch (format) {
    case Bmp:
        return QStringLiteral(".bmp");
    case Jpeg:
    case Jpeg2:
        return QStringLiteral(".jpg");
    case Png:
        return QStringLiteral(".png");
    case Tiff:
        return QStringLiteral(".tiff");
    case Gif:
        return QStringLiteral(".gif");
    default:
        return {};
    }
}

BOOL CPE_PageImageWriter::SavePageImage(int pageIndex, const QString& basePath, int format)
{
    namespace pdf = qx::pdfcore;
    const QString extension = FormatExtension(format);
    // The format is checked before rendering, so an unknown one costs no page rendering and
    // creates no file.
    if (!m_document || !m_document->isOpen() || extension.isEmpty())
        return 0;
    qx::platform::PageImage image;
    try {
        if (pageIndex < 0 || pageIndex >= m_document->pageCount())
            return 0;
        // The matrix holds the page's /Rotate and /UserUnit: the crop box under it at one
        // pixel a unit is the page's size as shown.
        const pdf::Rect box = pdf::pageToDevice(*m_document, pageIndex, 1.0f)
                                  .map(pdf::pageBox(*m_document, pageIndex, pdf::PageBox::Crop));
        const int width = pixels(box.width());
        const int height = pixels(box.height());
        if (width <= 0 || height <= 0)
            return 0;
        pdf::RenderOptions options;
        // The scale must match the one in pixels(), 96 / 72. Otherwise the page would not fill the
        // buffer or would be cut off by the clip.
        options.matrix = pdf::pageToDevice(*m_document, pageIndex, 96.0f / 72.0f);
        options.clip = pdf::IntRect {0, 0, width, height};
        options.background = 0xffffffff;
        image.width = width;
        image.height = height;
        image.channels = 3;
        // The buffer gets its full size before the renderer receives a raw pointer into it;
        // resizing it later could leave that pointer dangling.
        image.pixels.resize(image.rowBytes() * std::size_t(height));
        pdf::renderPageRgb(
            *m_document, pageIndex, options, {image.pixels.data(), int(image.rowBytes())});
    } catch (const pdf::PdfError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const QString path = basePath + extension;
    bool ok = false;
    // Needs no default case: unknown formats already left at the extension test.
    switch (format) {
    case Bmp:
        ok = qx::platform::writeBmp(image, path, kPerMetre);
        break;
    case Jpeg:
    case Jpeg2:
        ok = qx::platform::writeJpeg(image, path, kPerInch, kJpegQuality);
        break;
    case Png:
        ok = qx::platform::writePng(image, path, kPerMetre, false);
        break;
    case Tiff:
        ok = qx::platform::writeTiff({&image}, {kPerInch}, path);
        break;
    case Gif:
        ok = qx::platform::writeGif(image, path);
        break;
    }
    return ok ? 1 : 0;
}
