// The image-object tool's interaction: activation, selection, hit tests, cursors, keys, the
// context menu and drawing.
#include "contentedit/ce_image_tool.h"

#include "contentedit/ce_image_tool_internal.h"
#include "contentedit/ce_page_object_commit.h"
#include "contentedit/ce_utils.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page_objects.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "viewer/platform_handler.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>

using qx::pdfcore::IntRect;
using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectType;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace qx::contentedit::image {

bool CtrlHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

bool ShiftHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

bool AltHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::AltModifier;
}

// The project's rectangles are half-open: x1 and y1 lie just past the last pixel. QRect takes a
// width and height here, so no edge needs adjusting.
QRect ToQRect(const IntRect& r)
{
    return QRect(r.x0, r.y0, r.width(), r.height());
}

// The right and bottom edges are outside. A rectangle from 10 to 20 holds 10 and 19 but not 20, so
// two rectangles that share an edge never both claim a point.
bool Contains(const IntRect& r, const QPoint& p)
{
    return p.x() >= r.x0 && p.x() < r.x1 && p.y() >= r.y0 && p.y() < r.y1;
}

IntRect Grown(const IntRect& r, int by)
{
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

// Orders the corners so that x0 <= x1 and y0 <= y1. The overlap tests and unions below compare
// edges directly and give wrong answers on a flipped rectangle.
Rect Normalized(Rect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

IntRect PageRect(IPDE_PageView* pv)
{
    IntRect r;
    if (pv)
        pv->GetPageRect(r);
    return r;
}

// Returns an empty rectangle when there is no view or the conversion fails; callers test isEmpty()
// instead of an error code.
IntRect DeviceRect(IPDE_PageView* pv, const Rect& page)
{
    IntRect d;
    if (!pv || !pv->PageRectToDevice(Normalized(page), &d))
        return {};
    // Page space and device space can run in opposite vertical directions, so a rectangle ordered
    // in one may come out flipped in the other. Sorting again keeps width() and height() from
    // going negative.
    if (d.x0 > d.x1)
        std::swap(d.x0, d.x1);
    if (d.y0 > d.y1)
        std::swap(d.y0, d.y1);
    return d;
}

Rect PageRectOf(IPDE_PageView* pv, const IntRect& device)
{
    Rect r;
    if (pv)
        pv->DeviceRectToPage(device.x0, device.y0, device.x1, device.y1, r);
    // Normalized for the same reason as in DeviceRect, this time on the way from device to page
    // space.
    return Normalized(r);
}

Point PagePoint(IPDE_PageView* pv, const QPoint& p)
{
    Point out;
    if (pv)
        pv->DevicePointToPage(p.x(), p.y(), &out.x, &out.y);
    return out;
}

QPoint DevicePoint(IPDE_PageView* pv, const Point& p)
{
    int x = 0;
    int y = 0;
    if (pv)
        pv->PagePointToDevice(p.x, p.y, &x, &y);
    return {x, y};
}

// QWidget::update only queues a paint event, so calling this several times in one handler is
// cheap. A null view, a view without a window and an empty rectangle are ignored.
void Repaint(IPDE_PageView* pv, const IntRect& r)
{
    QWidget* window = pv ? pv->GetWindow() : nullptr;
    if (window && !r.isEmpty())
        window->update(ToQRect(r));
}

// Invalidates the document view first and then queues the widget repaint of r. Plain Repaint is
// enough when only the tool's overlay changed, as with the hover frame.
void InvalidateView(IPDE_PageView* pv, const IntRect& r)
{
    if (IPDE_DocView* view = pv ? pv->GetDocView() : nullptr)
        view->Invalidate();
    Repaint(pv, r);
}

IPDE_PEDocument* DocumentOf(IPDE_PageView* pv)
{
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

qx::pdfcore::PageObjectList* ObjectsOf(IPDE_PageView* pv)
{
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    return EditablePageObjects(DocumentOf(pv), page);
}

// Looks at the combined text and page matrix, since a rotation can sit in either. Zero b and c
// mean no quarter turn, slant or tilt; text turned by 180 degrees also has both at zero and counts
// as upright. Hittable and DoSelectAll leave such text out.
bool UprightText(const PageObject* object)
{
    if (!object || object->type() != PageObjectType::Text)
        return false;
    const auto* text = static_cast<const qx::pdfcore::TextObject*>(object);
    const qx::pdfcore::Matrix m = qx::pdfcore::Matrix::concat(text->textMatrix, text->ctm);
    return m.b == 0 && m.c == 0;
}

}  // namespace qx::contentedit::image

using namespace qx::contentedit::image;

namespace {

constexpr std::uint32_t kPermissionModify = 8;
constexpr unsigned kMkControl = 0x8;  // the mouse flags' Ctrl

// Menu commands.
enum Command {
    kCut = 32753,
    kCopy = 32754,
    kPaste = 32755,
    kDelete = 32756,
    kSelectAll = 32757,
    kDeselectAll = 32761,
    kCrop = 32762,
    kReplace = 32763,
    kFlipH = 32764,
    kFlipV = 32765,
    kRotateCw = 32766,
    kRotateCcw = 32767,
    kFront = 32768,
    kBack = 32771,
    kRemoveCrop = 32772,
};

// Opposite handles share a cursor because they resize along the same axis: 0 (top left) and 4
// (bottom right) both use the falling diagonal. 8 is the move cursor; other values, such as the -1
// passed when nothing is hit, restore the arrow.
Qt::CursorShape directionCursor(int direction)
{
    switch (direction) {
    case 0:
    case 4:
        return Qt::SizeFDiagCursor;
    case 1:
    case 5:
        return Qt::SizeHorCursor;
    case 2:
    case 6:
        return Qt::SizeBDiagCursor;
    case 3:
    case 7:
        return Qt::SizeVerCursor;
    case 8:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Handle centres of the resize handles 0..7.
QPoint handleCentre(const IntRect& f, int i)
{
    const int mx = (f.x0 + f.x1) / 2;
    const int my = (f.y0 + f.y1) / 2;
    switch (i) {
    case 0:
        return {f.x0, f.y0};
    case 1:
        return {f.x0, my};
    case 2:
        return {f.x0, f.y1};
    case 3:
        return {mx, f.y1};
    case 4:
        return {f.x1, f.y1};
    case 5:
        return {f.x1, my};
    case 6:
        return {f.x1, f.y0};
    default:
        return {mx, f.y0};
    }
}

// A 7 by 7 pixel square around the centre. A centre at 100 gives 97 to 104, so pixels 97 to 103,
// with three on either side.
IntRect handleSquare(const IntRect& f, int i)
{
    const QPoint c = handleCentre(f, i);
    return {c.x() - 3, c.y() - 3, c.x() + 4, c.y() + 4};
}

// Twelve bars, three to a side, counterclockwise from the top left: 0 to 2 down the left side, 3
// to 5 along the bottom, 6 to 8 up the right side, 9 to 11 back along the top. Each corner thus
// has two bars. For a frame from 100 to 200 both ways, bar 1 is x 95 to 99, y 146 to 154, just
// outside the left edge.
IntRect cropHandle(const IntRect& f, int i)
{
    const int L = f.x0, T = f.y0, R = f.x1, B = f.y1;
    const int mx = L + (R - L) / 2;
    const int my = T + (B - T) / 2;
    switch (i) {
    case 0:
        return {L - 5, T, L - 1, T + 8};
    case 1:
        return {L - 5, my - 4, L - 1, my + 4};
    case 2:
        return {L - 5, B - 8, L - 1, B};
    case 3:
        return {L, B - 1, L + 8, B + 5};
    case 4:
        return {mx - 4, B - 1, mx + 4, B + 5};
    case 5:
        return {R - 8, B - 1, R, B + 5};
    case 6:
        return {R + 1, B - 8, R + 5, B};
    case 7:
        return {R + 1, my - 4, R + 5, my + 4};
    case 8:
        return {R + 1, T, R + 5, T + 8};
    case 9:
        return {R - 8, T - 5, R, T - 1};
    case 10:
        return {mx - 4, T - 5, mx + 4, T - 1};
    default:
        return {L, T - 5, L + 8, T - 1};
    }
}

}  // namespace

namespace qx::contentedit::image {

// Folds the twelve crop bars onto the eight resize directions. The two bars meeting at a corner
// give the same result: 2 (left side, bottom) and 3 (bottom side, left) both give 2, and 11 and 0
// both give 0. An index out of range, including the -1 of a missed hit test, gives -1.
int CropDirection(int handle)
{
    static const int directions[12] = {0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 0};
    return handle >= 0 && handle < 12 ? directions[handle] : -1;
}

// Gives the point of a direction and the one across the frame from it. For a frame 0,0 to 100,50
// and direction 5, handle is (100,25) and opposite is (0,25). Values outside 0 to 6 are treated as
// 7, the top middle, so a caller has to rule out -1 beforehand.
void HandlePoints(const IntRect& f, int direction, QPoint& handle, QPoint& opposite)
{
    const int mx = f.x0 + (f.x1 - f.x0) / 2;
    const int my = f.y0 + (f.y1 - f.y0) / 2;
    const int L = f.x0, T = f.y0, R = f.x1, B = f.y1;
    switch (direction) {
    case 0:
        handle = {L, T}, opposite = {R, B};
        break;
    case 1:
        handle = {L, my}, opposite = {R, my};
        break;
    case 2:
        handle = {L, B}, opposite = {R, T};
        break;
    case 3:
        handle = {mx, B}, opposite = {mx, T};
        break;
    case 4:
        handle = {R, B}, opposite = {L, T};
        break;
    case 5:
        handle = {R, my}, opposite = {L, my};
        break;
    case 6:
        handle = {R, T}, opposite = {L, B};
        break;
    default:
        handle = {mx, T}, opposite = {mx, B};
        break;
    }
}

}  // namespace qx::contentedit::image

CPDE_CE_ImageEditToolHandler::CPDE_CE_ImageEditToolHandler(IPDE_App* app)
    : CPDE_CE_ToolBase(app, "ContentEditImageObj", "Add ImageObj")
{
    // May be null; OnRButtonDown checks it before building a menu.
    m_platform = GetSystemHandler(app);
}

// Both lists own their nodes through raw pointers. The page objects the nodes point to belong to
// the page's list and are not deleted here.
CPDE_CE_ImageEditToolHandler::~CPDE_CE_ImageEditToolHandler()
{
    ClearNodes(m_selection);
    ClearNodes(m_added);
}

void CPDE_CE_ImageEditToolHandler::Log(const QString& text)
{
    if (m_app)
        m_app->WriteLog(QStringLiteral("CPDE_CE_ImageEditToolHandler::") + text);
}

// The caller takes ownership and has to put the node in m_selection or m_added. The document is
// stored with the view so that PageViewAlive can later judge the pair even after the view has
// closed.
OBJ_SEL_NODE* CPDE_CE_ImageEditToolHandler::NewNode(IPDE_PageView* pv, PageObject* object)
{
    return new OBJ_SEL_NODE {pv, object, 0, DocumentOf(pv)};
}

// View and document are set together, because m_pageDoc is what tells DropStaleNodes whether
// m_pageView may still be used. Assigning m_pageView alone would break that check.
void CPDE_CE_ImageEditToolHandler::SetPageView(IPDE_PageView* pv)
{
    m_pageView = pv;
    m_pageDoc = DocumentOf(pv);
}

// The order matters: the document pointer is checked against the application's open documents
// before it is followed, and pv itself is not dereferenced here. Either pointer may already be
// dangling when this is called.
bool CPDE_CE_ImageEditToolHandler::PageViewAlive(IPDE_PageView* pv, IPDE_PEDocument* doc) const
{
    if (!pv || !doc || !m_app || !m_app->IsDocumentOpen(doc))
        return false;
    IPDE_DocView* view = doc->GetCurrentDocView();
    return view && view->IsValidPageView(pv);
}

void CPDE_CE_ImageEditToolHandler::ClearNodes(std::vector<OBJ_SEL_NODE*>& nodes)
{
    for (OBJ_SEL_NODE* n : nodes)
        delete n;
    nodes.clear();
}

void CPDE_CE_ImageEditToolHandler::DropNodesOf(IPDE_PageView* pv)
{
    // Deleting inside the predicate works because remove_if applies it exactly once per element.
    // The leftover tail may hold deleted pointers, so it is erased at once without being read.
    auto it = std::remove_if(m_selection.begin(), m_selection.end(), [pv](OBJ_SEL_NODE* n) {
        if (n->pageView != pv)
            return false;
        delete n;
        return true;
    });
    m_selection.erase(it, m_selection.end());
}

// A node whose object is no longer in its page's list (undone, deleted, replaced, or the list
// read anew) is dropped before anything uses it.
void CPDE_CE_ImageEditToolHandler::DropStaleNodes()
{
    // A page view whose document or view closed is forgotten first.
    if (m_pageView && !PageViewAlive(m_pageView, m_pageDoc)) {
        // Drags in progress refer to the closed view's coordinates and objects, so they are
        // abandoned with it. m_cropMode is left as it is.
        SetPageView(nullptr);
        m_scale.reset();
        m_crop.reset();
        m_rotate.reset();
        m_pressed = 0;
        m_moving = 0;
        m_pressPoint = {-1, -1};
        m_hovered = nullptr;
        m_pressedObject = nullptr;
    }
    auto stale = [this](OBJ_SEL_NODE* n) {
        // The view has to be proven alive before ObjectsOf runs, because ObjectsOf follows the
        // view pointer to reach the page. A null list counts as stale too.
        qx::pdfcore::PageObjectList* list =
            PageViewAlive(n->pageView, n->doc) ? ObjectsOf(n->pageView) : nullptr;
        if (list && qx::contentedit::PageObjectIndex(*list, n->object) >= 0)
            return false;
        delete n;
        return true;
    };
    m_selection.erase(
        std::remove_if(m_selection.begin(), m_selection.end(), stale), m_selection.end());
    m_added.erase(std::remove_if(m_added.begin(), m_added.end(), stale), m_added.end());
    // The hovered and pressed objects are looked up on the current page view. With no such view
    // the list is null and both are forgotten.
    auto alive = [this](PageObject* object) {
        qx::pdfcore::PageObjectList* list = m_pageView ? ObjectsOf(m_pageView) : nullptr;
        return list && qx::contentedit::PageObjectIndex(*list, object) >= 0;
    };
    if (m_hovered && !alive(m_hovered))
        m_hovered = nullptr;
    if (m_pressedObject && !alive(m_pressedObject))
        m_pressedObject = nullptr;
}

bool CPDE_CE_ImageEditToolHandler::IsSelected(IPDE_PageView* pv, const PageObject* object) const
{
    return std::any_of(m_selection.begin(), m_selection.end(),
        [&](const OBJ_SEL_NODE* n) { return n->pageView == pv && n->object == object; });
}

// Drops stale nodes first, so the pointers are valid on return, but only until the page's list
// next changes. That also means a call can shrink m_selection, so do not call it while iterating
// over that vector.
std::vector<PageObject*> CPDE_CE_ImageEditToolHandler::SelectedObjects(IPDE_PageView* pv)
{
    DropStaleNodes();
    std::vector<PageObject*> out;
    for (OBJ_SEL_NODE* n : m_selection) {
        if (n->pageView == pv)
            out.push_back(n->object);
    }
    return out;
}

// Replaces the selection on pv only; nodes on other page views stay. Nothing is repainted here, so
// that is left to the caller.
void CPDE_CE_ImageEditToolHandler::SelectObjects(
    IPDE_PageView* pv, const std::vector<PageObject*>& objects)
{
    DropNodesOf(pv);
    SetPageView(pv);
    for (PageObject* o : objects)
        m_selection.push_back(NewNode(pv, o));
}

IntRect CPDE_CE_ImageEditToolHandler::SelectionFrame(IPDE_PageView* pv)
{
    Rect united;
    // The flag keeps the default rectangle out of the union. Objects spanning 100 to 200 and 150
    // to 300 give 100 to 300; starting from a zero rectangle would stretch the frame to 0.
    bool any = false;
    for (PageObject* o : SelectedObjects(pv)) {
        const Rect b = Normalized(o->bounds());
        if (!any) {
            united = b;
            any = true;
        } else {
            united = {std::min(united.x0, b.x0), std::min(united.y0, b.y0),
                std::max(united.x1, b.x1), std::max(united.y1, b.y1)};
        }
    }
    // The union is built in page space and converted once. An empty result means that nothing is
    // selected on pv or the conversion failed.
    return any ? DeviceRect(pv, united) : IntRect {};
}

// On a small frame the squares overlap, and the lowest index wins.
int CPDE_CE_ImageEditToolHandler::ResizeHandleAt(const IntRect& f, const QPoint& p) const
{
    for (int i = 0; i < 8; ++i) {
        if (Contains(handleSquare(f, i), p))
            return i;
    }
    return -1;
}

// Returns the handle whose outer rim holds the point, or -1. The rim is a band six pixels wide
// laid over the outward edges of the square. For handle 0 centred at (100,100) the square covers
// 97 to 104 and the left band x 94 to 100, y 94 to 107, so (95,100) gives 0 while (98,100) is in
// the square and gives -1.
int CPDE_CE_ImageEditToolHandler::RotationZoneAt(const IntRect& f, const QPoint& p) const
{
    for (int i = 0; i < 8; ++i) {
        const IntRect s = handleSquare(f, i);
        if (Contains(s, p))
            return -1;
        const IntRect left {s.x0 - 3, s.y0 - 3, s.x0 + 3, s.y1 + 3};
        const IntRect right {s.x1 - 3, s.y0 - 3, s.x1 + 3, s.y1 + 3};
        const IntRect top {s.x0 - 3, s.y0 - 3, s.x1 + 3, s.y0 + 3};
        const IntRect bottom {s.x0 - 3, s.y1 - 3, s.x1 + 3, s.y1 + 3};
        bool in = false;
        // Corners use the two bands facing away from the frame, edge middles just the one, so the
        // rotation zone does not spread along the frame's sides.
        switch (i) {
        case 0:
            in = Contains(left, p) || Contains(top, p);
            break;
        case 1:
            in = Contains(left, p);
            break;
        case 2:
            in = Contains(left, p) || Contains(bottom, p);
            break;
        case 3:
            in = Contains(bottom, p);
            break;
        case 4:
            in = Contains(right, p) || Contains(bottom, p);
            break;
        case 5:
            in = Contains(right, p);
            break;
        case 6:
            in = Contains(top, p) || Contains(right, p);
            break;
        default:
            in = Contains(top, p);
            break;
        }
        if (in)
            return i;
    }
    return -1;
}

int CPDE_CE_ImageEditToolHandler::CropHandleAt(const IntRect& f, const QPoint& p) const
{
    for (int i = 0; i < 12; ++i) {
        if (Contains(cropHandle(f, i), p))
            return i;
    }
    return -1;
}

// A filter of -1 accepts all types; otherwise it is compared with the numeric value of the
// object's type. The returned pointer is still owned by the page's list.
PageObject* CPDE_CE_ImageEditToolHandler::FindPageObjectAt(
    IPDE_PageView* pv, Point point, int filter)
{
    qx::pdfcore::PageObjectList* list = ObjectsOf(pv);
    if (!list)
        return nullptr;
    const auto& objects = list->objects();
    // The paper: white fills that cover most of the page before anything else is drawn (the
    // background HTML converters paint first).
    const Rect page = Normalized(qx::contentedit::CorePageBox(pv->GetPage()));
    // Counts the leading objects that are white fills or draw nothing at their own centre, and
    // stops at the first that does draw. For white fill, invisible text, image, white fill, paper
    // ends at 2, so the last white fill is not taken for background and can still be hit.
    size_t paper = 0;
    for (; paper < objects.size(); ++paper) {
        const PageObject& object = *objects[paper];
        const Rect b = Normalized(object.bounds());
        if (!IsWhiteFill(object, b, page) &&
            DrawsAt(object, {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2}))
            break;
    }
    // Top-most first, as the page shows them; an object that draws nothing at the point (a
    // clip-only path, invisible text) or only the paper is passed over.
    for (size_t i = objects.size(); i-- > 0;) {
        const auto& object = objects[i];
        if (filter != -1 && int(object->type()) != filter)
            continue;
        if (i < paper && IsWhiteFill(*object, Normalized(object->bounds()), page))
            continue;
        // The test uses the bounding box with its edges included, not the exact shape, so a point
        // in the hollow of a path still hits it.
        const Rect b = Normalized(object->bounds());
        if (point.x >= b.x0 && point.x <= b.x1 && point.y >= b.y0 && point.y <= b.y1 &&
            DrawsAt(*object, point))
            return object.get();
    }
    return nullptr;
}

// The text check covers the whole picture and not just the point: one text object overlapping the
// picture's box anywhere, above or below it and visible or not, makes the answer false.
bool CPDE_CE_ImageEditToolHandler::PictureClearOfTextAt(IPDE_PageView* pv, Point point)
{
    const PageObject* top = FindPageObjectAt(pv, point, -1);
    const qx::pdfcore::PageObjectList* list = ObjectsOf(pv);
    if (!top || !list || top->type() != PageObjectType::Image)
        return false;
    const Rect picture = Normalized(top->bounds());
    for (const auto& object : list->objects()) {
        if (object->type() != PageObjectType::Text)
            continue;
        const Rect b = Normalized(object->bounds());
        // Strict comparisons, so boxes that merely touch do not overlap: a picture ending at x =
        // 100 is clear of text starting at 100.
        if (b.x0 < picture.x1 && b.x1 > picture.x0 && b.y0 < picture.y1 && b.y1 > picture.y0)
            return false;
    }
    return true;
}

bool CPDE_CE_ImageEditToolHandler::IsWhiteFill(
    const PageObject& object, const Rect& bounds, const Rect& page)
{
    if (object.type() != PageObjectType::Path || page.isEmpty())
        return false;
    const auto& path = static_cast<const qx::pdfcore::PathObject&>(object);
    const qx::pdfcore::Color& fill = object.color.fill;
    // A pattern fill or one without components has no plain colour to judge, and a stroke would
    // draw a visible outline, so none of these count as paper.
    if (path.stroke || path.fill == qx::pdfcore::PathObject::NoFill || !fill.pattern.empty() ||
        !fill.hasComponents)
        return false;
    const std::vector<float>& c = fill.components;
    // White depends on the colour model: four components are inks, where white is all zeros, while
    // one (grey) or three (RGB) are light, where white is all ones. The tolerance absorbs float
    // rounding, and other component counts are never white.
    const bool white = c.size() == 4
        ? std::all_of(c.begin(), c.end(), [](float v) { return v <= 0.001f; })
        : (c.size() == 1 || c.size() == 3) &&
            std::all_of(c.begin(), c.end(), [](float v) { return v >= 0.999f; });
    // Only the part on the page counts. On a 612 by 792 page half the area is 242,352, so a 612 by
    // 400 fill (244,800) passes. w and h are each checked for being positive because two negative
    // values would multiply to a positive area.
    const float w = std::min(bounds.x1, page.x1) - std::max(bounds.x0, page.x0);
    const float h = std::min(bounds.y1, page.y1) - std::max(bounds.y0, page.y0);
    return white && w > 0 && h > 0 && w * h >= 0.5f * page.width() * page.height();
}

bool CPDE_CE_ImageEditToolHandler::DrawsAt(const PageObject& object, Point point)
{
    // Clipped away at the point, or drawing nothing at all (a clip-only path, invisible text,
    // a fully transparent object).
    if (!object.clip.isNull()) {
        // Compares with the clip's bounding box, so a point inside the box but outside a curved
        // clip still counts as drawn.
        const Rect c = Normalized(object.clip.bounds());
        if (point.x < c.x0 || point.x > c.x1 || point.y < c.y0 || point.y > c.y1)
            return false;
    }
    bool stroked = false;
    switch (object.type()) {
    case PageObjectType::Path: {
        const auto& path = static_cast<const qx::pdfcore::PathObject&>(object);
        if (path.fill == qx::pdfcore::PathObject::NoFill && !path.stroke)
            return false;
        stroked = path.stroke;
        // A path that is only stroked depends on the stroke alpha alone; its fill alpha has no
        // visible effect.
        if (path.fill == qx::pdfcore::PathObject::NoFill)
            return object.general.strokeAlpha > 0;
        break;
    }
    case PageObjectType::Text: {
        // These are the PDF text rendering modes: 3 is invisible and 7 only adds to the clip, so
        // neither paints. Modes 1, 2, 5 and 6 include a stroke.
        const int mode = static_cast<const qx::pdfcore::TextObject&>(object).text.renderMode;
        if (mode == 3 || mode == 7)
            return false;
        stroked = mode == 1 || mode == 2 || mode == 5 || mode == 6;
        break;
    }
    default:
        break;
    }
    // Images and other types without a stroke are judged by the fill alpha, which is the one PDF
    // applies to images.
    return object.general.fillAlpha > 0 || (stroked && object.general.strokeAlpha > 0);
}

bool CPDE_CE_ImageEditToolHandler::Hittable(const PageObject* object) const
{
    if (!object)
        return false;
    if (m_imageOnly)
        return object->type() == PageObjectType::Image;
    return !UprightText(object);
}

// With press set, an object that is not Hittable is still returned, and OnLButtonDown decides what
// to do with it. For hovering, releasing and right clicks it becomes null. In image-only mode
// objects of other types are passed over, so one beneath them can be found.
PageObject* CPDE_CE_ImageEditToolHandler::HitTest(
    IPDE_PageView* pv, const QPoint& point, bool press) const
{
    PageObject* hit = FindPageObjectAt(pv, PagePoint(pv, point), m_imageOnly ? 3 : -1);
    if (!press && hit && !Hittable(hit))
        return nullptr;
    return hit;
}

// The view the tool is working on wins; doc is consulted only when there is none. Stale state is
// dropped first so that a closed view is not returned.
IPDE_PageView* CPDE_CE_ImageEditToolHandler::PageViewForDocument(IPDE_PEDocument* doc)
{
    DropStaleNodes();
    if (m_pageView)
        return m_pageView;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    return view ? view->GetCurrentPageView() : nullptr;
}

void CPDE_CE_ImageEditToolHandler::SetWindowCursor(IPDE_PageView* pv, int direction)
{
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        window->setCursor(QCursor(directionCursor(direction)));
}

// ---- activation

void CPDE_CE_ImageEditToolHandler::ResetToolState()
{
    m_pressedObject = nullptr;
    m_hovered = nullptr;
    SetPageView(nullptr);
    m_scale.reset();
    m_crop.reset();
    m_rotate.reset();
    m_pressed = 0;
    m_moving = 0;
    m_cropMode = 0;
    m_pressPoint = {-1, -1};
    m_tracking = {-1, -1};
    m_movingFrame = {};
    m_movingStart = {};
    m_thumbnail = {};
    m_imageOnly = 1;
}

void CPDE_CE_ImageEditToolHandler::OnActivate(int parameter)
{
    (void)parameter;
    Log(QStringLiteral("OnActivate "));
    ResetToolState();
    // Has to follow the reset, which clears m_thumbnail. A thumbnail that is not null makes the
    // next left press place an image instead of selecting.
    GetImageSource();
    if (IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr)
        doc->SetSelection(SelectionName(), nullptr);
    Log(QStringLiteral("OnActivate [Exit]"));
}

void CPDE_CE_ImageEditToolHandler::OnDeactivate()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    // Runs while the selection and page view are still set, because it needs both to work out
    // which area to repaint.
    if (doc)
        DoDeselectAll(doc, nullptr);
    ClearNodes(m_added);
    ClearNodes(m_selection);
    m_thumbnail = {};
    m_imagePath.clear();
    // The node lists are already empty, so this call serves to clear m_pageView if its view has
    // closed, before the lines below use it.
    DropStaleNodes();
    if (m_pageView && doc) {
        if (IPDE_DocView* view = doc->GetCurrentDocView())
            view->Invalidate();
        if (QWidget* window = m_pageView->GetWindow())
            window->update();
    }
    SetPageView(nullptr);
    m_movingFrame = {};
    m_movingStart = {};
}

void CPDE_CE_ImageEditToolHandler::ActivateForDocument(IPDE_PEDocument* doc)
{
    if (!doc)
        return;
    doc->SetSelection(SelectionName(), nullptr);
    if (IPDE_DocView* view = doc->GetCurrentDocView()) {
        view->Invalidate();
        IPDE_PageView* pv = view->GetCurrentPageView();
        Repaint(pv, PageRect(pv));
    }
}

BOOL CPDE_CE_ImageEditToolHandler::KeepOnDocumentSwitch()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    return doc ? (doc->CheckPermission(kPermissionModify) ? 1 : 0) : 0;
}

// ---- keys

BOOL CPDE_CE_ImageEditToolHandler::OnKeyDown(unsigned key, unsigned flags)
{
    (void)flags;
    DropStaleNodes();
    const qx::contentedit::EditKey edit = qx::contentedit::EditKeyFromQt(key, CtrlHeld());
    // Deletion is refused between press and release, when m_pressPoint is set, so an object cannot
    // vanish in the middle of its own drag.
    if (edit.deletes() && m_pressPoint == QPoint(-1, -1) && m_pageView)
        DoDelete(DocumentOf(m_pageView), nullptr);
    else if (edit.character == 26)
        OnChar(26, 0);
    return 1;
}

BOOL CPDE_CE_ImageEditToolHandler::OnChar(unsigned key, unsigned flags)
{
    (void)flags;
    // 26 is the control character of Ctrl+Z, Z being the 26th letter. Ctrl has to be held and Alt
    // not; Shift turns undo into redo. 0 tells the caller that the key was not used, 1 that it
    // was, even if there is no document or undo interface.
    if (key != 26 || !CtrlHeld() || AltHeld())
        return 0;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (doc && undo) {
        if (ShiftHeld())
            undo->Redo(doc);
        else
            undo->Undo(doc);
    }
    return 1;
}

// ---- mouse

BOOL CPDE_CE_ImageEditToolHandler::OnLButtonDown(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    const bool ctrl = (flags & kMkControl) || CtrlHeld();
    Log(QStringLiteral("OnLButtonDown "));
    if (!pv || !Contains(PageRect(pv), pt))
        return 0;
    // Comes before m_pageView is compared or passed on, since this call may reset it to null.
    DropStaleNodes();
    if (m_pageView && m_pageView != pv)
        DropNodesOf(m_pageView);
    SetPageView(pv);
    const Point p = PagePoint(pv, pt);
    // A waiting thumbnail turns the click into a placement. It is cleared before the image is
    // added, so one click places one image and the next selects again.
    if (!m_thumbnail.isNull()) {
        m_thumbnail = {};
        m_tracking = {-1, -1};
        AddImageToPos(pv, p.x, p.y, -1, -1);
        Log(QStringLiteral("OnLButtonDown [AddImage Success]"));
        return 1;
    }
    // The handlers are tried in this order and the first to return true takes the press; those
    // after it do not run. Selecting and moving come last because handles lie on top of objects.
    if (StartDragScaleOrCrop(pv, pt) || StartCrop(pv, pt) || StartRotateObjs(pv, pt))
        return 1;
    m_pressed = 0;
    m_pressPoint = pt;
    PageObject* hit = HitTest(pv, pt, true);
    if (hit && (!m_imageOnly || hit->type() == PageObjectType::Image)) {
        m_pressed = 1;
        m_pressedObject = hit;
        // A Ctrl press does not start a move. The selection itself changes only in OnLButtonUp.
        if (ctrl)
            return 1;
        m_moving = 1;
        const IntRect own = DeviceRect(pv, hit->bounds());
        const IntRect f = SelectionFrame(pv);
        // An object lying wholly inside the selection frame drags the whole frame; otherwise just
        // its own box moves. With a frame from 100 to 300, an object from 120 to 180 meets it in
        // exactly its own box and so counts as inside.
        const bool inside = !f.isEmpty() && own.intersected(f) == own;
        m_movingFrame = inside ? f : own;
        m_movingStart = m_movingFrame;
        InvalidateView(pv, PageRect(pv));
    } else {
        m_moving = 0;
        m_movingFrame = {};
        m_movingStart = {};
        // Pressing where there is nothing to grab also ends crop mode.
        if (m_cropMode) {
            m_cropMode = 0;
            InvalidateView(pv, PageRect(pv));
        }
    }
    return 1;
}

BOOL CPDE_CE_ImageEditToolHandler::OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (!pv || !Contains(PageRect(pv), pt))
        return 0;
    DropStaleNodes();
    IPDE_PageView* view = m_pageView ? m_pageView : pv;
    if (!m_thumbnail.isNull()) {
        m_tracking = pt;
        InvalidateView(pv, PageRect(pv));
        return 1;
    }
    m_tracking = {-1, -1};
    // While the tool works on one page, movement over another is accepted but changes nothing.
    if (m_pageView && m_pageView != pv)
        return 1;
    // Handle cursors are looked up only when no button press or drag is under way; during one, the
    // drag code further down sets the cursor.
    if (m_pressPoint == QPoint(-1, -1) && !m_scale && !m_rotate && !m_crop) {
        const IntRect f = SelectionFrame(view);
        if (!f.isEmpty() && !m_cropMode) {
            const int handle = ResizeHandleAt(f, pt);
            if (handle >= 0) {
                SetWindowCursor(pv, handle);
                return 1;
            }
            if (RotationZoneAt(f, pt) >= 0) {
                SetWindowCursor(pv, 3);
                return 1;
            }
        }
        if (!f.isEmpty() && m_cropMode) {
            const int crop = CropHandleAt(f, pt);
            if (crop >= 0) {
                SetWindowCursor(pv, qx::contentedit::image::CropDirection(crop));
                return 1;
            }
        }
    }
    if (m_pressed && m_moving) {
        const IntRect page = PageRect(pv);
        // The offset is measured from the press point and added to the frame as it was at the
        // press, so nothing accumulates over many events. Pressed at x = 50 and now at 70, dx is
        // 20 and a start frame of 10 to 40 becomes 30 to 60.
        const int dx = std::clamp(pt.x(), page.x0, page.x1) - m_pressPoint.x();
        const int dy = std::clamp(pt.y(), page.y0, page.y1) - m_pressPoint.y();
        m_movingFrame = {m_movingStart.x0 + dx, m_movingStart.y0 + dy, m_movingStart.x1 + dx,
            m_movingStart.y1 + dy};
        InvalidateView(pv, page);
        SetWindowCursor(pv, 8);
        return 1;
    }
    if (!m_cropMode) {
        if (DoDragScale(pv, pt) || DoRotatePageObjs(pv, pt))
            return 1;
    } else if (DoCroping(pv, pt)) {
        return 1;
    }
    PageObject* hit = HitTest(pv, pt, false);
    // Staying over the same object needs no repaint. On a change the old and new boxes are
    // repainted separately, grown by 4 pixels so that the frame line on the edge is covered.
    if (hit && hit == m_hovered) {
        SetWindowCursor(pv, 8);
    } else if (hit) {
        if (m_hovered)
            Repaint(pv, Grown(DeviceRect(pv, m_hovered->bounds()), 4));
        m_hovered = hit;
        Repaint(pv, Grown(DeviceRect(pv, hit->bounds()), 4));
        SetWindowCursor(pv, 8);
    } else {
        if (m_hovered)
            Repaint(pv, Grown(DeviceRect(pv, m_hovered->bounds()), 4));
        m_hovered = nullptr;
        SetWindowCursor(pv, -1);
    }
    return 1;
}

BOOL CPDE_CE_ImageEditToolHandler::OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    const bool ctrl = (flags & kMkControl) || CtrlHeld();
    if (!pv || !Contains(PageRect(pv), pt))
        return 0;
    Log(QStringLiteral("OnLButtonUp "));
    DropStaleNodes();
    if (m_cropMode) {
        if (EndCrop(pv, pt))
            return 1;
    } else {
        // The move is committed first and does not end the handler: if neither a resize nor a
        // rotation finishes here, the release goes on to update the selection.
        DoMove(pt);
        if (EndDragScale(pv, pt) || EndRotatePageObjs(pv, pt))
            return 1;
    }
    if (pv == m_pageView) {
        // Taken before nodes are dropped, because afterwards the old frame could no longer be
        // computed for repainting.
        const IntRect f = SelectionFrame(pv);
        // A Ctrl drag, with the release away from the press point, clears this page's selection
        // and selects nothing.
        if (ctrl && pt != m_pressPoint && m_pressPoint != QPoint(-1, -1)) {
            DropNodesOf(pv);
            m_pressPoint = {-1, -1};
            m_pressed = 0;
            if (!f.isEmpty())
                InvalidateView(pv, f);
            return 1;
        }
        PageObject* hit = HitTest(pv, pt, false);
        if (hit) {
            // A plain click replaces the selection and a Ctrl click adds to it. The IsSelected
            // check prevents duplicate nodes, so a Ctrl click on a selected object leaves it
            // selected.
            if (!ctrl)
                DropNodesOf(pv);
            if (!IsSelected(pv, hit))
                m_selection.push_back(NewNode(pv, hit));
            InvalidateView(pv, PageRect(pv));
        } else {
            m_pressedObject = nullptr;
            DropNodesOf(pv);
            if (!f.isEmpty())
                InvalidateView(pv, PageRect(pv));
        }
    }
    m_pressed = 0;
    // Back to "none", which lets OnKeyDown delete again and OnMouseMove show handle cursors.
    m_pressPoint = {-1, -1};
    Log(QStringLiteral("OnLButtonUp [Exit]"));
    return 1;
}

