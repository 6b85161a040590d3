/*
 * Connects one form widget to its live windows, one per page view, kept in m_windows and owned
 * here. Input handlers fetch the window through GetPDFWindow, map the point into its coordinates
 * and pass the event on, while m_valid tells whether the field is active and gates keys and the
 * wheel. Each window carries the appearance and value ages the widget had when it was made; a
 * lookup that finds another appearance age goes to ResetPDFWindow. Losing the focus runs
 * CommitData, which asks the dispatcher before SaveData writes and lets it calculate and format
 * afterwards. DestroyPDFWindow is the one place where a window and its attached data are freed.
 */
#include "forms/field_filler.h"

#include "annot/annot_module.h"
#include "editing/undo.h"
#include "forms/appearance.h"
#include "forms/form_filler.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "platform/render_device.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "viewer/platform_handler.h"
#include "widgets/font_map.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <cmath>

namespace {

// How long the pointer has to rest before TimerProc tries to show the hint.
constexpr int kHintDelayMs = 800;

IPDE_PEDocument* documentOf(CBF_Widget* widget)
{
    IPDE_PEPage* page = widget ? widget->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

// IntRect excludes x1 and y1, but a QRect made from two corners includes the second one, hence the
// minus one: x from 10 to 20 gives the corners 10 and 19 and a width of 10.
QRect toQRect(const qx::pdfcore::IntRect& r)
{
    return QRect(QPoint(r.x0, r.y0), QPoint(r.x1 - 1, r.y1 - 1));
}

// An empty box has to stay out of the minimum and maximum, or {0, 0, 0, 0} would stretch the
// result to the origin.
qx::pdfcore::IntRect unite(const qx::pdfcore::IntRect& a, const qx::pdfcore::IntRect& b)
{
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return b;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

CFFL_FormFiller::CFFL_FormFiller(IPDE_App* app, CBF_Widget* widget)
    : m_app(app)
    , m_widget(widget)
{}

CFFL_FormFiller::~CFFL_FormFiller()
{
    // A subclass whose windows refer to its own members has to call DestroyWindows in its own
    // destructor, because those members are gone by the time this one runs.
    EndTimer();
    DestroyWindows();
}

CFFL_IFormFiller* CFFL_FormFiller::Dispatcher()
{
    return GetFormFillerInterface(m_app);
}

// ---- Geometry ----

CFFL_FormFiller::Matrix CFFL_FormFiller::GetCurMatrix(const Rect& rect, int rotation)
{
    // Maps the window's upright space, which starts at (0, 0), onto the widget's rectangle on the
    // page. For the rectangle (100, 200) to (160, 220) turned by 90, the window is 20 by 60; its
    // origin lands on (160, 200) and its far corner (20, 60) on (100, 220). Values other than 90,
    // 180 and 270 give a plain shift.
    switch (rotation) {
    case 90:
        return {0, 1, -1, 0, rect.x1, rect.y0};
    case 180:
        return {-1, 0, 0, -1, rect.x1, rect.y1};
    case 270:
        return {0, -1, 1, 0, rect.x0, rect.y1};
    default:
        return {1, 0, 0, 1, rect.x0, rect.y0};
    }
}

CFFL_FormFiller::Rect CFFL_FormFiller::GetPDFWindowRect(const Rect& rect, int rotation)
{
    // A quarter turn swaps the sides: a 60 by 20 widget gets a 20 by 60 window at 90 (1 is odd)
    // and keeps 60 by 20 at 180 (2 is even).
    if ((rotation / 90) % 2 != 0)
        return {0, 0, rect.height(), rect.width()};
    return {0, 0, rect.width(), rect.height()};
}

CFFL_FormFiller::Matrix CFFL_FormFiller::GetCurMatrix()
{
    return GetCurMatrix(m_widget->GetRect(), m_widget->GetRotation());
}

CFFL_FormFiller::Rect CFFL_FormFiller::GetPDFWindowRect()
{
    return GetPDFWindowRect(m_widget->GetRect(), m_widget->GetRotation());
}

PWL_FloatPoint CFFL_FormFiller::WndToPWL(IPDE_PageView* pageView, const QPoint& point)
{
    float x = 0;
    float y = 0;
    // The point goes from device to page here and from page to window below, the latter through
    // the inverse of the matrix that places the window on the page.
    if (pageView)
        pageView->DevicePointToPage(point.x(), point.y(), &x, &y);
    return GetCurMatrix().inverted().map(PWL_FloatPoint {x, y});
}

CFFL_FormFiller::Rect CFFL_FormFiller::PWLToPage(const Rect& rect)
{
    return GetCurMatrix().map(rect);
}

// Keys, focus changes and the hint timer bring no page view, so it is found from the widget's page
// in the document's current view. Null when the page, the document or the view is missing.
IPDE_PageView* CFFL_FormFiller::GetCurPageView()
{
    IPDE_PEDocument* doc = documentOf(m_widget);
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PEPage* page = m_widget->GetPage();
    return view && page ? view->GetPageView(page->GetPageIndex()) : nullptr;
}

void CFFL_FormFiller::InvalidateViewBox(IPDE_PageView* pageView)
{
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    if (!window)
        return;
    IntRect box;
    GetViewBBox(&box, pageView, m_widget);
    // QWidget::update just schedules a repaint, so calling this several times in a row is cheap.
    window->update(toQRect(box));
}

// ---- IPDE_AnnotFiller ----

CPDE_Annot::IntRect* CFFL_FormFiller::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)annot;
    *out = {};
    if (!pageView)
        return out;
    Rect rect = m_widget->GetRect();
    // The map is read directly because GetPDFWindow could replace an outdated window, and asking
    // for a box must not do that. The window's rectangle is included so that whatever it covers
    // beyond the widget is repainted too.
    auto at = m_windows.find(pageView);
    if (at != m_windows.end() && at->second)
        rect = rect.united(PWLToPage(at->second->GetWindowRect()));
    pageView->PageRectToDevice(rect, out);
    *out = unite(*out, GetFocusBox(pageView));
    out->x0 -= 1;
    out->y0 -= 1;
    out->x1 += 1;
    out->y1 += 1;
    return out;
}

void CFFL_FormFiller::OnDraw(const PDE_AnnotDrawArgs& args)
{
    auto at = m_windows.find(args.pageView);
    if (at != m_windows.end() && at->second && args.device) {
        qx::platform::RenderDevice device(args.device);
        // Window space goes to the page first and from there to the device, so the widget's matrix
        // is the first operand.
        const PWL_Matrix matrix = Matrix::concat(GetCurMatrix(), args.matrix);
        at->second->DrawAppearance(&device, &matrix);
        return;
    }
    if (m_widget->IsVisible())
        m_widget->DrawAppearance(args.device, args.matrix, 0, args.options);
}

void CFFL_FormFiller::OnDrawDeactive(const PDE_AnnotDrawArgs& args)
{
    m_widget->DrawAppearance(args.device, args.matrix, 0, args.options);
}

void CFFL_FormFiller::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    (void)annot;
    EndTimer();
    m_widget->CloseHint();
}

