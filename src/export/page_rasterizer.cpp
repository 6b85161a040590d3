/*
 * Turns one page of a document into a pixel image for export. The work runs through rasterizePage:
 * it measures the page as shown, converts that size to pixels, weighs the memory estimate against
 * the available figure, renders, converts to gray when asked, and last lets the caller decline a
 * large bitmap. A stage that cannot go on returns early with its own outcome. renderPageImage
 * draws in two passes into one buffer: the page first, then the annotations that have no
 * appearance stream. PDF errors met on the way become empty boxes, defaults or null images, not
 * exceptions.
 */
#include "export/page_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <QFile>

#include "pdfcore/appearance.h"
#include "pdfcore/object.h"
#include "pdfcore/object_copier.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "pdfcore/render_usage.h"

namespace qx::exporting {

FrameAttributes frameAttributes(int format, int resolution, int screenDpiX, int screenDpiY)
{
    // A resolution of 0 is replaced for each axis on its own, so a screen with unequal dots per
    // inch gives unequal dx and dy; any other value serves both axes.
    const int dx = resolution ? resolution : screenDpiX;
    const int dy = resolution ? resolution : screenDpiY;
    switch (format) {
    case kFormatPng:
    case kFormatBmp: {
        // For 300 dpi: 300 / 0.0254 = 11811.02, plus 19.68505 is 11830.7, cut to 11830.
        auto perMetre = [](int dpi) { return int(double(dpi) / 0.0254 + 19.68505); };
        return {perMetre(dx), perMetre(dy), kUnitMetre};
    }
    case kFormatJpeg:
    case kFormatTiff:
    case kFormatJpx:
        return {dx, dy, kUnitInch};
    // A format code outside the five cases, kFormatNone included, gets default attributes.
    default:
        return {};
    }
}

PageImage toGray(PageImage image)
{
    // Past this point the image is taken to have three bytes per pixel.
    if (image.isGray() || image.isNull())
        return image;
    PageImage gray;
    gray.width = image.width;
    gray.height = image.height;
    gray.channels = 1;
    // The cast comes first so that the product is formed in size_t and cannot overflow an int.
    const std::size_t count = std::size_t(image.width) * image.height;
    gray.pixels.resize(count);
    const std::uint8_t* p = image.pixels.data();
    // p steps three bytes per pixel straight across row ends, so the rows must lie without
    // padding. The weights add up to 100: white stays 255, and pure red gives 7650 / 100 = 76, the
    // fraction dropped.
    for (std::size_t i = 0; i < count; ++i, p += 3)
        gray.pixels[i] = std::uint8_t((30 * p[0] + 59 * p[1] + 11 * p[2]) / 100);
    return gray;
}

using qx::pdfcore::Document;
using qx::pdfcore::Rect;

Rect shownPageBox(const Document& document, int pageIndex)
{
    try {
        const Rect box = qx::pdfcore::pageBox(document, pageIndex, qx::pdfcore::PageBox::Crop);
        const int rotation = qx::pdfcore::pageRotation(document, pageIndex);
        // A quarter turn swaps the sides: a 612 x 792 box with /Rotate 90 is shown as 792 x 612.
        // The box's own origin is dropped in both cases.
        if (rotation == 90 || rotation == 270)
            return {0, 0, box.height(), box.width()};
        return {0, 0, box.width(), box.height()};
    } catch (const qx::pdfcore::PdfError&) {
        // An empty box makes rasterizePage report EmptyPage.
        return {};
    }
}

float pageUserUnit(const Document& document, int pageIndex)
{
    try {
        const qx::pdfcore::Object unit =
            qx::pdfcore::pageDictionary(document, pageIndex).get("UserUnit");
        // A zero or negative unit would give an image without a positive size, so it counts as
        // missing. A PDF error also falls through to 1.
        if (unit.isNumber() && unit.toReal() > 0)
            return float(unit.toReal());
    } catch (const qx::pdfcore::PdfError&) {}
    return 1;
}

PixelSize pagePixelSize(
    const Rect& box, float userUnit, int resolution, int screenDpiX, int screenDpiY)
{
    // PDF units are 1/72 inch. A 612 x 792 box at 150 dpi is 8.5 x 11 inches and gives 1275 x 1650
    // pixels; a user unit of 2 doubles both.
    const float widthInches = box.width() * userUnit / 72.0f;
    const float heightInches = box.height() * userUnit / 72.0f;
    const float rx = float(resolution ? resolution : screenDpiX);
    const float ry = float(resolution ? resolution : screenDpiY);
    return {int(std::lround(rx * widthInches)), int(std::lround(ry * heightInches))};
}

double renderMemoryNeedMiB(int width, int height)
{
    // A row is 24 bits per pixel, brought to 32-bit words (+31, * 0.03125) of 4 bytes, with the
    // fraction kept. 1275 x 1650 gives 3828.875 bytes a row, 6.02 MiB in all and about 13.25 with
    // the headroom. Starting from 24.0 keeps the arithmetic in double, out of reach of int
    // overflow.
    return (24.0 * width + 31) * 0.03125 * 4 * height / 1024 / 1024 * 2.2;
}

double availableMemoryMiB()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith("MemAvailable:")) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2)
                return parts[1].toDouble() / 1024.0;  // kB
        }
    }
    return -1;
}

