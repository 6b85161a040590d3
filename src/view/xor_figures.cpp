// The XOR figure overlay of the page display windows, kept per window.
#include "view/xor_figures.h"

#include "view/page_window.h"

#include <QObject>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <map>

namespace qx::view {

namespace {

std::map<const QWidget*, std::vector<XorFigure>>& overlays()
{
    static std::map<const QWidget*, std::vector<XorFigure>> figures;
    return figures;
}

QColor colorOf(unsigned colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// Two pixels of margin cover outlines, which reach past the rectangle; a segment may run in any
// direction, hence the normalizing.
QRect areaOf(const XorFigure& f)
{
    const QRect r = f.kind == XorFigureKind::Segment ? QRect(f.line.p1(), f.line.p2()).normalized()
                                                     : f.rect.normalized();
    return r.adjusted(-2, -2, 2, 2);
}

}  // namespace

bool ToggleXorFigure(QWidget* pageWindow, const XorFigure& figure)
{
    // Other widgets, and null, are refused.
    if (!dynamic_cast<CPE_PageWindow*>(pageWindow))
        return false;
    auto found = overlays().find(pageWindow);
    if (found == overlays().end()) {
        found = overlays().emplace(pageWindow, std::vector<XorFigure>()).first;
        // Connected once, when the window gets its first figure; the map entry stays even with no
        // figures left. Without the erase, a later window at the same address would inherit them.
        QObject::connect(
            pageWindow, &QObject::destroyed, [pageWindow] { overlays().erase(pageWindow); });
    }
    std::vector<XorFigure>& figures = found->second;
    // A figure equal to one present removes it, so passing the same figure twice restores the old
    // picture.
    auto it = std::find(figures.begin(), figures.end(), figure);
    if (it != figures.end())
        figures.erase(it);
    else
        figures.push_back(figure);
    pageWindow->update(areaOf(figure));
    return true;
}

std::vector<XorFigure> XorFiguresOf(QWidget* pageWindow)
{
    auto found = overlays().find(pageWindow);
    return found == overlays().end() ? std::vector<XorFigure>() : found->second;
}

void PaintXorFigures(QPainter& dc, const QWidget* pageWindow)
{
    auto found = overlays().find(pageWindow);
    if (found != overlays().end())
        PaintXorFigures(dc, found->second);
}

void PaintXorFigures(QPainter& dc, const std::vector<XorFigure>& figures)
{
    if (figures.empty())
        return;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    // Each channel becomes the inverted pen XOR the pixel: a black pen turns 0x30 into 0xCF, a
    // white pen changes nothing, and drawing the same figure again brings the pixel back.
    dc.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    dc.setBrush(Qt::NoBrush);
    for (const XorFigure& f : figures) {
        QPen pen(colorOf(f.color));
        // Width 0 is a cosmetic pen, one pixel wide at any scale of the painter.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        dc.setPen(pen);
        switch (f.kind) {
        case XorFigureKind::Rectangle:
            dc.drawRect(f.rect.normalized());
            break;
        case XorFigureKind::Ellipse:
            dc.drawEllipse(f.rect.normalized());
            break;
        case XorFigureKind::Segment:
            dc.drawLine(f.line);
            break;
        }
    }
    dc.restore();
}

}  // namespace qx::view
