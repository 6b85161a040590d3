/*
 * Turns mouse input on a page into Link annotations and leads each new one through the Create Link
 * dialog. A rectangle is dragged from button down to button up, while a quadrilateral gathers
 * corners in page coordinates over several clicks and is built on the button up that follows the
 * fourth. runCreateStep then either records the undo step or passes a heap-allocated request to
 * the page-view picker. The picker answers to the rectangle tool, for both shapes, and that
 * callback checks the link again before it writes the action and records the undo step.
 */
#include "annot/link/link_tools.h"

#include "annot/annot_module.h"
#include "annot/link/action_chain.h"
#include "annot/link/goto_target.h"
#include "annot/link/link_annot.h"
#include "annot/link/link_create_dlg.h"
#include "annot/link/link_geometry.h"
#include "annot/link/link_undo.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/file_spec.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QFile>
#include <QPainter>
#include <QWidget>

#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;
using namespace qx::annot::link;

namespace {

constexpr std::uint32_t kPermissionModify = 8;
// Ctrl+Z arrives in OnChar as a control character, and Z is the 26th letter; this is not a key
// code.
constexpr unsigned kCtrlZ = 26;
constexpr unsigned kFlagShift = 0x4;
constexpr unsigned kFlagControl = 0x8;
constexpr unsigned kFlagAlt = 0x20;
constexpr int kLinkFlags = 4;  // Print
// Red occupies the low byte, so 255 is full red with no other component.
constexpr std::uint32_t kRed = 255;
constexpr int kInitialBorder = 2;
constexpr int kClickWidth = 100;
constexpr int kClickHeight = 30;
// In device pixels, so the same page area can pass or fail depending on the zoom.
constexpr int kMinQuadBox = 6;
// Margin repainted around bands and lines, so that strokes reaching beyond their exact coordinates
// are erased too.
constexpr int kFeedbackGrow = 5;

const char kRoutelessText[] =
    "The chosen view lies in a document that this link cannot reach.\nPlease choose another view.";

bool contains(const IntRect& r, const QPoint& p)
{
    // Left and top edges count as inside, right and bottom do not: with x0 = 0 and x1 = 600, 599
    // is in and 600 is out. An empty rectangle contains nothing.
    return p.x() >= r.x0 && p.x() < r.x1 && p.y() >= r.y0 && p.y() < r.y1;
}

QRect grown(const IntRect& r, int by)
{
    // The two-point QRect constructor includes its bottom-right pixel. From x0 = 10 to x1 = 20
    // with by = 5 it spans 5 to 25, which is 21 pixels; even by = 0 covers the x1 column.
    return QRect(QPoint(r.x0 - by, r.y0 - by), QPoint(r.x1 + by, r.y1 + by));
}

void invalidate(IPDE_PageView* pv, const QRect& rect)
{
    // A missing view or window is ignored. update() only schedules a paint, so several calls in
    // one handler can merge into one.
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        window->update(rect);
}

void setToolCursor(IPDE_App* app, IPDE_PageView* pv)
{
    IPDE_Annot* annots = GetBaseAnnotInterface(app);
    const QCursor* cursor = annots ? annots->GetCursor(2) : nullptr;
    QWidget* window = pv ? pv->GetWindow() : nullptr;
    // Runs on every mouse move, so the cursor is set only when its shape differs from the current
    // one.
    if (cursor && window && window->cursor().shape() != cursor->shape())
        window->setCursor(*cursor);
}

// Selection, focus and link repaint of every open document.
void resetDocuments(IPDE_App* app, bool deactivating)
{
    if (!app)
        return;
    static const QByteArray link = QByteArrayLiteral("Link");
    for (int i = 0; i < app->CountDocuments(); ++i) {
        IPDE_PEDocument* doc = app->GetDocument(i);
        if (!doc)
            continue;
        doc->ClearSelectedAnnots();
        doc->SetFocusAnnot(nullptr, 0);
        doc->InvalidateAnnotsBySubtype(&link);
        // Only leaving a tool repaints the whole current page, which removes a band or rubber line
        // still on screen.
        if (!deactivating)
            continue;
        IPDE_DocView* view = doc->GetCurrentDocView();
        IPDE_PageView* pv = view ? view->GetCurrentPageView() : nullptr;
        if (pv) {
            IntRect page;
            pv->GetPageRect(page);
            invalidate(pv, grown(page, 0));
        }
    }
}

BOOL undoChar(IPDE_App* app, unsigned key, unsigned flags)
{
    // Ctrl+Alt is left out because AltGr is reported that way on some keyboards and must still
    // type characters. Returning 0 means the key was not used here.
    if (key != kCtrlZ || !(flags & kFlagControl) || (flags & kFlagAlt))
        return 0;
    IPDE_Undo* undo = GetUndoInterface(app);
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    if (!undo || !doc)
        return 0;
    // Shift turns the same character into redo. Either way the key counts as handled, whether or
    // not the stack had anything to offer.
    if (flags & kFlagShift)
        undo->Redo(doc);
    else
        undo->Undo(doc);
    return 1;
}

BOOL keepOnSwitch(IPDE_App* app)
{
    // With no active document there is nothing to forbid the tool, so it stays. Otherwise the XFA
    // check comes first and overrides the permission.
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    if (!doc)
        return 1;
    if (doc->GetXFAType() == 1)
        return 0;
    return doc->CheckPermission(kPermissionModify) ? 1 : 0;
}

void recordCreateUndo(IPDE_App* app, IPDE_PEDocument* doc, CPDE_Annot* link)
{
    IPDE_Undo* undo = GetUndoInterface(app);
    if (!undo || !doc || !link)
        return;
    // The item takes the link's page and dictionary as they are now, so call this after the dialog
    // or the picker has finished with the link.
    auto* item = new CPDE_LinkAnnotUndoCreate(
        link->GetPage(), link->GetAnnotDict(), CPDE_LinkAnnotUndoCreate::kCreated);
    item->m_name = QStringLiteral("Create Link");
    undo->AddItem(doc, item, kUndoDocumentStack);
}

IGlobalWnd* commonDialogs(IPDE_App* app)
{
    // Prefers the annotation module's own dialogs and falls back to the global ones; the result
    // can still be null.
    IPDE_Annot* annots = GetBaseAnnotInterface(app);
    IGlobalWnd* dialogs = annots ? annots->GetCommonControls() : nullptr;
    return dialogs ? dialogs : GetGlobalWndInterface(app);
}

// The Create Link dialog and what its result asks for: the picker (0) or the undo step (> 0).
int runCreateStep(IPDE_App* app, IGW_GotoPageView_Notify* sink, IPDE_PEDocument* doc,
    IPDE_PageView* pageView, CPDE_Annot* link)
{
    CPDE_LinkAnnotDlgCreate dialog(app, link, app ? app->GetMainWindowHandle() : nullptr);
    const int result = dialog.DoModal();
    // No undo step is recorded on this branch, because the link has no action yet;
    // OnPageViewChosen records it once the action is set. The request travels as void*, so its
    // matching free function goes along with it. A negative result does neither.
    if (result == kCreatePageView) {
        if (IGlobalWnd* dialogs = commonDialogs(app))
            dialogs->ShowGoToPageDialog(
                pageView, new LinkViewRequest {doc, pageView, link}, FreeLinkViewRequest, sink);
    } else if (result > 0) {
        recordCreateUndo(app, doc, link);
    }
    return result;
}

void showMessage(IPDE_App* app, const QString& text)
{
    if (IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr)
        ui->MessageBox(text, qx::platform::MB_ICONERROR, QString(), nullptr, 0, nullptr);
    else
        qx::platform::messageBox(text, QString(), qx::platform::MB_ICONERROR);
}

// The file specification path of a remote go-to: the network name for a target on a network
// mount, else the path relative to the source.
QString remoteTargetPath(IPDE_App* app, const QString& source, const QString& target)
{
    if (IsNetworkPath(target)) {
        // The mapped name is looked up from an open file handle, hence the read-only open. If
        // opening or mapping fails, control drops to the relative path below.
        QFile file(target);
        QString mapped;
        if (file.open(QIODevice::ReadOnly) && GetMappedFilePath(file.handle(), &mapped)) {
            mapped.replace(u'\\', u'/');
            return mapped;
        }
    }
    // Starts as the full target, which is what remains when there is no annotation interface to
    // shorten it.
    QString relative = target;
    if (IPDE_Annot* annots = GetBaseAnnotInterface(app))
        annots->MakeRelativePath(&relative, source, target);
    return relative;
}

}  // namespace

