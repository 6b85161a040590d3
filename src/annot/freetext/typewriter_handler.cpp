/*
 * Draws and edits text annotations that a single click creates, and makes them from pasted text as
 * well. During an edit, an arrow key that changes neither caret nor selection is used to nudge the
 * whole annotation: OnKeyDown stores both, sets m_nudgeExit and hands the key to the "Annotation"
 * selection handler, and OnKeyUp closes the edit, opens a new one and puts both back. Clicking and
 * pasting share CreateFreeTextAnnot and addCreation, but only a click goes on to open an edit.
 */
#include "annot/freetext/typewriter_handler.h"

#include "annot/annot_module.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_create.h"
#include "annot/freetext/freetext_device.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_handler.h"
#include "annot/freetext/freetext_undo.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "platform/render_device.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/doc_view_facade.h"
#include "view/page_view.h"
#include "widgets/edit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QWidget>

#include <algorithm>

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

using namespace qx::freetext;

namespace {

bool isArrow(unsigned key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

// Asks for the state of the keyboard at this moment, not for the state at the last event Qt
// delivered.
Qt::KeyboardModifiers modifiers()
{
    return QGuiApplication::queryKeyboardModifiers();
}

// Shared by the click and the paste. The popup stays an empty object when the annotation has none,
// and the undo step is left out when there is no recording undo.
void addCreation(IPDE_App* app, CPDE_FreeTextAnnot* annot)
{
    IPDE_PEPage* page = annot->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (IPDE_Markup* markup = GetMarkupInterface(app))
        markup->RegisterKnownAnnot(annot);
    qx::pdfcore::Object popup;
    if (CPDE_MarkupAnnotPopup* p = annot->GetPopup(0))
        popup = p->GetPopupDict();
    if (IPDE_Undo* undo = GetRecordingUndo(app, annot))
        undo->AddItem(doc, new CPDE_FreeTextAnnotUndo_Create(page, annot->GetAnnotDict(), popup),
            kUndoDocumentStack);
}

// Both entries have to be non-zero, and each falls back to the direction of the application's
// language. With neither set, a right-to-left application gives true; MPDirection = 1 with
// MPDirectionEnabled = 0 gives false. Without a store the answer is false whatever the language.
bool rightToLeftDefault(IPDE_App* app)
{
    IReader_RegistryManager* store = app ? app->GetRegistryManager() : nullptr;
    if (!store)
        return false;
    const int fallback = app->IsRightToLeftLanguage() ? 1 : 0;
    const QString section = QStringLiteral("ContentEditor\\Editing");
    return store->GetProfileInt(section, QStringLiteral("MPDirection"), fallback) &&
        store->GetProfileInt(section, QStringLiteral("MPDirectionEnabled"), fallback);
}

}  // namespace

// ---- Sub-handler ----

CPDE_FreeTextAnnotTWAnnotHandler::Rect CPDE_FreeTextAnnotTWAnnotHandler::GetGripFrame(
    CPDE_FreeTextAnnot* annot)
{
    return annot->GetRect();
}

IntRect CPDE_FreeTextAnnotTWAnnotHandler::GetDeviceRect(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot)
{
    Rect rect = annot->GetRect();
    // During typing the live content rectangle replaces the stored one, so the area follows the
    // text as it grows.
    if (CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot))
        rect = edit->GetContentPageRect();
    return grown(deviceOf(pageView, rect), 4);
}