BOOL CFFL_FormFiller::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)annot;
    (void)nFlags;
    // Move events can repeat at the same spot. Restarting the timer for those would keep pushing
    // the hint back while the pointer rests.
    if (point != m_lastMouse) {
        EndTimer();
        m_widget->CloseHint();
        BeginTimer(kHintDelayMs);
        m_lastMouse = point;
    }
    // Hovering is enough to create the window, but it does not make the field active.
    CPWL_Wnd* wnd = GetPDFWindow(pageView, true);
    if (!wnd)
        return 0;
    wnd->OnMouseMove(WndToPWL(pageView, point));
    return 1;
}

BOOL CFFL_FormFiller::OnMouseWheel(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, short zDelta, const QPoint& point)
{
    (void)annot;
    (void)nFlags;
    EndTimer();
    m_widget->CloseHint();
    if (!m_valid)
        return 0;
    CPWL_Wnd* wnd = GetPDFWindow(pageView, true);
    if (!wnd)
        return 0;
    const bool handled = wnd->OnMouseWheel(zDelta, WndToPWL(pageView, point));
    // A handled wheel may have put other content under a resting pointer, so the wait for the hint
    // starts again.
    if (handled)
        BeginTimer(kHintDelayMs);
    return handled ? 1 : 0;
}

