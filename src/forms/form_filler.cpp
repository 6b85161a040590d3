/*
 * Routes page, mouse, key, focus, undo and clipboard events for form widgets to a filler object
 * per widget, and runs the widget's own actions around them. The module object installs the input
 * tracker, owns the dispatcher and registers it with the host. Fillers are made on demand by
 * GetFormFiller and kept in a map until their annotation is released. Actions share one pattern:
 * beginAction records the widget's state and sets m_notifying, which keeps actions from nesting,
 * and after the action ran the widget is checked again before anything else uses it. The last key
 * or click, kept in one global record, tells commit actions what caused them.
 */
#include "forms/form_filler.h"

#include "forms/auto_complete.h"
#include "forms/button.h"
#include "forms/choice_field.h"
#include "forms/field_filler.h"
#include "forms/inter_form.h"
#include "forms/module.h"
#include "forms/text_field.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "widgets/edit_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include <new>

namespace {

// Passed as they stand to HasAAction and OnAAction, so the numbers must agree with the ones the
// widget uses.
constexpr int kTriggerCursorEnter = 0;
constexpr int kTriggerCursorExit = 1;
constexpr int kTriggerButtonDown = 2;
constexpr int kTriggerButtonUp = 3;
constexpr int kTriggerGetFocus = 4;
constexpr int kTriggerLoseFocus = 5;
constexpr int kTriggerKeystroke = 12;
constexpr int kTriggerValidate = 14;

// Bits of the permission entry of an encrypted PDF. OnDraw asks for the three together before it
// marks a field as one to fill in.
constexpr std::uint32_t kPermissionModify = 0x08;
constexpr std::uint32_t kPermissionAnnots = 0x20;
constexpr std::uint32_t kPermissionFillForms = 0x100;

// Null for a null annotation and for one that is no form widget, so callers need just the one
// test.
CBF_Widget* widgetOf(CPDE_Annot* annot)
{
    return dynamic_cast<CBF_Widget*>(annot);
}

// An annotation that is on no page has no document here, and callers treat that null as a reason
// to do nothing.
IPDE_PEDocument* documentOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

// The last recorded input of the program (one user-interface thread).
struct LastInput {
    // Zero is QEvent::None, the state before any input; CommitKey answers 0 for it and KeyDown
    // false.
    int eventType = 0;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
};
LastInput g_lastInput;
// One tracker serves the whole program. A second event filter would record each input twice.
CFFL_InputTracker* g_tracker = nullptr;

bool isKeyEvent(int type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

bool isMouseEvent(int type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove || type == QEvent::Wheel;
}

// Keys whose character the page window does not pass on: the control characters an edit reads.
int controlChar(unsigned key)
{
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    // Both tab keys give 9, which OnChar swallows, so the direction is lost here. CommitKey works
    // on the recorded key instead.
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        // No control character; the caller tests for a result of at least 0.
        return -1;
    }
}

}  // namespace

// ---- Drop-down placement ----

PopupPlacement PlacePopup(float below, float above, float minHeight, float maxHeight)
{
    // The wanted height is capped at 140 unless the minimum itself is larger. Side 0 is below the
    // field and 1 above. With below 60, above 200, minimum 50 and maximum 300, wanted is 140 and
    // the list opens above at 140. With above 100 neither side is enough, so the roomier one wins
    // and the list shrinks to 100. On a tie it opens below.
    constexpr float kCap = 140;
    float wanted = maxHeight;
    if (maxHeight > kCap)
        wanted = minHeight > kCap ? minHeight : kCap;
    if (below > wanted)
        return {0, wanted};
    if (above > wanted)
        return {1, wanted};
    if (above > below)
        return {1, above};
    return {0, below};
}

// ---- Last input ----

void CFFL_InputTracker::Install()
{
    // Does nothing when a tracker is already there or when no application object exists to watch.
    if (g_tracker || !qApp)
        return;
    g_tracker = new CFFL_InputTracker;
    qApp->installEventFilter(g_tracker);
}

void CFFL_InputTracker::Remove()
{
    if (!g_tracker)
        return;
    // The application object may already be gone at shutdown, but the tracker still has to be
    // freed and the pointer cleared, or a later Install would do nothing.
    if (qApp)
        qApp->removeEventFilter(g_tracker);
    delete g_tracker;
    g_tracker = nullptr;
}

bool CFFL_InputTracker::IsInstalled()
{
    return g_tracker != nullptr;
}

// Events of other kinds leave the record as it is, so what is stored remains the last real input.
void CFFL_InputTracker::Record(int eventType, int key, Qt::KeyboardModifiers modifiers)
{
    if (!isKeyEvent(eventType) && !isMouseEvent(eventType))
        return;
    g_lastInput = {eventType, key, modifiers};
}

// The codes are 1 for a mouse click, 2 for Enter, 3 for Tab in either direction, and 0 for
// anything else. A key counts on its press alone: once the release of Tab is recorded the answer
// is 0 again, so the code must be asked for while the press is still being handled.
int CFFL_InputTracker::CommitKey()
{
    switch (g_lastInput.eventType) {
    case QEvent::KeyPress:
        if (g_lastInput.key == Qt::Key_Tab || g_lastInput.key == Qt::Key_Backtab)
            return 3;
        if (g_lastInput.key == Qt::Key_Return || g_lastInput.key == Qt::Key_Enter)
            return 2;
        return 0;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return 1;
    default:
        return 0;
    }
}

// True after a key release as well as a press. It tells the keyboard from the mouse and does not
// say whether a key is held at the moment.
bool CFFL_InputTracker::KeyDown()
{
    return isKeyEvent(g_lastInput.eventType);
}

