// The algorithms of the document-view facade that need no window.
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/geometry.h"

#include <QImage>

#include <utility>
#include <vector>

class IPDE_PageView;
class IReader_RegistryManager;

namespace qx::view {

// A page view with its layout cell in client pixels.
using PageCell = std::pair<IPDE_PageView*, qx::pdfcore::IntRect>;

// The hint when its cell holds the point (or meets the rectangle), else the first cell that does,
// else the cell whose centre is nearest, the later one on a tie. Null only without cells.
IPDE_PageView* FindPageViewByRect(
    const std::vector<PageCell>& cells, qx::pdfcore::IntRect rect, IPDE_PageView* hint);

// The zoom that shows a device rectangle in a client area: current × min(cw / w, ch / h);
// 0 when it would exceed 64 or the rectangle has no extent.
double ZoomForRect(
    double currentZoom, int clientWidth, int clientHeight, const qx::pdfcore::IntRect& rect);

// Snapshot resolution: the fixed dpi (scale 1) when UseFixedSnapShotDpi is set, else the
// screen resolution with the zoom as scale.
struct SnapshotResolution {
    int dpiX = 96;
    int dpiY = 96;
    double scale = 1.0;
};
SnapshotResolution ReadSnapshotResolution(
    IReader_RegistryManager* registry, int screenDpiX, int screenDpiY, double zoom);

// Renders the page rectangle (page space) of a page at a resolution and view rotation, page
// content on white; a null image for an empty rectangle or size.
QImage RenderSnapshot(const qx::pdfcore::Document& doc, int pageIndex,
    const qx::pdfcore::Rect& rect, const SnapshotResolution& res, int rotation);

}  // namespace qx::view
