/*
 * Paints link annotations and turns a click on one into an action or a jump to a destination. A
 * button press stores the annotation in m_pressed and m_pressedAnnot and asks for a repaint, and
 * OnDraw reads the same pair to add the pressed look over the normal appearance. The release
 * clears the pair, repaints and, if the pointer is still inside, runs the link's action or else
 * moves the view to its destination.
 */
#include "annot/action_handler.h"
#include "annot/annot_module.h"
#include "annot/link/link_annot.h"
#include "annot/link/link_handler.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

using qx::pdfcore::Object;
using IntRect = qx::pdfcore::IntRect;

namespace {

QRect toQRect(const IntRect& r)
{
    return {r.x0, r.y0, r.width(), r.height()};
}

void invalidate(IPDE_PageView* pageView, const IntRect& rect)
{
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
        window->update(toQRect(rect));
}

// Returns the 1-based position in the table, so FitH, at index 2, gives 3, and an unknown name
// gives 0. The order of the table therefore fixes the values passed on as fitType.
int fitTypeOf(const std::string& name)
{
    static const char* const names[] = {
        "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
    for (int i = 0; i < 8; ++i)
        if (name == names[i])
            return i + 1;
    return 0;
}

}  // namespace

// Leaves out untouched when the annotation or the page view is null, so the caller must set it
// beforehand.
IntRect* CPDE_LinkAnnotFiller::GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (annot && pageView)
        annot->GetDeviceRect(pageView, annot->GetRect(), out);
    return out;
}

void CPDE_LinkAnnotFiller::OnDraw(const PDE_AnnotDrawArgs& args)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(args.annot);
    if (!link || !args.pageView)
        return;
    IntRect device;
    link->GetDeviceRect(args.pageView, link->GetRect(), &device);
    if (args.device && !link->DrawAppearance(args.device, args.matrix, 0, args.options))
        link->DrawBorder(args.device, args.matrix);
    QPainter* dc = args.dc;
    if (!dc || !m_pressed || m_pressedAnnot != link)
        return;
    QPolygon quad;
    // Without a single quad the polygon stays empty, and the modes below fall back to the bounding
    // rectangle.
    if (link->HasSingleQuad()) {
        std::vector<QPointF> points;
        link->GetQuadPoints(points);
        for (const QPointF& p : points) {
            int x = 0, y = 0;
            link->PageToDevicePoint(args.pageView, float(p.x()), float(p.y()), &x, &y);
            quad << QPoint(x, y);
        }
    }
    const QRect rect = toQRect(device);
    dc->save();
    switch (link->GetHighlightMode()) {
    case CPDE_LinkAnnot::kHighlightInvert:
        // The fill covers the whole rectangle, so the clip is what confines it to the quad.
        // restore() brings back the former clip and composition mode.
        dc->setClipRegion(quad.isEmpty() ? QRegion(rect) : QRegion(quad, Qt::OddEvenFill));
        dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // XOR with (255, 255, 0) flips red and green and keeps blue, so white turns to (0, 0,
        // 255).
        dc->fillRect(rect, QColor(255, 255, 0));
        break;
    case CPDE_LinkAnnot::kHighlightOutline:
        dc->setPen(QPen(Qt::black, link->GetBorderWidth()));
        dc->setBrush(Qt::NoBrush);
        if (quad.isEmpty())
            dc->drawRect(rect.adjusted(0, 0, -1, -1));
        else
            dc->drawPolygon(quad);
        break;
    case CPDE_LinkAnnot::kHighlightPush: {
        // r and b are the last pixels inside the rectangle. With x0 = 10 and x1 = 60, r is 59, the
        // copied area is 43 wide and lands on 12 to 54, clear of the bevel at 58 and 59.
        const int l = device.x0, t = device.y0, r = device.x1 - 1, b = device.y1 - 1;
        // The content moves 2 pixels right and down.
        if (QPaintDevice* target = dc->device(); target && r - l - 6 > 0 && b - t - 6 > 0) {
            if (auto* image = dynamic_cast<QImage*>(target)) {
                // A separate copy is needed because source and target overlap in the same image. A
                // target that is not a QImage gets the bevel without the shift.
                const QImage area = image->copy(QRect(l, t, r - l - 6, b - t - 6));
                dc->drawImage(l + 2, t + 2, area);
            }
        }
        auto line = [dc](int x1, int y1, int x2, int y2) {
            // Line ends are exclusive.
            const int ex = x2 > x1 ? x2 - 1 : (x2 < x1 ? x2 + 1 : x2);
            const int ey = y2 > y1 ? y2 - 1 : (y2 < y1 ? y2 + 1 : y2);
            dc->drawLine(x1, y1, ex, ey);
        };
        dc->setPen(QPen(QColor(64, 64, 64), 1));
        line(l, t, r + 1, t);
        line(l, t, l, b + 1);
        line(l + 1, t + 1, r, t + 1);
        line(l + 1, t + 1, l + 1, b);
        dc->setPen(QPen(QColor(191, 191, 191), 1));
        // These lines start at the bottom right and stop one pixel short, so the bottom left and
        // top right corners keep the dark colour.
        line(r, b, l, b);
        line(r, b, r, t);
        line(r - 1, b - 1, l + 1, b - 1);
        line(r - 1, b - 1, r - 1, t + 1);
        break;
    }
    default:
        break;
    }
    dc->restore();
}