double bitmapSizeMiB(const PageImage& image)
{
    return double(image.rowPitch()) * image.height / 1024 / 1024;
}

bool bmpNeedsSizeQuestion(const PageImage& image)
{
    return bitmapSizeMiB(image) > 100.0;
}

namespace {

using qx::pdfcore::Object;

// PDF counts annotation flags from 1: Hidden is flag 2, so bit 1, and NoView is flag 6, so bit 5.
constexpr int kAnnotHidden = 1 << 1;
constexpr int kAnnotNoView = 1 << 5;

// Copies annotations without the pages they point to (their /P and the pages beyond).
class AnnotCopier : public qx::pdfcore::ObjectCopier {
public:
    using ObjectCopier::ObjectCopier;

protected:
    bool accepts(Object object) override
    {
        // /Type is optional in an annotation, so objects are refused by the two page types and not
        // accepted by an annotation type; untyped ones pass.
        const Object type = object.get("Type");
        return !type.isName("Page") && !type.isName("Pages");
    }
};

// The page's annotations that are shown for `usage` and carry no normal appearance stream
// (links and pop-ups aside: nothing draws those without one).
std::vector<Object> annotationsWithoutAppearance(
    const Document& document, const Object& page, const std::string& usage)
{
    std::vector<Object> found;
    const Object annots = page.get("Annots");
    if (!annots.isArray())
        return found;
    std::optional<qx::pdfcore::OCContext> oc;
    for (int i = 0; i < annots.size(); ++i) {
        try {
            const Object annot = annots.at(i);
            if (!annot.isDictionary() || annot.get("Subtype").isName("Popup") ||
                annot.get("Subtype").isName("Link") ||
                (annot.get("F").toInt() & (kAnnotHidden | kAnnotNoView)) ||
                !qx::pdfcore::appearanceStream(annot, qx::pdfcore::AppearanceMode::Normal).isNull())
                continue;
            // Built for the first candidate that gets this far, so a page whose annotations all
            // have appearances does without it.
            if (!oc)
                oc.emplace(document, usage);
            if (oc->isVisible(annot.get("OC")))
                found.push_back(annot);
        } catch (const qx::pdfcore::PdfError&) {
            // A broken annotation is left out; the page still goes out.
        }
    }
    return found;
}

// Draws the annotations that carry no appearance stream over the image with the appearance the
// core makes for them, as the viewer's drawing and other readers show them: they are copied
// onto a page of their own of the same boxes, drawn there over nothing and laid over the image.
void drawAnnotationsWithoutAppearance(const Document& document, int pageIndex,
    const qx::pdfcore::RenderOptions& pageOptions, const std::string& usage, PageImage& image)
{
    const Object page = qx::pdfcore::pageDictionary(document, pageIndex);
    const std::vector<Object> annots = annotationsWithoutAppearance(document, page, usage);
    if (annots.empty())
        return;
    // The source document is const, so the page that carries the copies is built in a document of
    // its own.
    Document scratch = Document::createBlank();
    AnnotCopier copier(scratch);
    Object copy = Object::newDictionary(scratch);
    copy.set("Type", Object::name("Page"));
    // These three may be inherited from the page tree. The copy has no such parents, so the
    // resolved values are written on it directly; the matrix in pageOptions was made for these
    // same boxes.
    for (const char* key : {"MediaBox", "CropBox", "Rotate"}) {
        const Object value = qx::pdfcore::inheritedPageAttribute(page, key);
        if (!value.isNull())
            copy.set(key, copier.copy(value));
    }
    if (page.contains("UserUnit"))
        copy.set("UserUnit", copier.copy(page.get("UserUnit")));
    Object list = Object::newArray(scratch);
    for (const Object& annot : annots) {
        const Object copied = copier.copy(annot);
        if (!copied.isNull())
            list.append(copied);
    }
    copy.set("Annots", list);
    // Form fields take the form's default appearance and resources.
    const Object form = qx::pdfcore::catalog(document).get("AcroForm");
    if (form.isDictionary()) {
        Object defaults = Object::newDictionary(scratch);
        for (const char* key : {"DA", "DR", "Q"})
            if (form.contains(key))
                defaults.set(key, copier.copy(form.get(key)));
        qx::pdfcore::catalog(scratch).set("AcroForm", defaults);
    }
    // renderPage takes a page index, so the copy must be in the scratch page tree first.
    qx::pdfcore::insertPage(scratch, 0, Object::addIndirect(scratch, copy));
    // Matrix and clip stay those of the page pass, so pixel (x, y) here covers the same spot as in
    // the image. The flags are replaced: the scratch page has no content of its own, and its
    // background must stay transparent.
    qx::pdfcore::RenderOptions options = pageOptions;
    options.flags = qx::pdfcore::RenderAnnotations | qx::pdfcore::RenderFormFields |
        qx::pdfcore::RenderTransparent;
    const qx::pdfcore::Bitmap drawn = qx::pdfcore::renderPage(scratch, 0, options);
    // The smaller size bounds the loops, so neither buffer is read or written past its end if the
    // two differ.
    const int width = std::min(drawn.width(), image.width);
    const int height = std::min(drawn.height(), image.height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = drawn.scanLine(y);  // premultiplied B, G, R, A
        std::uint8_t* to = image.pixels.data() + std::size_t(y) * image.rowBytes();  // R, G, B
        for (int x = 0; x < width; ++x, from += 4, to += 3) {
            const int keep = 255 - from[3];
            // Alpha 0: nothing was drawn here and the image pixel stays as it is.
            if (keep == 255)
                continue;
            // The drawn colour is already multiplied by its alpha, so it is added as it stands and
            // the image's share is scaled by what alpha leaves. Alpha 128 with red 128 over white:
            // keep is 127, (255 * 127 + 127) / 255 = 127, and 128 + 127 = 255. The indices run in
            // reverse because the source is B, G, R.
            to[0] = std::uint8_t(from[2] + (to[0] * keep + 127) / 255);
            to[1] = std::uint8_t(from[1] + (to[1] * keep + 127) / 255);
            to[2] = std::uint8_t(from[0] + (to[2] * keep + 127) / 255);
        }
    }
}

}  // namespace

