/*
 * Draws the state of signature fields on the page and turns pointer, focus and timer events into
 * field actions, hints, validation and the context menu. A left press sets m_pressed and takes the
 * focus; the release clears both and passes a signed field to CSG_FieldCommands, whose static
 * functions run the dialogs and menu commands. The hovered annotation and its view are kept as a
 * pair for the single hint timer, which pointer moves and the wheel restart. OnRelease must be
 * called before an annotation goes away, since the hover pointer does not own it. While a field
 * action runs, enter and leave events are ignored.
 */
#include "security/signature/sig_filler.h"

#include "annot/annot.h"
#include "annot/annot_services.h"
#include "forms/form_filler.h"
#include "forms/widget.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_check_status_dlg.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_prop_dlg.h"
#include "security/signature/sig_value.h"
#include "security/signature/signature_handler.h"
#include "view/doc_view.h"
#include "viewer/platform_handler.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QWidget>

namespace {

// Both texts have a %s for the filter name; the second has another one for the subfilter, filled
// in that order by ValidateSignature.
constexpr int kStrHandlerNotFound = 20023;
constexpr int kStrFormatUnsupported = 20024;
constexpr std::uint32_t kPermFillIn = 256;
// The row is the icon set and the column the kind, so kind 2 of the second set is 20110. GetIcon
// checks the kind against the eight columns.
constexpr int kIconIds[2][8] = {
    {20109, 20114, 20107, 20119, 20118, 20125, 20117, 20145},
    {20108, 20115, 20110, 20113, 20120, 20126, 20116, 20146},
};

// One flag serves all fillers, as the menu code is static.
bool g_menuOpen = false;

QString loadText(IPDE_App* app, int id)
{
    QString out;
    if (app)
        app->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), id);
    return out;
}

IPDE_PEDocument* documentOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

// The command id is attached to the action because ShowFieldContextMenu later finds the go-to
// entry by id and not by its text, which localization may change.
QAction* addCommand(QMenu* menu, IPDE_App* app, int id, const QString& text)
{
    QAction* action = menu->addAction(text);
    qx::host::SetMenuCommandId(action, unsigned(id));
    (void)app;
    return action;
}

}  // namespace

// ---- Field commands ----

int CSG_FieldCommands::ValidateSignature(CSG_Module* module, CSG_SignatureF* field)
{
    // Without a module or a signature value the answer is -1, which lies outside the states 0 to 6
    // and opens no dialog.
    CSG_SignatureV* value = field ? field->GetSignatureV() : nullptr;
    if (!module || !value)
        return -1;
    // Override cursors stack, so this call needs exactly one restore. The restore comes before any
    // message or dialog, which would otherwise appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int state = value->Verify(module);
    QApplication::restoreOverrideCursor();
    IPDE_App* app = module->GetApp();
    QWidget* owner = app ? app->GetMainWindowHandle() : nullptr;
    const CSG_PKIVerifyResult* result = value->GetVerifyResult();
    // A handler that could not check the signature's algorithm reports it in the status dialog.
    const bool handlerReport = result && result->m_pHandler && !result->m_sReason.isEmpty();
    if (state == kSigStateUnknown && !handlerReport) {
        QByteArray filter, subFilter;
        value->GetFilterNames(filter, subFilter);
        ISG_SignatureHandlersMgr* handlers = module->GetHandlersMgr();
        // The subfilter lookup chooses the message: a handler that exists but could not judge the
        // signature gives "format unsupported", no handler at all gives "not found".
        const bool known = handlers && handlers->FindHandlerByName(subFilter);
        QString text = loadText(app, known ? kStrFormatUnsupported : kStrHandlerNotFound);
        // The first %s is consumed here, so the same search below finds the second one. "%s cannot
        // read %s" with filter A and subfilter B becomes "A cannot read %s" and then "A cannot
        // read B".
        text.replace(text.indexOf(QStringLiteral("%s")), 2, QString::fromLatin1(filter));
        if (known)
            text.replace(text.indexOf(QStringLiteral("%s")), 2, QString::fromLatin1(subFilter));
        module->MessageBox(text, kSigMessageInformation, QString(), nullptr, 0, owner);
        return state;
    }
    if (state >= 0 && state <= 6) {
        CSG_SigCheckStatusDlg dialog(field, module, owner);
        dialog.exec();
        // The properties open only after the status dialog has finished, so the two are not shown
        // on top of each other.
        if (dialog.IsPropertiesRequested())
            ShowSignatureProperties(module, field);
    }
    return state;
}

