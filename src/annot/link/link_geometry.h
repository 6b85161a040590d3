// Free helpers of the link family: pixel-to-point conversion at the screen's resolution, point
// tests with a small tolerance, clamping to the displayed page and the rubber-band strokes.
#pragma once

#include "host/host_types.h"
#include "pdfcore/geometry.h"

#include <QPoint>
#include <QPointF>

#include <functional>
#include <vector>

class CPDE_Annot;
class IPDE_PageView;
class QPainter;

// Pixels per inch of the screen (x, y). Tests install their own; an empty function restores the
// primary screen's. Answers the previous one.
using LinkScreenResolution = std::function<QPointF()>;
LinkScreenResolution SetLinkScreenResolution(LinkScreenResolution resolution);
QPointF GetLinkScreenResolution();

inline constexpr float kPointUnit = 1.0f / 72.0f;

void PixelsToPoints(int pixels, float* out, float unit);
void PixelsToPointsXY(int px, int py, float* outX, float* outY, float unit);
BOOL IsPointInFloatRect(float px, float py, float left, float right, float bottom, float top);
void DeflatePageRect(
    qx::pdfcore::Rect* out, float left, float right, float bottom, float top, float dx, float dy);
float PointToLineDistance(float px, float py, float x1, float y1, float x2, float y2);
BOOL IsPointInPolygon(float px, float py, const std::vector<QPointF>& points);
float VectorAngleCosine(const QPointF& a, const QPointF& b);
qx::pdfcore::IntRect* ClampRectToPageView(
    qx::pdfcore::IntRect* out, IPDE_PageView* pageView, int left, int top, int right, int bottom);
QPoint* ClampPointToPageView(QPoint* out, IPDE_PageView* pageView, const QPoint* in);
// Colours are COLORREF values (red in the low byte).
void DrawLineWithPen(QPainter* dc, int x1, int y1, int x2, int y2, std::uint32_t color);
// An inverting line: drawing it twice leaves the picture as it was.
void DrawRubberBandLine(QPainter* dc, const QPoint* from, const QPoint* to);
// The link's quadrilateral shifted by (dx, dy), handed to the page window as drag marks (painted
// in its paint pass with the not-xor pen).
void DrawQuadOutlineXor(CPDE_Annot* annot, IPDE_PageView* pageView, int dx, int dy);
