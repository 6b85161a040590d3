/*
 * Helpers that treat both corners of a device rectangle as part of it, and put mapped corners in
 * ascending order because page y runs up while window y runs down.
 */
#include "annot/freetext/freetext_device.h"

#include "view/page_view.h"

#include <QWidget>

#include <algorithm>

namespace qx::freetext {

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

IntRect grown(const IntRect& r, int d)
{
    return {r.x0 - d, r.y0 - d, r.x1 + d, r.y1 + d};
}

IntRect normalizedDevice(IntRect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

IntRect deviceOf(IPDE_PageView* pageView, const Rect& rect)
{
    IntRect out;
    if (pageView)
        pageView->PageRectToDevice(rect, &out);
    return normalizedDevice(out);
}

Rect unite(const Rect& a, const Rect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

IntRect intersect(const IntRect& a, const IntRect& b)
{
    const IntRect r {
        std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    // Rectangles that only touch pass this test: 0 to 10 and 10 to 20 give a zero-width strip at
    // 10.
    if (r.x1 < r.x0 || r.y1 < r.y0)
        return {};
    return r;
}

bool contains(const IntRect& r, const QPoint& p)
{
    return p.x() >= r.x0 && p.x() <= r.x1 && p.y() >= r.y0 && p.y() <= r.y1;
}

void repaint(IPDE_PageView* pageView, const IntRect& r)
{
    // A QRect built from two points includes both, so 0 to 10 repaints 11 pixels.
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
        window->update(QRect(QPoint(r.x0, r.y0), QPoint(r.x1, r.y1)));
}

}  // namespace qx::freetext
