/*
 * Decides which collaborator answers a call about a form-field annotation: the tab-order handler,
 * the signature handler, the designer or the filler. routeKind chooses from the annotation's kind,
 * the tab-order state and the current tool, and the QX_ macros and the switches turn the choice
 * into a call. The choice is made anew for each call, so a change of tool between two events can
 * send them to different collaborators. Widgets are made and registered in CreateAnnotObject, get
 * a fresh appearance in OnAnnotLoaded where one is needed, and are unregistered and freed in
 * ReleaseAnnotObject. A per-document list remembers which widgets were regenerated.
 */
#include "forms/annot_handler.h"

#include "annot/annot.h"
#include "annot/note/annot_clipboard.h"
#include "document/core_annot.h"
#include "forms/form_filler.h"
#include "forms/inter_form.h"
#include "forms/module.h"
#include "forms/widget.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/page_view.h"

#include <algorithm>
#include <array>

namespace {

// The order is shared with the kinds table in fieldKindOfTool, which is read with the same index;
// a tool added or moved here needs the same change there.
constexpr std::array<const char*, 6> kFieldTools = {"PushButton Tool", "CheckBox Tool",
    "RadioButton Tool", "TextField Tool", "ListBox Tool", "ComboBox Tool"};

// The field kind a field tool makes (0 for any other tool).
int fieldKindOfTool(const QByteArray& tool)
{
    static const int kinds[] = {qx::pdfcore::kFieldPushButton, qx::pdfcore::kFieldCheckBox,
        qx::pdfcore::kFieldRadioButton, qx::pdfcore::kFieldText, qx::pdfcore::kFieldListBox,
        qx::pdfcore::kFieldComboBox};
    for (size_t i = 0; i < kFieldTools.size(); ++i)
        if (tool == kFieldTools[i])
            return kinds[i];
    // Callers test the result against 0, so this works as long as no field kind has the value 0.
    return 0;
}

// Handed to SetPrivateData as the release callback. The cast must name the type that
// RegeneratedWidgets allocates. The list alone is deleted; the annotations in it belong to others.
void freeWidgetList(void* data)
{
    delete static_cast<std::vector<CPDE_Annot*>*>(data);
}

CBF_InterForm* formOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    return doc ? dynamic_cast<CBF_InterForm*>(doc->GetReaderInterForm()) : nullptr;
}

}  // namespace

// The widgets whose appearance OnAnnotLoaded has rebuilt, kept as the document's private data
// under the module as key. With create false the result is null until a list exists, so callers
// must check it.
std::vector<CPDE_Annot*>* RegeneratedWidgets(
    IPDE_PEDocument* document, IPDE_Module* module, bool create)
{
    if (!document)
        return nullptr;
    auto* list = static_cast<std::vector<CPDE_Annot*>*>(document->GetPrivateData(module));
    if (!list && create) {
        list = new std::vector<CPDE_Annot*>();
        document->SetPrivateData(module, list, &freeWidgetList);
        if (document->GetPrivateData(module) != list)
            return nullptr;  // the document keeps no private data (and freed nothing)
    }
    return list;
}

CBF_AnnotHandler::CBF_AnnotHandler(IPDE_App* app, IBaseForm* service, IPDE_Module* module)
    : m_app(app)
    , m_service(service)
    , m_module(module)
{}

// ---- Tab order ----

void CBF_AnnotHandler::BeginTabOrder(int value)
{
    // The mode is stored even with no tab-order handler; the drawing code tests it together with
    // m_tabOrder.
    m_tabOrderMode = 1;
    if (m_tabOrder)
        m_tabOrder->BeginTabOrder(value);
}

void CBF_AnnotHandler::EndTabOrder(int value)
{
    // The mode is cleared before the handler is told, so it already reads 0 while EndTabOrder
    // runs.
    m_tabOrderMode = 0;
    if (m_tabOrder)
        m_tabOrder->EndTabOrder(value);
}