BOOL CFFL_FormFiller::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)annot;
    (void)nFlags;
    CPWL_Wnd* wnd = GetPDFWindow(pageView, true);
    if (!wnd)
        return 0;
    // Set after the window is known to exist, so a failed creation does not activate the field.
    m_valid = true;
    InvalidateViewBox(pageView);
    wnd->OnLButtonDown(WndToPWL(pageView, point));
    return 1;
}

BOOL CFFL_FormFiller::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)nFlags;
    CPWL_Wnd* wnd = GetPDFWindow(pageView, false);
    if (!wnd)
        return 0;
    IPDE_PEDocument* doc = documentOf(m_widget);
    // A field that does not have the focus at release goes idle. The window is kept, because `wnd`
    // is still used below.
    if (!doc || doc->GetFocusAnnot() != annot)
        EscapeFiller(pageView, false);
    wnd->OnLButtonUp(WndToPWL(pageView, point));
    return 1;
}

// Answers 1 whenever there is a window; what the window's own handler returns is dropped. Of the
// callers, the right button press is the one that creates a missing window.
BOOL CFFL_FormFiller::passToWindow(IPDE_PageView* pageView, const QPoint& point, bool create,
    bool (CPWL_Wnd::*op)(const PWL_FloatPoint&))
{
    CPWL_Wnd* wnd = GetPDFWindow(pageView, create);
    if (!wnd)
        return 0;
    (wnd->*op)(WndToPWL(pageView, point));
    return 1;
}

BOOL CFFL_FormFiller::OnLButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)annot;
    (void)nFlags;
    return passToWindow(pageView, point, false, &CPWL_Wnd::OnLButtonDblClk);
}

BOOL CFFL_FormFiller::OnRButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)annot;
    (void)nFlags;
    return passToWindow(pageView, point, true, &CPWL_Wnd::OnRButtonDown);
}

BOOL CFFL_FormFiller::OnRButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)annot;
    (void)nFlags;
    return passToWindow(pageView, point, false, &CPWL_Wnd::OnRButtonUp);
}

BOOL CFFL_FormFiller::OnRButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)annot;
    (void)nFlags;
    return passToWindow(pageView, point, false, &CPWL_Wnd::OnRButtonDblClk);
}

BOOL CFFL_FormFiller::OnSetFocus(CPDE_Annot* annot)
{
    IPDE_PageView* pageView = GetCurPageView();
    CPWL_Wnd* wnd = GetPDFWindow(pageView, true);
    if (wnd)
        wnd->SetFocus();
    // Opens the field for keys: OnKeyDown and OnChar refuse them while this is false.
    m_valid = true;
    InvalidateViewBox(pageView);
    if (IPDE_PEDocument* doc = documentOf(m_widget))
        doc->SetSelection(QByteArrayLiteral("FormFiller"), annot);
    return 1;
}

BOOL CFFL_FormFiller::OnKillFocus(CPDE_Annot* annot)
{
    (void)annot;
    if (m_valid) {
        IPDE_PageView* pageView = GetCurPageView();
        CommitData(pageView);
        // The focused window whose text the commit stored goes now and is made from the stored
        // value when the field is used again: made here, it would lay out the whole value once
        // more only to lose the focus.
        const auto at = m_windows.find(pageView);
        // Read from the map, since GetPDFWindow would see the changed appearance age and might
        // rebuild the very window that is about to go.
        auto* data = at != m_windows.end() && at->second && at->second->IsFocused()
            ? static_cast<CFFL_PrivateData*>(at->second->GetAttachedData())
            : nullptr;
        // A window is dropped here when both ages have moved since it was made. If the value age
        // is the same, the window just loses its focus.
        if (data && data->appearanceAge != m_widget->GetAppearanceAge() &&
            data->valueAge != m_widget->GetValueAge()) {
            DestroyPDFWindow(pageView);
            m_widget->InvalidateFieldWidgets();
        } else if (CPWL_Wnd* wnd = GetPDFWindow(pageView, false)) {
            wnd->KillFocus();
        }
        const int kind = m_widget->GetFieldType();
        // Windows of buttons and list boxes are not kept without the focus; the other kinds keep
        // theirs for the next use. If the window went above already, the destroy step finds
        // nothing and returns.
        const bool destroy = kind == qx::pdfcore::kFieldPushButton ||
            kind == qx::pdfcore::kFieldCheckBox || kind == qx::pdfcore::kFieldRadioButton ||
            kind == qx::pdfcore::kFieldListBox;
        EscapeFiller(pageView, destroy);
    }
    if (IPDE_PEDocument* doc = documentOf(m_widget))
        doc->ClearSelection(1);
    return 1;
}

