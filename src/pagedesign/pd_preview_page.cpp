/*
 * Lays one page out in a window rectangle and keeps two pictures of it, the content and the
 * annotations, for later painting. Layout comes first: it fixes the device edges and the display
 * matrix, and both pictures are drawn with that matrix at the laid-out size. DrawPage and
 * DrawAnnots then only paint what is held and do nothing until a layout has made it. The core page
 * is either loaded and owned by the record or borrowed from the open document.
 */
#include "pagedesign/pd_preview_page.h"

#include "document/core_annot.h"
#include "host/pe_document.h"
#include "pagedesign/pd_module.h"
#include "pdfcore/appearance.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/context.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/render_usage.h"

#include <QPainter>

#include <cmath>
#include <vector>

using qx::pdfcore::Bitmap;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace qx::pagedesign {

// The rotation is brought into 0 to 270 first, so -90 and 270 choose the same case. Without a turn
// the y factor is negative, since page y grows upwards: a box of 200 by 100 at the origin shown in
// a 400 by 200 rectangle at (0, 0) takes the page point (0, 0) to (0, 200).
Matrix DisplayMatrix(const Rect& box, int rotate, int x, int y, int w, int h)
{
    const float bw = box.width(), bh = box.height();
    if (!(bw > 0) || !(bh > 0))
        return {};
    const float fw = float(w), fh = float(h);
    switch (((rotate % 360) + 360) % 360 / 90) {
    case 1:
        return {0, fh / bw, fw / bh, 0, float(x) - box.y0 * fw / bh, float(y) - box.x0 * fh / bw};
    case 2:
        return {
            -fw / bw, 0, 0, fh / bh, float(x) + fw + box.x0 * fw / bw, float(y) - box.y0 * fh / bh};
    case 3:
        return {0, -fh / bw, -fw / bh, 0, float(x) + fw + box.y0 * fw / bh,
            float(y) + fh + box.x0 * fh / bw};
    default:
        return {
            fw / bw, 0, 0, -fh / bh, float(x) - box.x0 * fw / bw, float(y) + fh + box.y0 * fh / bh};
    }
}

}  // namespace qx::pagedesign

namespace {

// The Hidden bit of an annotation's /F flags.
constexpr int kAnnotFlagHidden = 2;

}  // namespace

CPDE_PDPreviewPage::CPDE_PDPreviewPage(int pageIndex, const qx::pdfcore::Document& document)
    : m_pageIndex(pageIndex)
{
    // A failed load ends with a null m_page instead of an exception, so HasPage tells the caller
    // whether there is anything to show.
    try {
        if (pageIndex < 0 || pageIndex >= document.pageCount())
            return;
        const Object dict = qx::pdfcore::pageDictionary(document, pageIndex);
        if (!dict.isDictionary())
            return;
        m_page = new CPE_CorePage(document, pageIndex, dict);
        m_ownsPage = 1;
    } catch (const qx::pdfcore::PdfError&) {
        m_page = nullptr;
    }
}

CPDE_PDPreviewPage::CPDE_PDPreviewPage(int pageIndex, IPDE_PEDocument* document)
    : m_pageIndex(pageIndex)
{
    // m_ownsPage stays 0 here, so the document's page must outlive this record.
    IPDE_PEPage* page = document ? document->GetPage(pageIndex) : nullptr;
    m_page = page ? page->GetPDFPage() : nullptr;
}

CPDE_PDPreviewPage::~CPDE_PDPreviewPage()
{
    // The annotation list was built from the page, so it goes before the page does.
    delete m_annots;
    delete m_annotContext;
    delete m_extraMatrix;
    if (m_ownsPage)
        delete m_page;
}

Rect CPDE_PDPreviewPage::pageBox() const
{
    try {
        return qx::pdfcore::pageBoxOf(m_page->dictionary(), qx::pdfcore::PageBox::Crop);
    } catch (const qx::pdfcore::PdfError&) {
        return {};
    }
}

int CPDE_PDPreviewPage::pageRotation() const
{
    try {
        return qx::pdfcore::pageRotationOf(m_page->dictionary());
    } catch (const qx::pdfcore::PdfError&) {
        return 0;
    }
}

