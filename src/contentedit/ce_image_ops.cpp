// The image-object tool's edit operations: move, resize, rotate, crop, flip, restack, delete,
// and the commit of the touched pages. Each change is one named undo group of one item.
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

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using namespace qx::contentedit::image;

namespace {

// The object moved by m in page space; its clip path goes with it except for shadings.
void transformObject(PageObject& object, const Matrix& m)
{
    object.transform(m);
    if (object.type() != PageObjectType::Shading)
        object.clip.transform(m);
}

// Moves the centre to the origin, turns, and moves it back, so (cx, cy) itself stays put. The
// first matrix given to concat is the one applied first.
Matrix rotationAbout(float cx, float cy, float degrees)
{
    return Matrix::concat(Matrix::concat(Matrix::translate(-cx, -cy), Matrix::rotate(degrees)),
        Matrix::translate(cx, cy));
}

// A recorded change of objects of one page: their positions and copies before and after.
struct Recording {
    // Entries at the same place in the three vectors describe the same object, so the operations
    // push them in step. A deletion leaves the after copies empty.
    std::vector<int> positions;
    CFX_PageObjectCopies before;
    CFX_PageObjectCopies after;
};

// Wraps one undo item in a named group. With sameIndices the positions after are those before;
// restacking and deleting pass false, because there the places change or cease to exist. Without
// an undo service or a document the edit stands but is not recorded.
void addStep(IPDE_App* app, IPDE_PEDocument* doc, IPDE_PEPage* page, const QString& group, int kind,
    Recording& r, std::vector<int> positionsB = {}, bool sameIndices = true)
{
    IPDE_Undo* undo = GetUndoInterface(app);
    if (!undo || !doc)
        return;
    undo->BeginGroup(doc, group, 1);
    const std::vector<int> b = sameIndices ? r.positions : std::move(positionsB);
    undo->AddItem(
        doc, new CFX_TCUndoItem(app, kind, &r.positions, &b, &r.before, &r.after, page, doc), 0);
    undo->EndGroup(doc, 0);
}

}  // namespace

// Notes a page view once, however often it is edited. The page index is stored and not the page
// pointer, so ReleaseDocument can look the page up again after it has found the document open.
void CPDE_CE_ImageEditToolHandler::Touch(IPDE_PageView* pv)
{
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    if (!page)
        return;
    const bool known = std::any_of(
        m_touched.begin(), m_touched.end(), [pv](const Touched& t) { return t.pageView == pv; });
    if (!known)
        m_touched.push_back({pv, page->GetDocument(), page->GetPageIndex()});
}

// Marks the document, writes the page's content (the view draws it), repaints and notes the page.
void CPDE_CE_ImageEditToolHandler::Finish(
    IPDE_PageView* pv, const IntRect& rect, bool commit, bool text)
{
    IPDE_PEDocument* doc = DocumentOf(pv);
    if (!doc)
        return;
    doc->SetModified();
    // The operations pass text as true when a text object is among those they changed.
    if (commit)
        qx::contentedit::CommitPageObjects(doc, pv->GetPage(), text);
    InvalidateView(pv, rect);
    Touch(pv);
}

