// Geometry of free-text callouts: where the knee and end of the leader line go, fitting and
// uniting rectangles, and the line ending at the start point. Rectangles are x0 left, x1 right,
// y0 bottom, y1 top.
#pragma once

#include "pdfcore/geometry.h"

#include <QByteArray>
#include <QPoint>

// Knee and end on the side of the text rectangle `text` that faces `start`, `offset` away.
void ComputeCalloutElbow(const qx::pdfcore::Point& start, const qx::pdfcore::Rect& text,
    qx::pdfcore::Point* knee, qx::pdfcore::Point* end, float offset);
void ClampFloatPoint(
    qx::pdfcore::Point* out, const qx::pdfcore::Rect& bounds, const qx::pdfcore::Point& point);
// `rect` shifted inside `bounds` keeping its size; clipped on the offending edges when it is
// larger than the bounds or `clip` is set.
void FitFloatRectInside(qx::pdfcore::Rect* out, const qx::pdfcore::Rect& bounds,
    const qx::pdfcore::Rect& rect, bool clip);
// `a` widened to include `b` (empty rectangles included).
void UnionFloatRect(qx::pdfcore::Rect* out, const qx::pdfcore::Rect& a, const qx::pdfcore::Rect& b);
// `rect` grown by `amount` on every side, whatever its size.
qx::pdfcore::Rect GrowFloatRect(const qx::pdfcore::Rect& rect, float amount);
// Appends the ending of `style` (1 to 9; size 6w, a circle 3w) at `point` pointing along
// `direction` to `path`; `bounds` is its box, the point itself when the ending is empty.
void BuildCalloutLineEnding(qx::pdfcore::Rect* bounds, QByteArray* path,
    const qx::pdfcore::Point& point, const qx::pdfcore::Point& direction, int style, float width);
// Arcs of a cloudy border along `rect`: at least 2, even.
int CloudArcCount(const qx::pdfcore::Rect& rect, int intensity);

// ---- Window pixels (y down: y0 top, y1 bottom) ----
// The point held inside `bounds`, edges included.
QPoint ClampPointToRect(const qx::pdfcore::IntRect& bounds, const QPoint& point);
// `rect` normalised and shifted, keeping its size, so that its left and top (else its right and
// bottom) lie inside `bounds`.
qx::pdfcore::IntRect ClampRectInside(
    const qx::pdfcore::IntRect& bounds, const qx::pdfcore::IntRect& rect);
// The normalised rectangle of two points, one pixel wider on each side when they share x.
qx::pdfcore::IntRect MakeDeviceRect(int x1, int y1, int x2, int y2);

// ---- Page space ----
// Edges included.
bool FloatRectContainsPoint(const qx::pdfcore::Point& point, const qx::pdfcore::Rect& rect);
// The distance from `p` to the line through `a` and `b` (to `a` when they coincide).
float DistanceToSegmentLine(
    const qx::pdfcore::Point& p, const qx::pdfcore::Point& a, const qx::pdfcore::Point& b);