BOOL CPDE_CE_ImageEditToolHandler::OnRButtonDown(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (!pv || !Contains(PageRect(pv), pt))
        return 0;
    Log(QStringLiteral("OnRButtonDown "));
    DropStaleNodes();
    if (m_pageView && m_pageView != pv)
        DropNodesOf(m_pageView);
    SetPageView(pv);
    IPDE_PEDocument* doc = DocumentOf(pv);
    PageObject* hit = HitTest(pv, pt, false);
    if (!hit) {
        const IntRect f = SelectionFrame(pv);
        // A right click on an empty spot undoes one level at a time: it first leaves crop mode and
        // keeps the selection, and a further one clears the selection.
        if (m_cropMode) {
            m_cropMode = 0;
        } else if (f.isEmpty()) {
            return 1;
        } else {
            DropNodesOf(pv);
        }
        // The margin of 8 covers the handles that stick out of the frame.
        InvalidateView(pv, Grown(f, 8));
        return 1;
    }
    // An unselected object joins the selection without replacing it, so the menu commands then act
    // on the whole selection.
    if (!IsSelected(pv, hit))
        m_selection.push_back(NewNode(pv, hit));
    const IntRect f = SelectionFrame(pv);
    const bool inside = !f.isEmpty() && Contains(f, pt);
    const std::vector<PageObject*> selected = SelectedObjects(pv);
    const bool singleImage =
        selected.size() == 1 && selected.front()->type() == PageObjectType::Image;
    const bool anyCropped = std::any_of(m_selection.begin(), m_selection.end(),
        [pv](const OBJ_SEL_NODE* n) { return n->pageView == pv && n->cropped; });
    PDE_HMENU menu = m_platform ? m_platform->CreatePopupMenu() : nullptr;
    if (!menu)
        return 0;
    // An id of 0 adds an entry with empty text and command 0 between groups. RunMenuCommand
    // ignores that value.
    auto add = [&](int id, int command) {
        QString text;
        if (id && m_app)
            m_app->LoadString(text, nullptr, "QelPDF", id);
        m_platform->AppendMenuItem(menu, command, text);
    };
    if (inside) {
        add(19747, kCut);
        add(19748, kCopy);
        add(19749, kPaste);
        add(19750, kDelete);
        add(0, 0);
    }
    bool added = false;
    if (CanSelectAll(doc, nullptr)) {
        add(19792, kSelectAll);
        added = true;
    }
    if (CanDeselectAll(doc, nullptr)) {
        add(19793, kDeselectAll);
        added = true;
    }
    if (inside) {
        if (added)
            add(0, 0);
        add(19751, kCrop);
        if (anyCropped)
            add(19752, kRemoveCrop);
        if (singleImage)
            add(19753, kReplace);
        add(0, 0);
        add(19754, kFlipH);
        add(19755, kFlipV);
        add(19756, kRotateCw);
        add(19757, kRotateCcw);
        add(0, 0);
        add(19758, kFront);
        add(19761, kBack);
    }
    int x = pt.x();
    int y = pt.y();
    // x and y are converted in place, from the window's coordinates to the screen's, before the
    // menu is shown there.
    m_platform->ClientToScreen(pv->GetWindow(), x, y);
    m_platform->SetCursor(0);
    const int command = m_platform->TrackPopupMenu(menu, x, y, pv->GetWindow());
    // The menu is destroyed before its command runs, so it is released whatever that command does.
    m_platform->DestroyMenu(menu);
    RunMenuCommand(pv, command);
    Log(QStringLiteral("OnRButtonDown [Exit]"));
    return 1;
}