Qt::KeyboardModifiers CFFL_InputTracker::Modifiers()
{
    return g_lastInput.modifiers;
}

bool CFFL_InputTracker::eventFilter(QObject* watched, QEvent* event)
{
    // Every event reaches the application filter once per receiver; only those of widgets
    // count, so that one input is recorded once.
    if (watched && watched->isWidgetType()) {
        const int type = event->type();
        if (isKeyEvent(type)) {
            auto* e = static_cast<QKeyEvent*>(event);
            Record(type, e->key(), e->modifiers());
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            // Moves, wheel turns and double clicks are not recorded from here, although Record
            // would take them. A pointer that drifts after a click therefore does not wipe out the
            // click before the focus change asks for it.
            Record(type, 0, static_cast<QInputEvent*>(event)->modifiers());
        }
    }
    // The filter only watches; false lets the event go on to its receiver.
    return false;
}

// ---- Module ----

IPDE_Module* CreateFormFillerModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return new (std::nothrow) CFFL_Module(instance, app);
}

// Null without an application, when no module of that name is registered, or when the registered
// one is of another class.
CFFL_IFormFiller* GetFormFillerInterface(IPDE_App* app)
{
    auto* module = dynamic_cast<CFFL_Module*>(
        app ? app->GetModuleByName(QByteArrayLiteral("FormFiller")) : nullptr);
    return module ? module->GetFormFiller() : nullptr;
}

CFFL_Module::CFFL_Module(PDE_HINSTANCE instance, IPDE_App* app)
    : m_instance(instance)
    , m_app(app)
{
    // The last input is followed for the module's whole life, so that the click or key that
    // moves the focus into a field is known when the field gets it.
    CFFL_InputTracker::Install();
    m_autoComplete = std::make_unique<CFFL_AutoComplete>(app);
    m_filler = std::make_unique<CFFL_IFormFiller>(app);
    if (IBaseForm* forms = GetBaseFormInterface(app))
        forms->SetAnnotFiller(m_filler.get());
    if (!app)
        return;
    app->RegisterPageEventHandler(m_filler.get());
    if (IPDE_Undo* undo = GetUndoInterface(app))
        undo->RegisterUndoEventHandler(m_filler.get());
    app->RegisterSelectionHandler(m_filler.get());
}

// The order matters. The forms module is told to let go of the filler and of the auto-complete
// service before either is destroyed, so it keeps no pointer to a dead object. Saving has to come
// before both steps, while the service still exists.
CFFL_Module::~CFFL_Module()
{
    if (IBaseForm* forms = GetBaseFormInterface(m_app)) {
        forms->SetAnnotFiller(nullptr);
        // The forms module saves the store when it goes first; when it outlives this module
        // the store is saved here, before the service goes.
        if (forms->IsAutoCompleteEnabled())
            m_autoComplete->SaveStore();
        forms->SetAutoComplete(nullptr);
    }
    m_filler.reset();
    m_autoComplete.reset();
    CFFL_InputTracker::Remove();
}

// ---- Dispatcher ----

CFFL_IFormFiller::CFFL_IFormFiller(IPDE_App* app)
    : m_app(app)
{}

CFFL_IFormFiller::~CFFL_IFormFiller()
{
    m_fillers.clear();
}

// Finds the filler of a widget and, when create is set, makes one that suits the field type.
// Focus, mouse entry and mouse movement ask for creation; the other events act only on a filler
// that is already there. The map keeps ownership, so the returned pointer is good until OnRelease
// removes the entry. The type is looked at only on creation.
CFFL_FormFiller* CFFL_IFormFiller::GetFormFiller(CPDE_Annot* annot, bool create)
{
    CBF_Widget* widget = widgetOf(annot);
    if (!widget || widget->GetSubtype() != "Widget")
        return nullptr;
    auto at = m_fillers.find(annot);
    if (at != m_fillers.end())
        return at->second.get();
    if (!create)
        return nullptr;
    std::unique_ptr<CFFL_FormFiller> filler;
    switch (widget->GetFieldType()) {
    case qx::pdfcore::kFieldText:
        filler = std::make_unique<CFFL_TextField>(m_app, widget);
        break;
    case qx::pdfcore::kFieldPushButton:
        filler = std::make_unique<CFFL_PushButton>(m_app, widget);
        break;
    case qx::pdfcore::kFieldCheckBox:
        filler = std::make_unique<CFFL_CheckBox>(m_app, widget);
        break;
    case qx::pdfcore::kFieldRadioButton:
        filler = std::make_unique<CFFL_RadioButton>(m_app, widget);
        break;
    case qx::pdfcore::kFieldComboBox:
        filler = std::make_unique<CFFL_ComboBox>(m_app, widget);
        break;
    case qx::pdfcore::kFieldListBox:
        filler = std::make_unique<CFFL_ListBox>(m_app, widget);
        break;
    default:
        // Signatures have no filler.
        return nullptr;
    }
    CFFL_FormFiller* out = filler.get();
    m_fillers[annot] = std::move(filler);
    return out;
}

void CFFL_IFormFiller::RemoveFormFiller(CPDE_Annot* annot)
{
    m_fillers.erase(annot);
}

// Looks in the document's current view alone, so the result is null when there is no such view. A
// non-null document already proves that annot and its page exist, which is why the last line uses
// them unchecked.
IPDE_PageView* CFFL_IFormFiller::currentPageView(CPDE_Annot* annot)
{
    IPDE_PEDocument* doc = documentOf(annot);
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    return view ? view->GetPageView(annot->GetPage()->GetPageIndex()) : nullptr;
}