void CBF_AnnotHandler::SetTabOrderOption(int option)
{
    // A nonzero option sends drawing in the current view to the tab-order handler even while the
    // mode is 0, see drawOverlay.
    m_tabOrderOption = option;
    if (m_tabOrder)
        m_tabOrder->SetTabOrderOption(option);
}

// ---- Routing ----

BOOL CBF_AnnotHandler::IsToolSupported(const QByteArray& kind)
{
    // While tab order is active any kind counts as supported. A route asked without a tab-order
    // entry then goes to the designer and not to the filler, signatures aside.
    if (tabOrderActive())
        return 1;
    // Signature fields are judged by their own handler; the current tool is not looked at here.
    if (kind == "Signature")
        return m_signature ? m_signature->IsToolSupported(kind) : 0;
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray name = tool->GetName();
    // From here on the kind plays no part: the Annot tool and the six field tools mean design work
    // on a field of any kind. IsInteractive makes the finer match between tool and field.
    return name == "Annot" || fieldKindOfTool(name) != 0 ? 1 : 0;
}

// The checks run by priority. Tab order, where the caller has an entry for it, comes before all
// kinds; signatures come next and do not fall through to the designer or the filler; the tool then
// settles the rest. With the Hand tool a text field goes to the filler, with "TextField Tool" to
// the designer. If the chosen collaborator is null the route is None, not the next one in line.
CBF_AnnotHandler::Route CBF_AnnotHandler::routeKind(const QByteArray& kind, bool hasTabOrderEntry)
{
    if (hasTabOrderEntry && tabOrderActive())
        return Route::TabOrder;
    if (kind == "Signature")
        return m_signature ? Route::Signature : Route::None;
    if (IsToolSupported(kind) && m_designer)
        return Route::Designer;
    if (!IsToolSupported(kind) && m_filler)
        return Route::Filler;
    return Route::None;
}

CBF_AnnotHandler::Route CBF_AnnotHandler::route(CPDE_Annot* annot, bool hasTabOrderEntry)
{
    // A null annotation is treated as one of empty kind, so tab order or the tool alone decides
    // its route.
    return routeKind(annot ? annot->GetKindName() : QByteArray(), hasTabOrderEntry);
}

// Calls `op` on the collaborator the route names; `none` otherwise.
#define QX_ROUTE(tabEntry, call, none)                                                             \
    switch (route(annot, tabEntry)) {                                                              \
    case Route::TabOrder:                                                                          \
        return m_tabOrder->call;                                                                   \
    case Route::Signature:                                                                         \
        return m_signature->call;                                                                  \
    case Route::Designer:                                                                          \
        return m_designer->call;                                                                   \
    case Route::Filler:                                                                            \
        return m_filler->call;                                                                     \
    default:                                                                                       \
        return none;                                                                               \
    }

BOOL CBF_AnnotHandler::IsInteractive(CPDE_Annot* annot)
{
    if (!annot)
        return 0;
    // m_tabOrder is used here without a check of its own, so tabOrderActive() must be true only
    // while that handler is set. The TabOrder route relies on the same rule.
    if (tabOrderActive())
        return m_tabOrder->IsInteractive(annot);
    const QByteArray kind = annot->GetKindName();
    if (kind == "Signature")
        return m_signature ? m_signature->IsInteractive(annot) : 0;
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray name = tool->GetName();
    auto* widget = dynamic_cast<CBF_Widget*>(annot);
    // With the hand or pencil tool the question is whether the user can fill in the field, and
    // this block answers it without asking the filler.
    if ((m_app && m_app->IsHandToolCurrent()) || name == "Hand" || name == "Pencil") {
        if (!widget || !annot->IsVisible())
            return 0;
        const int fieldKind = widget->GetFieldType();
        // Read-only fields do not react, except text fields, which go on to the permission check
        // below.
        if (widget->IsReadOnly() && fieldKind != qx::pdfcore::kFieldText)
            return 0;
        // Push buttons hold no value to fill in and are let through before the permission check.
        if (fieldKind == qx::pdfcore::kFieldPushButton)
            return 1;
        IPDE_PEDocument* doc = annot->GetPage() ? annot->GetPage()->GetDocument() : nullptr;
        // The other fields need a document that passes the check for this mask; a widget without a
        // page or a document answers 0.
        return doc && doc->CheckPermission(256 | 32 | 8) ? 1 : 0;
    }
    if (name == "Annot")
        return m_designer ? m_designer->IsInteractive(annot) : 0;
    // A field tool reaches fields of its own kind: with "CheckBox Tool" a check box is passed to
    // the designer, while a text field answers 0.
    const int toolKind = fieldKindOfTool(name);
    if (toolKind && widget && widget->GetFieldType() == toolKind && m_designer)
        return m_designer->IsInteractive(annot);
    return 0;
}

