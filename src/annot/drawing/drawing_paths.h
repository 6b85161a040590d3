// Path text of the drawing comments' appearances: the nine line endings, the cloudy outlines of
// an ellipse, a polygon and a rectangle, and small rectangle and vector helpers. Every builder
// replaces `path` with path-construction operators only ("%.3f" numbers) and answers the bounds
// of every point it wrote (also in `box`); an empty path has the zero box. The caller adds
// colours, widths, "h" and the paint operator.
#pragma once

#include "pdfcore/geometry.h"

#include <QByteArray>

#include <vector>

// (a . b) / (|a| |b|).
float VectorAngleCosine(const qx::pdfcore::Point& a, const qx::pdfcore::Point& b);
// Each side moved inwards by dx and dy (negative values grow it), normalised.
qx::pdfcore::Rect InsetFloatRect(const qx::pdfcore::Rect& rect, float dx, float dy);
// The margins in the order left, bottom, right, top; normalised.
qx::pdfcore::Rect InsetFloatRectByMargins(
    const qx::pdfcore::Rect& rect, float left, float bottom, float right, float top);

// Line endings at `end`; `dir` points from the other end of the segment towards `end` (a
// vector shorter than 0.0001 counts as (1, 0)); `size` as the caller computes it.
qx::pdfcore::Rect BuildEndingSquarePath(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point dir, float size);
qx::pdfcore::Rect BuildEndingCirclePath(
    qx::pdfcore::Rect& box, QByteArray& path, const qx::pdfcore::Point& end, float radius);
qx::pdfcore::Rect BuildEndingDiamondPath(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point dir, float size);
qx::pdfcore::Rect BuildEndingOpenArrowPath(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point dir, float size);
qx::pdfcore::Rect BuildEndingClosedArrowPath(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point dir, float size);
qx::pdfcore::Rect BuildEndingButtPath(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point dir, float size);
qx::pdfcore::Rect BuildEndingROpenArrowPath(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point dir, float size);
qx::pdfcore::Rect BuildEndingRClosedArrowPath(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point dir, float size);
qx::pdfcore::Rect BuildEndingSlashPath(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point dir, float size);
// The ending of a line-ending style 1 to 9 (the circle gets half the size as its radius); style
// 0 and unknown styles build nothing.
qx::pdfcore::Rect BuildLineEndingPath(qx::pdfcore::Rect& box, QByteArray& path, int style,
    const qx::pdfcore::Point& end, qx::pdfcore::Point dir, float size);

// Cloudy outlines. `count` is the number of cloud points asked for; the polygon and rectangle
// builders write back the number used. An empty rectangle, under two points or a zero perimeter
// give an empty path and the zero box.
qx::pdfcore::Rect BuildCloudyEllipsePath(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Rect& rect, int count, float rotation);
qx::pdfcore::Rect BuildCloudyPolygonPath(qx::pdfcore::Rect& box, QByteArray& path,
    const std::vector<qx::pdfcore::Point>& vertices, int& count);
qx::pdfcore::Rect BuildCloudyRectPath(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Rect& rect, int& count, float rotation);

// The cloud points of the outlines above: `count` points counter-clockwise on the ellipse from
// its rightmost point; on the rectangle 2 * (count / 2): along the bottom and up the right side,
// then along the top and down the left side. Empty for an empty rectangle or under two points.
std::vector<qx::pdfcore::Point> CloudyEllipsePoints(
    const qx::pdfcore::Rect& rect, int count, float rotation);
std::vector<qx::pdfcore::Point> CloudyRectPoints(
    const qx::pdfcore::Rect& rect, int count, float rotation);
// `count` points spaced evenly along the closed outline from the first vertex; empty under two
// vertices or for a zero perimeter.
std::vector<qx::pdfcore::Point> CloudyPolygonPoints(
    const std::vector<qx::pdfcore::Point>& vertices, int count);
// The main arc of every cloud point without the hooks, each a path of its own ("m", then "c"
// pieces of at most a quarter turn). Coincident neighbours are dropped first.
std::vector<QByteArray> BuildCloudMainArcPaths(const std::vector<qx::pdfcore::Point>& points);
