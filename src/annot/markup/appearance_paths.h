// Path text for annotation appearance streams: ellipses, turned rectangles, elliptic arcs, cloudy
// borders and the line-ending shapes. Each builder replaces `path` with its operators ("%.3f"
// numbers, every operator ending in a line feed) and sets `box` to the bounds of every point it
// wrote, control points included. Rectangles are x0 left, x1 right, y0 bottom, y1 top.
#pragma once

#include "pdfcore/geometry.h"

#include <QByteArray>

#include <vector>

struct CMKA_2DPoint {
    float x = 0;
    float y = 0;
};
using CMKA_Path = std::vector<CMKA_2DPoint>;

// Line-ending style codes; 0 is no ending.
enum PDE_LineEndingStyle {
    kLineEndingNone = 0,
    kLineEndingSquare = 1,
    kLineEndingCircle = 2,
    kLineEndingDiamond = 3,
    kLineEndingOpenArrow = 4,
    kLineEndingClosedArrow = 5,
    kLineEndingButt = 6,
    kLineEndingROpenArrow = 7,
    kLineEndingRClosedArrow = 8,
    kLineEndingSlash = 9,
};

// The ellipse inscribed in `rect`, turned by `angle` radians about its centre: a move and four
// curves. An empty rectangle gives an empty path and a zero box.
void BuildEllipsePath(
    qx::pdfcore::Rect& box, QByteArray& path, const qx::pdfcore::Rect& rect, float angle);
// `rect` turned by `angle` about its centre: a move and four lines, closing at the first corner.
void BuildRotatedRectPath(
    qx::pdfcore::Rect& box, QByteArray& path, const qx::pdfcore::Rect& rect, float angle);
// The arc of the ellipse inscribed in `rect` from angle `start` to `end`, one curve per quarter
// turn; `moveFirst` begins with a move to the start point. Nothing for a sweep of 0.0001 or less.
void BuildEllipticArcPath(qx::pdfcore::Rect& box, QByteArray& path, const qx::pdfcore::Rect& rect,
    float start, float end, bool moveFirst);
// The scallops of a cloud through `points` (a closed outline): per point a main arc on the circle
// around it, then a hook into the next point's circle; radius 0.625 times the longest distance
// between neighbours. Neighbours that coincide are dropped first; under two distinct points the
// path is empty and the box zero. Otherwise the box is `startBox` united with the main arcs'.
// Answers the number of points used.
int BuildCloudArcsPath(qx::pdfcore::Rect& box, QByteArray& path, const CMKA_Path& points,
    const qx::pdfcore::Rect& startBox);
// A border of small arcs along `rect`; `count` is the wanted number of arcs and is overwritten with
// the number of arc centres used. Below 2 arcs, or for an empty rectangle, the path is empty and
// the box is `rect`.
void BuildCloudyBorderPath(qx::pdfcore::Rect& box, QByteArray& path, const qx::pdfcore::Rect& rect,
    int& count, float angle);

// Line endings at `end`. `dir` points along the line towards the end; a vector shorter than
// 0.0001 counts as (1, 0). The arrows, the butt and the slash overwrite `dir` with the vector
// they were built from.
void BuildLineEndingSquare(qx::pdfcore::Rect& box, QByteArray& path, const qx::pdfcore::Point& end,
    qx::pdfcore::Point* dir, float size);
void BuildLineEndingCircle(
    qx::pdfcore::Rect& box, QByteArray& path, const qx::pdfcore::Point& end, float size);
void BuildLineEndingDiamond(qx::pdfcore::Rect& box, QByteArray& path, const qx::pdfcore::Point& end,
    qx::pdfcore::Point* dir, float size);
void BuildLineEndingOpenArrow(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point* dir, float size);
void BuildLineEndingClosedArrow(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point* dir, float size);
void BuildLineEndingButt(qx::pdfcore::Rect& box, QByteArray& path, const qx::pdfcore::Point& end,
    qx::pdfcore::Point* dir, float size);
void BuildLineEndingROpenArrow(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point* dir, float size);
void BuildLineEndingRClosedArrow(qx::pdfcore::Rect& box, QByteArray& path,
    const qx::pdfcore::Point& end, qx::pdfcore::Point* dir, float size);
void BuildLineEndingSlash(qx::pdfcore::Rect& box, QByteArray& path, const qx::pdfcore::Point& end,
    qx::pdfcore::Point* dir, float size);