void CSG_FieldCommands::ShowSignatureProperties(CSG_Module* module, CSG_SignatureF* field)
{
    if (!module || !field)
        return;
    IPDE_App* app = module->GetApp();
    CSG_SigPropDlg dialog(field, module, app ? app->GetMainWindowHandle() : nullptr);
    dialog.exec();
}

bool CSG_FieldCommands::IsContextMenuOpen()
{
    return g_menuOpen;
}

int CSG_FieldCommands::ShowFieldContextMenu(
    CSG_Module* module, CSG_SignatureF* field, const QPoint& screen, QWidget* owner, bool withGoTo)
{
    IPDE_App* app = module ? module->GetApp() : nullptr;
    if (!app || !field)
        return 0;
    // The flag stays up until the chosen command has finished, so IsContextMenuOpen is still true
    // while a validation dialog started from the menu is showing. A return added before the end
    // would leave it set.
    g_menuOpen = true;
    QMenu menu;
    // The entries go into a submenu, which is what the host localizes and shows. The local menu
    // owns it, so both are gone on return.
    QMenu* popup = menu.addMenu(QString());
    if (field->IsUnsigned()) {
        // Only the go-to entry of the unsigned field's menu is offered.
        addCommand(popup, app, kCmdGoToSigField, QStringLiteral("&Go to Signature Field"));
        app->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), popup, kSigMenuUnsigned);
    } else {
        CSG_SignatureV* value = field->GetSignatureV();
        // Clearing is offered only once the signature has been verified, and it is greyed out when
        // the result names no handler.
        if (value && value->IsVerified()) {
            QAction* clear =
                addCommand(popup, app, kCmdClearSignature, QStringLiteral("&Clear Signature"));
            CSG_PKIVerifyResult* result = value->GetVerifyResult();
            clear->setEnabled(result && result->m_pHandler);
        }
        addCommand(popup, app, kCmdValidateSignature, QStringLiteral("&Validate Signature"));
        addCommand(popup, app, kCmdGoToSigField, QStringLiteral("&Go to Signature Field"));
        addCommand(
            popup, app, kCmdShowSigProperties, QStringLiteral("Show Signature &Properties..."));
        app->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), popup, kSigMenuSigned);
    }
    if (!withGoTo) {
        // actions() returns a copy of the list, so removing entries inside the loop is harmless to
        // the iteration.
        for (QAction* action : popup->actions())
            if (qx::host::GetMenuCommandId(action) == unsigned(kCmdGoToSigField))
                popup->removeAction(action);
    }
    int command = 0;
    // An unsigned field's menu is empty once its go-to entry has been removed. Nothing is shown
    // then, and the command stays 0.
    if (!popup->actions().isEmpty())
        command = app->ShowContextMenu(popup, screen.x(), screen.y(), 1, owner, nullptr, 0);
    switch (command) {
    case kCmdGoToSigField:
        field->GoToField();
        break;
    case kCmdValidateSignature:
        ValidateSignature(module, field);
        break;
    case kCmdShowSigProperties:
        ShowSignatureProperties(module, field);
        break;
    case kCmdClearSignature:
        module->ClearSignature(field);
        // Of the menu's commands, only clearing marks the document as modified here.
        if (IPDE_PEDocument* document = field->GetDocument())
            document->SetModified();
        break;
    default:
        break;
    }
    g_menuOpen = false;
    return command;
}

const qx::pdfcore::Bitmap* CSG_FieldCommands::GetIcon(CSG_Module* module, int kind, bool second)
{
    IPDE_App* app = module ? module->GetApp() : nullptr;
    if (!app || kind < 0 || kind > 7)
        return nullptr;
    return app->LoadCachedImage(nullptr, kIconIds[second ? 1 : 0][kind]);
}

// ---- The filler ----

