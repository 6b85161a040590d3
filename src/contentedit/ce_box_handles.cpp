// The boxes of an open content edit's paragraphs: the handle hit-test and cursors, the drag
// marks while a handle is dragged, the end of a drag with its clamping and undo items, and the
// arrow-key moves of a selected box.
#include "annot/annot_module.h"
#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_para_rich_edit.h"
#include "contentedit/ce_undo_items.h"
#include "contentedit/ce_utils.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "viewer/platform_handler.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

constexpr int kCursorBeam = 3;
constexpr int kPathMoveTo = 6;
constexpr int kPathLineTo = 2;
constexpr int kDragMarkPath = 2;

Rect normalized(Rect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

IntRect normalized(IntRect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

// The usual half-open rule.
bool inside(const IntRect& r, int x, int y)
{
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

QRect toQRect(const IntRect& r)
{
    return QRect(r.x0, r.y0, r.width(), r.height());
}

void repaint(IPDE_PageView* view, const QRect& rect)
{
    if (QWidget* window = view ? view->GetWindow() : nullptr)
        window->update(rect);
}

// Invalidates the device area of a page rectangle, widened by grow pixels on each side; nothing
// happens without a view or when the conversion fails.
void repaintPageRect(IPDE_PageView* view, const Rect& r, int grow)
{
    IntRect d;
    if (view && view->PageRectToDevice(normalized(r), &d))
        repaint(view, toQRect(d).adjusted(-grow, -grow, grow, grow));
}

// Handles are numbered from the top-left corner down the left side, along the bottom, up the right
// side and back along the top: 1 top-left, 2 left, 3 bottom-left, 4 bottom, 5 bottom-right, 6
// right, 7 top-right, 8 top. Handle 9 is the border, which moves the whole box.
Qt::CursorShape handleCursor(int handle)
{
    switch (handle) {
    case 1:
    case 5:
        return Qt::SizeFDiagCursor;
    case 3:
    case 7:
        return Qt::SizeBDiagCursor;
    case 2:
    case 6:
        return Qt::SizeHorCursor;
    case 4:
    case 8:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeAllCursor;
    }
}

}  // namespace

bool CPDE_CE_EditToolHandler::IsLastParagraph(int paragraphId) const
{
    return !m_paragraphs.empty() && m_paragraphs.back().paragraph.id == paragraphId;
}

// Keeps the two copies of a paragraph's box in step: currentRect in the hit list, used for
// hit-testing and dragging, and the rectangle held by the rich edit. The plate is set even when no
// hit has the id.
void CPDE_CE_EditToolHandler::SetParagraphFrame(
    int paragraphId, const Rect& plate, const Rect& box, IFX_Edit* edit)
{
    (void)edit;
    if (m_richEdit)
        m_richEdit->SetParagraphPlate(paragraphId, plate);
    for (CPDE_CE_ParaHit& hit : m_paragraphs) {
        if (hit.paragraph.id != paragraphId)
            continue;
        hit.currentRect = box;
        if (m_richEdit)
            m_richEdit->SetParagraphRect(paragraphId, box);
    }
}

// Works in two stages: the paragraph is picked in page units, then its handle in device pixels.
// The result is left in m_boxHandle, where 0 means none, and the id is written only when a
// paragraph was found.
void CPDE_CE_EditToolHandler::HitTestBoxHandles(Point point, int pageIndex, int* paragraphId)
{
    m_boxHandle = 0;
    if (!m_pageView)
        return;
    const CPDE_CE_ParaHit* found = nullptr;
    for (const CPDE_CE_ParaHit& hit : m_paragraphs) {
        if (!hit.page || hit.page->GetPageIndex() != pageIndex)
            continue;
        const Rect r = normalized(hit.currentRect);
        // The margin of 4 page units lets a point just outside the box still reach its handles.
        // Where boxes overlap, the first in the list wins.
        if (point.x >= r.x0 - 4 && point.x <= r.x1 + 4 && point.y >= r.y0 - 4 &&
            point.y <= r.y1 + 4) {
            found = &hit;
            break;
        }
    }
    if (!m_platformHandler)
        m_platformHandler = GetSystemHandler(m_app);
    if (!found) {
        if (m_platformHandler)
            m_platformHandler->SetCursor(kCursorBeam);
        return;
    }
    if (paragraphId)
        *paragraphId = found->paragraph.id;
    int x = 0;
    int y = 0;
    m_pageView->PagePointToDevice(point.x, point.y, &x, &y);
    IntRect R;
    m_pageView->PageRectToDevice(normalized(found->currentRect), &R);
    R = normalized(R);
    // A collapsed box still needs an area to grab: a height of 0 at y 100 becomes 94 to 106, and a
    // width of 0 becomes 8 pixels.
    if (R.height() == 0) {
        R.y0 -= 6;
        R.y1 += 6;
    }
    if (R.width() == 0) {
        R.x0 -= 4;
        R.x1 += 4;
    }
    const int L = R.x0;
    const int T = R.y0;
    const int Rt = R.x1;
    const int B = R.y1;
    const int mx = (L + Rt) / 2;
    const int my = (T + B) / 2;
    // The border is a band from 3 pixels outside the edge to 1 inside. With the left edge at 100
    // and the right at 200, it covers x 97 to 100 and x 199 to 202.
    if (inside({L - 3, T - 3, Rt + 3, B + 3}, x, y) && !inside({L + 1, T + 1, Rt - 1, B - 1}, x, y))
        m_boxHandle = 9;
    // The order must match the handle numbers, because the index plus one becomes the handle.
    const IntRect squares[8] = {
        {L - 6, T - 6, L + 7, T + 7},
        {L - 6, my - 6, L + 2, my + 7},
        {L - 6, B - 6, L + 2, B + 7},
        {mx - 6, B - 6, mx + 2, B + 7},
        {Rt - 6, B - 6, Rt + 2, B + 7},
        {Rt - 6, my - 6, Rt + 2, my + 7},
        {Rt - 6, T - 6, Rt + 2, T + 7},
        {mx - 6, T - 6, mx + 2, T + 7},
    };
    // There is no break, so a square beats the border and a later square beats an earlier one. In
    // a tall box from x 100 to 104, a point at x 101 on the top edge lies in squares 1, 7 and 8
    // and gets handle 8.
    for (int k = 0; k < 8; ++k)
        if (inside(squares[k], x, y))
            m_boxHandle = k + 1;
    // Inside the box but on no handle: the point belongs to the text, so the beam is shown.
    if (m_boxHandle == 0) {
        if (m_platformHandler)
            m_platformHandler->SetCursor(kCursorBeam);
        return;
    }
    const Qt::CursorShape shape = handleCursor(m_boxHandle);
    if (QWidget* window = m_pageView->GetWindow()) {
        // Mouse moves come in quick succession, so the window's cursor is set only when its shape
        // changes.
        if (window->cursor().shape() != shape)
            window->setCursor(QCursor(shape));
    }
}

// Shifts the rectangle back without resizing it: with bounds 0 to 100, a span of 90 to 120 moves
// by -20 to 70 to 100. One larger than the bounds in either direction cannot fit and is returned
// unmoved.
IntRect CPDE_CE_EditToolHandler::KeepRectInside(const IntRect& bounds, IntRect rect)
{
    rect = normalized(rect);
    if (rect.width() > bounds.width() || rect.height() > bounds.height())
        return rect;
    int dx = 0;
    if (rect.x0 < bounds.x0)
        dx = bounds.x0 - rect.x0;
    else if (rect.x1 > bounds.x1)
        dx = bounds.x1 - rect.x1;
    int dy = 0;
    if (rect.y0 < bounds.y0)
        dy = bounds.y0 - rect.y0;
    else if (rect.y1 > bounds.y1)
        dy = bounds.y1 - rect.y1;
    return {rect.x0 + dx, rect.y0 + dy, rect.x1 + dx, rect.y1 + dy};
}

// Computes the dragged outline afresh from the paragraph's currentRect on each move, so rounding
// does not add up over a long drag. The paragraph itself stays as it is; only m_dragRect and the
// drag marks change until ResizeParagraphBox applies the result.
void CPDE_CE_EditToolHandler::DragBoxHandle(const QPoint& point)
{
    if (m_boxHandle == 0 || !m_pageView || m_paragraphs.empty())
        return;
    const CPDE_CE_ParaHit* dragged = nullptr;
    for (const CPDE_CE_ParaHit& hit : m_paragraphs)
        if (hit.paragraph.id == m_dragParagraphId)
            dragged = &hit;
    if (!dragged)
        return;
    IntRect page;
    m_pageView->GetPageRect(page);
    // std::clamp requires ordered limits, so this relies on a page rectangle with x0 <= x1 and y0
    // <= y1.
    const int x = std::clamp(point.x(), page.x0, page.x1);
    const int y = std::clamp(point.y(), page.y0, page.y1);
    const IntRect previous = m_dragRect;
    IntRect r;
    m_pageView->PageRectToDevice(normalized(dragged->currentRect), &r);
    r = normalized(r);
    // A handle moves just the edges it touches: a corner takes both coordinates of the pointer, a
    // side takes one.
    switch (m_boxHandle) {
    case 1:
        r.x0 = x;
        r.y0 = y;
        break;
    case 2:
        r.x0 = x;
        break;
    case 3:
        r.x0 = x;
        r.y1 = y;
        break;
    case 4:
        r.y1 = y;
        break;
    case 5:
        r.x1 = x;
        r.y1 = y;
        break;
    case 6:
        r.x1 = x;
        break;
    case 7:
        r.x1 = x;
        r.y0 = y;
        break;
    case 8:
        r.y0 = y;
        break;
    // The whole box follows the pointer's distance from where the drag began, and is pushed back
    // when it would leave the page.
    case 9: {
        const int dx = x - m_dragStart.x();
        const int dy = y - m_dragStart.y();
        const IntRect moved {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
        const IntRect kept = KeepRectInside(page, moved);
        const int cx = (kept.x0 + kept.x1) / 2;
        const int cy = (kept.y0 + kept.y1) / 2;
        const int w = moved.width();
        const int h = moved.height();
        // Rebuilt around the centre with the moved box's own width and height, so halving cannot
        // change the size: for x 10 to 21 the centre is 15, and 15 - 5 gives 10 to 21 again.
        r = {cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
        break;
    }
    default:
        break;
    }
    m_boxChanged = 1;
    // An edge can be dragged past the opposite one, so the corners are put in order again.
    m_dragRect = normalized(r);

    if (IPDE_Annot* annot = GetBaseAnnotInterface(m_app)) {
        annot->ClearDragMarks();
        const IntRect& d = m_dragRect;
        // The first corner is repeated as the fifth point to close the outline, which is one move
        // followed by four lines.
        const QPoint corners[5] = {
            {d.x0, d.y0}, {d.x1, d.y0}, {d.x1, d.y1}, {d.x0, d.y1}, {d.x0, d.y0}};
        for (int k = 0; k < 5; ++k)
            annot->AddDragMarkPoint(
                m_pageView, corners[k], k == 0 ? kPathMoveTo : kPathLineTo, kDragMarkPath);
    }
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr)
        view->Invalidate();
    // Covers the old and the new outline together, with 5 pixels to spare, so that the previous
    // marks are erased.
    repaint(m_pageView, toQRect(previous).united(toQRect(m_dragRect)).adjusted(-5, -5, 5, 5));
    RefreshPageView(m_pageView, true);
}

// Applies a box in page units to the dragged paragraph's edit and records the step for undo.
// m_boxHandle decides which limits hold and whether the text is moved or laid out again, so it
// must still have the value of the drag.
void CPDE_CE_EditToolHandler::ResizeParagraphBox(const Rect& requested)
{
    if (!m_pageView || m_dragParagraphId == -1)
        return;
    if (IPDE_Annot* annot = GetBaseAnnotInterface(m_app))
        annot->ClearDragMarks();
    Rect box = requested;
    IFX_EditCombiation* chain = m_richEdit ? m_richEdit->GetCombination() : nullptr;
    IFX_Edit* edit = chain ? m_richEdit->EditOfParagraph(m_pageView, m_dragParagraphId) : nullptr;
    IPDE_PEPage* page = m_pageView->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IPDE_Undo* undo = doc ? GetUndoInterface(m_app) : nullptr;
    // Without an active drag, a box with a positive area, an edit and the undo interface, the
    // paragraph stays unchanged, and just the marks are cleared and the view refreshed.
    if (m_boxDragging && box.x0 < box.x1 && box.y0 < box.y1 && edit && undo) {
        const Rect pageBox = qx::contentedit::CorePageBox(page);
        const Rect oldPlate = edit->GetPlateRect();
        const Rect oldContent = edit->GetContentRect();
        std::vector<int> ids;
        for (const CPDE_CE_ParaHit& hit : m_paragraphs)
            ids.push_back(hit.paragraph.id);
        // Taken before anything is changed, as undo needs the rectangles of all the edits: a
        // resize through the chain may affect more than the dragged one.
        std::vector<Rect> contentBefore;
        std::vector<Rect> platesBefore;
        m_richEdit->CollectEditRects(contentBefore, platesBefore);
        const int h = m_boxHandle;
        const float plateHeight = oldPlate.height();
        const float plateWidth = oldPlate.width();
        // These handles do not drag the height, so a box beyond the page is shifted and keeps it:
        // with a plate 50 high and the page starting at y 0, a box from -10 to 40 becomes 0 to 50.
        if (h == 2 || h == 6 || h == 9) {
            if (box.y0 < pageBox.y0) {
                box.y0 = pageBox.y0;
                box.y1 = box.y0 + plateHeight;
            }
            if (box.y1 > pageBox.y1) {
                box.y1 = pageBox.y1;
                box.y0 = box.y1 - plateHeight;
            }
        }
        // The same for the width. The left edge is tested last and so wins when the plate is wider
        // than the page: 700 on a page of 0 to 600 ends at 0 to 700.
        if (h == 4 || h == 8 || h == 9) {
            if (box.x1 > pageBox.x1) {
                box.x1 = pageBox.x1;
                box.x0 = box.x1 - plateWidth;
            }
            if (box.x0 < pageBox.x0) {
                box.x0 = pageBox.x0;
                box.x1 = box.x0 + plateWidth;
            }
        }
        // No paragraph follows the last one in the list, so when resized its box reaches to the
        // page's lower y limit.
        if (IsLastParagraph(m_dragParagraphId) && h != 9)
            box.y0 = pageBox.y0;
        // The box comes from whole device pixels, so a move takes its width from the plate again
        // and does not change it by rounding.
        if (h == 9)
            box.x1 = box.x0 + plateWidth;

        // A move opens one group of its own, a resize the groups of the edits; the branch at the
        // end must close the same kind that was opened.
        if (h == 9) {
            if (CPDE_GroupUndoItem* group = undo->BeginGroup(doc, m_resizeName, 1))
                m_undoGroups.push_back(group);
        } else {
            BeginEditGroups(true);
        }
        // Called once before and once after the change, so that the two items enclose whatever the
        // chain records in between. Each item takes the focus index of its own moment.
        auto record = [&] {
            auto* item = new CPDE_CE_ParaResizeUndoItem(
                chain, chain->GetFocusIndex(), m_pageView, m_dragParagraphId, ids, this, h);
            item->SetName(m_resizeName);
            undo->AddItem(doc, item, kUndoDocumentStack);
            m_undoItems.push_back(item);
            return item;
        };
        CPDE_CE_ParaResizeUndoItem* first = record();
        IFX_Edit* focus = m_richEdit->GetFocusedEdit();
        const int caretBefore = focus ? focus->GetCaret() : -1;
        // A move sets the plate of this edit alone, while a resize goes through the chain.
        if (h == 9)
            edit->SetPlateRect(box, true, 0);
        else
            chain->SetPlateRect(edit, box);
        const Rect content = edit->GetContentRect();
        // If the drag left the content's width and height within 0.5 of the old ones, the old
        // plate is put back for these handles. Content going from 200.0 to 200.3 wide at the same
        // height counts as unchanged; handles 4, 5 and 6 keep the new plate.
        if (std::abs(content.width() - oldContent.width()) < 0.5f &&
            std::abs(content.height() - oldContent.height()) < 0.5f &&
            (h == 1 || h == 2 || h == 3 || h == 7 || h == 8))
            chain->SetPlateRect(edit, oldPlate);
        // Read back from the edit instead of using box, because the old plate may just have been
        // restored.
        m_richEdit->SetParagraphPlate(m_dragParagraphId, edit->GetPlateRect());
        SyncParagraphFrames(false);
        CPDE_CE_ParaResizeUndoItem* second = record();
        std::vector<Rect> contentAfter;
        std::vector<Rect> platesAfter;
        m_richEdit->CollectEditRects(contentAfter, platesAfter);
        // The first item carries the rectangles of both states and the caret before; the second
        // carries only the caret after. -1 stands for no caret.
        first->SetBefore(contentBefore, platesBefore, caretBefore);
        first->SetAfter(contentAfter, platesAfter, -1);
        focus = m_richEdit->GetFocusedEdit();
        second->SetAfter({}, {}, focus ? focus->GetCaret() : -1);
        if (h == 9)
            undo->EndGroup(doc, kUndoDocumentStack);
        else
            EndEditGroups(true);
        SetCurrentParagraph(chain->GetFocusIndex());
        repaintPageRect(m_pageView, box, 10);
        repaintPageRect(m_pageView, oldContent, 10);
        m_boxChanged = 1;
    }
    RefreshPageView(m_pageView, m_boxDragging != 0);
}

// Adds the page's Rotate entry and the view's quarter turns into one angle from 0 to 359.
int CPDE_CE_EditToolHandler::GetViewRotation(IPDE_PageView* pageView)
{
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    int rotate = 0;
    if (pdf && page->GetPageIndex() >= 0 && page->GetPageIndex() < pdf->pageCount()) {
        // Reading a damaged page dictionary may throw; the page then counts as unrotated, and the
        // arrow keys go on working.
        try {
            rotate =
                int(qx::pdfcore::pageDictionary(*pdf, page->GetPageIndex()).get("Rotate").toInt(0));
        } catch (...) {
            rotate = 0;
        }
    }
    if (rotate < 0)
        rotate = rotate % 360 + 360;
    IPDE_DocView* view = pageView->GetDocView();
    const int quarters = view ? view->GetRotation() : 0;
    // The outer modulo folds full turns and negative sums: a page at 270 in a view turned once
    // gives 360, which becomes 0.
    return ((rotate + 90 * quarters) % 360 + 360) % 360;
}

// Moves the box in the direction the arrow shows on screen, which on a turned page is another page
// axis. Other keys, and angles that are not 0, 90, 180 or 270, return the box unchanged.
Rect CPDE_CE_EditToolHandler::MoveRectByArrow(
    const Rect& box, unsigned key, int rotation, float step)
{
    // Per key (Left, Up, Right, Down) and rotation: 0 x-, 1 x+, 2 y-, 3 y+.
    static const int table[4][4] = {
        {0, 2, 1, 3},
        {3, 0, 2, 1},
        {1, 3, 0, 2},
        {2, 1, 3, 0},
    };
    if (key < 37 || key > 40 || rotation % 90 != 0 || rotation < 0 || rotation >= 360)
        return box;
    Rect r = box;
    // Left is key 37, so at rotation 90 the entry is table[0][1] = 2 and y decreases by the step;
    // at rotation 0 it is 0 and x decreases.
    switch (table[key - 37][rotation / 90]) {
    case 0:
        r.x0 -= step;
        r.x1 -= step;
        break;
    case 1:
        r.x0 += step;
        r.x1 += step;
        break;
    case 2:
        r.y0 -= step;
        r.y1 -= step;
        break;
    default:
        r.y0 += step;
        r.y1 += step;
        break;
    }
    return r;
}

void CPDE_CE_EditToolHandler::MoveBoxByArrow(unsigned key, bool shift)
{
    if (!m_pageView || !m_currentBox)
        return;
    const float step = shift ? 10.0f : 1.0f;
    // Sets up the state of a border drag, so that ResizeParagraphBox takes its path for moving a
    // whole box.
    m_dragParagraphId = m_currentParagraphId;
    m_boxHandle = 9;
    const Rect moved = MoveRectByArrow(*m_currentBox, key, GetViewRotation(m_pageView), step);
    const Rect pageBox = normalized(qx::contentedit::CorePageBox(m_pageView->GetPage()));
    const Rect r = normalized(moved);
    // A step that would cross the page edge is refused as a whole, not shortened: a box 4 units
    // from the edge ignores a step of 10 but accepts one of 1.
    if (r.x0 < pageBox.x0 || r.x1 > pageBox.x1 || r.y0 < pageBox.y0 || r.y1 > pageBox.y1)
        return;
    ResizeParagraphBox(moved);
    SyncParagraphFrames(true);
    RefreshPageView(m_pageView, true);
}