void FreeLinkViewRequest(void* request)
{
    // The cast must name the type that runCreateStep allocated. Only the request goes; the
    // document, view and link it points to are not owned by it.
    delete static_cast<LinkViewRequest*>(request);
}

// ---- Rectangle link tool ----

void CPDE_LinkAnnotRectToolHandler::OnActivate(int)
{
    resetDocuments(m_app, false);
}

void CPDE_LinkAnnotRectToolHandler::OnDeactivate()
{
    resetDocuments(m_app, true);
}

BOOL CPDE_LinkAnnotRectToolHandler::OnChar(unsigned key, unsigned flags)
{
    return undoChar(m_app, key, flags);
}

BOOL CPDE_LinkAnnotRectToolHandler::KeepOnDocumentSwitch()
{
    return keepOnSwitch(m_app);
}

IPDE_SelectionHandler* CPDE_LinkAnnotRectToolHandler::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr;
}

IReader_MousePtHandler* CPDE_LinkAnnotRectToolHandler::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName("Annotation") : nullptr;
}

void CPDE_LinkAnnotRectToolHandler::resetDrag()
{
    // Clears state without repainting, so a caller that still needs the band or the view has to
    // copy them first.
    m_tracking = 0;
    m_dragging = 0;
    m_start = {};
    m_pageView = nullptr;
    m_band = {};
}