bool CSG_Filler::ShowsBroken(CSG_SignatureF* field)
{
    CSG_SignatureV* value = field ? field->GetSignatureV() : nullptr;
    if (!value)
        return false;
    const qx::pdfcore::Object dict = value->GetDict();
    // A value without these entries cannot be verified at all, so it counts as broken even before
    // any verification has run.
    if (!dict.get("ByteRange").isArray() || !dict.get("Contents").isString())
        return true;
    const CSG_PKIVerifyResult* result = value->GetVerifyResult();
    // A signature not yet checked is not shown as broken. After a check only the three states
    // below count, so an unknown state is not marked either.
    if (!value->IsVerified() || !result)
        return false;
    return result->m_nState == kSigStateInvalid || result->m_nState == kSigStateRangeError ||
        result->m_nState == kSigStateUnsafe;
}

CSG_Filler::CSG_Filler(CSG_AnnotHandler* handler, ISG_SignatureModule* module)
    : m_handler(handler)
    , m_module(module)
{}

CSG_Filler::~CSG_Filler()
{
    // The timer must not fire into a destroyed filler.
    EndTimer();
}

IPDE_App* CSG_Filler::app() const
{
    return m_module ? m_module->GetApp() : nullptr;
}

CSG_Module* CSG_Filler::signatureModule() const
{
    // The cast gives null when the module is some other implementation of the interface. Callers
    // then skip validation and the menu.
    return dynamic_cast<CSG_Module*>(m_module);
}

IPDE_PlatformHandler* CSG_Filler::GetSystemHandler() const
{
    return ::GetSystemHandler(app());
}

IPDE_AnnotFiller::IntRect* CSG_Filler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    *out = {};
    // The box is the field's rectangle grown by 5 device units on each side: (10, 20, 110, 60)
    // becomes (5, 15, 115, 65). If it cannot be converted, the result stays empty.
    if (pageView && annot && pageView->PageRectToDevice(annot->GetRect(), out))
        *out = {out->x0 - 5, out->y0 - 5, out->x1 + 5, out->y1 + 5};
    return out;
}

void CSG_Filler::OnDraw(const PDE_AnnotDrawArgs& args)
{
    if (!args.pageView || !args.annot)
        return;
    IntRect rect;
    if (!args.pageView->PageRectToDevice(args.annot->GetRect(), &rect))
        return;
    CSG_SignatureF* field = m_module ? m_module->FindSignature(args.annot) : nullptr;
    if (!field)
        return;
    QPainter* device = args.device ? args.device : args.dc;
    // Two cases get a tint: an unsigned field that is not being prepared for signing, and a signed
    // one that is broken. Other fields show their plain appearance.
    if (field->IsUnsigned() && !field->IsPreparedForSigning())
        FillFieldHighlight(rect, device);
    else if (!field->IsUnsigned() && ShowsBroken(field)) {
        // Whatever its appearance says, a broken signature is not drawn as a sound one.
        FillFieldHighlight(rect, device, kFieldBrokenColor, kFieldBrokenAlpha);
        DrawFieldFrame(rect, kFieldBrokenColor, device);
    }
    IPDE_PEDocument* document = documentOf(args.annot);
    // The focus mark is drawn last so that it lies over the tint. A pressed field gets a fill in
    // place of the frame.
    if (document && document->GetFocusAnnot() == args.annot) {
        if (m_pressed)
            FillFieldHighlight(rect, device, kFieldPressedColor, kFieldPressedAlpha);
        else
            DrawFieldFrame(rect, kFieldFocusColor, args.dc ? args.dc : device, true);
    }
}

void CSG_Filler::OnRelease(CPDE_Annot* annot)
{
    // Only the hovered annotation matters here. The timer is stopped as well, because TimerProc
    // would use the pointer after the annotation is gone.
    if (annot == m_hoverAnnot) {
        EndTimer();
        m_hoverAnnot = nullptr;
        m_hoverView = nullptr;
    }
}

BOOL CSG_Filler::RunTrigger(IPDE_PageView* pageView, CPDE_Annot* annot, int trigger)
{
    (void)pageView;
    auto* widget = dynamic_cast<CBF_Widget*>(annot);
    if (!widget || !widget->HasAAction(trigger))
        return 0;
    // OnMouseEnter and OnMouseLeave return early while this is set, so pointer events caused by
    // the running action, such as a window it opens, do not start enter or exit actions inside it.
    m_actionRunning = 1;
    PDE_FieldActionData data;
    // The input tracker's view of the keys is preferred; without it the keyboard is asked directly
    // for its present state.
    const Qt::KeyboardModifiers keys = CFFL_InputTracker::IsInstalled()
        ? CFFL_InputTracker::Modifiers()
        : QGuiApplication::queryKeyboardModifiers();
    data.modifier = (keys & Qt::ControlModifier) ? 1 : 0;
    data.shift = (keys & Qt::ShiftModifier) ? 1 : 0;
    data.result = 1;
    widget->OnAAction(trigger, &data);
    m_actionRunning = 0;
    return 1;
}

