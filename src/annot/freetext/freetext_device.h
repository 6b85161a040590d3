// Window-pixel rectangles of the free-text handlers and tools: growing, normalising, mapping a
// page rectangle, uniting, intersecting and repainting.
#pragma once

#include "pdfcore/geometry.h"

#include <QPoint>

class IPDE_PageView;

namespace qx::freetext {

qx::pdfcore::IntRect grown(const qx::pdfcore::IntRect& r, int d);
qx::pdfcore::IntRect normalizedDevice(qx::pdfcore::IntRect r);
// The page rectangle in the view's window pixels, normalised; empty without a view.
qx::pdfcore::IntRect deviceOf(IPDE_PageView* pageView, const qx::pdfcore::Rect& rect);
qx::pdfcore::Rect unite(const qx::pdfcore::Rect& a, const qx::pdfcore::Rect& b);
// Empty when they do not meet.
qx::pdfcore::IntRect intersect(const qx::pdfcore::IntRect& a, const qx::pdfcore::IntRect& b);
// Edges included.
bool contains(const qx::pdfcore::IntRect& r, const QPoint& p);
void repaint(IPDE_PageView* pageView, const qx::pdfcore::IntRect& r);

}  // namespace qx::freetext