BOOL CBF_AnnotHandler::AcceptsTool(const QByteArray& kind)
{
    // Needed before the routing: without a tab-order entry routeKind would still name the
    // signature handler or the designer in this mode.
    if (tabOrderActive())
        return 0;
    const Route r = routeKind(kind, false);
    // The signature handler answers this question through its CanResize; on the filler route the
    // answer is 0.
    if (r == Route::Signature)
        return m_signature->CanResize(kind);
    return r == Route::Designer ? m_designer->AcceptsTool(kind) : 0;
}

BOOL CBF_AnnotHandler::CanUseFormatTools(const QByteArray& kind)
{
    if (tabOrderActive())
        return 0;
    const Route r = routeKind(kind, false);
    // Here the signature handler's counterpart is CanMove, not CanResize as in AcceptsTool.
    if (r == Route::Signature)
        return m_signature->CanMove(kind);
    return r == Route::Designer ? m_designer->CanUseFormatTools(kind) : 0;
}

// ---- Objects ----

CPDE_Annot* CBF_AnnotHandler::CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!pdfAnnot || !doc)
        return nullptr;
    // The document's form has to exist before the control can be looked up in it.
    CBF_InterForm* form = EnsureDocumentForm(m_service, doc);
    if (!form)
        return nullptr;
    // The form control is found by the annotation's dictionary. An annotation that belongs to no
    // control of the form gets no widget, and the caller receives null.
    CPDF_FormControl* control =
        CBF_Widget::FindFormControl(form->GetInterForm(), pdfAnnot->dictionary());
    if (!control)
        return nullptr;
    auto* widget = new CBF_Widget(pdfAnnot, page, form, m_service);
    // Ties the control to the new widget in the form. ReleaseAnnotObject undoes this before it
    // deletes the widget.
    form->AddWidget(control, widget);
    return widget;
}

void CBF_AnnotHandler::ReleaseAnnotObject(CPDE_Annot* annot)
{
    auto* widget = dynamic_cast<CBF_Widget*>(annot);
    // The form's references go first, while the widget can still be asked for its form and
    // dictionary. The control may no longer be found, so ForgetWidgetAnnot is called by pointer in
    // either case.
    if (widget && widget->GetInterForm()) {
        if (CPDF_FormControl* control =
                widget->GetInterForm()->GetInterForm()->controlByWidget(widget->GetAnnotDict()))
            widget->GetInterForm()->ForgetWidget(control);
        widget->GetInterForm()->ForgetWidgetAnnot(widget);
    }
    IPDE_PEDocument* doc = annot && annot->GetPage() ? annot->GetPage()->GetDocument() : nullptr;
    // The list holds bare pointers. An entry left behind could match a later widget allocated at
    // the same address, and OnAnnotLoaded would then take that one as already regenerated.
    if (std::vector<CPDE_Annot*>* list = RegeneratedWidgets(doc, m_module, false))
        list->erase(std::remove(list->begin(), list->end(), annot), list->end());
    // With a signature handler set, the object is its to free, so the delete below must not run as
    // well. Without one a signature widget is deleted here like the others, and a null annotation
    // makes the delete do nothing.
    if (annot && annot->GetKindName() == "Signature" && m_signature) {
        m_signature->ReleaseAnnotObject(annot);
        return;
    }
    delete annot;
}