// Asked after an action has run, because a script may have closed the document, the view or the
// page. Without a page view the answer rests on the document alone; with one, the view must still
// know it and its page must still hold the annotation.
bool CFFL_IFormFiller::IsValidAnnot(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    IPDE_PEDocument* doc = documentOf(annot);
    if (!doc || !m_app || !m_app->IsDocumentOpen(doc))
        return false;
    if (!pageView)
        return true;
    IPDE_DocView* view = pageView->GetDocView();
    if (view && !view->IsValidPageView(pageView))
        return false;
    IPDE_PEPage* page = pageView->GetPage();
    return page && page->IsPageAnnot(annot);
}

// ---- The action pattern ----

bool CFFL_IFormFiller::beginAction(CBF_Widget* widget, int trigger, ActionRun& run)
{
    // While one action runs no other starts, so a script whose effects would fire further triggers
    // cannot recurse. After a true result the caller must see to it that m_notifying is cleared,
    // through runAction or by hand; otherwise no action would run again.
    if (m_notifying || !widget || !widget->HasAAction(trigger))
        return false;
    m_notifying = true;
    // The two ages are compared after the action. A changed appearance age means the widget was
    // redrawn by the script, and the value age then tells whether its value changed as well. The
    // focus is kept for a similar comparison.
    run.appearanceAge = widget->GetAppearanceAge();
    run.valueAge = widget->GetValueAge();
    IPDE_PEDocument* doc = documentOf(widget);
    run.focus = doc ? doc->GetFocusAnnot() : nullptr;
    const Qt::KeyboardModifiers keys = CFFL_InputTracker::Modifiers();
    run.data.modifier = (keys & Qt::ControlModifier) ? 1 : 0;
    run.data.shift = (keys & Qt::ShiftModifier) ? 1 : 0;
    return true;
}

// Second half of the pattern, for use after beginAction returned true. A filler, if given, first
// fills in the event data and may save its editing state so that a refused keystroke can be
// undone. On a false result the caller must stop and leave widget and page view alone.
bool CFFL_IFormFiller::runAction(CBF_Widget* widget, IPDE_PageView* pageView, int trigger,
    ActionRun& run, CFFL_FormFiller* filler, bool saveState)
{
    if (filler) {
        filler->GetActionData(pageView, trigger, run.data);
        if (saveState)
            filler->SaveState(pageView);
    }
    widget->OnAAction(trigger, &run.data);
    // Cleared before the validity check, so it is reset even when the widget did not survive the
    // action.
    m_notifying = false;
    return IsValidAnnot(pageView, widget);
}

void CFFL_IFormFiller::rebuildIfChanged(
    CBF_Widget* widget, IPDE_PageView* pageView, const ActionRun& run)
{
    if (widget->GetAppearanceAge() == run.appearanceAge)
        return;
    // The flag is true when only the look changed and false when the value changed too. The filler
    // is looked up again and not created, since a widget without one has no window to rebuild.
    if (CFFL_FormFiller* filler = GetFormFiller(widget, false))
        filler->ResetPDFWindow(pageView, widget->GetValueAge() == run.valueAge);
}

// Asks the keystroke action whether the finished text may be committed. The two flags differ:
// result false means the value was refused, exit true means the widget is no longer usable and the
// caller must stop. With no action to run, the commit is accepted.
void CFFL_IFormFiller::OnKeyStrokeCommit(
    CBF_Widget* widget, IPDE_PageView* pageView, bool& result, bool& exit)
{
    ActionRun run;
    result = true;
    exit = false;
    if (!beginAction(widget, kTriggerKeystroke, run))
        return;
    // The same trigger serves single edits and the final commit. This flag tells a script which of
    // them it sees; OnBeforeKeyStroke sets it to 0.
    run.data.willCommit = 1;
    run.data.commitKey = CFFL_InputTracker::CommitKey();
    run.data.keyDown = CFFL_InputTracker::KeyDown() ? 1 : 0;
    if (!runAction(widget, pageView, kTriggerKeystroke, run, GetFormFiller(widget, false), true)) {
        exit = true;
        return;
    }
    result = run.data.result != 0;
}

// Does the steps of runAction by hand, because the value has to be noted between filling in the
// event data and running the action. That is the only way to see that the script replaced it.
void CFFL_IFormFiller::OnValidate(
    CBF_Widget* widget, IPDE_PageView* pageView, bool& result, bool& exit)
{
    ActionRun run;
    result = true;
    exit = false;
    if (!beginAction(widget, kTriggerValidate, run))
        return;
    run.data.keyDown = CFFL_InputTracker::KeyDown() ? 1 : 0;
    CFFL_FormFiller* filler = GetFormFiller(widget, false);
    if (filler) {
        filler->GetActionData(pageView, kTriggerValidate, run.data);
        filler->SaveState(pageView);
    }
    const QString before = run.data.value;
    widget->OnAAction(kTriggerValidate, &run.data);
    m_notifying = false;
    const bool valid = IsValidAnnot(pageView, widget);
    // Example: the user typed "5" and the script set the value to "5.00". The new text is written
    // to the field, the window and all widgets of the field are refreshed, and exit stops the
    // caller from going on with the "5" it still holds.
    if (valid && run.data.result && run.data.value != before) {
        // The action rewrote the value: it is stored as it stands and the commit ends here.
        if (CPDF_FormField* field = widget->GetFormField())
            field->setValue(run.data.value, false);
        if (filler)
            filler->ResetPDFWindow(pageView, false);
        if (CBF_InterForm* form = widget->GetInterForm())
            form->ResetFieldAppearance(widget->GetFormField(), &run.data.value, 1);
        widget->InvalidateFieldWidgets();
        if (IPDE_PEDocument* doc = documentOf(widget))
            doc->SetModified();
        exit = true;
        return;
    }
    result = run.data.result != 0;
    exit = !valid;
}