BOOL CFFL_FormFiller::OnKeyDown(CPDE_Annot* annot, unsigned key, unsigned flags)
{
    (void)annot;
    (void)flags;
    if (!m_valid)
        return 0;
    // A key does not create a window; without one it counts as not handled.
    CPWL_Wnd* wnd = GetPDFWindow(GetCurPageView(), false);
    return wnd && wnd->OnKeyDown(key) ? 1 : 0;
}

BOOL CFFL_FormFiller::OnChar(CPDE_Annot* annot, unsigned ch, unsigned flags)
{
    (void)annot;
    (void)flags;
    if (!m_valid)
        return 0;
    CPWL_Wnd* wnd = GetPDFWindow(GetCurPageView(), false);
    return wnd && wnd->OnChar(ch) ? 1 : 0;
}

CPWL_Wnd* CFFL_FormFiller::ResetPDFWindow(IPDE_PageView* pageView, bool keepValue)
{
    (void)keepValue;
    // The window as it is: a lookup here would come back for the changed age without end.
    auto at = m_windows.find(pageView);
    return at == m_windows.end() ? nullptr : at->second;
}

CPWL_Wnd* CFFL_FormFiller::RecreatePDFWindow(IPDE_PageView* pageView, bool keepValue)
{
    if (keepValue)
        SaveState(pageView);
    // GetPDFWindow then builds the new window from the stored data and stamps it with the current
    // ages, so the next lookup accepts it. Pointers to the old window are invalid from here on.
    DestroyPDFWindow(pageView);
    CPWL_Wnd* wnd = GetPDFWindow(pageView, true);
    if (keepValue)
        RestoreState(pageView);
    m_widget->InvalidateFieldWidgets();
    return wnd;
}

CPDE_Annot::IntRect CFFL_FormFiller::GetFocusBox(IPDE_PageView* pageView)
{
    auto at = m_windows.find(pageView);
    if (at == m_windows.end() || !at->second || !pageView)
        return {};
    // The focus rectangle is in window space, so it passes through the page to device pixels. An
    // empty result is ignored when GetViewBBox joins the boxes.
    const Rect focus = at->second->GetFocusRect();
    if (focus.isEmpty())
        return {};
    IntRect out;
    pageView->PageRectToDevice(PWLToPage(focus), &out);
    return out;
}

// ---- Creation ----

PWL_CREATEPARAM CFFL_FormFiller::GetCreateParam()
{
    PWL_CREATEPARAM cp;
    cp.dwBorderWidth = 1;
    cp.nTransparency = 255;
    cp.fFontSize = 9.0f;
    cp.sDash = {3, 0, 0};
    cp.rcRectWnd = GetPDFWindowRect();
    cp.dwFlags = PWL_STYLE_BORDER | PWL_STYLE_BACKGROUND | PWL_STYLE_VISIBLE;
    if (m_widget->IsReadOnly())
        cp.dwFlags |= PWL_STYLE_READONLY;
    cp.sBackgroundColor = m_widget->GetFillPWLColor();
    cp.sBorderColor = m_widget->GetBorderPWLColor();
    cp.sTextColor = m_widget->GetTextPWLColor();
    const float size = m_widget->GetFontSize();
    cp.fFontSize = size;
    // A size of 0 or less stands for automatic sizing; it is passed on together with the flag.
    if (size <= 0)
        cp.dwFlags |= PWL_STYLE_AUTOFONTSIZE;
    cp.dwBorderWidth = m_widget->GetBorderWidth();
    const int style = m_widget->GetBorderStyle();
    switch (style) {
    case PBS_DASH:
        cp.nBorderStyle = PBS_DASH;
        cp.sDash = {3, 3, 0};
        break;
    case PBS_BEVELED:
    case PBS_INSET:
        cp.nBorderStyle = style;
        // Beveled and inset borders take twice the stored width: 1 becomes 2. A style not listed
        // here is drawn solid.
        cp.dwBorderWidth *= 2;
        break;
    case PBS_UNDERLINED:
        cp.nBorderStyle = PBS_UNDERLINED;
        break;
    default:
        cp.nBorderStyle = PBS_SOLID;
        break;
    }
    cp.pSystemHandler = ::GetSystemHandler(m_app);
    // The window calls back here for its matrix, menu texts and undo, so it has to be destroyed
    // before this object.
    cp.pProvider = this;
    // The fonts come from the widget's own document, whichever document is active.
    IPDE_PEDocument* doc = documentOf(m_widget);
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    IPWL_FontMap* map = m_app && pdf ? m_app->GetFontMap(pdf) : nullptr;
    cp.pFontMap = map;
    cp.nFontIndex =
        qx::forms::WidgetFontIndex(map, m_widget->GetAnnotDict(), m_widget->GetDAFontName());
    // A font that is not found falls back to index 0.
    if (cp.nFontIndex < 0)
        cp.nFontIndex = 0;
    return cp;
}

