/*
 * Device-pixel arithmetic, repaints and small annotation steps shared by the drawing comments.
 * Clamping a pointer to the page rests on the segment test, which in turn rests on the integer
 * cross product. The repaint helpers reduce their input to one device box and hand it to the same
 * window update, while repaints meant for other views go out as a page rectangle or by annotation.
 * No function keeps changing state between calls; results go to the return value, an output
 * pointer, or the view, document or annotation passed in.
 */
#include "annot/drawing/drawing_utils.h"

#include "annot/annot.h"
#include "annot/annot_module.h"
#include "annot/date_time.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_popup.h"
#include "host/pe_document.h"
#include "view/page_view.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// A coordinate moves only when it lies at or beyond its edge. With page {0, 0, 100, 200}, s = 1, a
// = (50, 50) and b = p = (130, 60), only the right edge is met, so x becomes 95 and y stays 60.
void KeepPointInsidePage(const QPoint& a, const QPoint& b, const IntRect& page, QPoint* p, float s)
{
    if (!p || page.isEmpty())
        return;
    const float d = 5 * s;
    const int left = page.x0, top = page.y0, right = page.x1, bottom = page.y1;
    auto meets = [&](int x0, int y0, int x1, int y1) {
        return SegmentsIntersect(a.x(), a.y(), b.x(), b.y(), x0, y0, x1, y1) != 0;
    };
    float x = float(p->x()), y = float(p->y());
    if (meets(left, top, right, top)) {
        if (x <= left)
            x = left + d;
        // The conversion to int cuts the fraction off, which on this side would land nearer the
        // edge. The extra half turns top 0 with d 7.5 into 8 instead of 7.
        if (y <= top)
            y = top + d + 0.5f;
        p->setX(int(x));
        p->setY(int(y));
        return;
    }
    // Unlike the top edge, the remaining three do not return, so a drag out through the lower
    // right corner is corrected in x by one edge and in y by the other.
    if (meets(right, top, right, bottom)) {
        if (x >= right)
            x = right - d;
        if (y <= top)
            y = top + d;
    }
    if (meets(right, bottom, left, bottom)) {
        if (x >= right)
            x = right - d;
        if (y >= bottom)
            y = bottom - d;
    }
    if (meets(left, bottom, left, top)) {
        if (x <= left)
            x = left + d + 0.5f;
        if (y >= bottom)
            y = bottom - d;
    }
    p->setX(int(x));
    p->setY(int(y));
}

double CrossProductZ(int ax, int ay, int bx, int by, int ox, int oy)
{
    // The products are formed in 64 bits because two int differences can exceed int once
    // multiplied; the differences themselves are still taken as int.
    const long long v = (long long)(by - oy) * (ax - ox) - (long long)(bx - ox) * (ay - oy);
    return double(v);
}

BOOL SegmentsIntersect(int ax, int ay, int bx, int by, int cx, int cy, int dx, int dy)
{
    // Segments whose boxes lie apart cannot meet. The box tests also decide the collinear case,
    // where the cross products below are all zero and both conditions hold.
    if (std::max(ax, bx) < std::min(cx, dx) || std::max(cx, dx) < std::min(ax, bx))
        return 0;
    if (std::max(ay, by) < std::min(cy, dy) || std::max(cy, dy) < std::min(ay, by))
        return 0;
    // c and d must lie on opposite sides of the line a-b, or on it. The operand order is reversed
    // between the two products, so opposite sides give equal signs: a (0,0), b (10,0), c (5,-5), d
    // (5,5) gives 50 * 50.
    const bool first =
        CrossProductZ(cx, cy, bx, by, ax, ay) * CrossProductZ(bx, by, dx, dy, ax, ay) >= 0;
    const bool second =
        CrossProductZ(ax, ay, dx, dy, cx, cy) * CrossProductZ(dx, dy, bx, by, cx, cy) >= 0;
    return first && second ? 1 : 0;
}

void NormalizeVector(Point* v)
{
    if (!v)
        return;
    const double len = std::sqrt(double(v->x) * v->x + double(v->y) * v->y);
    if (len <= 0)
        return;  // a zero vector stays as it is
    v->x = float(v->x / len);
    v->y = float(v->y / len);
}

Point* RotateVector(Point* out, const Point& in, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // The result is complete before `out` is written, so `out` may point at `in`.
    const Point r {in.x * c - in.y * s, in.y * c + in.x * s};
    *out = r;
    return out;
}