// Does not set m_notifying itself; it merely stays out while another action is running.
// Calculation can run scripts, so the widget is checked again afterwards.
void CFFL_IFormFiller::OnCalculate(CBF_Widget* widget, IPDE_PageView* pageView, bool& exit)
{
    exit = false;
    if (m_notifying)
        return;
    if (CBF_InterForm* form = widget->GetInterForm())
        form->CalculateFields(widget->GetFormField());
    exit = !IsValidAnnot(pageView, widget);
}

// Changes how the field looks, not its value: the text from the format action goes into the
// appearance alone, so 1234.5 may show as 1,234.50 while the field keeps 1234.5. When no format
// applied, the appearance is left alone.
void CFFL_IFormFiller::OnFormat(CBF_Widget* widget, IPDE_PageView* pageView, bool& exit)
{
    exit = false;
    if (m_notifying)
        return;
    CBF_InterForm* form = widget->GetInterForm();
    if (!form)
        return;
    BOOL formatted = 0;
    const QString text =
        form->GetDisplayValue(widget->GetFormField(), CFFL_InputTracker::CommitKey(), &formatted);
    // Fetching the display text may have run a script, so the check comes before form and widget
    // are used again.
    if (!IsValidAnnot(pageView, widget)) {
        exit = true;
        return;
    }
    if (formatted) {
        form->ResetFieldAppearance(widget->GetFormField(), &text, 1);
        widget->InvalidateFieldWidgets();
    }
}

void CFFL_IFormFiller::OnButtonUp(
    CBF_Widget* widget, IPDE_PageView* pageView, bool& reset, bool& exit)
{
    ActionRun run;
    reset = false;
    exit = false;
    if (!beginAction(widget, kTriggerButtonUp, run))
        return;
    if (!runAction(widget, pageView, kTriggerButtonUp, run, nullptr, false)) {
        exit = true;
        return;
    }
    // Tells the caller that the action redrew the widget. It is read before the rebuild, which
    // works from the same recorded ages.
    reset = widget->GetAppearanceAge() != run.appearanceAge;
    rebuildIfChanged(widget, pageView, run);
}

// ---- IPDE_AnnotFiller ----

CPDE_Annot::IntRect* CFFL_IFormFiller::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    // An existing filler knows its own extent, which may differ from the widget's rectangle.
    // Without one the rectangle is converted to device pixels and widened by one on each side:
    // 10,10,50,30 becomes 9,9,51,31. Without a page view the box is empty.
    if (CFFL_FormFiller* filler = GetFormFiller(annot, false))
        return filler->GetViewBBox(out, pageView, annot);
    *out = {};
    if (pageView && annot) {
        pageView->PageRectToDevice(annot->GetRect(), out);
        out->x0 -= 1;
        out->y0 -= 1;
        out->x1 += 1;
        out->y1 += 1;
    }
    return out;
}

// A filler with a live window draws itself and, when focused, a dotted frame. In the other case
// the stored appearance is drawn, followed by the highlight and the overflow mark, which read-only
// fields, push buttons and documents without the needed permission do not get.
void CFFL_IFormFiller::OnDraw(const PDE_AnnotDrawArgs& args)
{
    CPDE_Annot* annot = args.annot;
    CBF_Widget* widget = widgetOf(annot);
    if (!widget || !widget->IsVisible())
        return;
    CFFL_FormFiller* filler = GetFormFiller(annot, false);
    IPDE_PEDocument* doc = documentOf(annot);
    if (filler && filler->IsValid()) {
        filler->OnDraw(args);
        if (doc && doc->GetFocusAnnot() == annot && args.device) {
            const IntRect box = filler->GetFocusBox(args.pageView);
            if (!box.isEmpty()) {
                args.device->save();
                // The focus box is in device pixels already, so the page transform must not be
                // applied a second time. The save and restore around it give the caller its
                // painter back unchanged.
                args.device->resetTransform();
                QPen pen(Qt::black, 1, Qt::DotLine);
                args.device->setPen(pen);
                args.device->setBrush(Qt::NoBrush);
                // With a one-pixel pen Qt draws the right and bottom edges one pixel beyond the
                // given size. For x0 10 and x1 50 the width passed is 39, so the frame covers
                // pixels 10 to 49 and stays inside the box.
                args.device->drawRect(
                    QRect(box.x0, box.y0, box.x1 - box.x0 - 1, box.y1 - box.y0 - 1));
                args.device->restore();
            }
        }
        return;
    }
    if (filler)
        filler->OnDrawDeactive(args);
    else
        widget->DrawAppearance(args.device, args.matrix, 0, args.options);
    const bool allowed = doc &&
        doc->CheckPermission(kPermissionFillForms | kPermissionAnnots | kPermissionModify) != 0;
    if (widget->IsReadOnly() || widget->GetFieldType() == qx::pdfcore::kFieldPushButton || !allowed)
        return;
    widget->DrawHighlight(args);
    if (widget->GetFieldType() == qx::pdfcore::kFieldText && args.pageView &&
        TextFieldOverflows(widget)) {
        IntRect device;
        args.pageView->PageRectToDevice(widget->GetRect(), &device);
        DrawOverflowMarker(args.dc ? args.dc : args.device, device);
    }
}

