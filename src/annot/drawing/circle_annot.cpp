/*
 * Supplies the ellipse and cloud outlines as content bytes, leaving the geometry to the shared
 * path builders.
 */
#include "annot/drawing/circle_annot.h"

#include "annot/drawing/drawing_paths.h"
#include "annot/markup/appearance_paths.h"

QString CPDE_DrawingAnnotCircle::GetToolSection() const
{
    return QString::fromUtf16(kCircleToolSection);
}

QByteArray CPDE_DrawingAnnotCircle::GetEllipsePath(
    float left, float right, float bottom, float top, float rotation)
{
    QByteArray path;
    Rect box;
    BuildEllipsePath(box, path, Rect {left, bottom, right, top}, rotation);
    return path;
}

// Goes through the virtual GetEllipsePath, so an override there changes this shape too; the
// arguments run left, right, bottom, top, not in Rect's order.
QByteArray CPDE_DrawingAnnotCircle::shapePath(const Rect& r)
{
    return GetEllipsePath(r.x0, r.x1, r.y0, r.y1, 0);
}

QByteArray CPDE_DrawingAnnotCircle::cloudPath(const Rect& drawn, int count, Rect* box)
{
    QByteArray path;
    BuildCloudyEllipsePath(*box, path, drawn, count, 0);
    return path;
}