PageImage renderPageImage(
    const Document& document, int pageIndex, int width, int height, const std::string& usage)
{
    PageImage image;
    try {
        // The page's /UserUnit is in this matrix: the box under it is the page's size as shown.
        const qx::pdfcore::Matrix unit = qx::pdfcore::pageToDevice(document, pageIndex, 1.0f);
        const Rect box =
            unit.map(qx::pdfcore::pageBox(document, pageIndex, qx::pdfcore::PageBox::Crop));
        if (box.isEmpty() || width <= 0 || height <= 0)
            return image;
        qx::pdfcore::RenderOptions options;
        // The scale brings the box to exactly width x height. It may differ a little between the
        // axes, since both sizes were rounded: 595 units at 96 dpi are 793.33 pixels, so 793 / 595
        // is used.
        options.matrix = qx::pdfcore::Matrix::concat(unit,
            qx::pdfcore::Matrix::scale(float(width) / box.width(), float(height) / box.height()));
        options.clip = qx::pdfcore::IntRect {0, 0, width, height};
        options.background = 0xffffffff;
        // Drawn opaque over the white background straight into the image's RGB pixels.
        image.width = width;
        image.height = height;
        image.channels = 3;
        // rowBytes() takes no arguments and works from the fields above, so they must be set
        // before the buffer is sized.
        image.pixels.resize(image.rowBytes() * std::size_t(height));
        qx::pdfcore::renderPageRgbWithUsage(
            document, pageIndex, options, usage, {image.pixels.data(), int(image.rowBytes())});
        // This inner try keeps the finished page: the outer handler would return a null image
        // instead. A bad_alloc in this pass does reach the outer handler.
        try {
            drawAnnotationsWithoutAppearance(document, pageIndex, options, usage, image);
        } catch (const qx::pdfcore::PdfError&) {
            // Annotations the core cannot make an appearance for are left out; the page goes out.
        }
    } catch (const qx::pdfcore::PdfError&) {
        return {};
    } catch (const std::bad_alloc&) {
        // A page too large for its buffers is reported like a failed render: rasterizePage turns
        // the null image into RenderingFailed.
        return {};
    }
    return image;
}