void CBF_AnnotHandler::DeleteAnnot(CPDE_Annot* annot)
{
    const Route r = route(annot, false);
    // On the filler route nothing happens, so with the Hand tool current this call leaves a field
    // alone.
    if (r == Route::Signature)
        m_signature->DeleteAnnot(annot);
    else if (r == Route::Designer)
        m_designer->DeleteAnnot(annot);
}

void CBF_AnnotHandler::OnAnnotAdded(CPDE_Annot* annot)
{
    switch (route(annot, false)) {
    case Route::Signature:
        m_signature->OnAnnotAdded(annot);
        break;
    case Route::Designer:
        m_designer->OnAnnotAdded(annot);
        break;
    case Route::Filler:
        // The filler has its own names for these events: OnCreate here, OnLoad and OnRelease
        // further down.
        m_filler->OnCreate(annot);
        break;
    default:
        break;
    }
}

void CBF_AnnotHandler::OnAnnotLoaded(CPDE_Annot* annot)
{
    if (!annot)
        return;
    // Signatures leave here, so their appearance is not rebuilt below and the closing route does
    // not have to cover them.
    if (annot->GetKindName() == "Signature") {
        if (m_signature)
            m_signature->OnAnnotLoaded(annot);
        return;
    }
    auto* widget = dynamic_cast<CBF_Widget*>(annot);
    IPDE_PEDocument* doc = annot->GetPage() ? annot->GetPage()->GetDocument() : nullptr;
    if (widget && doc) {
        // The request can stand on the widget's own dictionary as well as on the form; either can
        // lead to a rebuild.
        const bool own = annot->GetAnnotDict().get("NeedAppearances").toBool(false);
        // A field showing a value (text, combo or list box) without a normal appearance is
        // drawn from its value, as if the form asked; buttons keep their outline.
        const qx::pdfcore::Object normal = annot->GetAnnotDict().get("AP").get("N");
        const int fieldKind = widget->GetFieldType();
        const bool missing = !normal.isDictionary() &&
            (fieldKind == qx::pdfcore::kFieldText || fieldKind == qx::pdfcore::kFieldComboBox ||
                fieldKind == qx::pdfcore::kFieldListBox);
        // The list is created when this widget itself has a reason. A request by the form alone
        // takes effect only if the document already has a list.
        std::vector<CPDE_Annot*>* list = RegeneratedWidgets(doc, m_module, own || missing);
        CBF_InterForm* form = widget->GetInterForm();
        const bool formNeeds = form && form->GetInterForm()->needAppearances();
        // Being in the list means the appearance was rebuilt once. A second load of the same
        // widget finds it there and leaves the appearance as it is.
        if ((formNeeds || own || missing) && list &&
            std::find(list->begin(), list->end(), annot) == list->end()) {
            list->push_back(annot);
            const int kind = widget->GetFieldType();
            if (kind == qx::pdfcore::kFieldText || kind == qx::pdfcore::kFieldComboBox) {
                QString value;
                BOOL formatted = 0;
                widget->GetDisplayValue(&value, &formatted);
                // A combo box hands over its display value in any case, a text field only when
                // GetDisplayValue reports it as formatted. Otherwise, as for the remaining kinds,
                // a null value is passed.
                if (formatted || kind == qx::pdfcore::kFieldComboBox)
                    widget->ResetAppearance(&value, 1);
                else
                    widget->ResetAppearance(nullptr, 0);
            } else {
                widget->ResetAppearance(nullptr, 0);
            }
        }
    }
    // Routed after the rebuild, so the designer or the filler first meets the widget with its new
    // appearance.
    const Route r = route(annot, false);
    if (r == Route::Designer)
        m_designer->OnAnnotLoaded(annot);
    else if (r == Route::Filler)
        m_filler->OnLoad(annot);
}

void CBF_AnnotHandler::OnBeforeDelete(CPDE_Annot* annot)
{
    // The filler is not told before a deletion; it hears of the end of a widget through
    // OnReleaseAnnot.
    const Route r = route(annot, false);
    if (r == Route::Signature)
        m_signature->OnBeforeDelete(annot);
    else if (r == Route::Designer)
        m_designer->OnBeforeDelete(annot);
}

