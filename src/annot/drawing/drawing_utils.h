// Free helpers of the drawing comments: keeping a dragged point on the page, segment tests, vector
// arithmetic, the rubber-band colour, measurement scale ratios, marquee selection of one subtype,
// the opacity state of generated appearances, device rectangles and repaints, and the small steps
// the tools and handlers share (cursor, drag marks, dates, pop-up anchors).
//
// Device rectangles are qx::pdfcore::IntRect (x0 left, y0 top, x1 right, y1 bottom); page points
// are qx::pdfcore::Point.
#pragma once

#include "host/host_types.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <cstdint>

#include <vector>

using COLORREF = std::uint32_t;

class CPDE_Annot;
class CPDE_DateTime;
class CPDE_MarkupAnnot;
class CPDE_MarkupAnnotPopup;
class IPDE_App;
class IPDE_PEPage;
class IPDE_PageView;

// Moves `p` back inside the page rectangle `page` when the segment a-b crosses one of its edges:
// 5 * scale pixels inside (tools pass 1 for clicks and the zoom for moves).
void KeepPointInsidePage(
    const QPoint& a, const QPoint& b, const qx::pdfcore::IntRect& page, QPoint* p, float scale);
// Whether the segments a-b and c-d meet; touching and collinear overlapping segments do.
BOOL SegmentsIntersect(int ax, int ay, int bx, int by, int cx, int cy, int dx, int dy);
// The z part of (a - o) x (b - o), from integers.
double CrossProductZ(int ax, int ay, int bx, int by, int ox, int oy);
void NormalizeVector(qx::pdfcore::Point* v);
// `in` turned counter-clockwise (page space) by `angle` radians, into `out`; answers `out`.
qx::pdfcore::Point* RotateVector(
    qx::pdfcore::Point* out, const qx::pdfcore::Point& in, float angle);
// The colour drawn by rubber bands and outlines: each byte XORed with 0xAA.
void XorPreviewColor(COLORREF* color);
// Reads a scale ratio such as "1 in = 2.54 cm": the two numbers and the number of units of the
// first number's unit per inch. Outputs not set here keep the caller's values.
void ParseMeasureRatio(const QString& ratio, float* first, float* second, float* factor);
// Selects every annotation of the page view's page whose "Subtype" is `subtype` and whose device
// rectangle meets `rect`; the first one found also gets the focus.
void SelectAnnotsInDeviceRect(
    IPDE_PageView* pageView, const QByteArray& subtype, const qx::pdfcore::IntRect& rect);
// Gives the normal appearance of `annotDict` the graphics state "QEL" with that opacity.
void AddAppearanceOpacityState(float opacity, const qx::pdfcore::Object& annotDict);
// Repaints the rectangle grown by 5 px on the page view's window.
void InvalidatePaddedRect(IPDE_PageView* pageView, const qx::pdfcore::IntRect& rect);
// Repaints the device box of the vertices grown by 5 px.
void InvalidateVerticesRect(
    IPDE_PageView* pageView, const std::vector<qx::pdfcore::Point>& vertices);

// Device rectangles.
qx::pdfcore::IntRect GrownRect(const qx::pdfcore::IntRect& rect, int d);
// The corners swapped where needed so that x0 <= x1 and y0 <= y1.
qx::pdfcore::IntRect NormalizedDeviceRect(qx::pdfcore::IntRect rect);
qx::pdfcore::IntRect UnitedDeviceRect(const qx::pdfcore::IntRect& a, const qx::pdfcore::IntRect& b);
// The box of the two points.
qx::pdfcore::IntRect DeviceBoxOf(const QPoint& a, const QPoint& b);
// How far the centre of `to` lies from the centre of `from`.
QPoint CentreOffset(const qx::pdfcore::IntRect& from, const qx::pdfcore::IntRect& to);
// Repaints the rectangle, as it stands, grown by `pad` px on the page view's window.
void RepaintDeviceRect(IPDE_PageView* pageView, const qx::pdfcore::IntRect& rect, int pad = 0);
// Repaints the device rectangle of the view in the other views of `page`.
void InvalidateDeviceRectInOtherViews(
    IPDE_PageView* pageView, IPDE_PEPage* page, const qx::pdfcore::IntRect& rect);
// Whether the device point lies on the page view's page rectangle, edges included.
bool DevicePointOnPage(IPDE_PageView* pageView, const QPoint& point);
// The point of the page of `to` under the spot where `from` shows the page point `p`, kept in
// fractions of a pixel so that a shape mapped point by point keeps its form.
qx::pdfcore::Point MapPagePointBetweenViews(
    IPDE_PageView* from, IPDE_PageView* to, const qx::pdfcore::Point& p);

// The page view's window takes the base annotation cursor `kind`.
void SetAnnotCursor(IPDE_App* app, IPDE_PageView* pageView, int kind);
void ClearAnnotDragMarks(IPDE_App* app);
// The comment's modification date; now when it has none.
CPDE_DateTime ModificationDateOf(CPDE_MarkupAnnot* annot);
// Places the pop-up note at the comment's centre.
void AnchorNoteAtCenter(CPDE_MarkupAnnot* annot, CPDE_MarkupAnnotPopup* popup);
// Repaints the annotation in the other views of its page.
void RepaintAnnotInOtherViews(CPDE_Annot* annot);
