/*
 * Decides when a text-markup comment reacts to the mouse, tests points against its quadrilaterals
 * and draws its selection. One handler serves one subtype, so most decisions compare the
 * annotation's subtype with the handler's own and with the current tool's name. Hit test and
 * drawing read the same QuadPoints array, the first turning the mouse position into page space and
 * the second turning the corners into device space. A comment without that array falls back to its
 * rectangle when drawn. Focus changes pass through the comment module, which refreshes the
 * property tools before the base class continues.
 */
#include "annot/markup/comment_annot_handler.h"

#include "annot/annot_module.h"
#include "annot/markup/comment_annot.h"
#include "annot/markup/comment_module.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/page_view.h"

#include <QCursor>
#include <QPainter>
#include <QPolygon>
#include <QWidget>

#include <cfloat>
#include <cmath>

using qx::pdfcore::Object;
using qx::pdfcore::Point;

// Matching is exact and case-sensitive, and an empty name gives false, so callers can pass the
// name of a missing tool as an empty array.
bool IsCommentKind(const QByteArray& name)
{
    return name == "Underline" || name == "Highlight" || name == "Squiggly" ||
        name == "StrikeOut" || name == "Caret" || name == "Replace" || name == "AreaHighlight";
}

namespace {

constexpr int kHiddenFlag = 2;

// The quadrilateral's corners in polygon order 1, 2, 4, 3.
bool quadAt(const Object& quads, int index, Point out[4])
{
    // QuadPoints store the corners row by row, so joining them as stored would give a crossed
    // bow-tie; swapping the last two gives a simple outline. For index 1 the x values come from
    // entries 8, 10, 14 and 12. Nothing checks the bounds here: callers keep index below size() /
    // 8.
    static constexpr int kOrder[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        out[i].x = float(quads.at(index * 8 + kOrder[i] * 2).toReal());
        out[i].y = float(quads.at(index * 8 + kOrder[i] * 2 + 1).toReal());
    }
    return true;
}

}  // namespace

CPDE_CommentAnnotHandler::CPDE_CommentAnnotHandler(
    IPDE_App* app, const QByteArray& subtype, const QByteArray& name)
    : CPDE_MarkupAnnotHandler(app)
    , m_subtype(subtype)
    , m_name(name)
{}

BOOL CPDE_CommentAnnotHandler::IsInteractive(CPDE_Annot* annot)
{
    if (!annot)
        return 0;
    const QByteArray subtype = annot->GetSubtype();
    if (!IsCommentKind(subtype))
        return 0;
    // With the hand tool, a comment of any listed kind reacts unless it is hidden, whatever
    // subtype this handler was made for.
    if (m_app && m_app->IsHandToolCurrent() && !(annot->GetFlags() & kHiddenFlag))
        return 1;
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray toolName = tool->GetName();
    // The Replace tool is let through for other subtypes because a replacement consists of a
    // StrikeOut and a Caret; the group test below narrows it to those two.
    if (subtype != m_subtype && toolName != "Replace")
        return 0;
    if (toolName == "Annot")
        return 1;
    // A grouped comment answers only to the Replace tool, so its parts are not picked one by one
    // with, say, the StrikeOut tool. The "Annot" tool has already been accepted above.
    auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot);
    if (markup && markup->IsInGroup())
        return toolName == "Replace" && (subtype == "StrikeOut" || subtype == "Caret");
    return toolName == subtype || toolName == "AreaHighlight";
}

CPDE_Annot* CPDE_CommentAnnotHandler::CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    // The object must come from plain new, since ReleaseAnnotObject ends it with delete.
    return new CPDE_CommentAnnot(pdfAnnot, page);
}

CPDE_CommentAnnotHandler::IntRect* CPDE_CommentAnnotHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (!out)
        return out;
    *out = {};
    if (!pageView || !annot)
        return out;
    pageView->PageRectToDevice(annot->GetRect(), out);
    // The margin is added after the conversion, so it stays three device pixels at every zoom: a
    // span of 10 to 50 becomes 7 to 53.
    out->x0 -= 3;
    out->y0 -= 3;
    out->x1 += 3;
    out->y1 += 3;
    return out;
}

// Casts a ray from the point towards larger x and counts the edges it meets; an odd count means
// inside. For the square (0,0) to (10,10) and the point (5,5), only the right-hand edge counts, so
// the result is true; from (15,5) no edge counts.
bool CPDE_CommentAnnotHandler::PointInPolygon(const Point* polygon, int count, float x, float y)
{
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        Point a = polygon[i];
        Point b = polygon[(i + 1) % count];
        if (std::fabs(a.x - b.x) < 0.0001f && std::fabs(a.y - b.y) < 0.0001f)
            continue;
        // (c, d) the end with the larger y, (e, f) the other.
        const Point& high = a.y >= b.y ? a : b;
        const Point& low = a.y >= b.y ? b : a;
        const float c = high.x, d = high.y, e = low.x, f = low.y;
        if (y > d || y < f)
            continue;
        if (x > c && x > e)
            continue;
        // g is the height of the edge's line at x, and comparing y with it tells on which side of
        // a sloping edge the point lies. For an edge from (0,0) to (10,10) and the point (2,6), g
        // is 2; y is above it, so the edge lies to the right and counts.
        const float g = std::fabs(c - e) < 0.0001f ? FLT_MAX : (x - e) * (d - f) / (c - e) + f;
        if ((y > g && c < e) || (y < g && e < c))
            continue;
        // The upper end of an edge is left out, so a ray through a corner joining a lower and an
        // upper edge counts one of them, not both. This also drops horizontal edges.
        if (y == d)
            continue;
        ++crossings;
    }
    return crossings % 2 == 1;
}