void CPDE_CE_ImageEditToolHandler::RunMenuCommand(IPDE_PageView* pv, int command)
{
    IPDE_PEDocument* doc = DocumentOf(pv);
    switch (command) {
    case kCut:
        DoCut(doc, nullptr);
        break;
    case kCopy:
        DoCopy(doc, nullptr);
        break;
    case kPaste:
        DoPaste(doc);
        break;
    case kDelete:
        DoDelete(doc, nullptr);
        break;
    case kSelectAll:
        DoSelectAll(doc, nullptr);
        break;
    case kDeselectAll:
        DoDeselectAll(doc, nullptr);
        break;
    case kCrop:
        // Only switches the mode. The cropping itself is done by the mouse handlers, and Draw
        // shows the crop bars once the mode is set.
        m_cropMode = 1;
        InvalidateView(pv, PageRect(pv));
        break;
    case kReplace:
        DoRepalceImage(pv);
        break;
    case kFlipH:
        FlipPageObjs(pv, 0);
        break;
    case kFlipV:
        FlipPageObjs(pv, 1);
        break;
    case kRotateCw:
        // Angles are counterclockwise, as in PDF page space, so a clockwise turn is negative.
        RotatePageObjs(pv, -90);
        break;
    case kRotateCcw:
        RotatePageObjs(pv, 90);
        break;
    case kFront:
        BringToFront(pv, 0);
        break;
    case kBack:
        SendToBack(pv, 0);
        break;
    case kRemoveCrop:
        RemoveCrop(pv);
        break;
    default:
        break;
    }
}