void CBF_AnnotHandler::OnReleaseAnnot(CPDE_Annot* annot)
{
    switch (route(annot, false)) {
    case Route::Signature:
        m_signature->OnReleaseAnnot(annot);
        break;
    case Route::Designer:
        m_designer->OnReleaseAnnot(annot);
        break;
    case Route::Filler:
        m_filler->OnRelease(annot);
        break;
    default:
        break;
    }
}

// ---- Drawing ----

CPDE_Annot::IntRect* CBF_AnnotHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    *out = {};
    const QByteArray kind = annot ? annot->GetKindName() : QByteArray();
    const bool design = IsToolSupported(kind) != 0;
    switch (route(annot, true)) {
    case Route::TabOrder:
        return m_tabOrder->GetViewBBox(out, pageView, annot);
    case Route::Signature:
        return m_signature->GetViewBBox(out, pageView, annot);
    case Route::Designer:
        return m_designer->GetViewBBox(out, pageView, annot);
    case Route::Filler:
        return m_filler->GetViewBBox(out, pageView, annot);
    // Reached for a signature without its handler, a design tool without a designer, or any other
    // tool without a filler; the condition below lists the same three cases. With a null
    // annotation or view the rectangle stays empty, as set at the top.
    default:
        break;
    }
    // With no collaborator the widget shows its stored appearance in its own rectangle.
    if (annot && pageView && (kind == "Signature" || design || !m_filler))
        pageView->PageRectToDevice(annot->GetRect(), out);
    return out;
}

BOOL CBF_AnnotHandler::HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    // Hit testing goes by kind alone, without a route: fields other than signatures get the base
    // class test whatever the tool or the tab-order state.
    if (annot && annot->GetKindName() == "Signature" && m_signature)
        return m_signature->HitTest(pageView, annot, point);
    return IPDE_AnnotHandler::HitTest(pageView, annot, point);
}

BOOL CBF_AnnotHandler::HasOpenDropDown(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    // The drop-down calls belong to CFFL_IFormFiller, so a filler of another type, or none,
    // answers 0. The route is checked too: a list counts as open only while the filler is in
    // charge of the field.
    auto* filler = dynamic_cast<CFFL_IFormFiller*>(m_filler);
    return filler && route(annot, true) == Route::Filler &&
        filler->HasOpenDropDown(pageView, annot);
}

void CBF_AnnotHandler::CloseDropDown(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    // No route is asked here, unlike in HasOpenDropDown, so a list can still be closed after the
    // tool has changed to a design tool.
    if (auto* filler = dynamic_cast<CFFL_IFormFiller*>(m_filler))
        filler->CloseDropDown(pageView, annot);
}

void CBF_AnnotHandler::drawAppearanceAndHighlight(const PDE_AnnotDrawArgs& args)
{
    CPDE_Annot* annot = args.annot;
    if (!annot)
        return;
    const QByteArray kind = annot->GetKindName();
    // The signature handler draws with its current-view method for both kinds of view. Without a
    // handler nothing is drawn here; in the current view drawOverlay then supplies the stored
    // appearance.
    if (kind == "Signature") {
        if (m_signature)
            m_signature->DrawInCurrentView(args);
        return;
    }
    // Under a design tool the base class draws the field, with no visibility test and no fill-in
    // highlight here.
    if (IsToolSupported(kind)) {
        IPDE_AnnotHandler::DrawInOtherView(args);
        return;
    }
    if (!annot->IsVisible())
        return;
    // The appearance goes first, so that the highlight lies over it. Read-only fields and push
    // buttons get no highlight.
    annot->DrawAppearance(args.device, args.matrix, 0, args.options);
    if (auto* widget = dynamic_cast<CBF_Widget*>(annot);
        widget && !widget->IsReadOnly() && widget->GetFieldType() != qx::pdfcore::kFieldPushButton)
        widget->DrawHighlight(args);
}