BOOL CPDE_LinkAnnotRectToolHandler::OnLButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv)
        return 0;
    IntRect page;
    pv->GetPageRect(page);
    // A press outside the page starts nothing and is reported as unhandled.
    if (!contains(page, pt))
        return 0;
    if (IPDE_PEDocument* doc = pv->GetPage() ? pv->GetPage()->GetDocument() : nullptr) {
        doc->KillFocusAnnot();
        doc->ClearSelectedAnnots();
    }
    m_tracking = 1;
    m_dragging = 1;
    m_start = pt;
    m_pageView = pv;
    // An empty band means that a press and release without movement yields a zero-size rectangle,
    // which CreateLinkInRect rejects.
    m_band = {};
    return 1;
}

BOOL CPDE_LinkAnnotRectToolHandler::OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    setToolCursor(m_app, pv);
    if (!m_dragging || !m_pageView)
        return 1;
    IntRect next {m_start.x(), m_start.y(), pt.x(), pt.y()};
    if (next == m_band)
        return 1;
    // Shift makes the band a square on the shorter side while keeping the drag direction. From
    // (100,100) to (160,60), w = 60 and h = -40, so side = 40 and the far corner becomes (140,60).
    // The zero tests guard the divisions.
    if (flags & kFlagShift) {
        const int w = next.x1 - next.x0, h = next.y1 - next.y0;
        const int side = std::min(std::abs(w), std::abs(h));
        if (w != 0)
            next.x1 = next.x0 + side * w / std::abs(w);
        if (h != 0)
            next.y1 = next.y0 + side * h / std::abs(h);
    }
    // Ordering the edges has to wait until after the square step, which reads the direction from
    // the signs of w and h. The example above ends as y0 = 60, y1 = 100.
    if (next.x0 > next.x1)
        std::swap(next.x0, next.x1);
    if (next.y0 > next.y1)
        std::swap(next.y0, next.y1);
    ClampRectToPageView(&next, m_pageView, next.x0, next.y0, next.x1, next.y1);
    const IntRect old = m_band;
    m_band = next;
    if (IPDE_Annot* annots = GetBaseAnnotInterface(m_app)) {
        // Clearing first keeps a single drag mark; otherwise each move would add another
        // rectangle.
        annots->ClearDragMarks();
        annots->AddDragMarkRect(m_pageView, m_band);
    }
    // Old and new band are repainted together, so a shrinking band leaves no trace behind.
    invalidate(m_pageView, grown(old, kFeedbackGrow).united(grown(m_band, kFeedbackGrow)));
    return 1;
}