BOOL CPDE_CommentAnnotHandler::HitTest(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    if (!pageView || !annot)
        return 0;
    float x = 0, y = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    const Object quads = annot->GetAnnotDict().get("QuadPoints");
    // Without quadrilaterals there is nothing finer to test, so the point is accepted as it is.
    if (!quads.isArray())
        return 1;
    if (quads.size() < 8)
        return 0;
    // Integer division ignores an incomplete last group: 20 numbers give two quadrilaterals.
    for (int q = 0; q < quads.size() / 8; ++q) {
        Point polygon[4];
        quadAt(quads, q, polygon);
        if (PointInPolygon(polygon, 4, x, y))
            return 1;
    }
    return 0;
}

void CPDE_CommentAnnotHandler::DrawOutline(
    QPainter* dc, COLORREF color, const QPoint* points, int count)
{
    if (!dc)
        return;
    dc->save();
    // COLORREF keeps red in the lowest byte, so the 255 passed for the focus outline is pure red.
    QPen pen(QColor(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff)));
    pen.setWidth(1);
    dc->setPen(pen);
    dc->setBrush(Qt::NoBrush);
    dc->drawPolygon(points, count);
    dc->restore();
}

void CPDE_CommentAnnotHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    CPDE_Annot* annot = args.annot;
    if (!args.dc || !annot)
        return;
    if (args.device)
        annot->DrawAppearance(args.device, args.matrix, 0, nullptr);
    if (!annot->IsSelected() || !args.pageView)
        return;
    IPDE_PEPage* page = annot->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    const bool focus = doc && doc->GetFocusAnnot() == annot;
    COLORREF color = 0xFFFFFF;
    if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot))
        if (!markup->GetColor(&color))
            color = 0xFFFFFF;
    // Flipping these bits gives a frame that differs from the comment's own colour: white becomes
    // 0xA5A5A5. Only the rectangle branch below uses it.
    color ^= 0x5A5A5A;
    const Object quads = annot->GetAnnotDict().get("QuadPoints");
    QPainter* dc = args.dc;
    if (quads.isArray()) {
        for (int q = 0; q < quads.size() / 8; ++q) {
            Point corners[4];
            quadAt(quads, q, corners);
            QPoint device[4];
            for (int i = 0; i < 4; ++i) {
                int dx = 0, dy = 0;
                args.pageView->PagePointToDevice(corners[i].x, corners[i].y, &dx, &dy);
                device[i] = {dx, dy};
            }
            dc->save();
            // XOR with white inverts each pixel under the quadrilateral, so black text turns white
            // and stays readable. The mode is restored before the focus outline, which would
            // otherwise be inverted too.
            dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            dc->setPen(Qt::NoPen);
            dc->setBrush(Qt::white);
            dc->drawPolygon(device, 4, Qt::WindingFill);
            dc->restore();
            if (focus)
                DrawOutline(dc, 255, device, 4);
        }
        return;
    }
    IntRect rect;
    annot->GetDeviceRect(args.pageView, annot->GetRect(), &rect);
    DrawRect(dc, rect, color, 1, 1);
    if (focus)
        DrawRect(dc, rect, 255, 0, 1);
}

BOOL CPDE_CommentAnnotHandler::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    IPDE_Annot* base = GetBaseAnnotInterface(m_app);
    const QCursor* cursor = base ? base->GetCursor(1) : nullptr;
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    // The cursor is set only when its shape differs, which spares the window a change on each
    // mouse move.
    if (cursor && window && window->cursor().shape() != cursor->shape())
        window->setCursor(*cursor);
    return CPDE_MarkupAnnotHandler::OnMouseMove(pageView, annot, nFlags, point);
}

BOOL CPDE_CommentAnnotHandler::OnSetFocus(CPDE_Annot* annot)
{
    // The module reads the focus from the active document, not from the annotation passed here.
    if (CPDE_CommentAnnotModule* module = GetCommentAnnotModule(m_app))
        module->UpdatePropertyTools();
    return CPDE_MarkupAnnotHandler::OnSetFocus(annot);
}

BOOL CPDE_CommentAnnotHandler::OnKillFocus(CPDE_Annot* annot)
{
    if (CPDE_CommentAnnotModule* module = GetCommentAnnotModule(m_app))
        module->UpdatePropertyTools();
    return CPDE_MarkupAnnotHandler::OnKillFocus(annot);
}

BOOL CPDE_CommentAnnotHandler::CanApplyFormatTool(int toolKind, void*)
{
    switch (toolKind) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
        return 0;
    default:
        return 1;
    }
}

// The word follows the handler's own subtype; the kind argument is ignored, and a null out is
// handed straight back.
QString* CPDE_CommentAnnotHandler::GetPropertiesTitle(QString* out, const QByteArray&)
{
    if (!out)
        return out;
    QString word;
    if (m_subtype == "Underline")
        word = QStringLiteral("Underline");
    else if (m_subtype == "Highlight")
        word = QStringLiteral("Hilight");
    else if (m_subtype == "Squiggly")
        word = QStringLiteral("Squiggly");
    else if (m_subtype == "StrikeOut")
        word = QStringLiteral("Strikethrogh");
    else if (m_subtype == "Caret")
        word = QStringLiteral("Caret");
    else if (m_subtype == "Replace")
        word = QStringLiteral("Replace");
    *out = QStringLiteral("%1 Properties").arg(word);
    return out;
}
