/*
 * Handles mouse, keys and drawing for push buttons, check boxes and radio buttons. Mouse events
 * set the flags for hovering, pressed and valid; the flags choose the appearance and decide
 * whether a release counts. A button action goes through runButtonUp first, and its result can
 * stop what would follow. For check boxes and radio buttons the control window changes its own
 * state, and SaveData then copies that state to the widget and records an undo item.
 */
#include "forms/button.h"

#include "annot/annot_module.h"
#include "editing/undo.h"
#include "forms/form_filler.h"
#include "forms/undo_items.h"
#include "host/pe_document.h"
#include "view/page_view.h"
#include "widgets/button.h"

#include <QCursor>
#include <QPainter>
#include <QWidget>

namespace {

// Counted from the last real movement, since OnMouseMove restarts the timer whenever the point
// changes.
constexpr int kHintDelayMs = 800;
constexpr int kHighlightInvert = 1;
constexpr int kHighlightOutline = 2;
// Push is shown by switching appearances in AppearanceMode; invert and outline are painted over
// the button by DrawPushFeedback.
constexpr int kHighlightPush = 3;

// Null for a null widget and for one that has no page, so callers test the result.
IPDE_PEDocument* documentOf(CBF_Widget* widget)
{
    IPDE_PEPage* page = widget ? widget->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

int highlightingMode(CBF_Widget* widget)
{
    CPDF_FormControl* control = widget->GetFormControl();
    // Invert is also the default of the PDF format when a widget names no highlighting mode.
    return control ? control->highlightingMode() : kHighlightInvert;
}

bool isFocus(CBF_Widget* widget)
{
    IPDE_PEDocument* doc = documentOf(widget);
    return doc && doc->GetFocusAnnot() == widget;
}

}  // namespace

// ---- Common button behaviour ----

int CFFL_Button::AppearanceMode()
{
    // Appearance 2 belongs to the pressed state, 1 to hovering and 0 to the rest. Only push
    // highlighting switches between them.
    if (highlightingMode(m_widget) != kHighlightPush)
        return 0;
    // Pressed wins over hovering. A pressed button without a valid appearance 2 falls back to 0
    // and does not try 1.
    if (m_mouseDown)
        return m_widget->IsAppearanceValid(2) ? 2 : 0;
    if (m_mouseIn)
        return m_widget->IsAppearanceValid(1) ? 1 : 0;
    return 0;
}

void CFFL_Button::OnDraw(const PDE_AnnotDrawArgs& args)
{
    m_widget->DrawAppearance(args.device, args.matrix, AppearanceMode(), args.options);
}

void CFFL_Button::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)annot;
    m_mouseIn = true;
    // Hovering can change the result of AppearanceMode, so the button has to be redrawn.
    InvalidateViewBox(pageView);
}

void CFFL_Button::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)annot;
    m_mouseIn = false;
    EndTimer();
    m_widget->CloseHint();
    // Leaving an unfocused button withdraws the press, so a check box no longer toggles on the
    // release. A focused one keeps it.
    if (!isFocus(m_widget))
        m_valid = false;
    InvalidateViewBox(pageView);
}

BOOL CFFL_Button::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)annot;
    (void)nFlags;
    (void)point;
    m_mouseDown = true;
    m_valid = true;
    InvalidateViewBox(pageView);
    return 1;
}

BOOL CFFL_Button::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)annot;
    (void)nFlags;
    (void)point;
    m_mouseDown = false;
    InvalidateViewBox(pageView);
    return 1;
}

BOOL CFFL_Button::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)annot;
    (void)nFlags;
    IPDE_Annot* services = GetBaseAnnotInterface(m_app);
    const QCursor* cursor = services ? services->GetCursor(0) : nullptr;
    // The cursor is set only when its shape differs, which spares a window call on most moves.
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr;
        window && cursor && window->cursor().shape() != cursor->shape())
        window->setCursor(*cursor);
    // Move events can repeat the same point; these must not restart the timer or close a hint
    // already open.
    if (point != m_lastMouse) {
        EndTimer();
        m_widget->CloseHint();
        BeginTimer(kHintDelayMs);
        m_lastMouse = point;
    }
    return 1;
}