BOOL CPDE_LinkAnnotRectToolHandler::OnLButtonUp(IPDE_PageView*, unsigned, const QPoint&)
{
    // The state is copied and reset before the link is made, because CreateLinkInRect runs a modal
    // dialog. Mouse moves delivered meanwhile find m_dragging at 0 and leave the band alone.
    IPDE_PageView* pv = m_pageView;
    const IntRect band = m_band;
    const bool dragging = m_dragging;
    resetDrag();
    // Either extent is enough here: a band of zero height makes no link, yet its drag mark still
    // has to be erased.
    if (band.x1 > band.x0 || band.y1 > band.y0) {
        if (IPDE_Annot* annots = GetBaseAnnotInterface(m_app))
            annots->ClearDragMarks();
        invalidate(pv, grown(band, kFeedbackGrow));
    }
    if (dragging && pv)
        CreateLinkInRect(pv, band);
    return 1;
}

BOOL CPDE_LinkAnnotRectToolHandler::OnLButtonDblClk(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv)
        return 1;
    Rect visible;
    pv->GetVisiblePageRect(visible);
    IntRect area;
    // Page and device axes can run in opposite directions, so the converted edges may come out
    // reversed and are put in order before the hit test.
    pv->PageRectToDevice(visible, &area);
    if (area.x0 > area.x1)
        std::swap(area.x0, area.x1);
    if (area.y0 > area.y1)
        std::swap(area.y0, area.y1);
    if (!contains(area, pt))
        return 1;
    // The default box hangs down and right from the click and is then shifted, not shrunk, at the
    // edges. With the visible area ending at x = 800, a click at 750 gives 750 to 850, moved to
    // 700 to 800.
    IntRect r {pt.x(), pt.y(), pt.x() + kClickWidth, pt.y() + kClickHeight};
    if (r.x0 < area.x0) {
        r.x0 = area.x0;
        r.x1 = r.x0 + kClickWidth;
    }
    if (r.x1 > area.x1) {
        r.x1 = area.x1;
        r.x0 = r.x1 - kClickWidth;
    }
    if (r.y0 < area.y0) {
        r.y0 = area.y0;
        r.y1 = r.y0 + kClickHeight;
    }
    if (r.y1 > area.y1) {
        r.y1 = area.y1;
        r.y0 = r.y1 - kClickHeight;
    }
    CreateLinkInRect(pv, r);
    return 1;
}

void CPDE_LinkAnnotRectToolHandler::CreateLinkInRect(IPDE_PageView* pageView, const IntRect& rect)
{
    // Both extents must be positive, which filters out plain clicks and straight-line drags.
    if (!pageView || rect.x1 <= rect.x0 || rect.y1 <= rect.y0)
        return;
    IPDE_PEPage* page = pageView->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf)
        return;
    Rect pageRect;
    pageView->DeviceRectToPage(rect.x0, rect.y0, rect.x1, rect.y1, pageRect);
    // The cast gives null both when creation fails and when the annotation is of another class, so
    // one test covers the two cases.
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(page->CreateAnnot("Link", pageRect));
    if (!link)
        return;
    // Rotate may be inherited from a parent node of the page tree, so reading the page's own
    // dictionary would not be enough. The view's rotation counts quarter turns: a page at 90 in a
    // view turned once gives 180.
    int rotation = int(qx::pdfcore::inheritedPageAttribute(
        qx::pdfcore::pageDictionary(*pdf, page->GetPageIndex()), "Rotate")
                           .toInt());
    if (IPDE_DocView* view = pageView->GetDocView())
        rotation += 90 * view->GetRotation();
    link->SetFlags(kLinkFlags);
    link->SetRotation(rotation);
    link->SetBorderWidth(kInitialBorder);
    link->SetColor(kRed);
    link->SetHighlightMode(CPDE_LinkAnnot::kHighlightInvert);
    // The setters come first, so the appearance is reset with the flags, border, colour and
    // rotation already in place.
    link->ResetAppearance();
    page->InvalidateAnnotInOtherViews(nullptr, link);
    doc->SetModified();
    doc->ClearSelectedAnnots();
    // The dialog runs first, as the left operand. The link is then checked again, since it may
    // have been removed in the meantime, and is selected only when a page view is being chosen for
    // it.
    if (RunCreateDialog(doc, pageView, link) == kCreatePageView && doc->IsValidAnnot(link)) {
        doc->SetFocusAnnot(link, 0);
        doc->AddSelectedAnnot(link);
    }
}