void CBF_AnnotHandler::drawOverlay(const PDE_AnnotDrawArgs& args)
{
    CPDE_Annot* annot = args.annot;
    if (!annot)
        return;
    // Comes before the signature test, so in this state the tab-order handler draws its overlay on
    // signature fields too.
    if (m_tabOrder && (m_tabOrderMode || m_tabOrderOption)) {
        m_tabOrder->OnDraw(args);
        return;
    }
    const QByteArray kind = annot->GetKindName();
    if (kind == "Signature") {
        // The signature handler has drawn the field with its own filler.
        if (!m_signature && annot->IsVisible())
            annot->DrawAppearance(args.device, args.matrix, 0, nullptr);
        return;
    }
    if (IsToolSupported(kind) && m_designer) {
        m_designer->OnDraw(args);
        return;
    }
    if (m_filler)
        m_filler->OnDraw(args);
}

void CBF_AnnotHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    // The filler draws the widget itself: its live window, or the appearance with the tint.
    const QByteArray kind = args.annot ? args.annot->GetKindName() : QByteArray();
    // True when drawOverlay will end at the filler, which then paints the whole widget; drawing
    // the appearance first would paint it twice. The terms mirror the branches of drawOverlay, so
    // a change to one needs the same change to the other.
    const bool filled = m_filler && kind != "Signature" && !IsToolSupported(kind) &&
        !(m_tabOrder && (m_tabOrderMode || m_tabOrderOption));
    if (!filled)
        drawAppearanceAndHighlight(args);
    drawOverlay(args);
}

void CBF_AnnotHandler::DrawInOtherView(const PDE_AnnotDrawArgs& args)
{
    // Other views get no overlay, so the designer's, filler's and tab-order handler's OnDraw are
    // not called for them.
    drawAppearanceAndHighlight(args);
}

// ---- Input ----

void CBF_AnnotHandler::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    // The macro writes `return` before the call even in void methods. C++ allows this when the
    // expression is itself void, and `void()` serves as the value for no route.
    QX_ROUTE(true, OnMouseEnter(pageView, annot), void())
}

void CBF_AnnotHandler::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) {
    QX_ROUTE(true, OnMouseLeave(pageView, annot), void())}

// The mouse events have a tab-order entry, so in that mode a click on a field, signatures
// included, goes to the tab-order handler. With no collaborator the result is 0.
BOOL CBF_AnnotHandler::OnLButtonDown(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_ROUTE(true, OnLButtonDown(pageView, annot, nFlags, point), 0)}

BOOL CBF_AnnotHandler::OnLButtonUp(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_ROUTE(true, OnLButtonUp(pageView, annot, nFlags, point), 0)}

BOOL CBF_AnnotHandler::OnLButtonDblClk(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_ROUTE(true, OnLButtonDblClk(pageView, annot, nFlags, point), 0)}

BOOL CBF_AnnotHandler::OnMouseMove(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_ROUTE(true, OnMouseMove(pageView, annot, nFlags, point), 0)}

// The wheel handler carries one argument more than the other mouse events, the distance zDelta,
// but is routed in the same way.
BOOL CBF_AnnotHandler::OnMouseWheel(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    short zDelta,
    const QPoint& point) {QX_ROUTE(true, OnMouseWheel(pageView, annot, nFlags, zDelta, point), 0)}

BOOL CBF_AnnotHandler::OnRButtonDown(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_ROUTE(true, OnRButtonDown(pageView, annot, nFlags, point), 0)}

BOOL CBF_AnnotHandler::OnRButtonUp(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_ROUTE(true, OnRButtonUp(pageView, annot, nFlags, point), 0)}

BOOL CBF_AnnotHandler::OnRButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    QX_ROUTE(true, OnRButtonDblClk(pageView, annot, nFlags, point), 0)
}

void CBF_AnnotHandler::OnDeselected(CPDE_Annot* annot)
{
    QX_ROUTE(true, OnDeselected(annot), void())
}

void CBF_AnnotHandler::OnSelected(CPDE_Annot* annot) {QX_ROUTE(true, OnSelected(annot), void())}

// With no collaborator a focus change is answered with 1, while the mouse events answer 0 in that
// case.
BOOL CBF_AnnotHandler::OnSetFocus(CPDE_Annot* annot) {QX_ROUTE(true, OnSetFocus(annot), 1)}