// ---- selection handler

BOOL CPDE_CE_ImageEditToolHandler::CanCopy(IPDE_PEDocument* doc, void* selection)
{
    (void)doc;
    (void)selection;
    DropStaleNodes();
    return m_pageView && !SelectedObjects(m_pageView).empty() ? 1 : 0;
}

BOOL CPDE_CE_ImageEditToolHandler::CanCut(IPDE_PEDocument* doc, void* selection)
{
    return CanCopy(doc, selection);
}

BOOL CPDE_CE_ImageEditToolHandler::CanDelete(IPDE_PEDocument* doc, void* selection)
{
    return CanCopy(doc, selection);
}

BOOL CPDE_CE_ImageEditToolHandler::CanDeselectAll(IPDE_PEDocument* doc, void* selection)
{
    return CanCopy(doc, selection);
}

BOOL CPDE_CE_ImageEditToolHandler::CanSelectAll(IPDE_PEDocument* doc, void* selection)
{
    (void)doc;
    (void)selection;
    // In image-only mode, "all" means the images in m_added, so the command needs at least one of
    // them. DoSelectAll then takes those on its page view.
    if (!m_imageOnly)
        return 1;
    DropStaleNodes();
    return m_added.empty() ? 0 : 1;
}

void CPDE_CE_ImageEditToolHandler::DoCut(IPDE_PEDocument* doc, void* selection)
{
    // The copy has to come first, while the selected objects are still on the page.
    DoCopy(doc, selection);
    DoDelete(doc, selection);
}