int CPDE_LinkAnnotRectToolHandler::RunCreateDialog(
    IPDE_PEDocument* doc, IPDE_PageView* pageView, CPDE_Annot* link)
{
    return runCreateStep(m_app, this, doc, pageView, link);
}

void CPDE_LinkAnnotRectToolHandler::OnPageViewChosen(BOOL chosen, void* userData,
    IPDE_PEDocument* targetDoc, IPDE_PageView* targetView, const PDE_ViewDest& dest)
{
    // The request is only read here, not deleted: the picker frees it through FreeLinkViewRequest.
    auto* request = static_cast<LinkViewRequest*>(userData);
    IPDE_PEDocument* source = request ? request->document : nullptr;
    // The user could have deleted the link while the picker was open, so the document is asked
    // about it before the pointer is used.
    if (!source || !request->link || !source->IsValidAnnot(request->link))
        return;
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(request->link);
    qx::pdfcore::Document* pdf = source->GetPDFDocument();
    IPDE_PEPage* targetPage = targetView ? targetView->GetPage() : nullptr;
    // A cancelled or unusable choice returns to the dialog with the same link. Choosing a page
    // view again there allocates a new request.
    if (!chosen || !link || !pdf || !targetDoc || !targetPage) {
        RunCreateDialog(source, request->pageView, request->link);
        return;
    }
    // Built direct and made indirect once it is complete, so a refused route leaves nothing.
    Object action = Object::newDictionary(*pdf, 6);
    action.set("Type", Object::name("Action"));
    // If either document was opened from another one, the target is reached through embedding
    // instead of a file path. This test has to come before the comparison with source.
    if (targetDoc->GetOpenerDocument() || source->GetOpenerDocument()) {
        action.set("S", Object::name("GoToE"));
        QString name = targetDoc->GetFilePath(0, 1);
        name.replace(u'\\', u'/');
        // Keeps only the file name: "docs/a.pdf" becomes "a.pdf". Without a slash, lastIndexOf
        // gives -1 and mid(0) keeps the whole name.
        name = name.mid(name.lastIndexOf(u'/') + 1);
        Object target = Object::newDictionary(*pdf, 4);
        const BOOL resolved = ResolveGoToETarget(source, targetDoc, name, action, target);
        // Both an unresolved target and a missing route end in the message and a return to the
        // dialog; the link's action is not touched.
        if (!resolved || IsRoutelessGoToE(source, targetDoc, action, target)) {
            showMessage(m_app, QString::fromLatin1(kRoutelessText));
            RunCreateDialog(source, request->pageView, request->link);
            return;
        }
        target.set("R", Object::name(source->GetOpenerDocument() ? "P" : "C"));
        action.set("T", target);
        action.set("NewWindow", Object::boolean(true));
    } else if (targetDoc == source) {
        action.set("S", Object::name("GoTo"));
    } else {
        action.set("S", Object::name("GoToR"));
        // Both paths are requested in the same form, so that one can be expressed relative to the
        // other.
        const QString path =
            remoteTargetPath(m_app, source->GetFilePath(1, 1), targetDoc->GetFilePath(1, 1));
        action.set("F", qx::pdfcore::newFileSpec(*pdf, path));
    }
    const Object array = BuildDestArray(*pdf, targetPage->GetPageIndex(), dest);
    // Within one document the array goes through LocalDestination first. For another file it keeps
    // the page index, since an object reference of this file would mean nothing there.
    action.set("D", targetDoc == source ? LocalDestination(*pdf, array) : array);
    link->SetActionDict(Object::addIndirect(*pdf, action));
    source->SetModified();
    // This is the undo step that runCreateStep left out for the picker branch. It follows
    // SetActionDict, so the recorded link already has its action.
    recordCreateUndo(m_app, source, link);
    if (IPDE_Tool* hand = m_app ? m_app->GetToolByName("Hand") : nullptr)
        m_app->SetCurrentTool(hand, 1, 0);
}

