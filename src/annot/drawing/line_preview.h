// The rubber band of the line and arrow tools: the dragged segment in the tool's width, dash and
// colour, with its two line endings built in device pixels around the end points.
#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QString>

#include <cstdint>

#include <vector>

using COLORREF = std::uint32_t;

class IPDE_App;
class IPDE_PageView;
class IReader_RegistryManager;
class QPainter;
class QPen;

// The paths of the start and end endings (styles 1 to 9; others give an empty path) of the
// device segment p0-p1 at zoom `zoom`: [0] the start, [1] the end. `borderStyle` 1 closes the
// square and the closed arrows once more.
std::vector<QPainterPath> LineEndingPreviewPaths(int borderStyle, int startStyle, int endStyle,
    int thickness, const QPoint& p0, const QPoint& p1, float zoom);
// Strokes both endings on `device` with the caller's pen in the opaque colour.
void BuildLineEndingPreviewPath(QPainter* device, const QPen& pen, int borderStyle, int startStyle,
    int endStyle, int thickness, COLORREF color, const QPoint& p0, const QPoint& p1,
    IPDE_PageView* pageView);
// The segment (x1, y1)-(x2, y2) for border styles 1 and 2 (dashes from the section's
// "DashPattern"), and its endings when either is set, whatever the border style.
void DrawLineToolPreview(IReader_RegistryManager* store, IPDE_App* app, QPainter* dc,
    int borderStyle, int startStyle, int endStyle, int thickness, COLORREF color, int x1, int y1,
    int x2, int y2, IPDE_PageView* pageView, const QString& section);