CPWL_Wnd* CFFL_FormFiller::GetPDFWindow(IPDE_PageView* pageView, bool create)
{
    if (!pageView)
        return nullptr;
    auto at = m_windows.find(pageView);
    if (at != m_windows.end() && at->second) {
        auto* data = static_cast<CFFL_PrivateData*>(at->second->GetAttachedData());
        // The appearance age decides whether the window is current; one without attached data
        // counts as current.
        if (!data || data->appearanceAge == m_widget->GetAppearanceAge())
            return at->second;
        // An equal value age means that the stored value is the one the window was made from, so
        // its content is worth keeping. With another value age the reset is told to drop it.
        return ResetPDFWindow(pageView, data->valueAge == m_widget->GetValueAge());
    }
    if (!create)
        return nullptr;
    PWL_CREATEPARAM cp = GetCreateParam();
    cp.hAttachedWnd = pageView->GetWindow();
    // The ages are read before the window is built, so a change of the widget during the build
    // shows up as outdated at the next lookup.
    auto* data = new CFFL_PrivateData {
        m_widget, pageView, m_widget->GetAppearanceAge(), m_widget->GetValueAge()};
    cp.pAttachedData = data;
    if (m_widget->GetMEOptions() != 0)
        cp.dwFlags |= PWL_STYLE_RTL;
    else
        cp.dwFlags &= ~PWL_STYLE_RTL;
    CPWL_Wnd* wnd = NewPDFWindow(cp, pageView);
    if (!wnd) {
        // Without a window nobody else holds the data. Otherwise it lives until DestroyPDFWindow
        // frees it.
        delete data;
        return nullptr;
    }
    m_windows[pageView] = wnd;
    return wnd;
}

void CFFL_FormFiller::DestroyPDFWindow(IPDE_PageView* pageView)
{
    auto at = m_windows.find(pageView);
    if (at == m_windows.end())
        return;
    CPWL_Wnd* wnd = at->second;
    // The entry leaves the map before the focus is taken away, because the focus handler can call
    // back into this object and must not find a window that is going.
    m_windows.erase(at);
    if (!wnd)
        return;
    auto* data = static_cast<CFFL_PrivateData*>(wnd->GetAttachedData());
    // A window that goes with the focus lets its focus handler close what it opened.
    if (wnd->IsFocused())
        wnd->KillFocus();
    // The attached data is freed last: the window can still ask for its matrix while it closes,
    // and GetWindowMatrix reads that data.
    wnd->Destroy();
    delete wnd;
    delete data;
}

void CFFL_FormFiller::DestroyWindows()
{
    // Each call erases its entry, which would invalidate a running iterator, so the loop starts
    // from the beginning every time.
    while (!m_windows.empty())
        DestroyPDFWindow(m_windows.begin()->first);
}

void CFFL_FormFiller::EscapeFiller(IPDE_PageView* pageView, bool destroy)
{
    m_valid = false;
    // Comes before the destruction, since the box includes the window's rectangle and that is lost
    // with the window.
    InvalidateViewBox(pageView);
    if (destroy)
        DestroyPDFWindow(pageView);
}