// ---- Quadrilateral link tool ----

void CPDE_LinkAnnotQuadToolHandler::OnActivate(int)
{
    resetDocuments(m_app, false);
}

void CPDE_LinkAnnotQuadToolHandler::OnDeactivate()
{
    resetDocuments(m_app, true);
}

BOOL CPDE_LinkAnnotQuadToolHandler::OnChar(unsigned key, unsigned flags)
{
    return undoChar(m_app, key, flags);
}

BOOL CPDE_LinkAnnotQuadToolHandler::KeepOnDocumentSwitch()
{
    return keepOnSwitch(m_app);
}

IPDE_SelectionHandler* CPDE_LinkAnnotQuadToolHandler::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr;
}

IReader_MousePtHandler* CPDE_LinkAnnotQuadToolHandler::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName("Annotation") : nullptr;
}

BOOL CPDE_LinkAnnotQuadToolHandler::OnKeyDown(unsigned key, unsigned)
{
    // Escape is accepted both as the control code 27 and as Qt's own key value. It returns 0 after
    // cancelling, while other keys are claimed as long as corners are being collected.
    if (m_collecting && (key == 27 || key == unsigned(Qt::Key_Escape))) {
        cancel(true);
        return 0;
    }
    return m_collecting;
}

BOOL CPDE_LinkAnnotQuadToolHandler::OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&)
{
    m_complete = 0;
    if (!m_collecting)
        return 0;
    // The mouse grab is left alone on this path; only Escape asks cancel to release it.
    cancel(false);
    return 1;
}

void CPDE_LinkAnnotQuadToolHandler::cancel(bool releaseCapture)
{
    // The window is fetched before m_pageView is cleared. The grab is released only if this very
    // window holds it, so another widget's grab is not disturbed.
    QWidget* window = m_pageView ? m_pageView->GetWindow() : nullptr;
    if (releaseCapture && window && QWidget::mouseGrabber() == window)
        window->releaseMouse();
    m_corners.clear();
    if (window)
        window->update();
    m_collecting = 0;
    m_complete = 0;
    m_pageView = nullptr;
}

void CPDE_LinkAnnotQuadToolHandler::CancelPoints()
{
    if (!m_collecting)
        return;
    // Unlike cancel, this only forgets the state: it neither repaints nor calls into the page
    // view.
    m_collecting = 0;
    m_complete = 0;
    m_pageView = nullptr;
    m_corners.clear();
}

QPoint CPDE_LinkAnnotQuadToolHandler::SnapToAngle(const QPoint& last, const QPoint& point)
{
    const QPointF d = point - last;
    const float length = float(std::hypot(d.x(), d.y()));
    // A vector this short has no useful direction, and a zero one has none at all, so the point is
    // returned unchanged.
    if (length <= 1.0f)
        return point;
    constexpr float pi = 3.1415927f;
    // acos covers only 0 to pi, so the sign of d.y() tells the two halves apart.
    float angle = std::acos(VectorAngleCosine(d, QPointF(1, 0)));
    if (d.y() < 0)
        angle = -angle;
    // Rounds to the nearest eighth of a turn. An offset of (100,60) has length 116.6 and angle 31
    // degrees: 0.69 + 0.5 floors to k = 1, giving the offset (82,82). The int casts drop
    // fractions, so the result may be up to a pixel short on each axis.
    const int k = int(std::floor(angle * 4 / pi + 0.5f));
    return last +
        QPoint(
            int(std::cos(float(k) * pi / 4) * length), int(std::sin(float(k) * pi / 4) * length));
}

