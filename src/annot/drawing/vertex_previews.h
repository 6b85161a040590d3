// Feedback of the polygon and polyline comments and their tools: the XOR outline of a shape
// shifted by a drag offset on the page window, and the cloud rubber band of the polygon tool;
// also the stroking of cloud arcs that the frame tools' cloud previews share.
#pragma once

#include "pdfcore/geometry.h"

#include <QByteArray>
#include <QPen>
#include <QPoint>

#include <cstdint>

#include <vector>

using COLORREF = std::uint32_t;

class CPDE_DrawingAnnotPolygon;
class CPDE_DrawingAnnotPolyLine;
class CPDE_DrawingAnnotVertexShape;
class IPDE_PageView;
class QPainter;
struct PDE_DrawingToolDefaults;
class QPointF;

// The open outline through the polyline's vertices in device pixels, shifted by (dx, dy), as XOR
// segments in the feedback colour of its colour. Drawing it again takes it away.
void DrawXorPolylineOffset(
    CPDE_DrawingAnnotPolyLine* annot, IPDE_PageView* pageView, int dx, int dy);
// The same, closed back to the first vertex.
void DrawXorPolygonOffset(CPDE_DrawingAnnotPolygon* annot, IPDE_PageView* pageView, int dx, int dy);
// Either of the two by the shape's kind.
void DrawXorShapeOffset(
    CPDE_DrawingAnnotVertexShape* annot, IPDE_PageView* pageView, int dx, int dy);

// The main arcs of a cloud around the page-space vertices (8 per vertex at intensity 2, else
// 16), each stroked on its own in the opaque colour with the line width in pixels. Nothing under
// two vertices.
void DrawCloudPreview(QPainter* dc, const std::vector<qx::pdfcore::Point>& vertices,
    IPDE_PageView* pageView, COLORREF color, int width, int intensity);
// Strokes page-space arc paths ("m", then "c" pieces) mapped to the view's device pixels.
void StrokeCloudArcs(
    QPainter* dc, IPDE_PageView* pageView, const std::vector<QByteArray>& arcs, const QPen& pen);
// The outline of line-ending style 1 to 9 at a device point, pointing along `direction`, `size`
// pixels large (the shapes of the appearance endings), stroked with the pen.
void StrokeLineEndingPreview(QPainter* dc, int style, const QPoint& at, const QPointF& direction,
    float size, const QPen& pen);

// The rubber band of the vertex tools: every segment between consecutive device points stroked
// on its own, opaque, zoom * 1.1111 * thickness wide; dashed for border type 2 (the first one or
// two pairs of the pattern, dash * zoom + 2 and gap * zoom + 1 px). Answers the pen.
QPen StrokeRubberBandSegments(QPainter* dc, const std::vector<QPoint>& device, float zoom,
    const PDE_DrawingToolDefaults& defaults);
