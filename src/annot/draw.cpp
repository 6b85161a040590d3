/*
 * Paints appearance streams, raw page content and plain borders through a painter. The first two
 * share one helper, which works out the device pixels to change and hands its callback a pixel
 * buffer, a matrix and an area, all in the same coordinates. Borders skip that helper and are
 * stroked with an ordinary pen.
 */
#include "annot/draw.h"

#include "pdfcore/context.h"
#include "pdfcore/textpage.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>

namespace qx::annot {

using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;

namespace {

Matrix fromTransform(const QTransform& t)
{
    return {float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()), float(t.dx()),
        float(t.dy())};
}

// Grows to whole pixels so partly covered ones are included: 10.2 to 19.5 becomes 10 to 20.
IntRect roundOut(const Rect& r)
{
    return {
        int(std::floor(r.x0)), int(std::floor(r.y0)), int(std::ceil(r.x1)), int(std::ceil(r.y1))};
}

bool drawsOnPixels(QImage::Format format)
{
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
}

}  // namespace

namespace {

// Runs `draw` (pixels, their device matrix, the area to change) for the page-space `bounds` on
// the painter's pixels, or on a transparent layer composited over another device.
template <class Draw>
bool drawOnPainter(QPainter& painter, const Rect& bounds, const Matrix& matrix, Draw&& draw)
{
    try {
        // The left matrix applies first: page to painter, then painter to device.
        const Matrix toDevice = Matrix::concat(matrix, fromTransform(painter.deviceTransform()));
        QPaintDevice* device = painter.device();
        if (!device)
            return false;
        IntRect area = roundOut(toDevice.map(bounds));
        // Keeps the area inside the pixel buffer; bounds may reach past the device.
        area = area.intersected({0, 0, device->width(), device->height()});
        if (painter.hasClipping()) {
            // The clip box comes in the painter's logical coordinates, so it is mapped to device
            // pixels before it can narrow the area.
            const QRectF clip = painter.deviceTransform().mapRect(painter.clipBoundingRect());
            area = area.intersected(roundOut(Rect {
                float(clip.left()), float(clip.top()), float(clip.right()), float(clip.bottom())}));
        }
        // Nothing visible to draw counts as success, not as a failure.
        if (area.isEmpty())
            return true;
        if (device->devType() == QInternal::Image) {
            auto* image = static_cast<QImage*>(device);
            if (drawsOnPixels(image->format())) {
                qx::pdfcore::PixelTarget target {
                    image->bits(), image->width(), image->height(), int(image->bytesPerLine())};
                draw(target, toDevice, area);
                return true;
            }
        }
        // Another device: draw over transparency and composite the result.
        QImage layer(area.width(), area.height(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, which would otherwise show through wherever
        // nothing is drawn.
        layer.fill(Qt::transparent);
        qx::pdfcore::PixelTarget target {
            layer.bits(), layer.width(), layer.height(), int(layer.bytesPerLine())};
        // Moves the area's corner to the layer's origin: with an area starting at (100, 50),
        // device pixel (100, 50) becomes layer pixel (0, 0).
        draw(target, Matrix::concat(toDevice, Matrix::translate(float(-area.x0), float(-area.y0))),
            IntRect {0, 0, area.width(), area.height()});
        painter.save();
        // The area is already in device pixels, so the painter's own transform must not be applied
        // a second time.
        painter.resetTransform();
        painter.drawImage(area.x0, area.y0, layer);
        painter.restore();
        return true;
    } catch (const qx::pdfcore::PdfError&) {
        return false;
    }
}

}  // namespace

bool DrawAnnotAppearance(QPainter& painter, const qx::pdfcore::Document& document,
    const qx::pdfcore::Object& annot, const Rect& rect, const Matrix& matrix,
    qx::pdfcore::AppearanceMode mode)
{
    qx::pdfcore::Object form;
    try {
        // Has its own handler because this lookup runs before the helper's try block.
        form = qx::pdfcore::appearanceStream(annot, mode);
    } catch (const qx::pdfcore::PdfError&) {
        return false;
    }
    if (form.isNull() || rect.isEmpty())
        return false;
    return drawOnPainter(painter, rect, matrix,
        [&](const qx::pdfcore::PixelTarget& target, const Matrix& toDevice, const IntRect& area) {
            // Takes form space to the page rectangle first, then to the target's pixels.
            qx::pdfcore::drawAppearance(document, form,
                Matrix::concat(qx::pdfcore::appearanceToPage(form, rect), toDevice), target, area);
        });
}

bool DrawAnnotContent(QPainter& painter, const qx::pdfcore::Document& document,
    const QByteArray& content, const Rect& bounds, const Matrix& matrix)
{
    if (content.isEmpty() || bounds.isEmpty())
        return false;
    return drawOnPainter(painter, bounds, matrix,
        [&](const qx::pdfcore::PixelTarget& target, const Matrix& toDevice, const IntRect& area) {
            qx::pdfcore::drawContent(document, content, {}, toDevice, target, area);
        });
}

void DrawAnnotBorder(QPainter& painter, const Rect& rect, const Matrix& matrix, std::uint32_t color,
    int width, const std::vector<int>& dashes)
{
    if (width <= 0 || rect.isEmpty())
        return;
    // The square root of the determinant's size gives a mean scale that ignores flips: for a = 2,
    // d = -2 it is 2, so a width of 3 gives a pen of 6.
    const float scale = std::sqrt(std::abs(matrix.a * matrix.d - matrix.b * matrix.c));
    const float inset = float(width) / 2;
    // The pen straddles its line, so half the width is taken off each side: width 2 on 0 to 100
    // strokes along 1 to 99, keeping the outer edge on the rectangle.
    const Rect inner {rect.x0 + inset, rect.y0 + inset, rect.x1 - inset, rect.y1 - inset};
    const Rect box = matrix.map(inner);
    QPen pen(QColor(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff)));
    pen.setWidthF(double(width) * double(scale));
    pen.setJoinStyle(Qt::MiterJoin);
    if (!dashes.empty()) {
        QList<qreal> pattern;
        // Qt measures dashes in pen widths: a dash of 3 at width 2 becomes 1.5. Entries below 1
        // count as 1.
        for (int d : dashes)
            pattern.append(qreal(std::max(d, 1)) / double(width));
        // Qt needs dash and gap pairs, so an odd list repeats its last entry: a single 3 gives
        // dashes and gaps of 3.
        if (pattern.size() % 2)
            pattern.append(pattern.back());
        pen.setDashPattern(pattern);
    }
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(box.x0, box.y0, box.width(), box.height()));
    painter.restore();
}

}  // namespace qx::annot
