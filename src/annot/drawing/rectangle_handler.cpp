#include "annot/drawing/rectangle_handler.h"

#include "annot/annot_module.h"
#include "annot/drag_mark.h"
#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/square_annot.h"
#include "view/page_view.h"

#include <algorithm>
#include <cstdlib>

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

CPDE_Annot* CPDE_DrawingAnnotRectangleAnnotHandler::CreateAnnotObject(
    CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    return new CPDE_DrawingAnnotSquare(pdfAnnot, page);
}

BOOL CPDE_DrawingAnnotRectangleAnnotHandler::HitTest(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    auto* square = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot);
    if (!square || !pageView)
        return 0;
    qx::pdfcore::Point p;
    const Rect box = hitArea(pageView, square, point, &p);
    const float px = p.x, py = p.y;
    if (!PointInFloatRect(px, py, box.x0, box.x1, box.y0, box.y1))
        return 0;
    BOOL noFill = 1;
    square->GetInteriorColor(nullptr, &noFill);
    if (!noFill)
        return 1;
    int width = 1;
    if (!square->GetBorderWidth(&width))
        width = 1;
    float e = 0;
    PixelsToPagePoints(width + 10, &e, 1.0f / 72);
    const Rect inner = InsetFloatRect(box, e, e);
    return PointInFloatRect(px, py, inner.x0, inner.x1, inner.y0, inner.y1) ? 0 : 1;
}

QString* CPDE_DrawingAnnotRectangleAnnotHandler::GetPropertiesTitle(
    QString* out, const QByteArray& kind)
{
    (void)kind;
    *out = QStringLiteral("Rectange Properties");
    return out;
}

int CPDE_DrawingAnnotRectangleAnnotHandler::HandleAt(const IntRect& r, const QPoint& p)
{
    const int l = r.x0, t = r.y0, rt = r.x1, b = r.y1;
    const int xm = (l + rt) / 2, ym = (t + b) / 2;
    const QPoint handles[8] = {
        {l, t}, {l, ym}, {l, b}, {xm, b}, {rt, b}, {rt, ym}, {rt, t}, {xm, t}};
    int hit = 0;
    for (int i = 0; i < 8; ++i)
        if (std::abs(p.x() - handles[i].x()) <= 8 && std::abs(p.y() - handles[i].y()) <= 8)
            hit = i + 1;
    return hit;
}

int CPDE_DrawingAnnotRectangleAnnotHandler::HandleCursorKind(int handle)
{
    static const int kKinds[9] = {1, 7, 8, 5, 6, 7, 8, 5, 6};
    return handle >= 0 && handle <= 8 ? kKinds[handle] : 1;
}

IntRect CPDE_DrawingAnnotRectangleAnnotHandler::ResizedRect(
    const IntRect& s, int handle, const QPoint& p, const IntRect& page, bool square)
{
    IntRect r = s;
    const int x = p.x(), y = p.y();
    if (!square) {
        if (handle == 1 || handle == 2 || handle == 3)
            r.x0 = x;
        if (handle == 5 || handle == 6 || handle == 7)
            r.x1 = x;
        if (handle == 1 || handle == 7 || handle == 8)
            r.y0 = y;
        if (handle == 3 || handle == 4 || handle == 5)
            r.y1 = y;
        return NormalizedDeviceRect(r);
    }
    auto toward = [](int from, int to, int side) { return to >= from ? from + side : from - side; };
    if (handle == 1 || handle == 3 || handle == 5 || handle == 7) {
        const int ax = handle == 1 || handle == 3 ? s.x1 : s.x0;
        const int ay = handle == 1 || handle == 7 ? s.y1 : s.y0;
        const int side = std::min(std::abs(x - ax), std::abs(y - ay));
        r = {ax, ay, toward(ax, x, side), toward(ay, y, side)};
    } else if (handle == 2 || handle == 6) {
        const int kept = handle == 2 ? s.x1 : s.x0;
        int side = std::abs(x - kept);
        const int m = (s.y0 + s.y1) / 2;
        if (m - side / 2 < page.y0)
            side = 2 * (m - page.y0);
        if (m + side / 2 > page.y1)
            side = 2 * (page.y1 - m);
        r = {kept, m - side / 2, toward(kept, x, side), m + side / 2};
    } else if (handle == 4 || handle == 8) {
        const int kept = handle == 4 ? s.y0 : s.y1;
        int side = std::abs(y - kept);
        const int m = (s.x0 + s.x1) / 2;
        if (m - side / 2 < page.x0)
            side = 2 * (m - page.x0);
        if (m + side / 2 > page.x1)
            side = 2 * (page.x1 - m);
        r = {m - side / 2, kept, m + side / 2, toward(kept, y, side)};
    }
    return NormalizedDeviceRect(r);
}

void CPDE_DrawingAnnotRectangleAnnotHandler::AddRectOutlineMarks(
    IPDE_App* app, IPDE_PageView* pageView, const IntRect& f)
{
    IPDE_Annot* base = GetBaseAnnotInterface(app);
    if (!base)
        return;
    base->AddDragMarkPoint(pageView, QPoint(f.x0, f.y0), kDragMarkMoveTo, 2);
    for (const QPoint& q :
        {QPoint(f.x1, f.y0), QPoint(f.x1, f.y1), QPoint(f.x0, f.y1), QPoint(f.x0, f.y0)})
        base->AddDragMarkPoint(pageView, q, kDragMarkLineTo, 2);
}

void CPDE_DrawingAnnotRectangleAnnotHandler::drawSelection(
    QPainter* dc, COLORREF color, const IntRect& d, BOOL filled)
{
    DrawRectWithHandles(dc, color, d.x0, d.y0, d.x1, d.y1, filled);
}

QString CPDE_DrawingAnnotRectangleAnnotHandler::undoName(Step step, CPDE_DrawingAnnotFramed* shape)
{
    if (step == Step::Resize)
        return QStringLiteral("Rectangle");
    QString subject;
    shape->GetSubject(&subject);
    return (step == Step::Move ? QStringLiteral("Move") : QStringLiteral("Change")) + subject;
}