QPoint CPDE_LinkAnnotQuadToolHandler::lastCornerDevice() const
{
    int x = 0, y = 0;
    // Converted afresh from page coordinates on each call, so scrolling or zooming between clicks
    // does not shift the corner. Without a view the result is (0,0).
    if (m_pageView)
        m_pageView->PagePointToDevice(float(m_lastPage.x()), float(m_lastPage.y()), &x, &y);
    return {x, y};
}

void CPDE_LinkAnnotQuadToolHandler::invalidateLine(const QPoint& from, const QPoint& to)
{
    // The ends can come in any order, so the rectangle is normalized before the margin is added;
    // otherwise the margin would be applied to the wrong sides.
    const QRect r = QRect(from, to).normalized().adjusted(
        -kFeedbackGrow, -kFeedbackGrow, kFeedbackGrow, kFeedbackGrow);
    invalidate(m_pageView, r);
}

BOOL CPDE_LinkAnnotQuadToolHandler::OnLButtonDown(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (!pv)
        return 0;
    QPoint point = pt;
    if (!m_collecting) {
        IntRect page;
        pv->GetPageRect(page);
        if (!contains(page, pt))
            return 0;
        if (IPDE_PEDocument* doc = pv->GetPage() ? pv->GetPage()->GetDocument() : nullptr) {
            doc->KillFocusAnnot();
            doc->ClearSelectedAnnots();
        }
        m_collecting = 1;
        m_complete = 0;
        m_corners.clear();
        // Setting m_lastAdded to the first point keeps the shared code at the end from storing
        // this corner a second time.
        m_lastDevice = m_rubberEnd = m_lastAdded = pt;
        m_pageView = pv;
        float x = 0, y = 0;
        pv->DevicePointToPage(pt.x(), pt.y(), &x, &y);
        m_lastPage = {x, y};
        m_corners.push_back(m_lastPage);
    } else {
        // A click in another document view abandons the shape. Another page of the same view is
        // accepted, but the point is still measured against the page where the shape began.
        if (pv->GetDocView() != m_pageView->GetDocView()) {
            if (IPDE_PEDocument* doc =
                    m_pageView->GetPage() ? m_pageView->GetPage()->GetDocument() : nullptr)
                doc->InvalidateOtherViews(nullptr);
            m_corners.clear();
            m_collecting = 0;
            m_pageView = nullptr;
            return 1;
        }
        const QPoint last = lastCornerDevice();
        if (flags & kFlagShift)
            point = SnapToAngle(last, point);
        IntRect page;
        m_pageView->GetPageRect(page);
        // Later corners are pulled back onto the first page instead of being refused, after any
        // snapping, because a snapped point can land outside.
        if (point != last && !contains(page, point))
            ClampPointToPageView(&point, m_pageView, &point);
    }
    float x = 0, y = 0;
    m_pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    m_lastDevice = point;
    m_lastPage = {x, y};
    // A repeated click on the same device pixel adds no corner, so the count reflects distinct
    // consecutive points.
    if (m_collecting && point != m_lastAdded) {
        m_corners.push_back(m_lastPage);
        m_lastAdded = point;
    }
    // The fourth corner only marks the shape as complete; the link is made in OnLButtonUp, so the
    // dialog does not open with the button still down.
    if (m_corners.size() > 3)
        m_complete = 1;
    return 1;
}

BOOL CPDE_LinkAnnotQuadToolHandler::OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    setToolCursor(m_app, pv);
    if (!m_collecting || !m_pageView)
        return 1;
    if (!pv || pv->GetDocView() != m_pageView->GetDocView())
        return 0;
    const QPoint last = lastCornerDevice();
    // The old line has to be invalidated before m_rubberEnd changes, as its end point is not kept
    // anywhere else.
    invalidateLine(last, m_rubberEnd);
    QPoint end = (flags & kFlagShift) ? SnapToAngle(last, pt) : pt;
    ClampPointToPageView(&end, m_pageView, &end);
    m_rubberEnd = end;
    invalidateLine(last, m_rubberEnd);
    return 1;
}