void CFFL_IFormFiller::OnCreate(CPDE_Annot* annot)
{
    if (CFFL_FormFiller* filler = GetFormFiller(annot, false))
        filler->OnCreate(annot);
}

void CFFL_IFormFiller::OnLoad(CPDE_Annot* annot)
{
    if (CFFL_FormFiller* filler = GetFormFiller(annot, false))
        filler->OnLoad(annot);
}

void CFFL_IFormFiller::OnRelease(CPDE_Annot* annot)
{
    if (CFFL_FormFiller* filler = GetFormFiller(annot, false)) {
        filler->OnRelease(annot);
        // The filler is told first and destroyed after; no pointer to it may be used past this
        // line.
        RemoveFormFiller(annot);
    }
}

void CFFL_IFormFiller::OnDeselected(CPDE_Annot* annot)
{
    if (CFFL_FormFiller* filler = GetFormFiller(annot, false))
        filler->OnDeselected(annot);
}

void CFFL_IFormFiller::OnSelected(CPDE_Annot* annot)
{
    if (CFFL_FormFiller* filler = GetFormFiller(annot, false))
        filler->OnSelected(annot);
}

void CFFL_IFormFiller::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CBF_Widget* widget = widgetOf(annot);
    ActionRun run;
    if (beginAction(widget, kTriggerCursorEnter, run)) {
        // If the script removed the widget, nothing may follow, not even the creation of a filler
        // for it.
        if (!runAction(widget, pageView, kTriggerCursorEnter, run, nullptr, false))
            return;
        rebuildIfChanged(widget, pageView, run);
    }
    if (CFFL_FormFiller* filler = GetFormFiller(annot, true))
        filler->OnMouseEnter(pageView, annot);
}

void CFFL_IFormFiller::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CBF_Widget* widget = widgetOf(annot);
    ActionRun run;
    if (beginAction(widget, kTriggerCursorExit, run)) {
        if (!runAction(widget, pageView, kTriggerCursorExit, run, nullptr, false))
            return;
        rebuildIfChanged(widget, pageView, run);
    }
    // Leaving does not create a filler: a widget that has none has nothing to put back.
    if (CFFL_FormFiller* filler = GetFormFiller(annot, false))
        filler->OnMouseLeave(pageView, annot);
}

bool CFFL_IFormFiller::HasOpenDropDown(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CFFL_FormFiller* filler = annot && pageView ? GetFormFiller(annot, false) : nullptr;
    return filler && filler->IsPopupOpen(pageView);
}

void CFFL_IFormFiller::CloseDropDown(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (CFFL_FormFiller* filler = annot && pageView ? GetFormFiller(annot, false) : nullptr)
        filler->ClosePopup(pageView);
}

// The order is selection, focus, button-down action, active annotation, and last the filler. The
// filler is not created here; setting the focus makes one if the widget can have one. A return of
// 1 means the click was dealt with, also when the action made the widget invalid.
BOOL CFFL_IFormFiller::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    CBF_Widget* widget = widgetOf(annot);
    IPDE_PEDocument* doc = documentOf(annot);
    if (!widget || !doc)
        return 0;
    if (doc->CountSelectedAnnots() > 1 || doc->GetFocusAnnot() != annot)
        doc->ClearSelectedAnnots();
    const int kind = widget->GetFieldType();
    // This range test relies on push button, check box and radio button having neighbouring type
    // numbers in that order. Buttons take the focus only for a click within their view box, whose
    // right and bottom edges are excluded; other fields take it for any click that arrives here.
    if (kind >= qx::pdfcore::kFieldPushButton && kind <= qx::pdfcore::kFieldRadioButton) {
        IntRect box;
        GetViewBBox(&box, pageView, annot);
        if (point.x() >= box.x0 && point.x() < box.x1 && point.y() >= box.y0 && point.y() < box.y1)
            doc->SetFocusAnnot(annot, 0);
    } else {
        doc->SetFocusAnnot(annot, 0);
    }
    ActionRun run;
    if (beginAction(widget, kTriggerButtonDown, run)) {
        if (!runAction(widget, pageView, kTriggerButtonDown, run, nullptr, false))
            return 1;
        rebuildIfChanged(widget, pageView, run);
    }
    doc->SetActiveAnnot(annot);
    CFFL_FormFiller* filler = GetFormFiller(annot, false);
    return filler ? filler->OnLButtonDown(pageView, annot, nFlags, point) : 0;
}

BOOL CFFL_IFormFiller::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    CFFL_FormFiller* filler = GetFormFiller(annot, false);
    // The filler handles the release before the action runs, and its answer is what the caller
    // gets unless the action invalidates the widget. The action also requires that the widget
    // still has the focus at this point.
    const BOOL answer = filler ? filler->OnLButtonUp(pageView, annot, nFlags, point) : 0;
    IPDE_PEDocument* doc = documentOf(annot);
    if (CBF_Widget* widget = widgetOf(annot); widget && doc && doc->GetFocusAnnot() == annot) {
        bool reset = false;
        bool exit = false;
        OnButtonUp(widget, pageView, reset, exit);
        if (exit)
            return 1;
    }
    return answer;
}

BOOL CFFL_IFormFiller::OnLButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    CFFL_FormFiller* filler = GetFormFiller(annot, false);
    return filler ? filler->OnLButtonDblClk(pageView, annot, nFlags, point) : 0;
}

BOOL CFFL_IFormFiller::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    // Creates the filler if need be, so a move reaches it even when no enter event came first.
    CFFL_FormFiller* filler = GetFormFiller(annot, true);
    return filler ? filler->OnMouseMove(pageView, annot, nFlags, point) : 0;
}