void CPDE_CE_ImageEditToolHandler::DoSelectAll(IPDE_PEDocument* doc, void* selection)
{
    (void)selection;
    IPDE_PageView* pv = PageViewForDocument(doc);
    if (!pv)
        return;
    DropStaleNodes();
    DropNodesOf(pv);
    SetPageView(pv);
    if (m_imageOnly) {
        for (const OBJ_SEL_NODE* n : m_added) {
            // New nodes are made instead of sharing those in m_added, because each list deletes
            // its own nodes and a shared one would be deleted twice.
            if (n->pageView == pv)
                m_selection.push_back(NewNode(pv, n->object));
        }
    } else if (qx::pdfcore::PageObjectList* list = ObjectsOf(pv)) {
        for (const auto& object : list->objects()) {
            if (!UprightText(object.get()))
                m_selection.push_back(NewNode(pv, object.get()));
        }
    }
    const IntRect f = SelectionFrame(pv);
    if (!f.isEmpty())
        InvalidateView(pv, Grown(f, 8));
}

void CPDE_CE_ImageEditToolHandler::DoDeselectAll(IPDE_PEDocument* doc, void* selection)
{
    (void)doc;
    (void)selection;
    DropStaleNodes();
    IPDE_PageView* pv = m_pageView;
    if (!pv)
        return;
    const IntRect f = SelectionFrame(pv);
    DropNodesOf(pv);
    if (!f.isEmpty())
        InvalidateView(pv, Grown(f, 8));
}