void CPDE_LinkAnnotQuadToolHandler::Draw(IPDE_PageView* pv, QPainter* dc, QPainter*, int)
{
    // Corners are converted with the page view that owns them, so other page views draw nothing.
    if (!m_collecting || !m_pageView || pv != m_pageView || !dc)
        return;
    auto device = [&](const QPointF& p) {
        int x = 0, y = 0;
        m_pageView->PagePointToDevice(float(p.x()), float(p.y()), &x, &y);
        return QPoint(x, y);
    };
    // Starting at 1 pairs each corner with the one before it. With three corners this draws two
    // fixed sides, and the block below adds the moving one to the pointer.
    for (std::size_t i = 1; i < m_corners.size(); ++i) {
        const QPoint a = device(m_corners[i - 1]), b = device(m_corners[i]);
        DrawRubberBandLine(dc, &a, &b);
    }
    if (!m_corners.empty()) {
        const QPoint a = device(m_corners.back());
        DrawRubberBandLine(dc, &a, &m_rubberEnd);
    }
}

BOOL CPDE_LinkAnnotQuadToolHandler::OnLButtonUp(IPDE_PageView*, unsigned, const QPoint&)
{
    if (!m_complete)
        return 1;
    invalidateLine(lastCornerDevice(), m_rubberEnd);
    // Cleared before the dialog opens, so tracking and mouse capture are no longer claimed while
    // it is up. m_pageView and m_corners stay until afterwards, because CreateLinkFromPoints reads
    // them.
    m_collecting = 0;
    IPDE_PageView* pv = m_pageView;
    CreateLinkFromPoints();
    if (pv) {
        IntRect page;
        pv->GetPageRect(page);
        invalidate(pv, grown(page, 0));
    }
    m_complete = 0;
    m_pageView = nullptr;
    m_corners.clear();
    return 1;
}

void CPDE_LinkAnnotQuadToolHandler::CreateLinkFromPoints()
{
    IPDE_PageView* pv = m_pageView;
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc || m_corners.size() < 4)
        return;
    // Starts inside out, so the first corner replaces all four limits and later ones can only
    // widen the box.
    IntRect box {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const QPointF& p : m_corners) {
        int x = 0, y = 0;
        pv->PagePointToDevice(float(p.x()), float(p.y()), &x, &y);
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    }
    // Only a box that is small in both directions is refused: 6 by 6 makes no link, 40 by 4 does.
    if (box.x1 - box.x0 <= kMinQuadBox && box.y1 - box.y0 <= kMinQuadBox)
        return;
    Rect pageRect;
    pv->DeviceRectToPage(box.x0, box.y0, box.x1, box.y1, pageRect);
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(page->CreateAnnot("Link", pageRect));
    if (!link)
        return;
    // The size test at the top guarantees that four corners exist for this range. They are already
    // in page coordinates, unlike the device box above.
    const std::vector<QPointF> corners(m_corners.begin(), m_corners.begin() + 4);
    link->SetFlags(kLinkFlags);
    link->SetColor(kRed);
    link->SetBorderWidth(kInitialBorder);
    link->SetQuadPoints(corners);
    link->ResetAppearance();
    page->InvalidateAnnotInOtherViews(nullptr, link);
    doc->SetModified();
    doc->ClearSelectedAnnots();
    doc->AddSelectedAnnot(link);
    doc->SetFocusAnnot(link, 0);
    RunCreateDialog(doc, pv, link);
}

int CPDE_LinkAnnotQuadToolHandler::RunCreateDialog(
    IPDE_PEDocument* doc, IPDE_PageView* pageView, CPDE_Annot* link)
{
    // The picker's answer goes to the rectangle tool, which writes the go-to action.
    auto* rectTool = m_app
        ? dynamic_cast<CPDE_LinkAnnotRectToolHandler*>(m_app->GetToolByName("Rectangle Link Tool"))
        : nullptr;
    // Without the rectangle tool there is no receiver for a chosen view, so only a positive dialog
    // result is acted on.
    if (!rectTool) {
        CPDE_LinkAnnotDlgCreate dialog(m_app, link, m_app ? m_app->GetMainWindowHandle() : nullptr);
        const int result = dialog.DoModal();
        if (result > 0)
            recordCreateUndo(m_app, doc, link);
        return result;
    }
    return runCreateStep(m_app, rectTool, doc, pageView, link);
}