// Every path returns 1, also when an action refuses the value or asks to stop, so the answer does
// not tell whether anything was written.
BOOL CFFL_FormFiller::CommitData(IPDE_PageView* pageView)
{
    if (!IsDataChanged(pageView))
        return 1;
    CFFL_IFormFiller* dispatcher = Dispatcher();
    if (dispatcher) {
        bool result = true;
        bool exit = false;
        dispatcher->OnKeyStrokeCommit(m_widget, pageView, result, exit);
        // `exit` ends the commit without a write and leaves the window alone. A false `result` is
        // a refusal instead: the window is reset with `keepValue` false, which in a class that
        // rebuilds its window brings the stored value back.
        if (exit)
            return 1;
        if (!result) {
            ResetPDFWindow(pageView, false);
            return 1;
        }
        dispatcher->OnValidate(m_widget, pageView, result, exit);
        if (exit)
            return 1;
        if (!result) {
            ResetPDFWindow(pageView, false);
            return 1;
        }
    }
    SaveData(pageView);
    if (dispatcher) {
        bool exit = false;
        // Runs after SaveData so that calculations start from the new value. Formatting comes last
        // and is skipped when the calculation asks to stop.
        dispatcher->OnCalculate(m_widget, pageView, exit);
        if (!exit)
            dispatcher->OnFormat(m_widget, pageView, exit);
    }
    return 1;
}

// ---- IPWL_Provider ----

PWL_Matrix CFFL_FormFiller::GetWindowMatrix(void* attachedData)
{
    // The cast relies on GetPDFWindow being what attached the data, so a window made for this
    // provider must carry a CFFL_PrivateData or null.
    auto* data = static_cast<CFFL_PrivateData*>(attachedData);
    if (!data || !data->pageView)
        return {};
    Matrix display;
    data->pageView->GetDisplayMatrix(display);
    return Matrix::concat(GetCurMatrix(), display);
}

QString CFFL_FormFiller::LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index)
{
    (void)edit;
    return LoadPopupMenuText(m_app, index);
}

bool CFFL_FormFiller::CanUndo(CPWL_Wnd* edit)
{
    auto* ctrl = dynamic_cast<CPWL_EditCtrl*>(edit);
    IPDE_Undo* undo = GetUndoInterface(m_app);
    // Both sides have to agree: the edit must have a step to undo, and so must the document's
    // stack, because the undo itself runs there.
    return ctrl && ctrl->CanUndo() && undo && undo->CanUndo(documentOf(m_widget));
}

bool CFFL_FormFiller::CanRedo(CPWL_Wnd* edit)
{
    auto* ctrl = dynamic_cast<CPWL_EditCtrl*>(edit);
    IPDE_Undo* undo = GetUndoInterface(m_app);
    return ctrl && ctrl->CanRedo() && undo && undo->CanRedo(documentOf(m_widget));
}

void CFFL_FormFiller::Undo(CPWL_Wnd* edit)
{
    // The check also proves that the undo interface exists, which the next line uses without
    // testing it.
    if (CanUndo(edit))
        GetUndoInterface(m_app)->Undo(documentOf(m_widget));
}

void CFFL_FormFiller::Redo(CPWL_Wnd* edit)
{
    if (CanRedo(edit))
        GetUndoInterface(m_app)->Redo(documentOf(m_widget));
}

// ---- Hint ----

void CFFL_FormFiller::TimerProc()
{
    // Ended first so that the timer fires once per rest of the pointer; the next real move starts
    // it again.
    EndTimer();
    IPDE_PageView* pageView = GetCurPageView();
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    if (!window)
        return;
    // The pointer may have left since the timer started, so its present position is checked, first
    // against the window and then against the widget's box.
    const QPoint global = QCursor::pos();
    if (QApplication::widgetAt(global) != window)
        return;
    const QPoint client = window->mapFromGlobal(global);
    IntRect box;
    GetViewBBox(&box, pageView, m_widget);
    if (!toQRect(box).contains(client))
        return;
    QString text;
    // The text comes from the window of an active field, and no window is created just for a hint.
    if (m_valid)
        if (CPWL_Wnd* wnd = GetPDFWindow(pageView, false))
            text = wnd->GetHintText(WndToPWL(pageView, client));
    m_widget->ShowHint(pageView, client, text);
}

IPDE_PlatformHandler* CFFL_FormFiller::GetSystemHandler() const
{
    // The leading :: selects the free function; without it the name would find this member, which
    // takes no argument.
    return ::GetSystemHandler(m_app);
}
