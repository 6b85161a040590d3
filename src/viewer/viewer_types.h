// What a page viewer reads of a document, what it tells its owner, its display settings and
// its render options.
#pragma once

#include <cstdint>

#include <QImage>

#include "host/host_types.h"
#include "host/viewer_content_provider.h"
#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

class IPDE_ToRenderPage;

// The display settings of one viewer, shared by the viewer and its layout.
struct ViewerDisplaySettings {
    int rotation = 0;       // quarter turns, 0 to 3
    int zoomMode = 4;       // 1 custom, 2 actual size, 3 fit page, 4 fit width, 5 fit height,
                            // 6 fit a given size, 7 fit visible content
    int layoutMode = 1;     // 0 single page, 1 continuous, 2 facing, 3 continuous facing
    int columns = 2;        // pages per row in the two-up modes
    int replaceColors = 0;  // page background in the render options' background colour
    int hSpacing = 8;
    int vSpacing = 8;
    int hMargin = 0;
    int vMargin = 0;
    int fitGap = 8;            // pixels between columns for fit page and fit width
    int transparencyGrid = 0;  // page background as a grey checkerboard
    int twoUp = 0;             // derived: layout mode 2 or 3
    int reverseOrder = 0;
    double zoom = 1.0;
    double maxZoom = 64.0;
    double minZoom = 0.08;
    int coverPage = 0;
    int renderAnnots = 0;
};

// Colour modes of the render options (with replaced page colours).
inline constexpr int kColorModeNormal = 0;
inline constexpr int kColorModeGray = 1;      // grey levels from the foreground to the background
inline constexpr int kColorModeTwoColor = 2;  // black and white become foreground and background

// Render option flags.
inline constexpr std::uint32_t kRenderClearType = 0x1;   // no counterpart: text is grey-smoothed
inline constexpr std::uint32_t kRenderThinLine = 0x800;  // strokes one pixel wide
inline constexpr std::uint32_t kRenderNoTextSmooth = 0x10000000;
inline constexpr std::uint32_t kRenderNoPathSmooth = 0x20000000;
inline constexpr std::uint32_t kRenderLimitedImageCache = 0x80000000;

// Render options of a viewer; owners change them in place. The image cache limit is the PDF
// core's, shared by all documents (kImageCacheLimit).
struct ViewerRenderOptions {
    int colorMode = 0;                   // normal
    std::uint32_t backColor = 0xFFFFFF;  // 0xRRGGBB
    std::uint32_t foreColor = 0x000000;
    std::uint32_t flags = 0x80000041;
    std::int64_t imageCacheLimit = 300000000;
};

// What a viewer tells its owner (not owned by the viewer).
class IPDE_ViewerEventHandler {
public:
    virtual ~IPDE_ViewerEventHandler() = default;
    virtual void OnBeginRenderStep(QImage* bitmap) { (void)bitmap; }
    virtual void OnEndRenderStep(QImage* bitmap) { (void)bitmap; }
    virtual void OnBitmapCreated(QImage* bitmap) { (void)bitmap; }
    virtual void OnDrawPageBackground(QImage* bitmap, IPDE_ToRenderPage* page)
    {
        (void)bitmap;
        (void)page;
    }
    virtual void OnPageVisibility(IPDE_ToRenderPage* page, BOOL visible)
    {
        (void)page;
        (void)visible;
    }
    virtual void OnCurrentPageFound(IPDE_ToRenderPage* page) { (void)page; }
    virtual void OnPagesQueued() {}
    virtual void OnRenderingFinished() {}
    virtual void Reserved() {}
    virtual void OnFitZoomChanged(int pageIndex) { (void)pageIndex; }
    virtual void OnCurrentPageChanged(int pageIndex) { (void)pageIndex; }
    // A page was drawn from part of its content only (`message`: why); comes at each
    // rendering of that page.
    virtual void OnPageReadInPart(int pageIndex, const QString& message)
    {
        (void)pageIndex;
        (void)message;
    }
};

// One page as the viewer holds it.
class IPDE_ToRenderPage {
public:
    virtual ~IPDE_ToRenderPage() = default;
    // The page rectangle in client pixels, asked again from the layout when refresh is set.
    virtual void GetPageRect(qx::pdfcore::IntRect& out, BOOL refresh) = 0;
    virtual BOOL IsVisible() = 0;
    virtual int GetPageIndex() = 0;
    virtual void GetCellRect(qx::pdfcore::IntRect& out) = 0;
};

namespace qx::viewer {

// A content provider over a plain PDF-core document: every page has its dictionary.
class DocumentContentProvider : public IPDE_ViewerContentProvider {
public:
    explicit DocumentContentProvider(qx::pdfcore::Document document);
    qx::pdfcore::Document GetDocument() override { return m_document; }
    qx::pdfcore::Object GetPage(int index) override;

private:
    qx::pdfcore::Document m_document;
};

}  // namespace qx::viewer
