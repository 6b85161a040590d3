// The record behind one previewed page of the page-design dialogs: the page laid out in a window
// rectangle, its content rendered once into a bitmap (without the objects a filter refuses), its
// annotations drawn as for printing, and the matrices that map page space onto the preview.
#pragma once

#include "pdfcore/bitmap.h"
#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/render.h"

#include <QRect>

#include <memory>

class CPE_CoreAnnotList;
class CPE_CorePage;
class IPDE_PDShowElementFilter;
class IPDE_PEDocument;
class QPainter;

namespace qx::pagedesign {

// Page space to the device rectangle (x, y, w, h) for a page of box `box` turned by `rotate`
// degrees clockwise (multiples of 90), y growing downwards: the turned box fills the rectangle.
qx::pdfcore::Matrix DisplayMatrix(
    const qx::pdfcore::Rect& box, int rotate, int x, int y, int w, int h);

}  // namespace qx::pagedesign

class CPDE_PDPreviewPage {
public:
    // The page of that index of a core document, loaded by the record; no page without one.
    CPDE_PDPreviewPage(int pageIndex, const qx::pdfcore::Document& document);
    // The core page of the open document's page, not owned.
    CPDE_PDPreviewPage(int pageIndex, IPDE_PEDocument* document);
    ~CPDE_PDPreviewPage();
    CPDE_PDPreviewPage(const CPDE_PDPreviewPage&) = delete;
    CPDE_PDPreviewPage& operator=(const CPDE_PDPreviewPage&) = delete;

    // Lays the page out in `rect` (written back), renders its content and collects its
    // annotations; true when a bitmap was made. With `fit` the page is centred inside the
    // rectangle, else it takes the rectangle's width from its top.
    bool Layout(QRect& rect, const qx::pdfcore::RenderOptions& options,
        IPDE_PDShowElementFilter* filter, bool fit);
    // The annotations at the laid-out place; nothing before a layout.
    void DrawAnnots(QPainter* device);
    // The page bitmap at the laid-out place, stretched under the extra matrix when one is set.
    void DrawPage(QPainter* device);
    void SetExtraMatrix(const qx::pdfcore::Matrix* matrix);
    // Page space to the device: laid out, or in the unturned page space of a turned page.
    qx::pdfcore::Matrix GetPageMatrix(bool laidOut) const;

    int GetPageIndex() const { return m_pageIndex; }
    QRect GetRect() const
    {
        return QRect(QPoint(m_left, m_top), QPoint(m_right - 1, m_bottom - 1));
    }
    const qx::pdfcore::Matrix& GetDisplayMatrix() const { return m_displayMatrix; }
    bool HasPage() const { return m_page != nullptr; }
    const CPE_CorePage* GetCorePage() const { return m_page; }
    const qx::pdfcore::Bitmap& GetBitmap() const { return m_bitmap; }

private:
    qx::pdfcore::Rect pageBox() const;
    int pageRotation() const;
    bool renderContent(const qx::pdfcore::RenderOptions& options, IPDE_PDShowElementFilter* filter);
    void collectAnnots(const qx::pdfcore::RenderOptions& options, IPDE_PDShowElementFilter* filter);

    int m_pageIndex;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    CPE_CorePage* m_page = nullptr;
    qx::pdfcore::Bitmap m_bitmap;
    qx::pdfcore::Matrix m_displayMatrix;
    CPE_CoreAnnotList* m_annots = nullptr;
    // The annotations drawn over transparent pixels of the laid-out size.
    qx::pdfcore::Bitmap* m_annotContext = nullptr;
    qx::pdfcore::Matrix* m_extraMatrix = nullptr;
    int m_ownsPage = 0;
};