void CSG_Filler::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (m_actionRunning)
        return;
    m_hoverAnnot = annot;
    m_hoverView = pageView;
    RunTrigger(pageView, annot, kSigTriggerEnter);
}

void CSG_Filler::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (m_actionRunning)
        return;
    // The hint belongs to the remembered annotation, which need not be the one passed in.
    if (auto* widget = dynamic_cast<CBF_Widget*>(m_hoverAnnot))
        widget->CloseHint();
    // The hover state and the timer are cleared before the exit action runs, so no hint can appear
    // while that action is busy.
    m_hoverAnnot = nullptr;
    m_hoverView = nullptr;
    EndTimer();
    RunTrigger(pageView, annot, kSigTriggerExit);
}

void CSG_Filler::repaint(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    IntRect rect;
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    // update() only schedules the painting, so the state read by OnDraw may still change before
    // control returns to the event loop.
    if (window && annot && pageView->PageRectToDevice(annot->GetRect(), &rect))
        window->update(QRect(rect.x0, rect.y0, rect.width(), rect.height()));
}

BOOL CSG_Filler::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)nFlags;
    (void)point;
    if (!annot || !annot->IsVisible())
        return 1;
    CSG_SignatureF* field = m_module ? m_module->FindSignature(annot) : nullptr;
    auto* widget = dynamic_cast<CBF_Widget*>(annot);
    // The widget's own read-only flag takes precedence; the field's is used only for an annotation
    // that is not a form widget.
    const bool readOnly = widget ? widget->IsReadOnly() != 0 : field && field->IsReadOnly();
    // A read-only field still takes the press when it is signed, so that a click can validate it.
    // In the other read-only cases the click is consumed with m_pressed unset, and the release
    // does nothing.
    if (readOnly && (!field || field->IsUnsigned()))
        return 1;
    // Set before the focus change and the repaint, so that the field is drawn as pressed and not
    // with the focus frame.
    m_pressed = 1;
    if (IPDE_PEDocument* document = documentOf(annot);
        document && document->GetFocusAnnot() != annot)
        document->SetFocusAnnot(annot, 0);
    repaint(pageView, annot);
    RunTrigger(pageView, annot, kSigTriggerDown);
    return 1;
}

BOOL CSG_Filler::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)nFlags;
    (void)point;
    // A release counts only after a press that OnLButtonDown accepted.
    if (!m_pressed)
        return 1;
    m_pressed = 0;
    repaint(pageView, annot);
    if (IPDE_PEDocument* document = documentOf(annot);
        document && document->GetFocusAnnot() == annot)
        document->SetFocusAnnot(nullptr, 0);
    CSG_SignatureF* field = m_module ? m_module->FindSignature(annot) : nullptr;
    if (!field || field->IsUnsigned())
        return 1;
    if (CSG_Module* module = signatureModule())
        CSG_FieldCommands::ValidateSignature(module, field);
    // Validation may have changed the state that ShowsBroken reads, so the field is painted again
    // after the dialog closes.
    repaint(pageView, annot);
    RunTrigger(pageView, annot, kSigTriggerUp);
    return 1;
}

BOOL CSG_Filler::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)nFlags;
    if (!annot || !annot->IsVisible())
        return 0;
    if (auto* widget = dynamic_cast<CBF_Widget*>(annot); widget && widget->IsReadOnly())
        return 0;
    IPDE_Annot* services = GetBaseAnnotInterface(app());
    const QCursor* cursor = services ? services->GetCursor(0) : nullptr;
    // The cursor is set only when its shape differs, since this runs on every move.
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr;
        window && cursor && window->cursor().shape() != cursor->shape())
        window->setCursor(*cursor);
    // A repeated event at the same point must not restart the delay, or the hint might never come
    // up. Real moves do restart it: after moves at 0 and 500 ms the hint is due at about 1300 ms.
    if (annot == m_hoverAnnot && point == m_hoverPoint)
        return 1;
    m_hoverAnnot = annot;
    m_hoverView = pageView;
    EndTimer();
    if (auto* widget = dynamic_cast<CBF_Widget*>(annot))
        widget->CloseHint();
    BeginTimer(kSigHintDelayMs);
    m_hoverPoint = point;
    return 1;
}