RasterResult rasterizePage(const Document& document, int pageIndex, const RasterRequest& request)
{
    RasterResult result;
    const Rect box = shownPageBox(document, pageIndex);
    // Set before the first early return, so the result carries the user unit whatever the outcome.
    result.userUnit = pageUserUnit(document, pageIndex);
    if (box.isEmpty()) {
        result.outcome = RasterOutcome::EmptyPage;
        return result;
    }
    const PixelSize size = pagePixelSize(
        box, result.userUnit, request.resolution, request.screenDpiX, request.screenDpiY);
    const double available =
        request.availableMemory ? request.availableMemory() : availableMemoryMiB();
    // A negative figure means the available memory is unknown, and the page is then rendered
    // without this check.
    if (available >= 0 && renderMemoryNeedMiB(size.width, size.height) > available) {
        // Neither answer renders this page: true skips it and false ends the export. With no
        // callback the page is skipped.
        const bool goOn = request.askMemory ? request.askMemory() : true;
        result.outcome = goOn ? RasterOutcome::SkipPage : RasterOutcome::StopExport;
        return result;
    }
    result.image = renderPageImage(document, pageIndex, size.width, size.height, request.usage);
    if (result.image.isNull()) {
        result.outcome = RasterOutcome::RenderingFailed;
        return result;
    }
    if (request.grayscale)
        result.image = toGray(std::move(result.image));
    // Asked after the gray conversion, because that changes the size: 6000 x 6000 pixels are about
    // 103 MiB in RGB, above the limit, but about 34 in gray. The callback gets whole MiB, the
    // fraction cut off.
    if (request.askLargeBitmap && bmpNeedsSizeQuestion(result.image) &&
        !request.askLargeBitmap(int(bitmapSizeMiB(result.image)))) {
        result.image = {};
        result.outcome = RasterOutcome::SizeDeclined;
        return result;
    }
    result.outcome = RasterOutcome::Image;
    return result;
}

}  // namespace qx::exporting