void CPDE_FreeTextAnnotTWAnnotHandler::Draw(const PDE_AnnotDrawArgs& args)
{
    auto* annot = dynamic_cast<CPDE_FreeTextAnnot*>(args.annot);
    if (!annot)
        return;
    CPDE_FreeTextAnnotEdit* edit = GetEditFor(args.pageView, annot);
    if (!edit) {
        if (args.device)
            annot->DrawAppearance(args.device, args.matrix, 0, args.options);
        if (!annot->IsSelected() || !args.dc || !args.pageView)
            return;
        // The frame takes its colour from the text, not from a border: black text gives 0xAAAAAA,
        // a grey.
        const COLORREF c = FrameColor(annot->GetTextColor());
        DrawDeviceRect(args.dc, grown(deviceOf(args.pageView, annot->GetRect()), 1), c, 0, 1);
        IPDE_PEDocument* doc = annot->GetPage() ? annot->GetPage()->GetDocument() : nullptr;
        const bool focus = doc && doc->GetFocusAnnot() == annot;
        std::vector<IntRect> grips;
        BuildGripRects(deviceOf(args.pageView, annot->GetRect()), &grips);
        for (const IntRect& g : grips) {
            DrawDeviceRect(args.dc, g, focus ? c : 0xFFFFFF, 1, 1);
            if (!focus)
                DrawDeviceRect(args.dc, g, c, 0, 1);
        }
        return;
    }
    const Rect live = edit->GetContentPageRect();
    COLORREF fill = 0;
    // The fill has to come before DrawEdit, or it would cover the text. normalized() is needed
    // because page y grows upwards, so the mapped corners can arrive in reverse order.
    if (args.device && annot->GetFillColor(&fill)) {
        const qx::pdfcore::Matrix& m = args.matrix;
        auto map = [&](float x, float y) {
            return QPointF(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
        };
        args.device->fillRect(QRectF(map(live.x0, live.y1), map(live.x1, live.y0)).normalized(),
            QColor(int(fill & 0xFF), int((fill >> 8) & 0xFF), int((fill >> 16) & 0xFF)));
    }
    if (args.device) {
        qx::platform::RenderDevice device(args.device);
        edit->DrawEdit(&device, args.matrix);
    }
    if (args.dc && args.pageView) {
        // The outline gets one page unit of room on the left and right, which grows with the zoom,
        // and then one device pixel on each side.
        const Rect wide {live.x0 - 1, live.y0, live.x1 + 1, live.y1};
        DrawDeviceRect(args.dc, grown(deviceOf(args.pageView, wide), 1), kLiveOutline, 0, 0);
    }
}

// Lets the edit have the arrow key first and compares caret and selection before and after. If
// nothing changed, as with Left at the very start of the text, the key goes to the annotation
// instead. With Ctrl held the base handler alone decides, and with Shift held the annotation is
// not nudged, because Shift with an arrow is for selecting text.
BOOL CPDE_FreeTextAnnotTWAnnotHandler::OnKeyDown(
    IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags)
{
    if ((modifiers() & Qt::ControlModifier) || !isArrow(key) || !m_edit)
        return CPDE_FreeTextAnnotBaseAnnotHandler::OnKeyDown(doc, obj, key, flags);
    CPDE_FreeTextAnnotEditEx* widget = m_edit->GetWidget();
    const int caret = widget->GetCaret();
    std::int32_t start = 0, end = 0;
    widget->GetSel(start, end);
    if (!CPDE_FreeTextAnnotBaseAnnotHandler::OnKeyDown(doc, obj, key, flags))
        return 0;
    // The base handler may have closed the edit, so m_edit is tested and its widget fetched again.
    if (!m_edit)
        return 1;
    std::int32_t start2 = 0, end2 = 0;
    m_edit->GetWidget()->GetSel(start2, end2);
    const bool unchanged =
        m_edit->GetWidget()->GetCaret() == caret && start2 == start && end2 == end;
    if (unchanged && !(modifiers() & Qt::ShiftModifier)) {
        CPDE_FreeTextAnnot* annot = m_edit->GetAnnot();
        // Runs once per nudge. A held key repeats OnKeyDown, and the later rounds must keep the
        // caret and selection stored by the first. The appearance is rebuilt from the live edit,
        // so that the annotation shows the text typed so far.
        if (!m_nudgeExit) {
            m_nudgeExit = 1;
            m_caret = caret;
            m_selStart = start;
            m_selEnd = end;
            annot->RegenerateAppearance(1, m_edit);
        }
        IPDE_PEDocument* document = doc ? doc : m_edit->GetDocument();
        if (IPDE_Annot* base = GetBaseAnnotInterface(m_app); base && document)
            base->AddToSelection(document, annot);
        if (document)
            document->SetFocusAnnot(annot, 0);
        if (IPDE_SelectionHandler* annotation =
                m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr)
            annotation->OnKeyDown(document, static_cast<CReader_Annot*>(annot), key, flags);
    }
    return 1;
}

// Finishes a nudge that OnKeyDown began; without one it only passes on the base handler's answer.
// The order matters: the edit is closed, the annotation is selected and focused, the selection
// handler gets the key release, and only then is the appearance rebuilt and a new edit opened at
// the new place.
BOOL CPDE_FreeTextAnnotTWAnnotHandler::OnKeyUp(
    IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags)
{
    if ((modifiers() & Qt::ControlModifier) || !isArrow(key) || !m_edit)
        return CPDE_FreeTextAnnotBaseAnnotHandler::OnKeyUp(doc, obj, key, flags);
    const BOOL answer = CPDE_FreeTextAnnotBaseAnnotHandler::OnKeyUp(doc, obj, key, flags);
    if (!m_nudgeExit)
        return answer;
    // Read before EndEdit, because they come from the edit that it closes.
    IPDE_PageView* pageView = m_edit->GetPageView();
    CPDE_FreeTextAnnot* annot = m_edit->GetAnnot();
    IPDE_PEDocument* document = doc ? doc : m_edit->GetDocument();
    EndEdit(pageView, annot, 0);
    if (document) {
        document->ClearSelection(1);
        if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
            base->AddToSelection(document, annot);
        document->SetFocusAnnot(annot, 0);
    }
    if (IPDE_SelectionHandler* annotation =
            m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr)
        annotation->OnKeyUp(document, static_cast<CReader_Annot*>(annot), key, flags);
    annot->RegenerateAppearance(1, nullptr);
    BeginEdit(pageView, annot, 0, 0);
    if (CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot)) {
        // The edit is a new one, so the caret and selection come from the values saved at the
        // first arrow press.
        edit->GetWidget()->SetVisible(true);
        edit->GetWidget()->SetSel(m_selStart, m_selEnd);
        edit->GetWidget()->SetCaret(m_caret);
        edit->m_bModified = 1;
        InstallFormatNotify();
    }
    m_nudgeExit = 0;
    return 1;
}