// Pairs every selected object with a clone of its state at the press. Scaling starts again from
// that clone at each pointer move, and scaling and cropping both record it as the state before.
// The object pointer stays owned by the page's list, so the nodes must not outlive the drag.
std::vector<std::unique_ptr<OBJ_DRAG_NODE>> CPDE_CE_ImageEditToolHandler::DragNodes(
    IPDE_PageView* pv)
{
    std::vector<std::unique_ptr<OBJ_DRAG_NODE>> nodes;
    for (PageObject* o : SelectedObjects(pv)) {
        auto node = std::make_unique<OBJ_DRAG_NODE>();
        node->object = o;
        node->snapshot = o->clone();
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// ---- move

void CPDE_CE_ImageEditToolHandler::DoMove(const QPoint& point)
{
    if (!m_pressed || !m_moving)
        return;
    IPDE_PageView* pv = m_pageView;
    IPDE_PEDocument* doc = DocumentOf(pv);
    PageObjectList* list = ObjectsOf(pv);
    std::vector<PageObject*> objects = SelectedObjects(pv);
    // Ends the gesture without an edit: clears the press state and repaints the page.
    auto stop = [&] {
        m_pressed = 0;
        m_moving = 0;
        m_pressPoint = {-1, -1};
        InvalidateView(pv, PageRect(pv));
    };
    // A release at the press point is a click and not a move, so it changes nothing and adds no
    // undo step.
    if (!doc || !list || point == m_pressPoint || (!m_pressedObject && objects.empty())) {
        stop();
        return;
    }
    Log(QStringLiteral("DoMove "));
    const Point p0 = PagePoint(pv, m_pressPoint);
    Point p1 = PagePoint(pv, point);
    const Rect box = Normalized(qx::contentedit::CorePageBox(pv->GetPage()));
    // The pointer is held inside the page box, which limits the shift: in a box 600 wide, a press
    // at x 500 and a release at x 700 move the objects by 100, not 200.
    p1.x = std::clamp(p1.x, box.x0, box.x1);
    p1.y = std::clamp(p1.y, box.y0, box.y1);
    const Matrix m = Matrix::translate(p1.x - p0.x, p1.y - p0.y);
    const IntRect page = PageRect(pv);
    const int dx = std::clamp(point.x(), page.x0, page.x1) - m_pressPoint.x();
    const int dy = std::clamp(point.y(), page.y0, page.y1) - m_pressPoint.y();
    // Always counted from the frame at the start of the move, so repeated updates cannot add up.
    m_movingFrame = {
        m_movingStart.x0 + dx, m_movingStart.y0 + dy, m_movingStart.x1 + dx, m_movingStart.y1 + dy};
    // A pressed object that is not in the selection is moved along with the selected ones. With no
    // pressed object the selection moves alone.
    const bool pressedSelected = !m_pressedObject ||
        std::find(objects.begin(), objects.end(), m_pressedObject) != objects.end();
    if (!pressedSelected)
        objects.push_back(m_pressedObject);
    Recording r;
    bool text = false;
    for (PageObject* o : objects) {
        r.positions.push_back(qx::contentedit::PageObjectIndex(*list, o));
        // The clones have to be taken on either side of the transform; undo and redo rest on them.
        r.before.push_back(o->clone());
        transformObject(*o, m);
        r.after.push_back(o->clone());
        text = text || o->type() == PageObjectType::Text;
    }
    const IntRect rect =
        pressedSelected ? SelectionFrame(pv) : DeviceRect(pv, m_pressedObject->bounds());
    addStep(m_app, doc, pv->GetPage(), QStringLiteral("MovePageObjs"), 10, r);
    m_pressed = 0;
    m_moving = 0;
    m_pressPoint = {-1, -1};
    Finish(pv, PageRect(pv), true, text);
    (void)rect;
    Log(QStringLiteral("DoMove [Exit]"));
}

// ---- resize

Rect CPDE_CE_ImageEditToolHandler::DragRect(
    IPDE_PageView* pv, const OBJ_DRAG_INFO& info, const QPoint& point, QPoint* handle) const
{
    // Turns a pointer position into the dragged rectangle in page space. The directions run
    // anticlockwise from the top left corner: even ones are corners (0 top left, 2 bottom left, 4
    // bottom right, 6 top right), odd ones are sides (1 left, 3 bottom, 5 right, 7 top). A side
    // drag moves one edge and takes the other three from the start frame.
    const Point h = PagePoint(pv, info.handle);
    const Point p = PagePoint(pv, point);
    Point o = PagePoint(pv, info.opposite);
    o.x = std::max(o.x, 0.0f);
    o.y = std::max(o.y, 0.0f);
    const Rect s = PageRectOf(pv, info.startFrame);
    const int d = info.direction;
    float corner = 0;
    // A corner drag keeps the aspect: only the pointer's x counts, and the y is read off the
    // diagonal from the handle to the opposite corner. With the handle at (0, 100), the opposite
    // corner at (200, 0) and the pointer at x 50, it is 50 / 200 * -100 + 100 = 75, so 200 x 100
    // becomes 150 x 75. A frame without width has no such diagonal, and the pointer's own y is
    // used.
    if (d % 2 == 0) {
        const float dx = o.x - h.x;
        const float dy = o.y - h.y;
        corner = dx != 0 ? (p.x - h.x) / dx * dy + h.y : p.y;
    }
    // left, right, bottom, top; reversed when the pointer passed the opposite side.
    float l = 0, r = 0, b = 0, t = 0;
    switch (d) {
    case 0:
        l = p.x, r = o.x, b = o.y, t = corner;
        break;
    case 1:
        l = p.x, r = s.x1, b = s.y0, t = s.y1;
        break;
    case 2:
        l = p.x, r = o.x, b = corner, t = o.y;
        break;
    case 3:
        l = s.x0, r = s.x1, b = p.y, t = s.y1;
        break;
    case 4:
        l = o.x, r = p.x, b = corner, t = o.y;
        break;
    case 5:
        l = s.x0, r = p.x, b = s.y0, t = s.y1;
        break;
    case 6:
        l = o.x, r = p.x, b = o.y, t = corner;
        break;
    default:
        l = s.x0, r = s.x1, b = s.y0, t = p.y;
        break;
    }
    // Reports where the corner handle really is, which is on the diagonal and not under the
    // pointer. For a side drag the caller's value is left alone.
    if (handle && d % 2 == 0)
        *handle = DevicePoint(pv, Point {p.x, corner});
    return Rect {l, b, r, t};  // x0 left, y0 bottom, x1 right, y1 top: not normalised
}

namespace {

// The matrix that maps the start rectangle s onto n (n may be reversed: a mirror).
Matrix dragMatrix(const Rect& s, const Rect& n)
{
    // The widths are signed, so a reversed target gives a negative scale. Mapping x from 0..100
    // onto 100..0 gives a = 100 / -100 = -1 and the offset 100 - 0 * -1 = 100, so x 30 lands on
    // 70.
    const float sw = s.x0 - s.x1;
    const float sh = s.y0 - s.y1;
    // A start side shorter than 0.001, such as the height of a flat line, keeps the scale 1
    // instead of being divided by.
    const float a = std::fabs(sw) < 0.001f ? 1 : (n.x0 - n.x1) / sw;
    const float d = std::fabs(sh) < 0.001f ? 1 : (n.y0 - n.y1) / sh;
    return {a, 0, 0, d, n.x0 - s.x0 * a, n.y0 - s.y0 * d};
}

}  // namespace

// Begins a resize when the press is on a handle of the selection frame. In crop mode it refuses,
// and StartCrop takes the press. A result of 0 means that no drag state was changed.
BOOL CPDE_CE_ImageEditToolHandler::StartDragScaleOrCrop(IPDE_PageView* pv, const QPoint& point)
{
    if (m_cropMode || pv != m_pageView)
        return 0;
    const IntRect f = SelectionFrame(pv);
    if (f.isEmpty())
        return 0;
    const int handle = ResizeHandleAt(f, point);
    if (handle < 0)
        return 0;
    Log(QStringLiteral("StartDragScaleOrCrop "));
    m_pressed = 1;
    m_scale = std::make_unique<OBJ_DRAG_INFO>();
    m_scale->direction = handle;
    m_scale->startFrame = f;
    m_scale->frame = f;
    HandlePoints(f, handle, m_scale->handle, m_scale->opposite);
    m_scale->nodes = DragNodes(pv);
    return 1;
}

// Shows the resize on the objects themselves while the pointer moves. No undo step is added here;
// EndDragScale records the whole drag once.
BOOL CPDE_CE_ImageEditToolHandler::DoDragScale(IPDE_PageView* pv, const QPoint& point)
{
    if (!m_scale || pv != m_pageView)
        return 0;
    QPoint handle = m_tracking;
    const Rect n = DragRect(pv, *m_scale, point, &handle);
    if (m_scale->direction % 2 == 0)
        m_tracking = handle;
    m_scale->frame = DeviceRect(pv, n);
    // Measured from the start frame, which stays fixed during the drag, and not from the last
    // frame shown.
    const Matrix m = dragMatrix(PageRectOf(pv, m_scale->startFrame), n);
    for (const auto& node : m_scale->nodes) {
        // Going back to the snapshot first keeps the steps from multiplying: a drag through 150 %
        // and then 200 % of the start size must end at 200 %, not at 300 %.
        qx::contentedit::AssignPageObject(*node->object, *node->snapshot);
        transformObject(*node->object, m);
    }
    qx::contentedit::CommitPageObjects(DocumentOf(pv), pv->GetPage(), false);
    InvalidateView(pv, PageRect(pv));
    return 1;
}

// A release outside the page is not applied, so the objects keep the size that the last
// DoDragScale gave them.
BOOL CPDE_CE_ImageEditToolHandler::EndDragScale(IPDE_PageView* pv, const QPoint& point)
{
    if (!m_scale)
        return 0;
    // The release point is the drag's last position.
    if (Contains(PageRect(pv), point))
        DoDragScale(pv, point);
    Log(QStringLiteral("EndDragScale "));
    IPDE_PEDocument* doc = DocumentOf(pv);
    PageObjectList* list = ObjectsOf(pv);
    Recording r;
    bool text = false;
    for (const auto& node : m_scale->nodes) {
        r.positions.push_back(list ? qx::contentedit::PageObjectIndex(*list, node->object) : -1);
        // The state before comes from the snapshot, as the object itself has already been scaled
        // by the drag. Undo thus goes back to the press, however many moves there were.
        r.before.push_back(node->snapshot->clone());
        r.after.push_back(node->object->clone());
        text = text || node->object->type() == PageObjectType::Text;
    }
    addStep(m_app, doc, pv ? pv->GetPage() : nullptr, QStringLiteral("ScalePageObjs"), 14, r);
    m_scale.reset();
    m_pressed = 0;
    m_pressPoint = {-1, -1};
    m_tracking = {-1, -1};
    Finish(pv, PageRect(pv), true, text);
    return 1;
}

// ---- rotation

int CPDE_CE_ImageEditToolHandler::UpdateRotationSense(
    IPDE_PageView* pv, OBJ_ROTATE_INFO& info, const QPoint& point) const
{
    // Finds which way the drag turns: 1, -1, or 0 for no turn. RotationAngle needs this because an
    // arc cosine carries no sign. The sense is kept in info between calls, so the result depends
    // on the pointer positions before this one.
    const IntRect& f = info.startFrame;
    const Point c = PagePoint(pv, QPoint(f.x0 + (f.x1 - f.x0) / 2, f.y0 + (f.y1 - f.y0) / 2));
    const Point g = PagePoint(pv, info.grab);
    const Point p = PagePoint(pv, point);
    const float gx = c.x - g.x;
    const float gy = c.y - g.y;
    const int earlier = info.sense;
    int sense = info.sense;
    const int z = info.zone;
    if (gx != 0 && gy != 0) {
        if (p.y != g.y) {
            // Both are slopes taken as x over y: k from the grab point to the centre, m from the
            // grab point to the pointer. With the centre at (0, 0), the grab point at (-10, 10)
            // and zone 0, k is 10 / -10 = -1; a pointer at (0, 14) gives m = 10 / 4 = 2.5, so the
            // sense is -1.
            const float k = gx / gy;
            const float m = (p.x - g.x) / (p.y - g.y);
            // The pointer is on the line through the grab point and the centre. The sense is reset
            // only on the side of the centre tested for the zone; otherwise the earlier one stays.
            if (m == k) {
                if (((z == 0 || z == 6) && p.y > c.y) || ((z == 2 || z == 4) && p.y < c.y))
                    sense = 0;
            } else if (z == 0 || z == 4) {
                sense = m < k ? 1 : -1;
            } else if (z == 2 || z == 6) {
                sense = m < k ? -1 : 1;
            }
        }
    } else if (gy == 0 && gx != 0) {
        // The grab point is level with the centre, where k would divide by zero, so the pointer's
        // quadrant around the centre decides instead. The branch below does the same for a grab
        // point straight above or below the centre.
        if (p.x == c.x)
            sense = 0;
        else if (p.y > c.y)
            sense = p.x < c.x ? 1 : -1;
        else if (p.y < c.y)
            sense = p.x < c.x ? -1 : 1;
    } else if (gx == 0) {
        if (p.y == c.y)
            sense = 0;
        else if (p.x > c.x)
            sense = p.y < c.y ? -1 : 1;
        else if (p.x < c.x)
            sense = p.y < c.y ? 1 : -1;
    }
    // A sense cannot change directly into its opposite; it has to pass through 0 first. This keeps
    // the direction while the pointer crosses into a region where the tests above would give the
    // other sign.
    if (sense != 0 && earlier != 0 && sense != earlier)
        sense = earlier;
    info.sense = sense;
    return sense;
}

// Gives the signed angle between the grab point and the pointer as seen from the frame's centre.
// The size is worked out in device pixels, the sign comes from UpdateRotationSense, and each call
// updates the sense in info.
float CPDE_CE_ImageEditToolHandler::RotationAngle(
    IPDE_PageView* pv, OBJ_ROTATE_INFO& info, const QPoint& point) const
{
    const int sense = UpdateRotationSense(pv, info, point);
    if (sense == 0)
        return 0;
    const IntRect& f = info.startFrame;
    const QPoint c(f.x0 + (f.x1 - f.x0) / 2, f.y0 + (f.y1 - f.y0) / 2);
    const double ux = info.grab.x() - c.x(), uy = info.grab.y() - c.y();
    const double vx = point.x() - c.x(), vy = point.y() - c.y();
    const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
    // A pointer or grab point right on the centre has no direction, and the quotient below would
    // divide by zero.
    if (lengths <= 0)
        return 0;
    // Rounding can push the quotient slightly past 1 or -1, where std::acos gives no number. From
    // the centre, a grab at (10, 0) and a pointer at (0, 20) give 0 / 200 = 0, which is about 90
    // degrees.
    const double cosine = std::clamp((ux * vx + uy * vy) / lengths, -1.0, 1.0);
    const float degrees = float(std::acos(cosine) * 180 / 3.1415925);
    return sense < 0 ? -degrees : degrees;
}

BOOL CPDE_CE_ImageEditToolHandler::StartRotateObjs(IPDE_PageView* pv, const QPoint& point)
{
    if (m_cropMode || pv != m_pageView)
        return 0;
    const IntRect f = SelectionFrame(pv);
    if (f.isEmpty())
        return 0;
    const int zone = RotationZoneAt(f, point);
    if (zone < 0)
        return 0;
    Log(QStringLiteral("StartRotateObjs "));
    m_pressed = 1;
    m_rotate = std::make_unique<OBJ_ROTATE_INFO>();
    m_rotate->zone = zone;
    m_rotate->grab = point;
    m_rotate->startFrame = f;
    m_rotate->nodes = DragNodes(pv);
    const Rect r = PageRectOf(pv, f);
    // The corners are top left, bottom left, bottom right, top right. DoRotatePageObjs fills them
    // in the same order, so each stays the same corner throughout the drag.
    m_rotate->corners[0] = {r.x0, r.y1};
    m_rotate->corners[1] = {r.x0, r.y0};
    m_rotate->corners[2] = {r.x1, r.y0};
    m_rotate->corners[3] = {r.x1, r.y1};
    return 1;
}

// Turns only the four outline corners, each time from the start frame so that rounding does not
// build up. The objects themselves are turned once, on release.
BOOL CPDE_CE_ImageEditToolHandler::DoRotatePageObjs(IPDE_PageView* pv, const QPoint& point)
{
    if (!m_rotate || pv != m_pageView)
        return 0;
    const float degrees = RotationAngle(pv, *m_rotate, point);
    const Rect r = PageRectOf(pv, m_rotate->startFrame);
    const Matrix m =
        rotationAbout((r.x1 - r.x0) * 0.5f + r.x0, (r.y1 - r.y0) * 0.5f + r.y0, degrees);
    const Point corners[4] = {{r.x0, r.y1}, {r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}};
    for (int i = 0; i < 4; ++i)
        m_rotate->corners[i] = m.map(corners[i]);
    InvalidateView(pv, PageRect(pv));
    return 1;
}

BOOL CPDE_CE_ImageEditToolHandler::EndRotatePageObjs(IPDE_PageView* pv, const QPoint& point)
{
    if (!m_rotate)
        return 0;
    // The angle has to be read before the reset, since it needs the grab point, the start frame
    // and the sense. An angle of 0 leads to a repaint without an undo step.
    const float degrees = RotationAngle(pv, *m_rotate, point);
    m_rotate.reset();
    if (degrees != 0)
        RotatePageObjs(pv, degrees);
    else
        InvalidateView(pv, PageRect(pv));
    m_pressed = 0;
    m_pressPoint = {-1, -1};
    return 1;
}

void CPDE_CE_ImageEditToolHandler::RotatePageObjs(IPDE_PageView* pv, float degrees)
{
    IPDE_PEDocument* doc = DocumentOf(pv);
    PageObjectList* list = ObjectsOf(pv);
    const std::vector<PageObject*> objects = SelectedObjects(pv);
    if (!doc || !list || objects.empty())
        return;
    Log(QStringLiteral("RotatePageObjs "));
    Recording r;
    bool text = false;
    for (PageObject* o : objects) {
        r.positions.push_back(qx::contentedit::PageObjectIndex(*list, o));
        r.before.push_back(o->clone());
        // Every object turns about the centre of its own bounds and not about the centre of the
        // common frame, so several selected objects each turn in place.
        const Rect b = Normalized(o->bounds());
        transformObject(
            *o, rotationAbout((b.x1 - b.x0) * 0.5f + b.x0, (b.y1 - b.y0) * 0.5f + b.y0, degrees));
        r.after.push_back(o->clone());
        text = text || o->type() == PageObjectType::Text;
    }
    addStep(m_app, doc, pv->GetPage(), QStringLiteral("RotatePageObjects"), 4, r);
    Finish(pv, PageRect(pv), true, text);
}

// ---- crop

BOOL CPDE_CE_ImageEditToolHandler::StartCrop(IPDE_PageView* pv, const QPoint& point)
{
    // Crop mode separates this from StartDragScaleOrCrop: each refuses the other's mode, so one
    // press cannot start both drags.
    if (!m_cropMode || pv != m_pageView)
        return 0;
    const IntRect f = SelectionFrame(pv);
    if (f.isEmpty())
        return 0;
    const int handle = CropHandleAt(f, point);
    if (handle < 0)
        return 0;
    Log(QStringLiteral("StartCrop "));
    m_pressed = 1;
    m_crop = std::make_unique<OBJ_DRAG_INFO>();
    // The crop handle is converted to a drag direction, which lets HandlePoints and DragRect serve
    // cropping as they serve scaling.
    m_crop->direction = CropDirection(handle);
    m_crop->startFrame = f;
    m_crop->frame = f;
    HandlePoints(f, m_crop->direction, m_crop->handle, m_crop->opposite);
    m_crop->nodes = DragNodes(pv);
    InvalidateView(pv, PageRect(pv));
    return 1;
}

// Moves the crop frame alone; the objects are not changed until EndCrop. The frame is normalised,
// so dragging past the opposite side gives an ordinary rectangle and not a mirrored one. A pointer
// outside the page leaves the last frame standing.
BOOL CPDE_CE_ImageEditToolHandler::DoCroping(IPDE_PageView* pv, const QPoint& point)
{
    if (!m_cropMode || !m_crop || pv != m_pageView || !Contains(PageRect(pv), point))
        return 0;
    m_crop->frame = DeviceRect(pv, Normalized(DragRect(pv, *m_crop, point, nullptr)));
    InvalidateView(pv, PageRect(pv));
    return 1;
}

BOOL CPDE_CE_ImageEditToolHandler::EndCrop(IPDE_PageView* pv, const QPoint& point)
{
    if (!m_cropMode || !m_crop || pv != m_pageView)
        return 0;
    // Takes in the release point; if it is outside the page, the call changes nothing and the last
    // frame is used.
    DoCroping(pv, point);
    Log(QStringLiteral("EndCrop "));
    IPDE_PEDocument* doc = DocumentOf(pv);
    PageObjectList* list = ObjectsOf(pv);
    const Rect c = PageRectOf(pv, m_crop->frame);
    Recording r;
    bool text = false;
    for (const auto& node : m_crop->nodes) {
        // Each object is clipped to the part of the frame within its own bounds: a frame from x 50
        // to 150 over an object from 100 to 300 gives 100 to 150. An empty overlap falls back to
        // the whole frame.
        Rect x = c.intersected(Normalized(node->snapshot->bounds()));
        if (x.isEmpty())
            x = c;
        qx::pdfcore::PathData path;
        qx::pdfcore::PathSegment rect;
        rect.kind = qx::pdfcore::PathSegment::Rectangle;
        rect.p[0] = {x.x0, x.y0};
        // The second point of a rectangle segment holds its width and height, not the opposite
        // corner.
        rect.p[1] = {x.width(), x.height()};
        path.segments.push_back(rect);
        // The rectangle is added to the clip the object already has, so an earlier crop stays in
        // force. The object's own data is not cut, which is what allows RemoveCrop to uncover it
        // again.
        node->object->clip.appendPath(path, Matrix::identity(), false);
        r.positions.push_back(list ? qx::contentedit::PageObjectIndex(*list, node->object) : -1);
        r.before.push_back(node->snapshot->clone());
        r.after.push_back(node->object->clone());
        text = text || node->object->type() == PageObjectType::Text;
    }
    addStep(m_app, doc, pv->GetPage(), QStringLiteral("CropPageObjects"), 12, r);
    // Marks the selection's nodes on this page as cropped; RemoveCrop clears the same mark.
    for (OBJ_SEL_NODE* n : m_selection) {
        if (n->pageView == pv)
            n->cropped = 1;
    }
    m_crop.reset();
    m_pressed = 0;
    m_pressPoint = {-1, -1};
    Finish(pv, PageRect(pv), true, text);
    return 1;
}

void CPDE_CE_ImageEditToolHandler::RemoveCrop(IPDE_PageView* pv)
{
    IPDE_PEDocument* doc = DocumentOf(pv);
    PageObjectList* list = ObjectsOf(pv);
    const std::vector<PageObject*> objects = SelectedObjects(pv);
    if (!doc || !list || objects.empty())
        return;
    Log(QStringLiteral("RemoveCrop "));
    Recording r;
    bool text = false;
    for (PageObject* o : objects) {
        r.positions.push_back(qx::contentedit::PageObjectIndex(*list, o));
        r.before.push_back(o->clone());
        // Drops the entire clip, including whatever the object had before it was cropped here. The
        // clone taken just above keeps it for undo.
        o->clip = qx::pdfcore::ClipPath();
        r.after.push_back(o->clone());
        text = text || o->type() == PageObjectType::Text;
    }
    addStep(m_app, doc, pv->GetPage(), QStringLiteral("RemoveCrop"), 12, r);
    for (OBJ_SEL_NODE* n : m_selection) {
        if (n->pageView == pv)
            n->cropped = 0;
    }
    Finish(pv, SelectionFrame(pv), true, text);
}

// ---- flip

void CPDE_CE_ImageEditToolHandler::FlipPageObjs(IPDE_PageView* pv, int vertical)
{
    IPDE_PEDocument* doc = DocumentOf(pv);
    PageObjectList* list = ObjectsOf(pv);
    const std::vector<PageObject*> objects = SelectedObjects(pv);
    if (!doc || !list || objects.empty())
        return;
    Log(QStringLiteral("FlipPageObjs "));
    Recording r;
    bool text = false;
    for (PageObject* o : objects) {
        const Rect b = Normalized(o->bounds());
        // The target is the object's own bounds with two sides swapped, so dragMatrix returns a
        // mirror about their middle. For bounds from x 20 to 60 flipped horizontally, a is -1 and
        // the offset 60 + 20 = 80: x 20 goes to 60 and 60 to 20.
        const Rect target =
            vertical ? Rect {b.x0, b.y1, b.x1, b.y0} : Rect {b.x1, b.y0, b.x0, b.y1};
        r.positions.push_back(qx::contentedit::PageObjectIndex(*list, o));
        r.before.push_back(o->clone());
        o->transform(dragMatrix(b, target));
        r.after.push_back(o->clone());
        text = text || o->type() == PageObjectType::Text;
    }
    addStep(m_app, doc, pv->GetPage(),
        vertical ? QStringLiteral("FlipImageVertical") : QStringLiteral("FlipImageHorizontal"), 6,
        r);
    Finish(pv, SelectionFrame(pv), true, text);
}

// ---- stacking order

namespace {

// Moves each object, in the given order, to just after `anchor` (-1: after the last entry; 0:
// after the first entry, the first object itself staying). Positions before are those of the
// unchanged list and positions after those of the final list, so that the step's restack can
// bring every object back.
void restack(PageObjectList& list, const std::vector<PageObject*>& objects, bool toFront,
    Recording& r, std::vector<int>& after)
{
    auto& all = list.objects();
    // All positions are read in a pass of their own, because the first move already shifts the
    // places of other objects.
    for (PageObject* o : objects) {
        r.positions.push_back(qx::contentedit::PageObjectIndex(list, o));
        r.before.push_back(o->clone());
    }
    for (PageObject* o : objects) {
        // Looked up again, as the moves before it may have shifted the object. One that is not in
        // the list is passed over, and so is the first entry when sending back.
        const int at = qx::contentedit::PageObjectIndex(list, o);
        if (at < 0 || (!toFront && at == 0))
            continue;
        // Ownership is taken out before the slot is erased; otherwise the erase would destroy the
        // object.
        std::unique_ptr<PageObject> taken = std::move(all[size_t(at)]);
        all.erase(all.begin() + at);
        // From [a, b, c, d], bringing a and then b to the front gives [c, d, a, b]. Sending c and
        // then d to the back gives [a, c, b, d] and then [a, d, c, b], so the object handled last
        // ends up lowest of those moved.
        if (toFront)
            all.push_back(std::move(taken));
        else
            all.insert(all.begin() + std::min<size_t>(1, all.size()), std::move(taken));
    }
    // The final places are known only once every object has moved, so they too are gathered in a
    // separate pass.
    for (PageObject* o : objects) {
        after.push_back(qx::contentedit::PageObjectIndex(list, o));
        r.after.push_back(o->clone());
    }
}

}  // namespace

void CPDE_CE_ImageEditToolHandler::Restack(IPDE_PageView* pv, bool toFront)
{
    IPDE_PEDocument* doc = DocumentOf(pv);
    PageObjectList* list = ObjectsOf(pv);
    const std::vector<PageObject*> objects = SelectedObjects(pv);
    if (!doc || !list || objects.empty())
        return;
    Log(toFront ? QStringLiteral("BringToFront ") : QStringLiteral("SendToBack "));
    Recording r;
    // The places after differ from those before, so they are passed to addStep as a list of their
    // own, with sameIndices off.
    std::vector<int> after;
    restack(*list, objects, toFront, r, after);
    const bool text = std::any_of(objects.begin(), objects.end(),
        [](const PageObject* o) { return o->type() == PageObjectType::Text; });
    addStep(m_app, doc, pv->GetPage(),
        toFront ? QStringLiteral("SetBackgroundPageObjects")
                : QStringLiteral("SetForgroundPageObjects"),
        toFront ? 7 : 8, r, std::move(after), false);
    Finish(pv, PageRect(pv), true, text);
}

void CPDE_CE_ImageEditToolHandler::BringToFront(IPDE_PageView* pv, int mode)
{
    (void)mode;
    Restack(pv, true);
}

void CPDE_CE_ImageEditToolHandler::SendToBack(IPDE_PageView* pv, int mode)
{
    (void)mode;
    Restack(pv, false);
}

// ---- delete

void CPDE_CE_ImageEditToolHandler::DoDelete(IPDE_PEDocument* doc, void* selection)
{
    (void)selection;
    IPDE_PageView* pv = PageViewForDocument(doc);
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    PageObjectList* list = ObjectsOf(pv);
    if (!doc || !list)
        return;
    Log(QStringLiteral("DoDelete "));
    // Measured now, because the nodes that make up the frame are gone by the time of the repaint.
    const IntRect f = SelectionFrame(pv);
    // Highest position first, so that each recorded position is the object's place in the list
    // left by the removals before it and the undo puts every object back where it was.
    std::vector<std::pair<int, OBJ_SEL_NODE*>> doomed;
    // The nodes are gathered first, since the loop that deletes them also erases from m_selection,
    // which must not happen while iterating over it.
    for (OBJ_SEL_NODE* n : m_selection) {
        if (n->pageView == pv)
            doomed.emplace_back(qx::contentedit::PageObjectIndex(*list, n->object), n);
    }
    // With objects at 2 and 5, removing 5 first leaves 2 correct; the other way round, the second
    // object would have slid to 4.
    std::stable_sort(doomed.begin(), doomed.end(),
        [](const auto& a, const auto& b) { return a.first > b.first; });
    Recording r;
    bool text = false;
    for (auto& [index, node] : doomed) {
        // A node whose object is no longer in the list has position -1; the node is removed, but
        // nothing is recorded for it.
        if (index >= 0) {
            r.positions.push_back(index);
            text = text || node->object->type() == PageObjectType::Text;
            // The object passes from the page to the recording instead of being cloned. It
            // therefore stays alive, and the erase below removes just an empty slot.
            r.before.push_back(std::move(list->objects()[size_t(index)]));
            list->objects().erase(list->objects().begin() + index);
        }
        // The hover and press pointers must not keep pointing to an object that has left the page.
        if (m_hovered == node->object)
            m_hovered = nullptr;
        if (m_pressedObject == node->object)
            m_pressedObject = nullptr;
        m_selection.erase(std::find(m_selection.begin(), m_selection.end(), node));
        delete node;
    }
    const bool removed = !r.positions.empty();
    addStep(m_app, doc, page, QStringLiteral("DeletePageObjs"), 3, r, {}, false);
    if (removed) {
        DropStaleNodes();
        Finish(pv, f.isEmpty() ? IntRect {} : Grown(f, 4), true, text);
    }
    Log(QStringLiteral("DoDelete [Exit]"));
}

// ---- commit

void CPDE_CE_ImageEditToolHandler::ReleaseDocument(IPDE_PEDocument* doc)
{
    SetPageView(nullptr);
    // Runs from the end, because erasing an entry then does not shift those still to be visited.
    for (size_t i = m_touched.size(); i-- > 0;) {
        const Touched t = m_touched[i];
        // The stored document may have been closed since, so its pointer is used only after the
        // application has confirmed that it is open.
        const bool open = m_app && t.doc && m_app->IsDocumentOpen(t.doc);
        IPDE_PEPage* page = open ? t.doc->GetPage(t.pageIndex) : nullptr;
        // Pages of other open documents stay listed until their own document is released.
        if (t.doc != doc && open)
            continue;
        // A page of this document that has no PDF page at the moment is not committed, and its
        // entry stays in the list.
        if (t.doc == doc && open && page && !page->GetPDFPage())
            continue;
        if (t.doc == doc && page)
            qx::contentedit::CommitPageObjects(doc, page, false);
        // Reached for the released document's pages and also for entries of any document that is
        // no longer open, which are dropped without a commit.
        m_touched.erase(m_touched.begin() + std::ptrdiff_t(i));
    }
}