// Runs the button-up action and answers true when it asked for a reset or an exit, which tells the
// caller to stop. Without a dispatcher it answers false and leaves `exitOut` untouched, so callers
// initialise that variable themselves.
bool CFFL_Button::runButtonUp(bool* exitOut)
{
    CFFL_IFormFiller* dispatcher = Dispatcher();
    if (!dispatcher)
        return false;
    bool reset = false;
    bool exit = false;
    dispatcher->OnButtonUp(m_widget, GetCurPageView(), reset, exit);
    if (exitOut)
        *exitOut = exit;
    return reset || exit;
}

// ---- Push buttons ----

CPWL_Wnd* CFFL_PushButton::NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView)
{
    (void)pageView;
    auto* button = new CPWL_PushButton;
    button->Create(cp);
    return button;
}

BOOL CFFL_PushButton::OnChar(CPDE_Annot* annot, unsigned ch, unsigned flags)
{
    // 13 is Enter, which triggers the button; other characters go to the common handling.
    if (ch != 13)
        return CFFL_Button::OnChar(annot, ch, flags);
    bool exit = false;
    runButtonUp(&exit);
    // A reset alone still counts as handled; an exit answers 0.
    return exit ? 0 : 1;
}

void DrawPushFeedback(QPainter* painter, const qx::pdfcore::IntRect& device, int mode, int border)
{
    if (!painter || (mode != kHighlightInvert && mode != kHighlightOutline))
        return;
    // The corners may come in either order, and QRect takes its second corner as inside. With x
    // from 10 to 30 the rectangle runs from 10 to 29 and is 20 pixels wide.
    const QRect rect(QPoint(std::min(device.x0, device.x1), std::min(device.y0, device.y1)),
        QPoint(std::max(device.x0, device.x1) - 1, std::max(device.y0, device.y1) - 1));
    painter->save();
    // The rectangle is in device pixels already, so the painter's transform must not apply to it
    // again.
    painter->resetTransform();
    if (mode == kHighlightInvert) {
        // The brush colour 0x8ECCFF names blue 0x8E, green 0xCC and red 0xFF.
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // XOR turns white, 0xFFFFFF, into red 0x00, green 0x33, blue 0x71, and a second pass would
        // restore it.
        painter->fillRect(rect, QColor(0xFF, 0xCC, 0x8E));
    } else {
        // This mode inverts what is there and ignores the source, so the black below has no effect
        // on the result.
        painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        // Outer and inner rectangle cancel where they overlap, leaving the frame: 20 by 10 with
        // border 2 loses an inner 16 by 6. With border 0 nothing is left to draw.
        QRegion ring =
            QRegion(rect).xored(QRegion(rect.adjusted(border, border, -border, -border)));
        for (const QRect& part : ring)
            painter->fillRect(part, Qt::black);
    }
    painter->restore();
}

void CFFL_PushButton::OnDraw(const PDE_AnnotDrawArgs& args)
{
    // The appearance has to be drawn first, because the feedback inverts the pixels it finds.
    CFFL_Button::OnDraw(args);
    if (!m_mouseDown || !args.pageView)
        return;
    IntRect device;
    args.pageView->PageRectToDevice(m_widget->GetRect(), &device);
    DrawPushFeedback(args.dc ? args.dc : args.device, device, highlightingMode(m_widget),
        m_widget->GetBorderWidth());
}

// ---- Check boxes and radio buttons ----

CPWL_Wnd* CFFL_CheckBox::NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView)
{
    (void)pageView;
    auto* box = new CPWL_CheckBox;
    box->Create(cp);
    // The window starts with the widget's state, so IsDataChanged sees no difference until the
    // user turns it.
    box->SetCheck(m_widget->IsChecked() != 0);
    return box;
}

CPWL_Wnd* CFFL_RadioButton::NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView)
{
    (void)pageView;
    auto* box = new CPWL_RadioButton;
    box->Create(cp);
    box->SetCheck(m_widget->IsChecked() != 0);
    return box;
}