// ---- Tool ----

CPDE_FreeTextAnnotTWToolHandler::CPDE_FreeTextAnnotTWToolHandler(
    IPDE_App* app, CPDE_FreeTextAnnotModule* module, CPDE_FreeTextAnnotHandler* handler)
    : m_app(app)
    , m_module(module)
    , m_handler(handler)
    , m_paste(app, module)
{
    // The address of a member is handed out, so this object must stay in place for as long as the
    // registration lasts.
    if (app)
        app->RegisterDocViewEventHandler(&m_viewEvents);
}

BOOL CPDE_FreeTextAnnotTWToolHandler::KeepOnDocumentSwitch()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    return doc && doc->GetXFAType() != 1 && doc->CheckPermission(32) ? 1 : 0;
}

BOOL CPDE_FreeTextAnnotTWToolHandler::OnLButtonDown(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (!pv)
        return 0;
    IntRect page;
    pv->GetPageRect(page);
    if (pt.x() < page.x0 || pt.x() > page.x1 || pt.y() < page.y0 || pt.y() > page.y1)
        return 0;
    // The press is reported as handled but creates nothing, so no second annotation is put on top
    // of an existing one.
    if (pv->GetAnnotAtPoint(pt.x(), pt.y(), "FreeText"))
        return 1;
    IPDE_PEDocument* doc = pv->GetPage() ? pv->GetPage()->GetDocument() : nullptr;
    if (doc)
        doc->ClearSelection(1);
    // Stays 1 through creation, a possible tool switch and the opening of the edit, and goes back
    // to 0 even if no annotation was made.
    m_busy = 1;
    CPDE_FreeTextAnnot* annot = CreateFreeTextAnnot(
        pv, pt, FreeTextKind::Typewriter, m_module->GetCurrentFormat(), {}, QString(), 1);
    if (annot) {
        if (doc) {
            doc->AddSelectedAnnot(annot);
            doc->SetFocusAnnot(annot, 0);
        }
        if (IPDE_PEPage* annotPage = annot->GetPage())
            annotPage->InvalidateAnnotInOtherViews(nullptr, annot);
        addCreation(m_app, annot);
        IReader_RegistryManager* store = m_app->GetRegistryManager();
        const int keep = store ? store->GetProfileInt(QStringLiteral("Keep Tool"),
                                     QStringLiteral("Keep Tool Selected"), 1)
                               : 1;
        if (keep != 1)
            if (IPDE_Tool* annotTool = m_app->GetToolByName("Annot"))
                m_app->SetCurrentTool(annotTool, 1, 0);
        if (m_handler)
            m_handler->BeginEditIfAllowed(pv, annot);
        annot->m_bNewAnnot = 0;
    }
    m_busy = 0;
    return 1;
}

