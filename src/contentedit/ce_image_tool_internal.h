// Helpers shared by the image-object tool's source files.
#pragma once

#include "pdfcore/geometry.h"

#include <QPoint>
#include <QRect>

class IPDE_PageView;
class IPDE_PEDocument;

namespace qx::pdfcore {
class PageObject;
class PageObjectList;
}  // namespace qx::pdfcore

namespace qx::contentedit::image {

bool CtrlHeld();
bool ShiftHeld();
bool AltHeld();
QRect ToQRect(const qx::pdfcore::IntRect& r);
bool Contains(const qx::pdfcore::IntRect& r, const QPoint& p);
qx::pdfcore::IntRect Grown(const qx::pdfcore::IntRect& r, int by);
qx::pdfcore::Rect Normalized(qx::pdfcore::Rect r);
qx::pdfcore::IntRect PageRect(IPDE_PageView* pv);
qx::pdfcore::IntRect DeviceRect(IPDE_PageView* pv, const qx::pdfcore::Rect& page);
qx::pdfcore::Rect PageRectOf(IPDE_PageView* pv, const qx::pdfcore::IntRect& device);
qx::pdfcore::Point PagePoint(IPDE_PageView* pv, const QPoint& p);
QPoint DevicePoint(IPDE_PageView* pv, const qx::pdfcore::Point& p);
void Repaint(IPDE_PageView* pv, const qx::pdfcore::IntRect& r);
// Invalidates the page view's document view and repaints the rectangle.
void InvalidateView(IPDE_PageView* pv, const qx::pdfcore::IntRect& r);
IPDE_PEDocument* DocumentOf(IPDE_PageView* pv);
qx::pdfcore::PageObjectList* ObjectsOf(IPDE_PageView* pv);
// A text object whose text matrix has neither rotation nor skew.
bool UprightText(const qx::pdfcore::PageObject* object);
// The drag direction a crop handle drives.
int CropDirection(int handle);
// The handle and opposite points of a drag direction on a frame.
void HandlePoints(const qx::pdfcore::IntRect& f, int direction, QPoint& handle, QPoint& opposite);

}  // namespace qx::contentedit::image
