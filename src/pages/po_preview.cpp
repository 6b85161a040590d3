/*
 * Works out page boxes from PDF dictionaries and renders one page at a time into a bitmap that
 * fits a fixed preview box. SetPreviewPage runs RenderPreviewPage, which gets the media box from
 * GetEffectivePageBox, lets FitPreviewRect choose the scale and the fitted rectangle, and builds
 * the page matrix from that scale. Paint just copies the stored pixels, so a page has to be set
 * before it shows more than background and outline. After SetSourceDocument the old pixels stay
 * until a page is set again.
 */
#include "pages/po_preview.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render_usage.h"

#include <QPainter>

#include <algorithm>

using qx::pdfcore::Document;
using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

constexpr int kTextPdfFiles = 6435;

Rect boxFrom(const Object& value)
{
    Rect r;
    // A missing or malformed array becomes an empty rectangle, which GetEffectivePageBox takes as
    // "not given".
    return ReadBoxArray(value, r) ? r : Rect {};
}

Rect scaled(const Rect& r, float unit)
{
    return {r.x0 * unit, r.y0 * unit, r.x1 * unit, r.y1 * unit};
}

// Quarter turns of the page's own /Rotate.
int ownQuarterTurns(const Object& page)
{
    const int rotate = static_cast<int>(page.get("Rotate").toInt(0));
    // Brings negative angles into 0..3: -90 gives 270 / 90 = 3, and -450 gives -90 / 90 = -1,
    // which the added 4 turns into 3.
    return ((rotate + 360) / 90 % 4 + 4) % 4;
}

}  // namespace

bool ReadBoxArray(const Object& value, Rect& out)
{
    if (!value.isArray() || value.size() < 4)
        return false;
    float v[4];
    for (int i = 0; i < 4; ++i) {
        const Object n = value.at(i);
        if (!n.isNumber())
            return false;
        v[i] = float(n.toReal());
    }
    // The corners may be stored in either order: [612 792 0 0] becomes 0, 0, 612, 792. `out` is
    // written here and nowhere earlier, so it keeps its value when the function returns false.
    out = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    return true;
}

void GetEffectivePageBox(
    Rect& out, const Object& page, int type, const Document& doc, const Rect* cropOverride)
{
    (void)doc;
    const Object unitEntry = qx::pdfcore::inheritedPageAttribute(page, "UserUnit");
    const float unit = unitEntry.isNumber() ? float(unitEntry.toReal(1)) : 1.0f;
    Rect media = boxFrom(qx::pdfcore::inheritedPageAttribute(page, "MediaBox"));
    Rect crop = cropOverride ? *cropOverride
                             : boxFrom(qx::pdfcore::inheritedPageAttribute(page, "CropBox"));
    if (media.isEmpty())
        media = crop;
    else if (crop.isEmpty())
        crop = media;
    if (media.isEmpty() && crop.isEmpty()) {
        // The page's size as shown (the default media box under its rotation), turned back.
        const Rect shown = qx::pdfcore::pageBoxOf(page, qx::pdfcore::PageBox::Crop);
        const int degrees = qx::pdfcore::pageRotationOf(page);
        float w = shown.width();
        float h = shown.height();
        if (degrees == 90 || degrees == 270)
            std::swap(w, h);
        if (ownQuarterTurns(page) % 2 == 1)
            std::swap(w, h);
        media = crop = Rect {0, 0, w, h};
    }
    // Scaling follows the fallbacks, so a substituted box is scaled too. cropOverride is also
    // multiplied and must therefore be given in units before UserUnit.
    media = scaled(media, unit);
    crop = scaled(crop, unit);
    const auto ownOrCrop = [&](const char* key) {
        // These three boxes are not inheritable, so they are read from the page itself. The crop
        // box that replaces an empty one is already scaled.
        const Rect r = scaled(boxFrom(page.get(key)), unit);
        return r.isEmpty() ? crop : r;
    };
    switch (type) {
    case 1:
        out = ownOrCrop("ArtBox");
        break;
    case 2:
        out = ownOrCrop("TrimBox");
        break;
    case 3:
        out = ownOrCrop("BleedBox");
        break;
    case 4:
        out = media;
        break;
    default:
        out = crop;
        break;
    }
}

BOOL HasEmbeddedFiles(const Document& doc)
{
    try {
        // A name tree that keeps its entries under Kids has no Names array at its root and gives
        // 0.
        const Object names = qx::pdfcore::catalog(doc).getPath("Names/EmbeddedFiles/Names");
        return names.isArray() && names.size() > 0 ? 1 : 0;
    } catch (const qx::pdfcore::PdfError&) {
        return 0;
    }
}

CPDE_POPreviewer::CPDE_POPreviewer(IPDE_App* app, int left, int top, int right, int bottom)
    : m_app(app)
    , m_box {left, top, right, bottom}
{
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    if (active) {
        m_file.path = active->GetFilePath(1, 1);
        m_file.sourcePath = m_file.path;
        m_file.fileName = m_file.path.section(QLatin1Char('/'), -1);
        // Borrowed from the active document, which must stay open while this previewer renders
        // from it. Without an active document m_doc stays null and no bitmap is made.
        m_doc = active->GetPDFDocument();
    }
    m_file.extension = QStringLiteral("pdf");
    m_file.kindTextId = kTextPdfFiles;
    m_file.isPdf = 1;
}