// Reads the check of either window type. A null or other window counts as unchecked.
bool CFFL_CheckBox::windowCheck(CPWL_Wnd* wnd)
{
    if (auto* box = dynamic_cast<CPWL_CheckBox*>(wnd))
        return box->IsChecked();
    if (auto* radio = dynamic_cast<CPWL_RadioButton*>(wnd))
        return radio->IsChecked();
    return false;
}

bool CFFL_CheckBox::WindowChecked(IPDE_PageView* pageView)
{
    return windowCheck(GetPDFWindow(pageView, false));
}

BOOL CFFL_CheckBox::OnKeyDown(CPDE_Annot* annot, unsigned key, unsigned flags)
{
    // Enter and Space are taken here without any effect because OnChar does the toggling.
    if (key == 13 || key == 32)
        return 1;
    return CFFL_Button::OnKeyDown(annot, key, flags);
}

BOOL CFFL_CheckBox::OnChar(CPDE_Annot* annot, unsigned ch, unsigned flags)
{
    (void)annot;
    (void)flags;
    // Only Space and Enter toggle (turn a radio button on); letters do not reach the window,
    // which would take any character as a toggle.
    if (ch != 13 && ch != 32)
        return 0;
    // A reset or exit ends the handling before the window turns, and the key still counts as used.
    if (runButtonUp())
        return 1;
    IPDE_PageView* pageView = GetCurPageView();
    // The window turns its own check (toggle for a check box, on for a radio button) unless
    // the field is read-only.
    if (CPWL_Wnd* wnd = GetPDFWindow(pageView, true))
        wnd->OnChar(ch);
    CommitData(pageView);
    return 1;
}

BOOL CFFL_CheckBox::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    // Must be tested before the common release handling below, which clears m_mouseDown.
    if (pressNeedsDown() && !m_mouseDown)
        return 0;
    CFFL_Button::OnLButtonUp(pageView, annot, nFlags, point);
    if (m_valid) {
        if (CPWL_Wnd* wnd = GetPDFWindow(pageView, true))
            wnd->OnLButtonUp(WndToPWL(pageView, point));
        CommitData(pageView);
    }
    return 1;
}

BOOL CFFL_CheckBox::IsDataChanged(IPDE_PageView* pageView)
{
    CPWL_Wnd* wnd = GetPDFWindow(pageView, false);
    return wnd && windowCheck(wnd) != (m_widget->IsChecked() != 0) ? 1 : 0;
}

void CFFL_CheckBox::SaveData(IPDE_PageView* pageView)
{
    CPWL_Wnd* wnd = GetPDFWindow(pageView, false);
    if (!wnd)
        return;
    // Read before CheckControl changes the widget, since the undo item needs the old state.
    const bool oldChecked = m_widget->IsChecked() != 0;
    const bool newChecked = windowCheck(wnd);
    qx::pdfcore::Object sibling;
    if (newChecked)
        if (CPDF_FormField* field = m_widget->GetFormField())
            for (int i = 0; i < field->countControls(); ++i)
                if (field->control(i)->isChecked()) {
                    // Remembers the control that was on before this one, so that undo gets both
                    // sides of the change. It has to be found before CheckControl, and it stays a
                    // null object when the box is turned off or no control was on.
                    sibling = field->control(i)->widget();
                    break;
                }
    m_widget->CheckControl(newChecked, false);
    // Redraws all widgets of the field, as turning one control on can turn another off.
    m_widget->InvalidateFieldWidgets();
    IPDE_PEDocument* doc = documentOf(m_widget);
    if (doc)
        doc->SetModified();
    // The undo item is tied to a document, so without one the change is made but not recorded.
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && doc)
        undo->AddItem(doc,
            new CFFL_UndoItem_CheckRadio(m_app, m_widget->GetPage(), m_widget->GetAnnotDict(),
                oldChecked, sibling, newChecked),
            kUndoDocumentStack);
}
