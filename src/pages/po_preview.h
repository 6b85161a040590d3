// The page preview of the page-organizer dialogs and two document routines used across the
// organizer: the effective box of a page and the test for embedded files.
#pragma once

#include "pages/po_dlg.h"
#include "pdfcore/geometry.h"

#include <QImage>

#include <memory>

class QPainter;

namespace qx::pdfcore {
class Object;
}

// Reads a rectangle array [l b r t] (normalised); false unless it holds four numbers.
bool ReadBoxArray(const qx::pdfcore::Object& value, qx::pdfcore::Rect& out);

// The box of a page as the organizer uses it, in default units times UserUnit. type: 0 crop
// box, 1 ArtBox, 2 TrimBox, 3 BleedBox, 4 media box. MediaBox and CropBox are read inherited;
// an empty one becomes the other, and a page with neither takes the page's unrotated size.
// `cropOverride` (may be null) stands for the page's CropBox.
void GetEffectivePageBox(qx::pdfcore::Rect& out, const qx::pdfcore::Object& page, int type,
    const qx::pdfcore::Document& doc, const qx::pdfcore::Rect* cropOverride);

// 1 when the catalog's EmbeddedFiles name tree has a non-empty Names array of its own.
BOOL HasEmbeddedFiles(const qx::pdfcore::Document& doc);

// One page of a document, rendered once per page change into a bitmap that fits the preview
// box, and painted from those pixels.
class CPDE_POPreviewer {
public:
    // The box in the preview control's client pixels; previews the active document.
    CPDE_POPreviewer(IPDE_App* app, int left, int top, int right, int bottom);
    virtual ~CPDE_POPreviewer();
    CPDE_POPreviewer(const CPDE_POPreviewer&) = delete;
    CPDE_POPreviewer& operator=(const CPDE_POPreviewer&) = delete;

    // Paints the box: the background colour (pixel (1, 1) of `background`), the page and, with
    // `outline` 1, the box's outline.
    virtual void Paint(QPainter& target, const QImage& background, BOOL outline);

    // 1-based; only for a PDF.
    void SetPreviewPage(int page);
    void RenderPreviewPage(int page);
    // page: x0 left, y0 bottom, x1 right, y1 top, as displayed. Sets the fitted rectangle
    // (box pixels, y down); the scale.
    float FitPreviewRect(const qx::pdfcore::IntRect& page);

    // A separate source file to preview in place of the active document (owned).
    void SetSourceDocument(std::unique_ptr<qx::pdfcore::Document> parser);

    const FileInfo& GetFileInfo() const { return m_file; }
    const QImage& GetBitmap() const { return m_bitmap; }
    qx::pdfcore::IntRect GetFittedRect() const { return m_fitted; }
    qx::pdfcore::IntRect GetBox() const { return m_box; }
    const qx::pdfcore::Matrix& GetDisplayMatrix() const { return m_matrix; }
    int GetPage() const { return m_page; }
    int GetRenderedPage() const { return m_renderedPage; }

protected:
    IPDE_App* m_app;
    FileInfo m_file;
    qx::pdfcore::Document* m_doc = nullptr;  // borrowed unless it is m_parser's
    int m_page = 1;
    qx::pdfcore::Matrix m_matrix;
    QImage m_bitmap;
    std::unique_ptr<qx::pdfcore::Document> m_parser;
    qx::pdfcore::IntRect m_box;
    qx::pdfcore::IntRect m_fitted;
    int m_renderedPage = 0;
};