CPDE_POPreviewer::~CPDE_POPreviewer() = default;

void CPDE_POPreviewer::SetSourceDocument(std::unique_ptr<Document> parser)
{
    m_parser = std::move(parser);
    // Taken from the member, because the parameter is empty after the move. A null parser leaves
    // no document, and the next rendering just clears the bitmap.
    m_doc = m_parser.get();
}

void CPDE_POPreviewer::SetPreviewPage(int page)
{
    if (!m_file.isPdf)
        return;
    m_page = page;
    RenderPreviewPage(page);
}

float CPDE_POPreviewer::FitPreviewRect(const IntRect& page)
{
    const float boxW = float(m_box.width());
    const float boxH = float(m_box.height());
    const float w = float(page.width());
    const float h = float(page.height());
    float scale = 0;
    float dx = 0;
    float dy = 0;
    // Guards the divisions below. The fitted rectangle shrinks to the box's corner, so
    // RenderPreviewPage sees no width and renders nothing.
    if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0) {
        m_fitted = {m_box.x0, m_box.y0, m_box.x0, m_box.y0};
        return 0;
    }
    // The tighter side sets the scale and the other is centred. A 600 by 800 page in a 300 by 500
    // box at 0, 0 has 1.67 > 1.33, so the scale is 0.5, dy is 50 and the result is 0, 50, 300,
    // 450.
    if (boxH / boxW > h / w) {
        scale = boxW / w;
        dy = (boxH - h * scale) / 2;
    } else {
        scale = boxH / h;
        dx = (boxW - w * scale) / 2;
    }
    const float x0 = float(m_box.x0) + dx;
    const float y0 = float(m_box.y0) + dy;
    m_fitted = {int(x0), int(y0), int(x0 + w * scale), int(y0 + h * scale)};
    return scale;
}

void CPDE_POPreviewer::RenderPreviewPage(int page)
{
    // Cleared first, so that a failure does not leave the previous page on show.
    m_bitmap = QImage();
    if (!m_doc)
        return;
    try {
        const Object dict = qx::pdfcore::pageDictionary(*m_doc, page - 1);
        Rect media;
        GetEffectivePageBox(media, dict, 4, *m_doc, nullptr);
        // The rotation the page shows, inherited from the page tree when it has none.
        const int turns = qx::pdfcore::pageRotationOf(dict) / 90;
        // An odd number of quarter turns swaps the sides: a 612 by 792 page turned by 90 degrees
        // is fitted as 792 by 612.
        const IntRect shown = turns % 2 == 0
            ? IntRect {int(media.x0), int(media.y0), int(media.x1), int(media.y1)}
            : IntRect {int(media.y0), int(media.x0), int(media.y1), int(media.x1)};
        const float s = FitPreviewRect(shown);
        // Page space to bitmap pixels: scaled, y down, turned clockwise, the displayed page's
        // top-left corner at (0, 0).
        switch (turns) {
        // Each matrix takes one page corner to (0, 0): the lower left at 90 degrees, the lower
        // right at 180, the upper right at 270 and the upper left when unrotated.
        case 1:
            m_matrix = Matrix {0, s, s, 0, -s * media.y0, -s * media.x0};
            break;
        case 2:
            m_matrix = Matrix {-s, 0, 0, s, s * media.x1, -s * media.y0};
            break;
        case 3:
            m_matrix = Matrix {0, -s, -s, 0, s * media.y1, s * media.x1};
            break;
        default:
            m_matrix = Matrix {s, 0, 0, -s, -s * media.x0, s * media.y1};
            break;
        }
        const int w = m_fitted.width();
        const int h = m_fitted.height();
        if (w > 0 && h > 0) {
            qx::pdfcore::RenderOptions options;
            options.matrix = m_matrix;
            // Starts at 0, 0 since the matrix has moved the page there; Paint adds the offset
            // within the box.
            options.clip = IntRect {0, 0, w, h};
            options.flags = qx::pdfcore::RenderAnnotations | qx::pdfcore::RenderFormFields;
            options.background = 0xffffffff;
            m_bitmap = qx::pdfcore::toQImage(
                qx::pdfcore::renderPageWithUsage(*m_doc, page - 1, options, "View"));
        }
    } catch (const qx::pdfcore::PdfError&) {
        m_bitmap = QImage();
    }
    m_renderedPage = page;
}

void CPDE_POPreviewer::Paint(QPainter& target, const QImage& background, BOOL outline)
{
    if (!m_file.isPdf || m_box.isEmpty())
        return;
    QImage buffer(m_box.width(), m_box.height(), QImage::Format_ARGB32_Premultiplied);
    const QColor fill = background.valid(1, 1) ? background.pixelColor(1, 1) : QColor(Qt::white);
    buffer.fill(fill);
    {
        QPainter p(&buffer);
        // m_fitted includes the box's own position, while the buffer starts at the box's corner.
        const QRect fitted(
            m_fitted.x0 - m_box.x0, m_fitted.y0 - m_box.y0, m_fitted.width(), m_fitted.height());
        if (!m_bitmap.isNull())
            p.drawImage(fitted, m_bitmap);
        if (outline) {
            p.setBrush(Qt::NoBrush);
            p.setPen(Qt::black);
            p.drawRect(0, 0, m_box.width() - 1, m_box.height() - 1);
        }
    }
    target.drawImage(0, 0, buffer);
}