BOOL CBF_AnnotHandler::OnKillFocus(CPDE_Annot* annot)
{
    QX_ROUTE(true, OnKillFocus(annot), 1)
}

#undef QX_ROUTE

void* CBF_AnnotHandler::GetAccessibleObject(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    (void)annot;
    return nullptr;
}

void CBF_AnnotHandler::OnShowPopup(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    (void)annot;
}

void CBF_AnnotHandler::OnHidePopup(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    (void)annot;
}

void CBF_AnnotHandler::OnPageOpen(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    (void)annot;
}

// ---- Design-time operations (no tab-order entry unless noted) ----

// The designer's or signature handler's answer; `none` for the other routes.
#define QX_DESIGN(sigCall, designCall, none)                                                       \
    switch (route(annot, false)) {                                                                 \
    case Route::Signature:                                                                         \
        return m_signature->sigCall;                                                               \
    case Route::Designer:                                                                          \
        return m_designer->designCall;                                                             \
    default:                                                                                       \
        return none;                                                                               \
    }

int CBF_AnnotHandler::GetDragHandleAt(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    // QX_DESIGN asks for a route without a tab-order entry, which in tab-order mode could still be
    // the signature handler or the designer. The early return keeps drag handles from being
    // reported then.
    if (tabOrderActive())
        return 0;
    QX_DESIGN(GetDragHandleAt(pageView, annot, point), GetDragHandleAt(pageView, annot, point), 0)
}

BOOL CBF_AnnotHandler::OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot,
    const IntRect& previous, const IntRect& next, BOOL first)
{
    // The signature handler and the designer name this step differently: the designer takes the
    // same arguments through OnDragResize.
    QX_DESIGN(OnMoveFeedback(pageView, annot, previous, next, first),
        OnDragResize(pageView, annot, previous, next, first), 0)
}

void CBF_AnnotHandler::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
{
    // No tab-order test stands here as in GetDragHandleAt: in that mode the call still goes to the
    // signature handler or the designer.
    QX_DESIGN(OnDragging(pageView, annot, handle, press, previous, current, first),
        OnDragging(pageView, annot, handle, press, previous, current, first), void())
}

void CBF_AnnotHandler::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    QX_DESIGN(OnDragEnd(pageView, annot, oldRect, newRect),
        OnDragEnd(pageView, annot, oldRect, newRect), void())
}

void CBF_AnnotHandler::OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& release)
{
    QX_DESIGN(OnDragVertex(pageView, annot, handle, press, release),
        OnDragVertex(pageView, annot, handle, press, release), void())
}

void CBF_AnnotHandler::OnDragFinish(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect, const IntRect& offsetRect)
{
    QX_DESIGN(OnDragFinish(pageView, annot, rect, offsetRect),
        OnDragFinish(pageView, annot, rect, offsetRect), void())
}

void CBF_AnnotHandler::OnDragRelease(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& release)
{
    QX_DESIGN(OnDragRelease(pageView, annot, handle, press, release),
        OnDragRelease(pageView, annot, handle, press, release), void())
}

void CBF_AnnotHandler::MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target,
    CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    // The route depends on the annotation and the tool; neither the source nor the target view is
    // looked at.
    QX_DESIGN(MoveAnnotToPage(source, target, annot, oldRect, newRect),
        MoveAnnotToPage(source, target, annot, oldRect, newRect), void())
}

void CBF_AnnotHandler::SetAnnotRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
{
    QX_DESIGN(SetAnnotRect(pageView, annot, rect, operation),
        SetAnnotRect(pageView, annot, rect, operation), void())
}

void CBF_AnnotHandler::FlipAnnot(CPDE_Annot* annot, int direction)
{
    // As with drag handles, tab-order mode has to be stopped here, before the routing.
    if (tabOrderActive())
        return;
    // The designer has no flip call of its own here: it gets the direction as the command number
    // of OnCommand.
    QX_DESIGN(FlipAnnot(annot, direction), OnCommand(annot, direction), void())
}