bool CPDE_PDPreviewPage::Layout(QRect& rect, const qx::pdfcore::RenderOptions& options,
    IPDE_PDShowElementFilter* filter, bool fit)
{
    if (!m_page)
        return false;
    const Rect box = pageBox();
    if (!(box.x0 < box.x1) || !(box.y0 < box.y1))
        return false;
    const int rotate = pageRotation();
    const double ratio =
        (rotate / 90) % 2 ? box.width() / box.height() : box.height() / box.width();
    // The rectangle's edges as exclusive right and bottom, as a window rectangle has them.
    const int rl = rect.left(), rt = rect.top(), rr = rect.right() + 1, rb = rect.bottom() + 1;
    const int w = std::abs(rr - rl);
    if (fit) {
        const int h = std::abs(rb - rt);
        if (w <= 0 || h <= 0)
            return false;
        // The full width is tried first; when the height it needs is more than there is, the
        // height decides instead. A page 400 wide and 800 high has ratio 2, so in a rectangle of
        // 300 by 200 it becomes 100 by 200 with 100 pixels free on each side.
        int width = w, height = int(w * ratio);
        if (ratio > double(h) / w) {
            height = h;
            width = int(h / ratio);
        }
        m_left = rl + (w - width) / 2;
        m_top = rt + (h - height) / 2;
        m_right = m_left + width;
        m_bottom = m_top + height;
    } else {
        m_left = rl;
        m_right = rr;
        m_top = rt;
        m_bottom = rt + int(w * ratio);
    }
    rect = QRect(QPoint(m_left, m_top), QPoint(m_right - 1, m_bottom - 1));
    // The origin is (0, 0) because the bitmaps start at the page's own corner; m_left and m_top
    // are added when they are painted.
    m_displayMatrix =
        qx::pagedesign::DisplayMatrix(box, rotate, 0, 0, m_right - m_left, m_bottom - m_top);
    if (!renderContent(options, filter))
        return false;
    collectAnnots(options, filter);
    return !m_bitmap.isNull();
}

bool CPDE_PDPreviewPage::renderContent(
    const qx::pdfcore::RenderOptions& options, IPDE_PDShowElementFilter* filter)
{
    // Cleared first, so that an early return or an error leaves no picture of an earlier layout.
    m_bitmap = Bitmap();
    const int width = m_right - m_left, height = m_bottom - m_top;
    if (width <= 0 || height <= 0)
        return false;
    const qx::pdfcore::Document& document = m_page->document();
    qx::pdfcore::RenderOptions render = options;
    render.matrix = m_displayMatrix;
    render.clip = qx::pdfcore::IntRect {0, 0, width, height};
    // Annotations go into a picture of their own in collectAnnots, so drawing them here as well
    // would show them twice.
    render.flags = (options.flags | qx::pdfcore::RenderTransparent) &
        ~unsigned(qx::pdfcore::RenderAnnotations | qx::pdfcore::RenderFormFields);
    try {
        if (!filter) {
            m_bitmap =
                qx::pdfcore::renderPageContentsWithUsage(document, m_page->index(), render, "View");
            return !m_bitmap.isNull();
        }
        const qx::pdfcore::PageObjectList all =
            qx::pdfcore::readPageObjects(document, m_page->index());
        // The accepted objects are cloned, which leaves the list as read, and the resources go
        // along because the generated content is drawn with them.
        qx::pdfcore::PageObjectList shown;
        shown.resources = all.resources;
        for (const auto& object : all.objects())
            if (filter->ShowPageObject(object.get()))
                shown.objects().push_back(object->clone());
        Bitmap bitmap(width, height);
        if (bitmap.isNull())
            return false;
        const QByteArray content = qx::pdfcore::generateContent(shown, document);
        qx::pdfcore::drawContent(document, content, shown.resources, m_displayMatrix,
            {bitmap.data(), width, height, bitmap.stride()}, {0, 0, width, height});
        m_bitmap = std::move(bitmap);
    } catch (const qx::pdfcore::PdfError&) {
        m_bitmap = Bitmap();
    }
    return !m_bitmap.isNull();
}