BOOL CFFL_IFormFiller::OnMouseWheel(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, short zDelta, const QPoint& point)
{
    CFFL_FormFiller* filler = GetFormFiller(annot, false);
    return filler ? filler->OnMouseWheel(pageView, annot, nFlags, zDelta, point) : 0;
}

BOOL CFFL_IFormFiller::OnRButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    CFFL_FormFiller* filler = GetFormFiller(annot, false);
    return filler ? filler->OnRButtonDown(pageView, annot, nFlags, point) : 0;
}

BOOL CFFL_IFormFiller::OnRButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    CFFL_FormFiller* filler = GetFormFiller(annot, false);
    return filler ? filler->OnRButtonUp(pageView, annot, nFlags, point) : 0;
}

BOOL CFFL_IFormFiller::OnRButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    CFFL_FormFiller* filler = GetFormFiller(annot, false);
    return filler ? filler->OnRButtonDblClk(pageView, annot, nFlags, point) : 0;
}

// Runs the focus action first and hands the focus to the filler after it. A return of 0 means the
// focus did not settle here: the widget is gone, the action moved the focus, or the filler
// declined. A widget with no filler of its own, such as a signature, answers 1.
BOOL CFFL_IFormFiller::OnSetFocus(CPDE_Annot* annot)
{
    CBF_Widget* widget = widgetOf(annot);
    if (!widget)
        return 1;
    IPDE_PageView* pageView = currentPageView(annot);
    ActionRun run;
    if (beginAction(widget, kTriggerGetFocus, run)) {
        CFFL_FormFiller* filler = GetFormFiller(annot, true);
        if (!filler) {
            // beginAction has already set the flag, and with no filler no action follows to clear
            // it.
            m_notifying = false;
        } else {
            filler->GetActionData(pageView, kTriggerGetFocus, run.data);
            widget->OnAAction(kTriggerGetFocus, &run.data);
            m_notifying = false;
            if (!IsValidAnnot(pageView, widget))
                return 0;
            rebuildIfChanged(widget, pageView, run);
            IPDE_PEDocument* doc = documentOf(annot);
            // The focus was recorded just before the action. If it differs now, the script sent it
            // elsewhere, and going on would open an editing window in a field that no longer has
            // it.
            if (doc && doc->GetFocusAnnot() != run.focus)
                return 0;
        }
    }
    CFFL_FormFiller* filler = GetFormFiller(annot, true);
    if (!filler)
        return 1;
    if (!filler->OnSetFocus(annot))
        return 0;
    // The same widget may be on show in other views of the document, which have to repaint as
    // well.
    if (IPDE_PEPage* page = annot->GetPage())
        page->InvalidateAnnotInOtherViews(nullptr, annot);
    return 1;
}

BOOL CFFL_IFormFiller::OnKillFocus(CPDE_Annot* annot)
{
    CBF_Widget* widget = widgetOf(annot);
    if (CFFL_FormFiller* filler = GetFormFiller(annot, false); filler && widget) {
        // The reverse of OnSetFocus: the filler finishes first and the action runs afterwards.
        // When the filler refuses, the method returns 0 and the action does not run.
        if (!filler->OnKillFocus(annot))
            return 0;
        if (IPDE_PEPage* page = annot->GetPage())
            page->InvalidateAnnotInOtherViews(nullptr, annot);
        IPDE_PageView* pageView = currentPageView(annot);
        ActionRun run;
        if (beginAction(widget, kTriggerLoseFocus, run)) {
            filler->GetActionData(pageView, kTriggerLoseFocus, run.data);
            widget->OnAAction(kTriggerLoseFocus, &run.data);
            m_notifying = false;
            IPDE_PEDocument* doc = documentOf(annot);
            // As on gaining focus, a script that moved the focus itself, or removed the widget,
            // turns the answer to 0.
            if (!IsValidAnnot(pageView, widget) || (doc && doc->GetFocusAnnot() != run.focus))
                return 0;
        }
    }
    return 1;
}

// ---- IPWL_Filler_Notify ----

void CFFL_IFormFiller::QueryWherePopup(
    void* attachedData, float minHeight, float maxHeight, std::int32_t& where, float& height)
{
    auto* data = static_cast<CFFL_PrivateData*>(attachedData);
    where = 0;
    // The answer when the widget or its view is unknown: below the field at full height.
    height = maxHeight;
    if (!data || !data->pageView || !data->widget)
        return;
    IPDE_PageView* pv = data->pageView;
    QWidget* window = pv->GetWindow();
    IntRect pageRect;
    pv->GetPageRect(pageRect);
    // Only the part of the page inside the window counts as room, so a list does not open towards
    // a side that is scrolled out of sight.
    IntRect visible = pageRect;
    if (window)
        visible = pageRect.intersected({0, 0, window->width(), window->height()});
    qx::pdfcore::Rect area;
    pv->DeviceRectToPage(visible.x0, visible.y0, visible.x1, visible.y1, area);
    const qx::pdfcore::Rect w = data->widget->GetRect();
    float above = 0;
    float below = 0;
    // Page coordinates grow upwards, so for an upright widget the room above is area.y1 - w.y1.
    // For a rotated one, above and below are meant as its reader sees them and lie along other
    // page axes. Upright example: area from 0 to 800 and widget from 100 to 120 leave 680 above
    // and 100 below; with a wanted height of 140 the list opens above.
    switch ((data->widget->GetRotation() / 90) % 4) {
    case 1:
        above = w.x0 - area.x0;
        below = area.x1 - w.x1;
        break;
    case 2:
        above = w.y0 - area.y0;
        below = area.y1 - w.y1;
        break;
    case 3:
        above = area.x1 - w.x1;
        below = w.x0 - area.x0;
        break;
    default:
        above = area.y1 - w.y1;
        below = w.y0 - area.y0;
        break;
    }
    const PopupPlacement placement = PlacePopup(below, above, minHeight, maxHeight);
    where = placement.side;
    height = placement.height;
}

