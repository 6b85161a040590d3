// The XOR figures of a page window: outlines that tools and handlers draw as rubber bands. A
// figure is painted over the page after everything else with NOT(source XOR destination), so a
// figure drawn a second time is taken away again and the page shows as before.
#pragma once

#include <QLine>
#include <QRect>

#include <vector>

class QPainter;
class QWidget;

namespace qx::view {

enum class XorFigureKind { Rectangle, Ellipse, Segment };

struct XorFigure {
    XorFigureKind kind = XorFigureKind::Rectangle;
    QRect rect;          // client pixels, the outline's pixels (rectangle and ellipse)
    QLine line;          // client pixels (segment)
    unsigned color = 0;  // COLORREF of the pen
    bool operator==(const XorFigure&) const = default;
};

// Adds the figure to the overlay of `pageWindow` (a page display window), or takes away the same
// figure drawn before; repaints its area. False when the widget is no page window.
bool ToggleXorFigure(QWidget* pageWindow, const XorFigure& figure);
// The figures the window shows now; empty for any other widget.
std::vector<XorFigure> XorFiguresOf(QWidget* pageWindow);
// Paints the figures on `dc` with one-pixel pens under the XOR raster operation.
void PaintXorFigures(QPainter& dc, const std::vector<XorFigure>& figures);
// Paints the figures of `pageWindow` (the window's paint does, after everything else).
void PaintXorFigures(QPainter& dc, const QWidget* pageWindow);

}  // namespace qx::view