void CPDE_PDPreviewPage::collectAnnots(
    const qx::pdfcore::RenderOptions& options, IPDE_PDShowElementFilter* filter)
{
    (void)options;
    delete m_annotContext;
    m_annotContext = nullptr;
    delete m_annots;
    m_annots = nullptr;
    const int width = m_right - m_left, height = m_bottom - m_top;
    m_annotContext = new Bitmap(width, height);
    try {
        m_annots = new CPE_CoreAnnotList(*m_page);
    } catch (const qx::pdfcore::PdfError&) {
        return;
    }
    // Refused annotations are hidden through /F while the list draws, then get /F back.
    struct Noted {
        Object dict;
        Object flags;
    };
    std::vector<Noted> noted;
    if (filter) {
        for (int i = 0; i < m_annots->Count(); ++i) {
            CPE_CoreAnnot* annot = m_annots->GetAt(i);
            if (!annot || filter->ShowAnnot(annot))
                continue;
            Object dict = annot->dictionary();
            const Object flags = dict.get("F");
            // The old flags are noted before the change. A value of 4 becomes 6 while drawing and
            // goes back to 4 afterwards.
            noted.push_back({dict, flags});
            dict.set("F", Object::integer(flags.toInt() | kAnnotFlagHidden));
        }
    }
    // The error is caught here so that the loop below still runs and the annotations get their
    // flags back.
    try {
        qx::pdfcore::drawPageAnnotations(m_page->document(), m_page->index(), m_displayMatrix,
            {0, 0, width, height}, *m_annotContext, "Print", true);
    } catch (const qx::pdfcore::PdfError&) {
        // The page's annotations are left out; the page content still shows.
    }
    for (Noted& n : noted) {
        // A null value means that the dictionary had no /F, so the key is taken out again rather
        // than left with a value.
        if (n.flags.isNull())
            n.dict.remove("F");
        else
            n.dict.set("F", n.flags);
    }
}

void CPDE_PDPreviewPage::DrawAnnots(QPainter* device)
{
    if (!device || !m_annots || !m_annotContext || m_annotContext->isNull())
        return;
    device->drawImage(QPoint(m_left, m_top), qx::pdfcore::toQImage(*m_annotContext));
}

void CPDE_PDPreviewPage::DrawPage(QPainter* device)
{
    if (!device || m_bitmap.isNull())
        return;
    const QImage image = qx::pdfcore::toQImage(m_bitmap);
    if (!m_extraMatrix) {
        device->drawImage(QPoint(m_left, m_top), image);
        return;
    }
    // The extra matrix works in page space, before the display matrix, and the whole bitmap is
    // stretched onto the page box so mapped. That box is relative to the bitmap's corner, hence
    // the added m_left and m_top.
    const Rect box = Matrix::concat(*m_extraMatrix, m_displayMatrix).map(pageBox());
    const QRect target(m_left + int(box.x0 + 0.5f), m_top + int(box.y0 + 0.5f),
        int(box.x1 - box.x0 + 0.5f), int(box.y1 - box.y0 + 0.5f));
    device->drawImage(target, image);
}

void CPDE_PDPreviewPage::SetExtraMatrix(const Matrix* matrix)
{
    delete m_extraMatrix;
    m_extraMatrix = matrix ? new Matrix(*matrix) : nullptr;
}

// Needs the edges set by Layout. The laid-out form is m_displayMatrix moved by m_left and m_top.
Matrix CPDE_PDPreviewPage::GetPageMatrix(bool laidOut) const
{
    if (!m_page)
        return {};
    const int width = m_right - m_left, height = m_bottom - m_top;
    const Rect box = pageBox();
    if (laidOut)
        return qx::pagedesign::DisplayMatrix(box, pageRotation(), m_left, m_top, width, height);
    // The box turned back by the page's quarter turns about its centre, its left and bottom
    // edges where the unturned box has them; shown without a turn.
    Rect unturned = box;
    // For a box of (0, 0, 600, 800) turned by 90 degrees this gives (0, 0, 800, 600).
    if ((pageRotation() / 90) % 2)
        unturned = {box.x0, box.y0, box.x0 + box.height(), box.y0 + box.width()};
    return qx::pagedesign::DisplayMatrix(unturned, 0, m_left, m_top, width, height);
}