// Shows a pending edit to the keystroke action before it reaches the text. Without an action,
// accept is left alone and the edit control applies the change itself. With one, the filler
// applies or undoes it from the event data, so accept is turned off; exit tells the control that
// it must not go on.
void CFFL_IFormFiller::OnBeforeKeyStroke(bool edit, void* attachedData, std::int32_t keyCode,
    QString& change, QString& changeEx, std::int32_t selStart, std::int32_t selEnd, bool keyDown,
    bool& accept, bool& exit)
{
    (void)edit;
    (void)keyCode;
    auto* data = static_cast<CFFL_PrivateData*>(attachedData);
    if (!data || !data->widget)
        return;
    CBF_Widget* widget = data->widget;
    IPDE_PageView* pageView = data->pageView;
    ActionRun run;
    if (!beginAction(widget, kTriggerKeystroke, run)) {
        // beginAction also returns false while another action is running; the widget is then not
        // checked, as the outer call does that when its action ends.
        if (!m_notifying && !IsValidAnnot(pageView, widget))
            exit = true;
        return;
    }
    run.data.change = change;
    run.data.changeEx = changeEx;
    run.data.selStart = selStart;
    run.data.selEnd = selEnd;
    run.data.keyDown = keyDown ? 1 : 0;
    run.data.willCommit = 0;
    CFFL_FormFiller* filler = GetFormFiller(widget, false);
    if (!runAction(widget, pageView, kTriggerKeystroke, run, filler, true)) {
        exit = true;
        return;
    }
    // The script redrew the widget, so the window is rebuilt from the new state and the pending
    // edit, which belonged to the old window, is dropped.
    if (widget->GetAppearanceAge() != run.appearanceAge) {
        if (filler)
            filler->ResetPDFWindow(pageView, widget->GetValueAge() == run.valueAge);
        exit = true;
        return;
    }
    if (filler) {
        // The state put back on refusal is the one runAction saved just before the action ran.
        if (run.data.result)
            filler->SetActionData(pageView, kTriggerKeystroke, run.data);
        else
            filler->RestoreState(pageView);
    }
    // The filler applied (or refused) the change itself.
    accept = false;
    IPDE_PEDocument* doc = documentOf(widget);
    // If the script moved the focus away, the edit just applied is committed now and the control
    // is told to stop.
    if (filler && doc && doc->GetFocusAnnot() != widget) {
        filler->CommitData(pageView);
        exit = true;
    }
}

void CFFL_IFormFiller::OnAfterKeyStroke(bool edit, void* attachedData, bool& exit)
{
    // Changes inside an editable text need no follow-up here; only the other kind is passed to the
    // filler.
    if (edit)
        return;
    auto* data = static_cast<CFFL_PrivateData*>(attachedData);
    if (CFFL_FormFiller* filler = data ? GetFormFiller(data->widget, false) : nullptr)
        filler->OnKeyStroke(exit);
}

void CFFL_IFormFiller::OnPopupPreOpen(void* attachedData, bool& exit)
{
    (void)attachedData;
    exit = false;
}

void CFFL_IFormFiller::OnPopupPostOpen(void* attachedData, bool& exit)
{
    (void)attachedData;
    exit = false;
}

// ---- IPDE_UndoEventHandler ----

void CFFL_IFormFiller::OnBeforeUndo(IPDE_PEDocument* doc)
{
    // With an undo context present the step is left to that context and the field stays open.
    // Otherwise the open edit is ended and the focus dropped before the document steps back, so no
    // editing window is left showing a value that the undo replaces.
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (!doc || (undo && undo->HasUndoContext(doc)))
        return;
    auto* focus = dynamic_cast<CPDE_Annot*>(doc->GetFocusAnnot());
    // The filler is dealt with while the widget still has the focus; clearing the focus comes
    // second.
    if (CFFL_FormFiller* filler = focus ? GetFormFiller(focus, false) : nullptr)
        filler->EscapeFiller(filler->GetCurPageView(), true);
    if (focus)
        doc->SetFocusAnnot(nullptr, 0);
}

void CFFL_IFormFiller::OnBeforeRedo(IPDE_PEDocument* doc)
{
    OnBeforeUndo(doc);
}

// ---- IReader_PageEventHandler ----

void CFFL_IFormFiller::OnPageClose(IPDE_PageView* pv)
{
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    if (!page)
        return;
    // The fillers are gathered first because taking away the focus can run actions, and those may
    // change m_fillers while it is being walked. Fillers of other pages are not touched.
    std::vector<CFFL_FormFiller*> fillers;
    for (auto& [annot, filler] : m_fillers)
        if (page->IsPageAnnot(annot) && annot->GetPage() &&
            annot->GetPage()->GetPageIndex() == page->GetPageIndex())
            fillers.push_back(filler.get());
    for (CFFL_FormFiller* filler : fillers) {
        IPDE_PEDocument* doc = documentOf(filler->GetWidget());
        // The focus goes before the window does, so the filler can still finish its edit with the
        // window in place.
        if (doc && doc->GetFocusAnnot() == filler->GetWidget())
            doc->KillFocusAnnot();
        filler->DestroyPDFWindow(pv);
    }
}

// ---- IPDE_SelectionHandler ----

