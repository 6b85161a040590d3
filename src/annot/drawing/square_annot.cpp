#include "annot/drawing/square_annot.h"

#include "annot/drawing/drawing_paths.h"
#include "pdfcore/number_format.h"

namespace {

QByteArray num(double v)
{
    return QByteArray(qx::pdfcore::formatReal(v, 3, false).c_str());
}

}  // namespace

QString CPDE_DrawingAnnotSquare::GetToolSection() const
{
    return QString::fromUtf16(kSquareToolSection);
}

QByteArray CPDE_DrawingAnnotSquare::shapePath(const Rect& r)
{
    return num(r.x0) + ' ' + num(r.y0) + ' ' + num(r.x1 - r.x0) + ' ' + num(r.y1 - r.y0) + " re ";
}

QByteArray CPDE_DrawingAnnotSquare::cloudPath(const Rect& drawn, int count, Rect* box)
{
    QByteArray path;
    BuildCloudyRectPath(*box, path, drawn, count, 0);
    return path;
}