void XorPreviewColor(COLORREF* color)
{
    // A second call restores the colour, and the top byte stays as it is. Black becomes 0xAAAAAA,
    // white 0x555555.
    if (color)
        *color ^= 0xAAAAAA;
}

void ParseMeasureRatio(const QString& ratio, float* first, float* second, float* factor)
{
    if (ratio.isEmpty())
        return;
    QString text = ratio;
    const int eq = int(text.indexOf(u'='));
    // Drops the sign and the blank after it, so "1 in = 2.54 cm" becomes "1 in 2.54 cm" and splits
    // into "1", "in", "2.54" and "cm".
    if (eq >= 0)
        text.remove(eq, 2);
    // At most four pieces: the words before the first three blanks and the rest.
    QStringList pieces;
    int from = 0;
    while (pieces.size() < 3) {
        const int blank = int(text.indexOf(u' ', from));
        if (blank < 0)
            break;
        pieces.push_back(text.mid(from, blank - from));
        from = blank + 1;
    }
    pieces.push_back(text.mid(from));
    auto number = [](const QString& piece) {
        const QByteArray bytes = piece.toLatin1();
        // A piece that does not start with a number reads as 0, and that 0 replaces the caller's
        // value.
        return float(std::strtod(bytes.constData(), nullptr));
    };
    if (first && !pieces.isEmpty())
        *first = number(pieces[0]);
    if (second && pieces.size() > 2)
        *second = number(pieces[2]);
    if (!factor || pieces.size() < 2)
        return;
    // Units per inch.
    static const struct {
        const char* unit;
        double perInch;
    } kUnits[] = {{"pt", 72}, {"in", 1}, {"mm", 25.4}, {"cm", 2.54}, {"p", 6}, {"ft", 1.0 / 12},
        {"yd", 1.0 / 36}, {"m", 0.0254}, {"km", 0.0000254}, {"mi", 1.0 / 63360}};
    // The unit must match exactly, case included; an unlisted one leaves `factor` alone. A ratio
    // starting "1 mm" gives 25.4.
    for (const auto& u : kUnits)
        if (pieces[1] == QLatin1String(u.unit)) {
            *factor = float(u.perInch);
            return;
        }
}

void SelectAnnotsInDeviceRect(
    IPDE_PageView* pageView, const QByteArray& subtype, const IntRect& rect)
{
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return;
    bool first = true;
    for (int i = 0; i < page->CountAnnots(); ++i) {
        auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
        if (!annot)
            continue;
        const Object dict = annot->GetAnnotDict();
        if (QByteArray::fromStdString(dict.get("Subtype").toName()) != subtype)
            continue;
        IntRect device;
        if (!pageView->PageRectToDevice(annot->GetRect(), &device))
            continue;
        if (device.intersected(rect).isEmpty())
            continue;
        // Matches are added to the selection and nothing here clears it, so a caller wanting a
        // fresh selection empties it first.
        doc->AddSelectedAnnot(annot);
        if (first)
            doc->SetFocusAnnot(annot, 0);
        first = false;
    }
}

void AddAppearanceOpacityState(float opacity, const Object& annotDict)
{
    // A missing normal appearance, or a dictionary of appearance states in place of a stream, is
    // left untouched.
    Object normal = annotDict.get("AP").get("N");
    if (!normal.isStream())
        return;
    const qx::pdfcore::Document doc = normal.document();
    Object resources = normal.get("Resources");
    if (!resources.isDictionary()) {
        resources = Object::newDictionary(doc);
        normal.set("Resources", resources);
    }
    Object state = Object::newDictionary(doc);
    state.set("Type", Object::name("ExtGState"));
    // "CA" governs strokes and "ca" fills, so both are set to fade outline and interior alike. The
    // state only acts where the content stream selects "QEL", which is not written here.
    state.set("CA", Object::real(opacity));
    state.set("ca", Object::real(opacity));
    state.set("AIS", Object::boolean(false));
    // This new dictionary takes the place of any "ExtGState" already in the resources.
    Object states = Object::newDictionary(doc);
    states.set("QEL", state);
    resources.set("ExtGState", states);
}

void InvalidatePaddedRect(IPDE_PageView* pageView, const IntRect& rect)
{
    // The corners are ordered first, since padding a reversed rectangle would draw its sides
    // together instead of apart.
    RepaintDeviceRect(pageView, NormalizedDeviceRect(rect), 5);
}