CFFL_FormFiller* CFFL_IFormFiller::focusedFiller(IPDE_PEDocument* doc, void* obj)
{
    // The clipboard and key methods below go through this test, so a selected object that does not
    // have the focus gets no editing command and a query about it answers 0.
    if (!doc || !obj || doc->GetFocusAnnot() != obj)
        return nullptr;
    // The host passes the annotation as an untyped pointer. It must first be cast back to the type
    // it came from and only then to the derived class, or the address could be wrong where the
    // base does not lie at the start of the object.
    return GetFormFiller(static_cast<CPDE_Annot*>(static_cast<CReader_Annot*>(obj)), false);
}

BOOL CFFL_IFormFiller::CanCopy(IPDE_PEDocument* doc, void* obj)
{
    CFFL_FormFiller* filler = focusedFiller(doc, obj);
    return filler ? filler->CanCopy() : 0;
}

void CFFL_IFormFiller::DoCopy(IPDE_PEDocument* doc, void* obj)
{
    if (CFFL_FormFiller* filler = focusedFiller(doc, obj))
        filler->Copy();
}

BOOL CFFL_IFormFiller::CanDelete(IPDE_PEDocument* doc, void* obj)
{
    CFFL_FormFiller* filler = focusedFiller(doc, obj);
    return filler ? filler->CanDelete() : 0;
}

void CFFL_IFormFiller::DoDelete(IPDE_PEDocument* doc, void* obj)
{
    if (CFFL_FormFiller* filler = focusedFiller(doc, obj))
        filler->DeleteSelection();
}

BOOL CFFL_IFormFiller::CanCut(IPDE_PEDocument* doc, void* obj)
{
    CFFL_FormFiller* filler = focusedFiller(doc, obj);
    return filler ? filler->CanCut() : 0;
}

void CFFL_IFormFiller::DoCut(IPDE_PEDocument* doc, void* obj)
{
    if (CFFL_FormFiller* filler = focusedFiller(doc, obj))
        filler->Cut();
}

BOOL CFFL_IFormFiller::CanPaste(IPDE_PEDocument* doc)
{
    // Paste gets no object from the host, so the focused annotation stands in for it.
    CFFL_FormFiller* filler = doc ? focusedFiller(doc, doc->GetFocusAnnot()) : nullptr;
    return filler ? filler->CanPaste() : 0;
}

void CFFL_IFormFiller::DoPaste(IPDE_PEDocument* doc)
{
    if (CFFL_FormFiller* filler = doc ? focusedFiller(doc, doc->GetFocusAnnot()) : nullptr)
        filler->Paste();
}

void CFFL_IFormFiller::DoDeselectAll(IPDE_PEDocument* doc, void* obj)
{
    if (CFFL_FormFiller* filler = focusedFiller(doc, obj))
        filler->DeselectAll();
}

BOOL CFFL_IFormFiller::CanSelectAll(IPDE_PEDocument* doc, void* obj)
{
    CFFL_FormFiller* filler = focusedFiller(doc, obj);
    return filler ? filler->CanSelectAll() : 0;
}

void CFFL_IFormFiller::DoSelectAll(IPDE_PEDocument* doc, void* obj)
{
    if (CFFL_FormFiller* filler = focusedFiller(doc, obj))
        filler->SelectAll();
}

void CFFL_IFormFiller::OnDeselect(IPDE_PEDocument* doc, void* obj, BOOL flag)
{
    (void)flag;
    // A deselection of something other than the focused annotation is ignored, so the field being
    // edited keeps its focus.
    if (!doc || !obj || doc->GetFocusAnnot() != obj)
        return;
    doc->ClearSelectedAnnots();
    doc->KillFocusAnnot();
}

// Keys take one of three ways: the listed Ctrl shortcuts go back to the host with 0, keys that
// stand for a control character go on to OnChar, and the rest are translated to the edit control's
// own codes. Enter, for instance, arrives in OnChar as 13.
BOOL CFFL_IFormFiller::OnKeyDown(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags)
{
    CFFL_FormFiller* filler = focusedFiller(doc, obj);
    if (!filler)
        return 0;
    auto* annot = static_cast<CPDE_Annot*>(static_cast<CReader_Annot*>(obj));
    const Qt::KeyboardModifiers keys = CFFL_InputTracker::Modifiers();
    // The modifiers come from the recorded input, not from flags. Other Ctrl combinations, such as
    // Ctrl with an arrow key, go on to the field.
    if (keys & Qt::ControlModifier) {
        // The edit commands leave the window's own shortcuts to the host.
        switch (key) {
        case Qt::Key_A:
        case Qt::Key_C:
        case Qt::Key_X:
        case Qt::Key_V:
        case Qt::Key_Z:
        case Qt::Key_Y:
            return 0;
        default:
            break;
        }
    }
    const int ch = controlChar(key);
    if (ch >= 0)
        return OnChar(doc, obj, unsigned(ch), flags);
    // Such a key is the field's: its character follows.
    const unsigned editCode = PWL_WidgetKeyFromQt(key);
    if (!editCode)
        return 1;
    return filler->OnKeyDown(annot, editCode, flags);
}

BOOL CFFL_IFormFiller::OnChar(IPDE_PEDocument* doc, void* obj, unsigned ch, unsigned flags)
{
    CFFL_FormFiller* filler = focusedFiller(doc, obj);
    if (!filler)
        return 0;
    // A tab is reported as handled but not passed to the filler, so it does not end up as a
    // character in the text.
    if (ch == 9)
        return 1;
    return filler->OnChar(static_cast<CPDE_Annot*>(static_cast<CReader_Annot*>(obj)), ch, flags);
}