void CPDE_LinkAnnotFiller::setLinkCursor(IPDE_PageView* pageView)
{
    IPDE_Annot* services = m_app ? GetBaseAnnotInterface(m_app) : nullptr;
    const QCursor* cursor = services ? services->GetCursor(0) : nullptr;
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    // Runs on each mouse move, so the cursor is set only when its shape differs.
    if (cursor && window && window->cursor().shape() != cursor->shape())
        window->setCursor(*cursor);
}

BOOL CPDE_LinkAnnotFiller::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned, const QPoint&)
{
    m_pressed = 1;
    m_pressedAnnot = annot;
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    if (link && pageView && link->GetHighlightMode() != CPDE_LinkAnnot::kHighlightNone) {
        IntRect device;
        link->GetDeviceRect(pageView, link->GetRect(), &device);
        invalidate(pageView, device);
    }
    setLinkCursor(pageView);
    return 1;
}

BOOL CPDE_LinkAnnotFiller::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned, const QPoint& point)
{
    // Works on the annotation stored at the press, not on the annot argument.
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(m_pressedAnnot);
    if (!m_pressed || !link || !pageView) {
        m_pressed = 0;
        m_pressedAnnot = nullptr;
        return 1;
    }
    // Cleared before the repaint is queued, so that OnDraw no longer adds the highlight.
    m_pressed = 0;
    IPDE_PEPage* page = link->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IPDE_PEDocument* shown = pageView->GetPage() ? pageView->GetPage()->GetDocument() : nullptr;
    IPDE_DocView* current = shown ? shown->GetCurrentDocView() : nullptr;
    IPDE_PageView* view = page && current ? page->GetPageViewOfDocView(current) : nullptr;
    if (!view)
        view = pageView;
    IntRect device;
    view->PageRectToDevice(link->GetRect(), &device);
    if (link->GetHighlightMode() != CPDE_LinkAnnot::kHighlightNone) {
        // A border of 1 gives a margin of 6 pixels on each side, which the hit test below then
        // includes as well.
        const int by = link->GetBorderWidth() + 5;
        device = {device.x0 - by, device.y0 - by, device.x1 + by, device.y1 + by};
        invalidate(view, device);
    }
    const bool inside = point.x() >= device.x0 && point.x() < device.x1 && point.y() >= device.y0 &&
        point.y() < device.y1;
    if (inside) {
        const Object action = link->GetActionDict();
        // An action takes precedence; the destination is read only when there is none.
        if (!action.isNull()) {
            RunAction(annot, action);
        } else if (const Object dest = link->GetDestArray(); dest.isArray() && doc) {
            // A null parameter (an /XYZ top left unchanged) has no number to pass: the view reads
            // such an array itself rather than going to the page's bottom edge.
            bool allNumbers = true;
            for (int i = 2; i < dest.size(); ++i)
                allNumbers = allNumbers && dest.at(i).isNumber();
            if (!allNumbers) {
                if (IPDE_DocView* docView = pageView->GetDocView())
                    docView->GoToDest(dest);
                m_pressedAnnot = nullptr;
                return 1;
            }
            // Element 0 is the page, element 1 the fit name and the rest are parameters: [3 /FitH
            // 700] gives page index 3, fit type 3 and params {700}. A page dictionary is looked up
            // in the document, and a negative index becomes 0.
            PDE_ViewDest target;
            for (int i = 2; i < dest.size(); ++i)
                target.params.push_back(float(dest.at(i).isNumber() ? dest.at(i).toReal() : 0));
            const Object pageRef = dest.at(0);
            int index = 0;
            if (pageRef.isNumber())
                index = int(pageRef.toInt());
            else if (pageRef.isDictionary() && doc->GetPDFDocument())
                index = qx::pdfcore::pageIndexOf(*doc->GetPDFDocument(), pageRef);
            target.pageIndex = index < 0 ? 0 : index;
            target.fitType = fitTypeOf(dest.at(1).toName());
            if (IPDE_DocView* docView = pageView->GetDocView())
                docView->GoToView(target);
        }
    }
    m_pressedAnnot = nullptr;
    m_pressed = 0;
    return 1;
}

BOOL CPDE_LinkAnnotFiller::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot*, unsigned, const QPoint&)
{
    setLinkCursor(pageView);
    return 1;
}

void CPDE_LinkAnnotFiller::RunAction(CPDE_Annot* annot, const Object& action)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc || action.isNull() || !m_app)
        return;
    IPDE_DocView* view = doc->GetCurrentDocView();
    doc->SetFocusAnnot(nullptr, 0);
    // The cast is null both for a null handler and for one of another class. The else branch
    // fetches the handler again to tell them apart, and with none nothing runs.
    auto* executor = dynamic_cast<CPDE_ActionHandlerImpl*>(m_app->GetActionHandler());
    if (executor)
        executor->ExecuteAction(action, doc, view, 0);
    else if (CPDE_ActionHandler* handler = m_app->GetActionHandler())
        handler->DoLinkAction(action, doc, view);
}