BOOL CSG_Filler::OnMouseWheel(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, short zDelta, const QPoint& point)
{
    (void)pageView;
    (void)annot;
    (void)nFlags;
    (void)zDelta;
    (void)point;
    // Scrolling can shift the page under a resting pointer, so the open hint is closed and the
    // full delay starts anew. The event is reported as not handled.
    EndTimer();
    if (m_hoverAnnot) {
        if (auto* widget = dynamic_cast<CBF_Widget*>(m_hoverAnnot))
            widget->CloseHint();
        BeginTimer(kSigHintDelayMs);
    }
    return 0;
}

void CSG_Filler::TimerProc()
{
    // The timer is stopped first, which makes it fire once per rest of the pointer.
    EndTimer();
    auto* widget = dynamic_cast<CBF_Widget*>(m_hoverAnnot);
    if (!widget || !m_hoverView)
        return;
    const QPoint global = QCursor::pos();
    QWidget* under = QApplication::widgetAt(global);
    QWidget* window = m_hoverView->GetWindow();
    if (!window)
        return;
    // The point is taken relative to the widget under the pointer. widgetAt gives null when the
    // pointer is over no widget of this application, and then the page view's window is used.
    const QPoint client = (under ? under : window)->mapFromGlobal(global);
    widget->ShowHint(m_hoverView, client, QString());
}

BOOL CSG_Filler::OnRButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)nFlags;
    if (!annot || !annot->IsVisible() || !pageView)
        return 0;
    CSG_SignatureF* field = m_module ? m_module->FindSignature(annot) : nullptr;
    if (!field)
        return 0;
    auto* widget = dynamic_cast<CBF_Widget*>(annot);
    const bool readOnly = widget ? widget->IsReadOnly() != 0 : field->IsReadOnly() != 0;
    // An unsigned field needs to be writable and the document to permit filling in. A signed field
    // gets its menu even when it is read-only.
    if (field->IsUnsigned()) {
        if (readOnly)
            return 0;
        IPDE_PEDocument* document = documentOf(annot);
        if (!document || !document->CheckPermission(kPermFillIn))
            return 0;
    }
    CSG_Module* module = signatureModule();
    if (!module)
        return 0;
    int x = 0;
    int y = 0;
    pageView->ClientToScreen(point.x(), point.y(), &x, &y);
    // The go-to entry is left out here. That empties an unsigned field's menu, so the command is 0
    // and the click is reported as not handled.
    const int command = CSG_FieldCommands::ShowFieldContextMenu(
        module, field, QPoint(x, y), pageView->GetWindow(), false);
    // The menu has already run the command; what remains is to tell the listener and repaint after
    // those that can change the field's state. Showing the properties needs neither and returns 0.
    switch (command) {
    case kCmdValidateSignature:
    case kCmdSignThisField:
    case kCmdCertifyThisField:
    case kCmdClearSignature:
        if (ISG_AnnotChangeListener* listener =
                m_handler ? m_handler->GetChangeListener() : nullptr)
            listener->OnAnnotChanged(annot);
        repaint(pageView, annot);
        return 1;
    default:
        return 0;
    }
}

IPDE_PageView* CSG_Filler::currentPageView(CPDE_Annot* annot) const
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    IPDE_DocView* view = document ? document->GetCurrentDocView() : nullptr;
    // The page needs no check of its own here, since a view can only have been found through it.
    return view ? view->GetPageView(page->GetPageIndex()) : nullptr;
}

BOOL CSG_Filler::OnSetFocus(CPDE_Annot* annot)
{
    // Focus events arrive without a page view, so the one in the current document view is looked
    // up. It may be null, which RunTrigger accepts because it does not use it.
    RunTrigger(currentPageView(annot), annot, kSigTriggerFocus);
    return 1;
}

BOOL CSG_Filler::OnKillFocus(CPDE_Annot* annot)
{
    RunTrigger(currentPageView(annot), annot, kSigTriggerBlur);
    return 1;
}