CPDE_Annot* CBF_AnnotHandler::PasteFromClipboard(
    pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect)
{
    // The item's kind: its "type", else the field type it records ("Signature" for /FT /Sig).
    QByteArray kind = QByteArray(item.attribute("type").as_string());
    if (kind.isEmpty())
        kind = GetClipboardItemIntent(item);
    // No annotation exists yet, so the kind read from the item takes its place in the routing.
    // With the filler in charge, or no collaborator, nothing is pasted and null is returned.
    switch (routeKind(kind, false)) {
    case Route::Signature:
        return m_signature->PasteFromClipboard(item, target, targetRect);
    case Route::Designer:
        return m_designer->PasteFromClipboard(item, target, targetRect);
    default:
        return nullptr;
    }
}

pugi::xml_node CBF_AnnotHandler::CopyToClipboard(CPDE_Annot* annot)
{
    // For the other routes the caller gets an empty pugi node, which tests as false.
    QX_DESIGN(CopyToClipboard(annot), CopyToClipboard(annot), pugi::xml_node())
}

#undef QX_DESIGN

// Operations asked by name.
#define QX_BY_KIND(call, designCall, none)                                                         \
    switch (routeKind(kind, false)) {                                                              \
    case Route::Signature:                                                                         \
        return m_signature->call;                                                                  \
    case Route::Designer:                                                                          \
        return m_designer->designCall;                                                             \
    default:                                                                                       \
        return none;                                                                               \
    }

BOOL CBF_AnnotHandler::CanApplyFormatTool(int toolKind, void* argument)
{
    if (tabOrderActive())
        return 0;
    // The caller names no field kind, so an empty one is passed: the current tool alone decides,
    // and the signature handler is not asked. The designer receives toolKind without the argument.
    if (m_designer && IsToolSupported(QByteArray()))
        return m_designer->CanApplyFormatTool(toolKind);
    (void)argument;
    return 0;
}

BOOL CBF_AnnotHandler::QueryFormatToolState(int state)
{
    if (tabOrderActive())
        return 0;
    // Asked with an empty kind, as in CanApplyFormatTool, so the tool decides here as well.
    if (m_designer && IsToolSupported(QByteArray()))
        return m_designer->QueryFormatToolState(state);
    return 0;
}

BOOL CBF_AnnotHandler::CanCopyAnnot(const QByteArray& kind) {
    // QX_BY_KIND reads a variable called `kind` from the method around it, so that parameter must
    // keep its name in the methods that use the macro.
    QX_BY_KIND(CanCopyAnnot(kind), CanCopyAnnot(kind), 0)}

BOOL CBF_AnnotHandler::CanCutAnnot(const QByteArray& kind) {
    QX_BY_KIND(CanCutAnnot(kind), CanCutAnnot(kind), 0)}

BOOL CBF_AnnotHandler::CanPasteAnnot(const QByteArray& kind) {
    // The designer answers the paste question through QuerySelectionCapability, the signature
    // handler through a method of the same name as this one.
    QX_BY_KIND(CanPasteAnnot(kind), QuerySelectionCapability(kind), 0)}

QString* CBF_AnnotHandler::GetPropertiesTitle(QString* out, const QByteArray& kind)
{
    // Cleared first, so that a route without a collaborator leaves an empty title and not the
    // caller's old text. The pointer is used unchecked and must not be null.
    out->clear();
    QX_BY_KIND(GetPropertiesTitle(out, kind), GetPropertiesTitle(out, kind), out)
}

#undef QX_BY_KIND

BOOL CBF_AnnotHandler::CanModify(IPDE_PEDocument* document, const QByteArray& kind)
{
    // Neither the tool nor tab order counts here. A signature handler decides for its own fields,
    // before the document is checked for null; without one, signatures fall under the permission
    // test below.
    if (kind == "Signature" && m_signature)
        return m_signature->CanModify(document, kind);
    if (!document)
        return 0;
    // Both permissions are required, each asked in a call of its own.
    return document->CheckPermission(32) && document->CheckPermission(8) ? 1 : 0;
}