void InvalidateVerticesRect(IPDE_PageView* pageView, const std::vector<Point>& vertices)
{
    if (!pageView || vertices.empty())
        return;
    IntRect box;
    bool any = false;
    for (const Point& v : vertices) {
        int x = 0, y = 0;
        pageView->PagePointToDevice(v.x, v.y, &x, &y);
        // The first vertex seeds the box; starting from a zero box would stretch it to the
        // window's origin.
        if (!any) {
            box = {x, y, x, y};
            any = true;
            continue;
        }
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    }
    RepaintDeviceRect(pageView, box, 5);
}

IntRect GrownRect(const IntRect& r, int d)
{
    return {r.x0 - d, r.y0 - d, r.x1 + d, r.y1 + d};
}

IntRect NormalizedDeviceRect(IntRect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

IntRect UnitedDeviceRect(const IntRect& a, const IntRect& b)
{
    // Empty rectangles are not skipped: {0, 0, 0, 0} united with {10, 10, 20, 20} gives {0, 0, 20,
    // 20}.
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

IntRect DeviceBoxOf(const QPoint& a, const QPoint& b)
{
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
        std::max(a.y(), b.y())};
}

QPoint CentreOffset(const IntRect& from, const IntRect& to)
{
    return {(to.x0 + to.x1) / 2 - (from.x0 + from.x1) / 2,
        (to.y0 + to.y1) / 2 - (from.y0 + from.y1) / 2};
}

qx::pdfcore::Point MapPagePointBetweenViews(
    IPDE_PageView* from, IPDE_PageView* to, const qx::pdfcore::Point& p)
{
    qx::pdfcore::Matrix source, target;
    // Both display matrices are needed to stay in fractions of a pixel. Otherwise the point goes
    // through whole device pixels below, and with a view missing it comes back unchanged.
    if (from && to && from->GetDisplayMatrix(source) && to->GetDisplayMatrix(target))
        return target.inverted().map(source.map(p));
    int x = 0, y = 0;
    qx::pdfcore::Point out = p;
    if (from && to) {
        from->PagePointToDevice(p.x, p.y, &x, &y);
        to->DevicePointToPage(x, y, &out.x, &out.y);
    }
    return out;
}

void RepaintDeviceRect(IPDE_PageView* pageView, const IntRect& r, int pad)
{
    // A QRect built from two points includes both, so x0 = 10, x1 = 20 and pad 5 cover pixels 5 to
    // 25. The update is queued, not painted at once.
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
        window->update(QRect(QPoint(r.x0 - pad, r.y0 - pad), QPoint(r.x1 + pad, r.y1 + pad)));
}

void InvalidateDeviceRectInOtherViews(IPDE_PageView* pageView, IPDE_PEPage* page, const IntRect& r)
{
    Rect area;
    // Device pixels mean something only in this view, so the area travels in page coordinates.
    // Both pointers must be non-null.
    pageView->DeviceRectToPage(r.x0, r.y0, r.x1, r.y1, area);
    page->InvalidateRectsInOtherViews(nullptr, {area});
}

bool DevicePointOnPage(IPDE_PageView* pageView, const QPoint& pt)
{
    IntRect page;
    pageView->GetPageRect(page);
    return pt.x() >= page.x0 && pt.x() <= page.x1 && pt.y() >= page.y0 && pt.y() <= page.y1;
}

void SetAnnotCursor(IPDE_App* app, IPDE_PageView* pageView, int kind)
{
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    IPDE_Annot* base = GetBaseAnnotInterface(app);
    if (window && base)
        if (const QCursor* cursor = base->GetCursor(kind))
            window->setCursor(*cursor);
}

void ClearAnnotDragMarks(IPDE_App* app)
{
    if (IPDE_Annot* base = GetBaseAnnotInterface(app))
        base->ClearDragMarks();
}

CPDE_DateTime ModificationDateOf(CPDE_MarkupAnnot* annot)
{
    CPDE_DateTime date;
    if (!annot->GetModificationDate(date))
        date.SetCurrentTime();
    return date;
}

void AnchorNoteAtCenter(CPDE_MarkupAnnot* annot, CPDE_MarkupAnnotPopup* popup)
{
    Point anchor;
    annot->GetCenter(&anchor);
    popup->UpdateNoteRect(anchor.x, anchor.y, nullptr);
}

void RepaintAnnotInOtherViews(CPDE_Annot* annot)
{
    if (IPDE_PEPage* page = annot ? annot->GetPage() : nullptr)
        page->InvalidateAnnotInOtherViews(nullptr, annot);
}