// Clears the selection on every page view that has one, while DoDeselectAll handles just the
// current one. The views are collected first because DropNodesOf changes m_selection, which would
// break a loop over it.
void CPDE_CE_ImageEditToolHandler::DropSelection()
{
    DropStaleNodes();
    std::vector<IPDE_PageView*> views;
    for (const OBJ_SEL_NODE* n : m_selection)
        if (std::find(views.begin(), views.end(), n->pageView) == views.end())
            views.push_back(n->pageView);
    for (IPDE_PageView* pv : views) {
        const IntRect f = SelectionFrame(pv);
        DropNodesOf(pv);
        if (!f.isEmpty())
            InvalidateView(pv, Grown(f, 8));
    }
    m_hovered = nullptr;
}

void CPDE_CE_ImageEditToolHandler::OnDeselect(IPDE_PEDocument* doc, void* selection, BOOL flag)
{
    (void)flag;
    DoDeselectAll(doc, selection);
}

// ---- drawing

void CPDE_CE_ImageEditToolHandler::Draw(
    IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved)
{
    (void)device;
    (void)reserved;
    if (!dc)
        return;
    // Has to run before drawing, since m_hovered and the selected objects are dereferenced below.
    DropStaleNodes();
    IPDE_PageView* view = m_pageView;
    if (!view) {
        IPDE_DocView* docView = pv ? pv->GetDocView() : nullptr;
        view = docView ? docView->GetCurrentPageView() : pv;
    }
    // The overlay belongs to one page view; paint calls for others leave without drawing. With no
    // current view, the one shown by pv's document view is used.
    if (!view || (pv && view != pv))
        return;
    const IntRect page = PageRect(view);
    // Paired with the restore at the end, with no return in between, so the caller gets its
    // painter back with its own clip, pen and brush.
    dc->save();
    dc->setClipRect(ToQRect(page));
    dc->setBrush(Qt::NoBrush);
    auto pen = [&](const QColor& c) { dc->setPen(QPen(c, 1, Qt::SolidLine)); };
    // QPainter::drawRect with a one-pixel pen covers one pixel more than the given size. A
    // rectangle from 10 to 20 is drawn with width 9 and covers pixels 10 to 19, staying inside its
    // bounds.
    auto frame = [&](const IntRect& r) { dc->drawRect(r.x0, r.y0, r.width() - 1, r.height() - 1); };
    if (m_tracking != QPoint(-1, -1)) {
        if (!m_thumbnail.isNull()) {
            const QImage& thumb = m_thumbnail;
            dc->drawImage(m_tracking, thumb);
            pen(QColor(0, 200, 255));
            dc->drawRect(m_tracking.x(), m_tracking.y(), thumb.width(), thumb.height());
            pen(QColor(100, 255, 0));
            dc->drawLine(m_tracking, QPoint(page.x0, m_tracking.y()));
            // Even directions are corners. The guides run from the pointer to the page edges on
            // that corner's side: direction 6, the top right, leads to the right and top edges.
            dc->drawLine(m_tracking, QPoint(m_tracking.x(), page.y0));
        } else if (m_scale && m_scale->direction % 2 == 0) {
            pen(QColor(100, 255, 0));
            const int d = m_scale->direction;
            const int ex = d == 0 || d == 2 ? page.x0 : page.x1;
            const int ey = d == 0 || d == 6 ? page.y0 : page.y1;
            dc->drawLine(m_tracking, QPoint(ex, m_tracking.y()));
            dc->drawLine(m_tracking, QPoint(m_tracking.x(), ey));
        }
    }
    if (m_moving && !m_movingFrame.isEmpty()) {
        pen(QColor(50, 255, 0));
        // The frame's four sides are extended across the whole page, which helps to line it up
        // with other content while moving.
        const IntRect& m = m_movingFrame;
        dc->drawLine(page.x0, m.y0, page.x1, m.y0);
        dc->drawLine(page.x0, m.y1, page.x1, m.y1);
        dc->drawLine(m.x0, page.y0, m.x0, page.y1);
        dc->drawLine(m.x1, page.y0, m.x1, page.y1);
    }
    if (m_hovered) {
        pen(QColor(0, 0, 255));
        frame(DeviceRect(view, m_hovered->bounds()));
    }
    const IntRect f = SelectionFrame(view);
    if (m_cropMode) {
        // During a crop drag its own frame is shown; before one starts, the bars sit on the
        // selection frame.
        const IntRect crop = m_crop ? m_crop->frame : f;
        if (!crop.isEmpty()) {
            const QColor c(0, 100, 255);
            pen(c);
            frame(crop);
            for (int i = 0; i < 12; ++i)
                dc->fillRect(ToQRect(cropHandle(crop, i)), c);
        }
    } else if (!f.isEmpty()) {
        const QColor blue(0, 0, 255);
        pen(blue);
        // Each object gets its own outline, while the eight handles sit on the common frame alone.
        for (PageObject* o : SelectedObjects(view))
            frame(DeviceRect(view, o->bounds()));
        frame(f);
        for (int i = 0; i < 8; ++i)
            dc->fillRect(ToQRect(handleSquare(f, i)), blue);
    }
    if (m_rotate) {
        pen(QColor(0, 100, 255));
        QPolygon outline;
        // The corners are kept in page space and converted on each paint, so the outline stays a
        // true rotated shape, which an IntRect could not hold.
        for (const Point& c : m_rotate->corners)
            outline << DevicePoint(view, c);
        dc->drawPolygon(outline);
    }
    dc->restore();
}