BOOL CPDE_FreeTextAnnotTWToolHandler::OnMouseMove(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    (void)pt;
    if (QWidget* window = pv ? pv->GetWindow() : nullptr) {
        if (window->cursor().shape() != Qt::IBeamCursor)
            window->setCursor(Qt::IBeamCursor);
        // This tool has no drag, so a mouse grab still held by the page window is let go.
        if (QWidget* grabber = QWidget::mouseGrabber(); grabber == window)
            window->releaseMouse();
    }
    return 1;
}

IPDE_SelectionHandler* CPDE_FreeTextAnnotTWToolHandler::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr;
}

IReader_MousePtHandler* CPDE_FreeTextAnnotTWToolHandler::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName("Annotation") : nullptr;
}

// Switches to "Annot" only if this tool is the current one. The name is compared in lower case, so
// its capitals do not matter.
void CPDE_FreeTextAnnotTWToolHandler::OnPermissionsChanged(IPDE_PEDocument* doc)
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool || !doc || tool->GetName().toLower() != "typewriter")
        return;
    if (doc->GetXFAType() == 1 || !doc->CheckPermission(32))
        m_app->SetCurrentToolByName("Annot", 0);
}

// ---- Paste ----

BOOL CPDE_FreeTextAnnotTWPasteHandler::CanPaste(IPDE_PEDocument* doc)
{
    (void)doc;
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (tool && tool->GetName() == "Hand")
        return 0;
    IPDE_PEDocument* active = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!active || !active->CheckPermission(32))
        return 0;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Text alone qualifies: a clipboard that offers an image beside the text is refused here.
    return mime && mime->hasText() && !mime->hasImage() ? 1 : 0;
}

void CPDE_FreeTextAnnotTWPasteHandler::DoPaste(IPDE_PEDocument* doc)
{
    if (!doc || doc->GetXFAType() == 1)
        return;
    IPDE_DocView* view = doc->GetCurrentDocView();
    IPDE_PageView* pv = view ? view->GetCurrentPageView() : nullptr;
    if (!pv)
        return;
    IntRect page;
    pv->GetPageRect(page);
    // The default place is a third of the way in from the top-left corner: a page from (0, 0) to
    // (600, 900) gives (200, 300).
    QPoint at(page.x0 + (page.x1 - page.x0) / 3, page.y0 + (page.y1 - page.y0) / 3);
    QPoint menu;
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    // A paste from the context menu goes where the menu was opened. That point is in screen
    // coordinates and has to be mapped to the window.
    if (ui && ui->GetContextMenuPoint(&menu))
        if (QWidget* window = pv->GetWindow())
            at = window->mapFromGlobal(menu);
    const QString text = QGuiApplication::clipboard()->text();
    // Tested before BeginGroup, so that an empty clipboard leaves no empty group. After BeginGroup
    // there must be no early return, or the group would stay open.
    if (text.isEmpty())
        return;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (undo)
        undo->BeginGroup(doc, QStringLiteral("Typing"), 1);
    FreeTextFormat* format = m_module->GetCurrentFormat();
    // The alignment has to be set before the call below, which creates the annotation from this
    // same format.
    format->alignment = rightToLeftDefault(m_app) ? 2 : 0;
    if (CPDE_FreeTextAnnot* annot =
            CreateFreeTextAnnot(pv, at, FreeTextKind::Typewriter, format, {}, text, 0))
        addCreation(m_app, annot);
    if (undo)
        undo->EndGroup(doc, 0);
    doc->SetModified();
}
